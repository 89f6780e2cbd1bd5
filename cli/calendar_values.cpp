/*
 * Turns option text into dates, sizes, durations and property values, and turns such values back
 * into text. The small parsers accept or refuse a whole string and answer nullopt on bad text,
 * leaving the message to their caller. ParsePropertyValue is where the pieces meet: it picks a
 * parser by the property's declared type and words the usage error itself. No state is kept
 * between calls.
 */
#include "calendar_values.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "arguments.h"
#include "cli_error.h"
#include "text_values.h"

namespace vok::cli {

namespace {

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table directly, so callers must have checked it to be 1 to 12 first, as
// ParseDate does.
int32_t DaysInMonth(int32_t year, int32_t month) {
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// `count` decimal digits of `text` from `at`, or -1.
int32_t Digits(const std::string &text, size_t at, size_t count) {
    int32_t value = 0;
    for (size_t k = at; k < at + count; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return -1;
        value = value * 10 + (text[k] - '0');
    }
    return value;
}

bool EqualIgnoringCase(const std::string &a, const char *b) {
    size_t k = 0;
    // The casts matter because tolower is undefined for negative char values, which bytes above
    // 127 can be.
    for (; k < a.size() && b[k] != '\0'; ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) !=
            std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    // Both strings must end together, or a prefix would match: "Mon" against "Monday" stops at k =
    // 3 with 'd' still left.
    return k == a.size() && b[k] == '\0';
}

// "Sunday, Monday, ..." for messages.
std::string LabelList(const PropertyDefinition &definition) {
    std::string list;
    for (int32_t k = 0; k < definition.labelCount; ++k) {
        if (k > 0) list += ", ";
        list += definition.labels[k] ? definition.labels[k] : "";
    }
    return list;
}

// Takes a null definition too, so callers can pass a property's definition pointer unchecked.
bool HasLabels(const PropertyDefinition *definition) {
    return definition && definition->labelCount > 0 && definition->labels;
}

}  // namespace

std::optional<host::CalendarDate> ParseDate(const std::string &text, bool allowYearless) {
    // The length test comes first, which makes the fixed positions read below valid.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const int32_t year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    // A failed Digits gives -1, which these lower bounds catch along with month 00 and day 00.
    if (year < 0 || month < 1 || month > 12 || day < 1) return std::nullopt;
    if (year == 0 && !allowYearless) return std::nullopt;
    // A yearless day may be 29 February: it stands for that day in leap years.
    if (day > DaysInMonth(year == 0 ? 2000 : year, month)) return std::nullopt;
    return host::CalendarDate{year, month, day};
}

std::string FormatDate(const host::CalendarDate &date) {
    char buffer[48];
    // Widened before the sign is flipped, since negating the smallest 32-bit value would overflow.
    // The sign is printed apart from the padding: year -5, month 3, day 7 gives "-0005-03-07".
    const long long year = date.year;
    std::snprintf(buffer, sizeof buffer, "%s%04lld-%02d-%02d", year < 0 ? "-" : "",
                  year < 0 ? -year : year, static_cast<int>(date.month),
                  static_cast<int>(date.day));
    return buffer;
}

std::optional<ControlSize> ParseControlSize(const std::string &text) {
    const size_t x = text.find('x');
    // Both sides of the first 'x' must be non-empty. A second 'x' ends up in the height text and
    // fails there as a non-digit.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return std::nullopt;
    const std::string widthText = text.substr(0, x), heightText = text.substr(x + 1);
    for (const std::string *part : {&widthText, &heightText}) {
        // Five digits reach at most 99999, so Digits cannot overflow before the range check.
        // Leading zeros count towards the five.
        if (part->size() > 5) return std::nullopt;
        if (Digits(*part, 0, part->size()) < 0) return std::nullopt;
    }
    const int32_t width = Digits(widthText, 0, widthText.size());
    const int32_t height = Digits(heightText, 0, heightText.size());
    if (width < 1 || width > kMaxControlSide || height < 1 || height > kMaxControlSide)
        return std::nullopt;
    return ControlSize{width, height};
}

std::optional<uint32_t> ParseMilliseconds(const std::string &text) {
    // Ten digits reach at most 9999999999, which fits the 64-bit sum; the comparison after the
    // loop then refuses 4294967296 and above.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(value);
}

PropertyType PropertyTypeOf(const std::string &typeName) {
    const std::string type = LowerTypeName(typeName);
    if (type == "integer") return PropertyType::Integer;
    if (type == "double") return PropertyType::Double;
    if (type == "boolean") return PropertyType::Boolean;
    if (type == "color") return PropertyType::Color;
    if (type == "date") return PropertyType::Date;
    if (type == "string") return PropertyType::String;
    if (type == "datedictionary") return PropertyType::DateDictionary;
    // An unknown type name is not an error here; ParsePropertyValue is what refuses it.
    return PropertyType::Other;
}

std::optional<int32_t> LabelIndex(const PropertyDefinition &definition, const std::string &text) {
    if (!HasLabels(&definition)) return std::nullopt;
    // Null labels are skipped but keep their index, and the first of two equal labels wins.
    for (int32_t k = 0; k < definition.labelCount; ++k)
        if (definition.labels[k] && EqualIgnoringCase(text, definition.labels[k])) return k;
    return std::nullopt;
}

PropertyValue ParsePropertyValue(const host::RegisteredProperty &property, const std::string &text,
                                 const std::string &where) {
    PropertyValue value;
    value.type = PropertyTypeOf(property.type);
    // Builds the error without throwing it, so each case shows its own throw.
    auto fault = [&](const std::string &why) { return UsageError(where + ": " + why); };
    switch (value.type) {
        case PropertyType::Integer: {
            std::optional<int32_t> number = ParseInteger(text);
            // A number is tried before the labels, so a label spelled as a number cannot be
            // reached by name. With labels Sunday and Monday, "monday" gives 1, while "7" stays 7:
            // numbers are not checked against the label count.
            if (!number && property.definition) number = LabelIndex(*property.definition, text);
            if (!number && HasLabels(property.definition))
                throw fault("not an Integer or one of " + LabelList(*property.definition));
            if (!number) throw fault("not an Integer");
            value.simple = host::Value::Int(*number);
            return value;
        }
        case PropertyType::Double: {
            auto number = ParseDouble(text);
            if (!number) throw fault("not a Double");
            value.simple = host::Value::Dbl(*number);
            return value;
        }
        case PropertyType::Boolean: {
            auto truth = ParseBoolean(text);
            if (!truth) throw fault("not a Boolean (true or false)");
            value.simple = host::Value::Bool(*truth);
            return value;
        }
        case PropertyType::Color: {
            auto color = ParseColor(text);
            if (!color) throw fault("not a Color (0xRRGGBB or &hRRGGBB)");
            value.simple = host::Value::Colour(*color);
            return value;
        }
        case PropertyType::Date: {
            // Returning with `date` still empty is how nil is told apart from a bad date, which
            // throws below. HostValue turns the empty date into a null object.
            if (text == "nil") return value;
            value.date = ParseDate(text);
            if (!value.date) throw fault("not a Date (YYYY-MM-DD, a real day, or nil)");
            return value;
        }
        case PropertyType::String:
            // Any text is accepted as it stands, so "nil" here is a three-letter string, not a
            // null object.
            value.text = text;
            return value;
        case PropertyType::DateDictionary:
        case PropertyType::Other:
            break;
    }
    // Reached only by the types that leave the switch with break; the other cases return or throw.
    throw fault("a " + property.type + " cannot be given on the command line");
}

std::string FormatSimpleValue(const host::Value &value) {
    switch (value.kind) {
        case host::ValueKind::Integer:
            return std::to_string(value.integer);
        case host::ValueKind::Double:
            return FormatDouble(value.number);
        case host::ValueKind::Boolean:
            return value.boolean ? "true" : "false";
        case host::ValueKind::Color:
            return FormatColor(value.color());
        case host::ValueKind::Object:
        case host::ValueKind::Nothing:
            break;
    }
    // Objects have no simple text, so they give an empty string; PropertyText handles them before
    // it calls this.
    return "";
}

}  // namespace vok::cli
