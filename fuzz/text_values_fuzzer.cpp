// Fuzz target for the vok command's argument words: the input is one word
// from a command line, read as every kind of value the command accepts. What
// a parser accepts must be within its type's range and read back the same
// when the command writes it out again (a non-finite double only from the
// words inf, infinity and nan); and the first 8 bytes, taken as a double and
// as a colour, must survive being written and read.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "text_values.h"

namespace {

using vok::fuzz::Check;
namespace cli = vok::cli;

constexpr size_t kMaxInputBytes = 4096;

// The same value: equal, or both NaN (whose sign and payload do not count).
bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// inf, infinity or nan in any case, after at most one sign.
bool IsNonFiniteWord(const std::string &word) {
    std::string rest = word;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) rest.erase(0, 1);
    for (char &c : rest) c = char(std::tolower(static_cast<unsigned char>(c)));
    return rest == "inf" || rest == "infinity" || rest == "nan";
}

void CheckWord(const std::string &word) {
    if (auto i = cli::ParseInteger(word)) {
        auto again = cli::ParseInteger(std::to_string(*i));
        Check(again && *again == *i, "integer does not read back: " + word);
        auto asDouble = cli::ParseDouble(word);
        Check(asDouble && *asDouble == double(*i),
              "an integer word is not the same number as a double: " + word);
    }
    if (auto d = cli::ParseDouble(word)) {
        if (!std::isfinite(*d))
            Check(IsNonFiniteWord(word), "non-finite double from a number: " + word);
        auto again = cli::ParseDouble(cli::FormatDouble(*d));
        Check(again && SameDouble(*again, *d),
              "double does not read back: " + word + " -> " + cli::FormatDouble(*d));
    }
    if (auto c = cli::ParseColor(word)) {
        Check(*c <= 0xFFFFFFu, "colour beyond 24 bits: " + word);
        auto again = cli::ParseColor(cli::FormatColor(*c));
        Check(again && *again == *c, "colour does not read back: " + word);
    }
    if (auto p = cli::ParsePoint(word)) {
        auto again = cli::ParsePoint(std::to_string(p->x) + "," + std::to_string(p->y));
        Check(again && again->x == p->x && again->y == p->y, "point does not read back: " + word);
    }
    if (auto b = cli::ParseBoolean(word))
        Check(word == "true" || word == "false" || word == "1" || word == "0",
              "boolean from: " + word);
}

void CheckBits(const uint8_t *data, size_t size) {
    uint64_t bits = 0;
    std::memcpy(&bits, data, size < 8 ? size : 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    std::string text = cli::FormatDouble(d);
    cli::FormatVersion(d);
    auto readBack = cli::ParseDouble(text);
    Check(readBack && SameDouble(*readBack, d), "written double does not read back: " + text);
    if (!std::isfinite(d)) Check(IsNonFiniteWord(text), "non-finite double written as: " + text);
    uint32_t colour = static_cast<uint32_t>(bits);
    auto again = cli::ParseColor(cli::FormatColor(colour));
    Check(again && *again == (colour & 0xFFFFFFu),
          "written colour does not read back: " + cli::FormatColor(colour));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInputBytes) return -1;
    CheckWord(std::string(reinterpret_cast<const char *>(data), size));
    CheckBits(data, size);
    return 0;
}
