// The routes of the method page:
//   GET  /methods                       the page
//   GET  /api/methods                   the picture methods, their parameters and
//                                       defaults, the samples and the limits
//   GET  /api/methods/samples/NAME.bmp  a built-in sample (NAME.png to show it)
//   POST /api/methods/call              one call (multipart/form-data, see
//                                       MethodCallForm), answered in JSON
//   GET  /api/methods/progress/KEY      a call's progress while it runs
//   GET  /api/methods/results/ID.png    a result (.bmp: its DIB as it is;
//                                       ?download=1 to save it)
// Nothing a request carries reaches the file system: uploads are decoded
// from memory and results are kept in memory, the last few by id.
#include "serve_methods.h"

#include <httplib.h>

#include <algorithm>
#include <memory>

#include "arguments.h"
#include "cli_error.h"
#include "demo_entries.h"
#include "image_file.h"
#include "serve_http.h"
#include "serve_method_call.h"
#include "text_values.h"
#include "web_assets.h"

namespace vok::cli {

namespace {

// How far past the upload limit a body is still read (and thrown away), so
// that the browser that sent it gets the 413 instead of a broken connection;
// beyond it the connection is dropped.
constexpr size_t kDrainBytes = size_t{16} << 20;

// More fields than any call has: beyond it a body is refused before its
// fields take memory one by one.
constexpr size_t kMaxFields = 64;

RequestError TooManyFields() {
    return RequestError(400, "more than " + std::to_string(kMaxFields) + " fields in the form");
}

// The form field a parameter is shown as on the page.
std::string InputKind(const host::Parameter &parameter) {
    const std::string type = LowerTypeName(parameter.type);
    switch (host::KindOfType(parameter.type)) {
        case host::ValueKind::Integer:
            return "integer";
        case host::ValueKind::Double:
            return "double";
        case host::ValueKind::Color:
            return "color";
        case host::ValueKind::Boolean:
            return "boolean";
        case host::ValueKind::Nothing:
        case host::ValueKind::Object:
            break;
    }
    if (type == "picture") return "picture";
    if (type == "point") return "point";
    if (type == "iprogresshandler") return "progress";
    if (type == "string") return "string";
    return "nil";  // an object the command line can give only as nil
}

// The words a parameter starts with on the page: the demo's call of the
// method when it has one (its pictures are the samples), else a neutral
// value; a progress handler is always offered, so that the bar shows.
std::vector<std::string> DefaultWords(const host::RegisteredMethod &method) {
    const auto &parameters = method.declaration.parameters;
    std::vector<std::string> words;
    for (const DemoEntry &entry : DemoEntries())
        if (entry.method == method.declaration.name && entry.words.size() == parameters.size()) {
            words = entry.words;
            break;
        }
    bool firstPicture = true;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string kind = InputKind(parameters[i]);
        if (kind == "progress") {
            if (words.size() > i) words[i] = "bar";
        }
        if (words.size() > i) continue;
        if (kind == "picture") {
            words.push_back(firstPicture ? "sample.bmp" : "nil");
            firstPicture = false;
        } else if (kind == "integer" || kind == "double") {
            words.push_back("0");
        } else if (kind == "color") {
            words.push_back("0x000000");
        } else if (kind == "boolean") {
            words.push_back("false");
        } else if (kind == "progress") {
            words.push_back("bar");
        } else if (kind == "string") {
            words.push_back("");
        } else {
            words.push_back("nil");
        }
    }
    return words;
}

std::string DemoDescription(const host::RegisteredMethod &method) {
    for (const DemoEntry &entry : DemoEntries())
        if (entry.method == method.declaration.name) return entry.description;
    return "";
}

// The picture methods as the listing gives them, a JSON array. The host's
// registrations do not change once its plug-ins are loaded, so it is made
// once, before the server runs. REQUIRES: context.hostMutex held.
std::string MethodsJson(const host::Host &host) {
    JsonWriter json;
    json.BeginArray();
    for (const host::RegisteredMethod &method : host.methods()) {
        if (!IsPictureMethod(method)) continue;
        const std::vector<std::string> defaults = DefaultWords(method);
        json.BeginObject();
        json.Key("name").String(method.declaration.name);
        json.Key("plugin").String(method.plugin);
        json.Key("declaration").String(method.declarationText);
        json.Key("returns").String(method.declaration.returnType);
        json.Key("description").String(DemoDescription(method));
        json.Key("parameters").BeginArray();
        const auto &parameters = method.declaration.parameters;
        for (size_t i = 0; i < parameters.size(); ++i)
            json.BeginObject()
                .Key("name").String(parameters[i].name)
                .Key("type").String(parameters[i].type)
                .Key("input").String(InputKind(parameters[i]))
                .Key("default").String(defaults[i])
                .EndObject();
        json.EndArray().EndObject();
    }
    json.EndArray();
    return json.text();
}

std::string MethodListing(const ServeContext &context, const std::string &methods,
                          const std::string &hostVersion) {
    JsonWriter json;
    json.BeginObject().Key("methods").Raw(methods);
    json.Key("samples").BeginArray();
    for (const SampleFile &sample : SampleFiles()) {
        const std::string stem = sample.name.substr(0, sample.name.size() - 4);
        json.BeginObject()
            .Key("name").String(sample.name)
            .Key("caption").String(sample.caption)
            .Key("png").String("/api/methods/samples/" + stem + ".png")
            .Key("bmp").String("/api/methods/samples/" + stem + ".bmp")
            .EndObject();
    }
    json.EndArray();
    json.Key("maxUploadBytes").Number(int64_t(context.maxUploadBytes));
    json.Key("maxPixels").Number(context.options.maxPixels);
    json.Key("hostVersion").String(hostVersion);
    json.EndObject();
    return json.text();
}

RequestError TooLarge(size_t limit) {
    return RequestError(413, "the request is larger than " + std::to_string(limit) +
                                 " bytes, the most vok serve takes");
}

// The call's form: the query's parameters and the body's fields, a
// multipart/form-data body (uploads) or a URL-encoded one. Throws
// RequestError: 413 past `limit` bytes of body, 400 for a malformed body or
// another content type.
std::vector<FormPart> ReadCallForm(const httplib::Request &request, httplib::Response &response,
                                   const httplib::ContentReader &reader, size_t limit) {
    std::vector<FormPart> parts;
    for (const auto &[name, value] : request.params) parts.push_back({name, "", false, value});

    const bool chunked = request.get_header_value("Transfer-Encoding") == "chunked";
    const std::string length = request.get_header_value("Content-Length");
    // Without a length or chunks the body would last until the connection
    // closes: there is none.
    if (!chunked && (length.empty() || length == "0")) return parts;

    size_t total = 0;
    bool over = false;
    // Counts every byte; past the limit, keeps none and reads on only to
    // kDrainBytes beyond it.
    auto admit = [&](size_t n) {
        total += n;
        if (total > limit) over = true;
        return !over || total - limit <= kDrainBytes;
    };
    const std::string type = request.get_header_value("Content-Type");
    bool read = false;
    if (request.is_multipart_form_data()) {
        std::vector<FormPart> fields;
        bool tooMany = false;
        read = reader(
            [&](const httplib::MultipartFormData &header) {
                if (over) return true;
                if (parts.size() + fields.size() >= kMaxFields) return !(tooMany = true);
                fields.push_back({header.name, header.filename,
                                  !header.filename.empty() || !header.content_type.empty(), ""});
                return true;
            },
            [&](const char *data, size_t n) {
                if (!admit(n)) return false;
                if (!over && !fields.empty()) fields.back().content.append(data, n);
                return true;
            });
        if (tooMany) throw TooManyFields();
        if (!over)
            for (FormPart &field : fields) parts.push_back(std::move(field));
    } else {
        std::string body;
        read = reader([&](const char *data, size_t n) {
            if (!admit(n)) return false;
            if (!over) body.append(data, n);
            return true;
        });
        if (read && !over) {
            if (type.rfind("application/x-www-form-urlencoded", 0) != 0)
                throw RequestError(400, "send the call as multipart/form-data (uploads) or as a "
                                        "URL-encoded form, not " +
                                            (type.empty() ? std::string("an untyped body") : type));
            if (size_t(std::count(body.begin(), body.end(), '&')) + parts.size() >= kMaxFields)
                throw TooManyFields();
            httplib::Params fields;
            httplib::detail::parse_query_text(body, fields);
            for (const auto &[name, value] : fields) parts.push_back({name, "", false, value});
        }
    }
    if (over || response.status == 413) throw TooLarge(limit);
    if (!read)
        throw RequestError(400, request.is_multipart_form_data()
                                    ? "malformed multipart/form-data body"
                                    : "the body could not be read");
    return parts;
}

void SendBytes(httplib::Response &response, const std::vector<uint8_t> &bytes,
               const std::string &type) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(reinterpret_cast<const char *>(bytes.data()), bytes.size(), type);
}

