/*
 * Turns the parameters of a request into checked values and the results or failures of a handler
 * into JSON answers. ParametersOf merges the query, form fields and the output of FlatJsonReader
 * into one map of strings, which Required, OptionalInteger and RequiredInteger then look up and
 * check. A fault found on the way is thrown as RequestError, and Guarded, wrapped around a
 * handler, catches it and answers through SendError, JsonWriter and SendJson. Reader and writer
 * share Utf8Length but treat bad bytes differently: the reader rejects the request, while the
 * writer puts in a replacement character.
 */
#include "serve_http.h"

#include <httplib.h>

#include <cctype>
#include <cstdio>
#include <exception>

#include "cli_error.h"

namespace vok::cli {

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0.
size_t Utf8Length(std::string_view text, size_t at) {
    // Decodes the sequence to check it. For E2 82 AC the lead gives 2, the next byte 0x82 and the
    // last 0x20AC, which is at least 0x800, so the length is 3.
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t lowest = 0;
    // Leads 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only codes beyond
    // 0x10FFFF, so they fall through to 0, as does a stray continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, lowest = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to text[at + length - 1].
    if (at + length > text.size()) return 0;
    uint32_t code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[at + k]);
        if ((c & 0xC0) != 0x80) return 0;
        code = (code << 6) | (c & 0x3F);
    }
    // `lowest` catches overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates are not
    // characters of their own in UTF-8.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Does not check `code`: the caller must pass no surrogate and nothing above 0x10FFFF. ReadString
// ensures this by joining pairs and refusing lone halves first.
void AppendUtf8(std::string &out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// A reader of one flat JSON object; every fault names the byte offset.
class FlatJsonReader {
public:
    // Keeps only a view, so the text must outlive the reader.
    explicit FlatJsonReader(std::string_view text) : text_(text) {}

    Parameters Read() {
        Parameters result;
        SkipSpace();
        Expect('{');
        SkipSpace();
        if (Peek() == '}') {
            ++at_;
        } else {
            for (;;) {
                SkipSpace();
                std::string key = ReadString();
                SkipSpace();
                Expect(':');
                SkipSpace();
                // A key that occurs twice keeps its last value.
                result[key] = ReadValue();
                SkipSpace();
                // After a comma the loop demands another string key, so a trailing comma as in
                // {"a":1,} fails.
                if (Peek() == ',') {
                    ++at_;
                    continue;
                }
                Expect('}');
                break;
            }
        }
        SkipSpace();
        if (at_ != text_.size()) Fail("text after the object");
        return result;
    }

private:
    // Reports at_ as it stands, so a caller must leave at_ on the faulty byte before calling.
    [[noreturn]] void Fail(const std::string &what) const {
        throw RequestError(400, "malformed JSON at byte " + std::to_string(at_) + ": " + what);
    }
    // Returns NUL at the end, which a NUL byte in the text would also give. Where the difference
    // matters, callers compare at_ with the size as well.
    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    void Expect(char c) {
        if (Peek() != c || at_ >= text_.size()) Fail(std::string("expected '") + c + "'");
        ++at_;
    }
    // Moves on only when the whole word matches. What follows is not looked at: in "truex" the x
    // is left for the next Expect to refuse.
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    // Reads exactly four hex digits of either case, most significant first. The result may be half
    // of a surrogate pair, which the caller has to resolve.
    uint32_t Hex4() {
        uint32_t code = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = Peek();
            if (!std::isxdigit(static_cast<unsigned char>(c)) || at_ >= text_.size())
                Fail("bad \\u escape");
            code =
                code * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(c))
                                         ? c - '0'
                                         : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
            ++at_;
        }
        return code;
    }
    std::string ReadString() {
        if (Peek() != '"' || at_ >= text_.size()) Fail("expected a string");
        ++at_;
        std::string out;
        for (;;) {
            if (at_ >= text_.size()) Fail("unterminated string");
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
            if (c != '\\') {
                // Copies a multi-byte character whole, after checking it, so the strings handed on
                // are valid UTF-8.
                const size_t length =
                    static_cast<unsigned char>(c) < 0x80 ? 1 : Utf8Length(text_, at_);
                if (length == 0) Fail("invalid UTF-8");
                out.append(text_.substr(at_, length));
                at_ += length;
                continue;
            }
            ++at_;
            const char e = Peek();
            // Steps over the escape letter even at the end of the text, where Peek gave NUL. The
            // default branch then steps back, so at_ does not stay beyond the end.
            ++at_;
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t code = Hex4();
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (!Word("\\u")) Fail("lone surrogate");
                        const uint32_t low = Hex4();
                        if (low < 0xDC00 || low > 0xDFFF) Fail("lone surrogate");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        Fail("lone surrogate");
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    // Back onto the escape letter, so that the reported offset names it.
                    --at_;
                    Fail("bad escape");
            }
        }
    }
    // Flattens each value to text, so the string "true" and the literal true look the same to a
    // handler.
    std::string ReadValue() {
        const char c = Peek();
        if (c == '"') return ReadString();
        if (Word("true")) return "true";
        if (Word("false")) return "false";
        if (Word("null")) return "nil";
        if (c == '{' || c == '[') Fail("nested values are not taken");
        // A number, by the JSON grammar.
        const size_t start = at_;
        if (Peek() == '-') ++at_;
        // A leading zero stands alone, as JSON requires: for 01 the value read is 0, and the 1
        // left over fails in Read.
        if (Peek() == '0') {
            ++at_;
        } else if (std::isdigit(static_cast<unsigned char>(Peek()))) {
            while (std::isdigit(static_cast<unsigned char>(Peek()))) ++at_;
        } else {
            Fail("expected a value");
        }
        if (Peek() == '.') {
            ++at_;
            if (!std::isdigit(static_cast<unsigned char>(Peek()))) Fail("bad number");
            while (std::isdigit(static_cast<unsigned char>(Peek()))) ++at_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (Peek() == '+' || Peek() == '-') ++at_;
            if (!std::isdigit(static_cast<unsigned char>(Peek()))) Fail("bad number");
            while (std::isdigit(static_cast<unsigned char>(Peek()))) ++at_;
        }
        // The digits are kept as written and not converted: 1e3 stays "1e3", which OptionalInteger
        // later refuses.
        return std::string(text_.substr(start, at_ - start));
    }

    std::string_view text_;
    size_t at_ = 0;
};

