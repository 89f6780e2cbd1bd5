// What every route of vok serve shares: the JSON it answers with, the
// parameters a request carries (query, form or a flat JSON object), and the
// one way a request fails (a status and a message, never a crash).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vok::cli {

// A request that cannot be served: the status (400, 404, 413, ...) and a
// message for the person who sent it.
class RequestError : public std::runtime_error {
public:
    RequestError(int status, const std::string &message)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// A JSON text built piece by piece: objects and arrays opened and closed in
// order, commas placed by the writer. Strings are escaped for JSON (bytes
// below 0x20, quote and backslash; bytes of 0x80 and above pass as they are,
// and invalid UTF-8 is replaced by U+FFFD so that the text stays valid).
class JsonWriter {
public:
    JsonWriter &BeginObject();
    JsonWriter &EndObject();
    JsonWriter &BeginArray();
    JsonWriter &EndArray();
    JsonWriter &Key(std::string_view key);
    JsonWriter &String(std::string_view text);
    JsonWriter &Number(int64_t value);
    JsonWriter &Bool(bool value);
    JsonWriter &Null();
    // A JSON text made elsewhere (another writer's), placed as one value.
    JsonWriter &Raw(std::string_view json);
    const std::string &text() const { return text_; }

private:
    void BeforeValue();
    std::string text_;
    std::vector<bool> first_;  // per open object or array: nothing written in it yet
    bool afterKey_ = false;
};

std::string JsonQuoted(std::string_view text);

// The parameters of a request, by name: the query string and a form body
// (as httplib parses them), or a body with Content-Type application/json
// holding one flat object whose values are strings, numbers, true, false or
// null (numbers and truth values as their JSON text, null as "nil"). A name
// given twice keeps its last value. Throws RequestError(400) for malformed
// JSON, a nested value, or a body of another content type that is not empty.
using Parameters = std::map<std::string, std::string>;
Parameters ParametersOf(const httplib::Request &request);

// The parameter `name`; throws RequestError(400) "missing parameter NAME".
const std::string &Required(const Parameters &parameters, const std::string &name);
// A whole number from lo to hi; throws RequestError(400) naming the parameter.
int32_t RequiredInteger(const Parameters &parameters, const std::string &name, int32_t lo,
                        int32_t hi);
std::optional<int32_t> OptionalInteger(const Parameters &parameters, const std::string &name,
                                       int32_t lo, int32_t hi);

void SendJson(httplib::Response &response, const std::string &json, int status = 200);
// {"error": message} with the status.
void SendError(httplib::Response &response, int status, const std::string &message);

// A route's handler whose failures become answers: RequestError its status
// and message, a usage CliError 400 with its message, anything else 500 with
// its message. Nothing escapes to the server's threads.
using RouteHandler = std::function<void(const httplib::Request &, httplib::Response &)>;
RouteHandler Guarded(RouteHandler handler);

// Standard base64 (RFC 4648) of `bytes`, with padding.
std::string Base64(std::string_view bytes);

}  // namespace vok::cli
