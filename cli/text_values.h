// Values as they are written on the command line, parsed strictly: the whole
// text must be the value, or the parse fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vok::cli {

// A signed 32-bit decimal integer with an optional sign: "42", "-7", "+3".
std::optional<int32_t> ParseInteger(const std::string &text);

// A decimal number, "0.5", "-30", "1e3", or one of the non-finite values a
// BASIC program can hold: "inf", "infinity" and "nan" in any letter case,
// with an optional sign. No hex; a decimal beyond the range of a double
// ("1e999") is refused, not taken as infinity.
std::optional<double> ParseDouble(const std::string &text);

// A colour 0x00RRGGBB written "0xRRGGBB" or "&hRRGGBB" (1 to 6 hex digits,
// prefix and digits in either case).
std::optional<uint32_t> ParseColor(const std::string &text);

struct PointValue {
    int32_t x = 0;
    int32_t y = 0;
};
// "X,Y" with two integers, no blanks.
std::optional<PointValue> ParsePoint(const std::string &text);

// "true"/"false" or "1"/"0".
std::optional<bool> ParseBoolean(const std::string &text);

// A double for people: an integral value prints as plain digits without
// exponent (4294967295, -3); infinities as "inf" and "-inf", NaN as "nan";
// anything else as the shortest text that reads back as the same double.
std::string FormatDouble(double value);

// A host version as people write it: 6.0, 5.2, 5.25.
std::string FormatVersion(double version);

// A colour as "0xRRGGBB".
std::string FormatColor(uint32_t color);

}  // namespace vok::cli