void AttachAs(httplib::Response &response, const std::string &fileName) {
    response.set_header("Content-Disposition", "attachment; filename=\"" + fileName + "\"");
}

}  // namespace

void AddMethodRoutes(httplib::Server &server, ServeContext &context) {
    auto state = std::make_shared<MethodPageState>();

    server.Get("/methods", Guarded([](const httplib::Request &, httplib::Response &response) {
        auto page = FindWebAsset("methods.html");
        if (!page) throw RequestError(404, "the method page is not built in");
        response.set_content(std::string(page->bytes), std::string(page->contentType));
    }));

    // The listing never waits for a call that holds the host.
    std::string methods, hostVersion;
    {
        std::lock_guard<std::mutex> lock(context.hostMutex);
        methods = MethodsJson(context.host);
        hostVersion = FormatVersion(context.host.config().version);
    }
    server.Get("/api/methods", Guarded([&context, methods, hostVersion](const httplib::Request &,
                                                                       httplib::Response &response) {
                   SendJson(response, MethodListing(context, methods, hostVersion));
               }));

    server.Get(R"(/api/methods/samples/([a-z]+)\.(bmp|png))",
               Guarded([](const httplib::Request &request, httplib::Response &response) {
                   const std::string name = request.matches[1].str() + ".bmp";
                   for (const SampleFile &sample : SampleFiles()) {
                       if (sample.name != name) continue;
                       if (request.matches[2] == "png") {
                           SendBytes(response, sample.png, "image/png");
                       } else {
                           SendBytes(response, sample.bmp, "image/bmp");
                           AttachAs(response, sample.name);
                       }
                       return;
                   }
                   throw RequestError(404, "no sample named " + name);
               }));

    server.Post("/api/methods/call", [&context, state](const httplib::Request &request,
                                                       httplib::Response &response,
                                                       const httplib::ContentReader &reader) {
        Guarded([&](const httplib::Request &, httplib::Response &) {
            const MethodCallForm form =
                ParseMethodCallForm(ReadCallForm(request, response, reader, context.maxUploadBytes));
            const MethodCallAnswer answer = RunMethodCall(context, *state, form);
            SendJson(response, answer.json, answer.status);
        })(request, response);
    });

    server.Get(R"(/api/methods/progress/([A-Za-z0-9_-]{1,64}))",
               Guarded([state](const httplib::Request &request, httplib::Response &response) {
                   const std::string key = request.matches[1];
                   auto progress = state->progress.Find(key);
                   if (!progress) throw RequestError(404, "no call has the progress key " + key);
                   static const char *const kPhases[] = {"preparing", "waiting", "running",
                                                         "done"};
                   const char *phase = kPhases[int(progress->phase)];
                   JsonWriter json;
                   json.BeginObject()
                       .Key("state").String(phase)
                       .Key("value").Number(progress->value)
                       .Key("total").Number(progress->total)
                       .Key("reports").Number(progress->reports)
                       .EndObject();
                   SendJson(response, json.text());
               }));

    server.Get(R"(/api/methods/results/([0-9]{1,18})\.(png|bmp))",
               Guarded([state](const httplib::Request &request, httplib::Response &response) {
                   const std::string id = request.matches[1];
                   const bool png = request.matches[2] == "png";
                   auto result = state->results.Find(id);
                   if (!result)
                       throw RequestError(404, "no result " + id + " (the last " +
                                                   std::to_string(ResultStore::kKeptResults) +
                                                   " are kept)");
                   const std::string fileName =
                       result->method + "-" + id + (png ? ".png" : ".bmp");
                   if (png) {
                       std::lock_guard<std::mutex> lock(result->pngMutex);
                       if (result->png.empty())
                           result->png =
                               EncodePicture(ImageFormat::Png, result->picture, {}, fileName);
                       SendBytes(response, result->png, "image/png");
                   } else {
                       SendBytes(response,
                                 EncodePicture(ImageFormat::Bmp, result->picture, {}, fileName),
                                 "image/bmp");
                   }
                   if (request.get_param_value("download") == "1") AttachAs(response, fileName);
               }));
}

}  // namespace vok::cli