bool StartsWith(const std::string &text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// ---- JSON out ---------------------------------------------------------------

std::string JsonQuoted(std::string_view text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            const size_t length = Utf8Length(text, at);
            if (length == 0) {
                // U+FFFD in UTF-8. Only one byte is skipped, so decoding resumes at the very next
                // byte and a valid character after a broken one survives.
                out += "\xEF\xBF\xBD";
                ++at;
            } else {
                out.append(text.substr(at, length));
                at += length;
            }
            continue;
        }
        ++at;
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Puts the comma before an item rather than after it, so closing an object or array needs no
// clean-up. A value right after its key gets none, since Key has already passed through here: for
// two members the calls yield {"a":1,"b":2}.
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) text_ += ',';
        first_.back() = false;
    }
}

JsonWriter &JsonWriter::BeginObject() {
    BeforeValue();
    text_ += '{';
    // The new level starts empty. BeforeValue has already marked the enclosing level as written
    // to, so the next item there gets its comma.
    first_.push_back(true);
    return *this;
}
JsonWriter &JsonWriter::EndObject() {
    text_ += '}';
    // Needs a matching Begin call: popping an empty vector is undefined. The writer does not check
    // the pairing.
    first_.pop_back();
    return *this;
}
JsonWriter &JsonWriter::BeginArray() {
    BeforeValue();
    text_ += '[';
    first_.push_back(true);
    return *this;
}
JsonWriter &JsonWriter::EndArray() {
    text_ += ']';
    first_.pop_back();
    return *this;
}
JsonWriter &JsonWriter::Key(std::string_view key) {
    BeforeValue();
    text_ += JsonQuoted(key);
    text_ += ':';
    // Makes the next BeforeValue skip the comma, so exactly one value must follow the key.
    afterKey_ = true;
    return *this;
}
JsonWriter &JsonWriter::String(std::string_view value) {
    BeforeValue();
    text_ += JsonQuoted(value);
    return *this;
}
JsonWriter &JsonWriter::Number(int64_t value) {
    BeforeValue();
    text_ += std::to_string(value);
    return *this;
}
JsonWriter &JsonWriter::Bool(bool value) {
    BeforeValue();
    text_ += value ? "true" : "false";
    return *this;
}
JsonWriter &JsonWriter::Null() {
    BeforeValue();
    text_ += "null";
    return *this;
}
JsonWriter &JsonWriter::Raw(std::string_view json) {
    BeforeValue();
    // Neither escaped nor checked: the caller must pass one complete JSON value, or the whole text
    // becomes invalid.
    text_.append(json);
    return *this;
}

