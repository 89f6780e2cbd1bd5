// Property values of a control as vok calendar takes and prints them, by the
// declared type of the property and its value labels, and the dates they use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vok/host/host.h"

namespace vok::cli {

// A day written YYYY-MM-DD: four, two and two digits naming a real day of the
// Gregorian calendar, years 0001 to 9999. With `allowYearless` the year 0000
// is taken as well, for a day in every year (29 February included).
std::optional<host::CalendarDate> ParseDate(const std::string &text, bool allowYearless = false);

// YYYY-MM-DD with the year padded to four digits (a negative year keeps its
// sign before the padded digits); fields are printed as they are, unchecked.
std::string FormatDate(const host::CalendarDate &date);

// The largest side of the control vok calendar makes, and the largest
// enlargement of the picture it saves.
constexpr int32_t kMaxControlSide = 4096;
constexpr int32_t kMaxScale = 16;

struct ControlSize {
    int32_t width = 0;
    int32_t height = 0;
};
// "WxH": two decimal numbers, each 1 to kMaxControlSide ("135x143").
std::optional<ControlSize> ParseControlSize(const std::string &text);

// A number of milliseconds: decimal digits only, 0 to 4294967295.
std::optional<uint32_t> ParseMilliseconds(const std::string &text);

// How vok calendar reads and prints a property, from its declared type name
// (compared without regard to case).
enum class PropertyType { Integer, Double, Boolean, Color, Date, String, DateDictionary, Other };
PropertyType PropertyTypeOf(const std::string &typeName);

// The index of the value label equal to `text` without regard to case, or
// nullopt; a property without labels has none.
std::optional<int32_t> LabelIndex(const PropertyDefinition &definition, const std::string &text);

// A property value parsed from the command line, not yet a host object.
struct PropertyValue {
    PropertyType type = PropertyType::Other;
    host::Value simple;                      // Integer, Double, Boolean, Color
    std::optional<host::CalendarDate> date;  // Date; nullopt is nil
    std::string text;                        // String: its bytes
};

// Parses `text` by the property's declared type:
//   Integer  a decimal number, or one of the property's labels for its index
//   Double   a decimal number; Boolean true or false; Color 0xRRGGBB or &hRRGGBB
//   Date     YYYY-MM-DD (a real day) or nil; String the text itself
// DateDictionary and other object types are not values on the command line.
// Throws a usage CliError "WHERE: FAULT", WHERE naming the option.
PropertyValue ParsePropertyValue(const host::RegisteredProperty &property, const std::string &text,
                                 const std::string &where);

// A simple value in the form ParsePropertyValue takes: Integer and Double as
// numbers, Boolean true/false, Color 0xRRGGBB.
std::string FormatSimpleValue(const host::Value &value);

}  // namespace vok::cli
