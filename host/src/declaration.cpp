// Parsing of BASIC declarations: Name[(p as T, ...)][ as T].
#include "vok/host/declaration.h"

#include <algorithm>
#include <cctype>

#include "vok/host/value.h"

namespace vok::host {

namespace {
// Only spaces and tabs are stripped; other whitespace stays and later fails IsIdentifier.
std::string Trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t");
    // Blank text must leave here, since substr with a start of npos throws.
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::string Lower(std::string s) {
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Dots are accepted after the first character, so "Lib.Type" passes while ".x", "1a" and the empty
// string fail.
bool IsIdentifier(const std::string &s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.'; });
}

// Splits "x as T" into name and type; false when malformed.
bool SplitTyped(const std::string &text, std::string &name, std::string &type) {
    std::string t = Trim(text);
    // Lowering keeps the length, so a position found in the lowered copy also indexes t, whose
    // original case is kept in the results.
    std::string lower = Lower(t);
    size_t at = lower.find(" as ");
    if (at == std::string::npos) return false;
    name = Trim(t.substr(0, at));
    // The separator is four characters long: in "x as Integer" it is found at 1 and the type
    // starts at 5.
    type = Trim(t.substr(at + 4));
    return IsIdentifier(name) && IsIdentifier(type);
}
}  // namespace

// Cuts the text into name, parameter list and a rest that is either empty or starts with "as ",
// then checks the name and the rest in one place for both forms. Any malformed piece rejects the
// whole declaration.
std::optional<Declaration> ParseDeclaration(const std::string &text) {
    Declaration d;
    std::string t = Trim(text);
    size_t open = t.find('(');
    std::string rest;
    if (open != std::string::npos) {
        size_t close = t.find(')', open);
        if (close == std::string::npos) return std::nullopt;
        d.name = Trim(t.substr(0, open));
        std::string params = t.substr(open + 1, close - open - 1);
        // Blank parentheses mean no parameters; the loop below would reject the empty part.
        if (!Trim(params).empty()) {
            size_t start = 0;
            while (true) {
                // Each pass takes the text up to the next comma, or to the end for the last part.
                // A trailing or doubled comma yields an empty part, which SplitTyped refuses.
                size_t comma = params.find(',', start);
                std::string part = params.substr(
                    start, comma == std::string::npos ? std::string::npos : comma - start);
                Parameter p;
                if (!SplitTyped(part, p.name, p.type)) return std::nullopt;
                d.parameters.push_back(p);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        rest = Trim(t.substr(close + 1));
    } else {
        std::string lower = Lower(t);
        size_t at = lower.find(" as ");
        d.name = Trim(at == std::string::npos ? t : t.substr(0, at));
        // Cutting at the separator itself and trimming its leading space leaves "as T", the same
        // shape as the text after a closing parenthesis.
        rest = at == std::string::npos ? "" : Trim(t.substr(at));
    }
    if (!IsIdentifier(d.name)) return std::nullopt;
    if (!rest.empty()) {
        std::string lower = Lower(rest);
        // rfind limited to position 0 is a prefix test, so stray text after the parenthesis is
        // refused.
        if (lower.rfind("as ", 0) != 0) return std::nullopt;
        d.returnType = Trim(rest.substr(3));
        if (!IsIdentifier(d.returnType)) return std::nullopt;
    }
    return d;
}

namespace {
// Whether `text` is `lower` (lowercase ASCII) in any case of its letters, as
// Lower(text) == lower, without making the lowered copy: the host asks for
// the kind of a type on every call and property access.
bool IsLowered(const std::string &text, const char *lower) {
    size_t k = 0;
    for (; lower[k] != '\0'; ++k) {
        // A text that is a mere prefix, such as "int" against "integer", ends here before text[k]
        // is read.
        if (k == text.size()) return false;
        const auto c = static_cast<unsigned char>(text[k]);
        if (static_cast<char>(std::tolower(c)) != lower[k]) return false;
    }
    // Refuses longer texts: "integers" matches all seven letters but has size 8.
    return k == text.size();
}
}  // namespace

ValueKind KindOfType(const std::string &t) {
    // An empty type is what ParseDeclaration leaves when there is no "as" clause.
    if (t.empty()) return ValueKind::Nothing;
    if (IsLowered(t, "integer") || IsLowered(t, "int32")) return ValueKind::Integer;
    if (IsLowered(t, "color")) return ValueKind::Color;
    if (IsLowered(t, "double")) return ValueKind::Double;
    if (IsLowered(t, "boolean")) return ValueKind::Boolean;
    // Every other name falls through to Object, so a misspelt type is not reported here.
    return ValueKind::Object;
}

}  // namespace vok::host