// ---- Parameters in ----------------------------------------------------------------

Parameters ParametersOf(const httplib::Request &request) {
    Parameters result;
    for (const auto &[name, value] : request.params) result[name] = value;
    const std::string type = request.get_header_value("Content-Type");
    if (StartsWith(type, "application/json")) {
        // JSON members are stored after the query, so they win over a query parameter of the same
        // name. The prefix test above also admits a type with a suffix such as "; charset=utf-8".
        for (auto &[name, value] : FlatJsonReader(request.body).Read()) result[name] = value;
    } else if (!request.body.empty() && !StartsWith(type, "application/x-www-form-urlencoded")) {
        throw RequestError(400, "the body must be application/json or a form, not " +
                                    (type.empty() ? std::string("untyped") : type));
    }
    return result;
}

// Returns a reference into the map, so it is valid only as long as the map and its entry are.
const std::string &Required(const Parameters &parameters, const std::string &name) {
    auto found = parameters.find(name);
    if (found == parameters.end()) throw RequestError(400, "missing parameter " + name);
    return found->second;
}

std::optional<int32_t> OptionalInteger(const Parameters &parameters, const std::string &name,
                                       int32_t lo, int32_t hi) {
    auto found = parameters.find(name);
    if (found == parameters.end()) return std::nullopt;
    const std::string &text = found->second;
    // Eleven characters hold the longest int32_t, -2147483648, and keep std::stoll below from
    // overflowing. A minus sign counts only in front and with something after it.
    bool digits = !text.empty() && text.size() <= 11;
    for (size_t k = 0; k < text.size() && digits; ++k)
        digits = std::isdigit(static_cast<unsigned char>(text[k])) ||
                 (k == 0 && text[k] == '-' && text.size() > 1);
    // The range is tested in the wider type, before narrowing. Text that is not a number skips the
    // conversion, and `digits` makes it fail below whatever the range.
    const long long value = digits ? std::stoll(text) : 0;
    if (!digits || value < lo || value > hi)
        throw RequestError(400, "parameter " + name + ": not a whole number " + std::to_string(lo) +
                                    " to " + std::to_string(hi) + ": " + text);
    return static_cast<int32_t>(value);
}

int32_t RequiredInteger(const Parameters &parameters, const std::string &name, int32_t lo,
                        int32_t hi) {
    // Throws when the parameter is absent, so the optional dereferenced next holds a value.
    Required(parameters, name);
    return *OptionalInteger(parameters, name, lo, hi);
}

void SendJson(httplib::Response &response, const std::string &json, int status) {
    response.status = status;
    // Keeps browsers from storing an answer and showing it again later.
    response.set_header("Cache-Control", "no-store");
    response.set_content(json, "application/json");
}

void SendError(httplib::Response &response, int status, const std::string &message) {
    JsonWriter json;
    json.BeginObject().Key("error").String(message).EndObject();
    SendJson(response, json.text(), status);
}

RouteHandler Guarded(RouteHandler handler) {
    // The catch order matters: RequestError derives from std::exception and would lose its own
    // status if the general clause came first. The handler is captured by copy, so the wrapper can
    // outlive the caller's.
    return [handler](const httplib::Request &request, httplib::Response &response) {
        try {
            handler(request, response);
        } catch (const RequestError &error) {
            SendError(response, error.status(), error.what());
        } catch (const CliError &error) {
            SendError(response, error.exitCode() == kExitUsage ? 400 : 500, error.what());
        } catch (const std::exception &error) {
            SendError(response, 500, std::string("internal error: ") + error.what());
        }
    };
}

std::string Base64(std::string_view bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each group of three bytes, a partial group included: 4 bytes give (4 +
    // 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        // The cast to uint8_t stops a negative char from spreading sign bits over the other bytes.
        const uint32_t v = uint32_t(uint8_t(bytes[at])) << 16 |
                           uint32_t(uint8_t(bytes[at + 1])) << 8 | uint8_t(bytes[at + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    const size_t rest = bytes.size() - at;
    if (rest > 0) {
        // The missing bytes count as zero bits and '=' fills the group. "Ma" gives 0x4D6100, whose
        // digits 19, 22 and 4 make "TWE=".
        uint32_t v = uint32_t(uint8_t(bytes[at])) << 16;
        if (rest == 2) v |= uint32_t(uint8_t(bytes[at + 1])) << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace vok::cli
