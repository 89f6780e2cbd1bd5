/*
 * Converts command-line text to values and back. The number parsers let from_chars read
 * independently of the locale and accept the result only if it reports no error and stopped at the
 * very end of the text. Failure is an empty optional, which the caller must test before using the
 * value. ParsePoint builds on ParseInteger, and FormatVersion on FormatDouble, so a change to
 * either helper reaches both.
 */
#include "text_values.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

namespace vok::cli {

namespace {

// The text without one leading '+' (from_chars takes only '-').
std::string_view WithoutPlus(const std::string &text) {
    std::string_view view(text);
    if (!view.empty() && view[0] == '+') {
        view.remove_prefix(1);
        // Without this, "+-5" would lose its plus and pass as -5; the empty view makes both
        // callers refuse it.
        if (!view.empty() && view[0] == '-') return {};
    }
    return view;
}

// Only `text` is folded to lower case, so `lowerWord` must already be lower case. The cast is
// needed because tolower is undefined for negative char values.
bool SameLetters(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != lowerWord[i]) return false;
    return true;
}

// "inf", "infinity" and "nan" in any letter case, without a sign.
std::optional<double> NonFiniteWord(std::string_view word) {
    if (SameLetters(word, "inf") || SameLetters(word, "infinity"))
        return std::numeric_limits<double>::infinity();
    if (SameLetters(word, "nan")) return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}

}  // namespace

std::optional<int32_t> ParseInteger(const std::string &text) {
    std::string_view view = WithoutPlus(text);
    if (view.empty()) return std::nullopt;
    int32_t value = 0;
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value, 10);
    // Both tests are needed: "12x" parses without an error but stops at the x, while "2147483648"
    // is read to its end and reports out of range.
    if (error != std::errc() || end != view.data() + view.size()) return std::nullopt;
    return value;
}

std::optional<double> ParseDouble(const std::string &text) {
    std::string_view view = WithoutPlus(text);
    if (view.empty()) return std::nullopt;
    size_t first = view[0] == '-' ? 1 : 0;
    if (first >= view.size()) return std::nullopt;
    const bool negative = first == 1;
    // The sign is split off first, so "-inf" matches the same word as "inf" and is then negated.
    if (auto special = NonFiniteWord(view.substr(first))) return negative ? -*special : *special;
    // from_chars would also take "nan(...)" and "1." forms; demand a digit
    // first (after a sign) so only ordinary decimal numbers pass.
    char c = view[first];
    // A leading point passes, so ".5" is accepted; a second sign, as in "-+5", is refused here.
    if (!(c >= '0' && c <= '9') && c != '.') return std::nullopt;
    double value = 0.0;
    auto [end, error] =
        std::from_chars(view.data(), view.data() + view.size(), value, std::chars_format::general);
    if (error != std::errc() || end != view.data() + view.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<uint32_t> ParseColor(const std::string &text) {
    // A prefix and at least one digit; this also makes the reads of text[1] valid.
    if (text.size() < 3) return std::nullopt;
    bool hexPrefix = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    bool basicPrefix = text[0] == '&' && (text[1] == 'h' || text[1] == 'H');
    if (!hexPrefix && !basicPrefix) return std::nullopt;
    std::string_view digits(text.data() + 2, text.size() - 2);
    // Six digits keep the top byte zero and rule out overflow; leading zeros count towards the
    // six.
    if (digits.size() > 6) return std::nullopt;
    for (char d : digits)
        if (!std::isxdigit(static_cast<unsigned char>(d))) return std::nullopt;
    uint32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<PointValue> ParsePoint(const std::string &text) {
    // The split is at the first comma, so in "1,2,3" the second part is "2,3", which ParseInteger
    // refuses.
    size_t comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    auto x = ParseInteger(text.substr(0, comma));
    auto y = ParseInteger(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return PointValue{*x, *y};
}

std::optional<bool> ParseBoolean(const std::string &text) {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

std::string FormatDouble(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (std::isfinite(value) && value == std::trunc(value)) {
        // The largest double has 309 digits before the point, so the text fits with its sign and
        // terminator.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buffer, result.ptr);
}

std::string FormatVersion(double version) {
    std::string text = FormatDouble(version);
    // 6 becomes "6.0" while 5.25 stays as it is; text with an exponent is left alone, as a suffix
    // would spoil it.
    return text.find_first_of(".e") == std::string::npos ? text + ".0" : text;
}

std::string FormatColor(uint32_t color) {
    char buffer[16];
    // The mask drops the top byte, which keeps the text at six digits: 0x01ABCDEF prints as
    // 0xABCDEF.
    std::snprintf(buffer, sizeof buffer, "0x%06X", color & 0xFFFFFFu);
    return buffer;
}

}  // namespace vok::cli
