/*
 * Turns the words of a command line into host values for one registered method. The declared
 * parameter type picks the parser: plain values are returned directly, while pictures, points,
 * progress handlers and strings are host objects whose reference goes into OwnedObjects. That
 * object must outlive the call that uses the values, since it releases the references when
 * destroyed. A word that does not fit ends the conversion with a usage error naming the method and
 * parameter.
 */
#include "arguments.h"

#include <cctype>
#include <cstring>
#include <functional>

#include "cli_error.h"
#include "host_pictures.h"
#include "text_values.h"

namespace vok::cli {

VokObject OwnedObjects::Keep(VokObject object) {
    if (object) objects_.push_back(object);
    return object;
}

// Leaves the list empty, so the destructor's later call finds nothing to release twice.
void OwnedObjects::ReleaseAll() {
    while (!objects_.empty()) {
        host_.Release(objects_.back());
        objects_.pop_back();
    }
}

std::string LowerTypeName(const std::string &type) {
    std::string lower = type;
    // The cast matters for bytes of 0x80 and above: where char is signed they would reach tolower
    // as negative numbers, which it does not accept.
    for (char &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string DescribeMethod(const host::RegisteredMethod &method) { return method.declarationText; }

namespace {

std::string ResolvePath(const ArgumentContext &context, const std::string &path) {
    // With fileFolder "in", "a.png" becomes "in/a.png", while "/tmp/a.png" stays as it is. Only a
    // leading slash counts as absolute.
    if (context.fileFolder.empty() || path.empty() || path[0] == '/') return path;
    return context.fileFolder + "/" + path;
}

// The caller throws the result. For a parameter n as Integer and the word abc, the text after the
// method name runs "n as Integer: expected a whole number, not 'abc'".
CliError BadWord(const host::RegisteredMethod &method, const host::Parameter &parameter,
                 const std::string &expected, const std::string &word) {
    return UsageError(method.declaration.name + ": " + parameter.name + " as " + parameter.type +
                      ": " + expected + ", not '" + word + "'");
}

host::Value PictureArgument(ArgumentContext &context, const std::string &word,
                            OwnedObjects &owned) {
    if (word == "nil") return host::Value::Object(nullptr);
    // The word for the standard stream is not a file name and must not get the folder put before
    // it. A file really called nil can still be given as ./nil.
    std::string path = word == kStandardStream ? word : ResolvePath(context, word);
    return host::Value::Object(
        owned.Keep(LoadHostPicture(context.host, path, context.decode, context.section)));
}

host::Value PointArgument(ArgumentContext &context, const host::RegisteredMethod &method,
                          const host::Parameter &parameter, const std::string &word,
                          OwnedObjects &owned) {
    if (word == "nil") return host::Value::Object(nullptr);
    auto point = ParsePoint(word);
    if (!point) throw BadWord(method, parameter, "expected X,Y or nil", word);
    if (context.host.FindClass("Point")) {
        VokObject instance = context.host.Construct(
            "Point", {host::Value::Int(point->x), host::Value::Int(point->y)});
        return host::Value::Object(owned.Keep(instance));
    }
    // Without VokTypes a Point is still two 32-bit words x, y at the data offset.
    std::vector<uint8_t> data(8);
    // x goes to bytes 0 to 3 and y to bytes 4 to 7, in the machine's own byte order.
    std::memcpy(data.data(), &point->x, 4);
    std::memcpy(data.data() + 4, &point->y, 4);
    return host::Value::Object(owned.Keep(context.host.NewPlainObject(data)));
}

host::Value ProgressArgument(ArgumentContext &context, const host::RegisteredMethod &method,
                             const host::Parameter &parameter, const std::string &word,
                             OwnedObjects &owned) {
    if (word == "nil") return host::Value::Object(nullptr);
    std::function<void(int32_t, int32_t)> report;
    if (word == "bar") {
        // The context owns the bar, and a second `bar` argument shares it. The handler keeps a
        // bare pointer, so the context has to outlive the handler's last call.
        if (!context.bar)
            context.bar = std::make_unique<ProgressBar>(
                context.progressStream, context.progressIsTerminal, method.declaration.name);
        ProgressBar *bar = context.bar.get();
        report = [bar](int32_t value, int32_t total) { bar->Update(value, total); };
    } else if (word == "log") {
        std::FILE *stream = context.progressStream;
        report = [stream](int32_t value, int32_t total) {
            std::fputs(ProgressLogLine(value, total).c_str(), stream);
            // Flushed per line so that progress shows while the call is still running, even on a
            // buffered stream.
            std::fflush(stream);
        };
    } else {
        throw BadWord(method, parameter, "expected nil, bar or log", word);
    }
    return host::Value::Object(owned.Keep(context.host.NewProgressHandler(report)));
}

}  // namespace

host::Value ConvertArgument(ArgumentContext &context, const host::RegisteredMethod &method,
                            const host::Parameter &parameter, const std::string &word,
                            OwnedObjects &owned) {
    const std::string type = LowerTypeName(parameter.type);
    switch (host::KindOfType(parameter.type)) {
        case host::ValueKind::Integer: {
            auto value = ParseInteger(word);
            if (!value) throw BadWord(method, parameter, "expected a whole number", word);
            return host::Value::Int(*value);
        }
        case host::ValueKind::Double: {
            auto value = ParseDouble(word);
            if (!value) throw BadWord(method, parameter, "expected a number", word);
            return host::Value::Dbl(*value);
        }
        case host::ValueKind::Color: {
            auto value = ParseColor(word);
            if (!value)
                throw BadWord(method, parameter, "expected a colour 0xRRGGBB or &hRRGGBB", word);
            return host::Value::Colour(*value);
        }
        case host::ValueKind::Boolean: {
            auto value = ParseBoolean(word);
            if (!value) throw BadWord(method, parameter, "expected true or false", word);
            return host::Value::Bool(*value);
        }
        // Leaves the switch for the error at the end; the other cases return or throw.
        case host::ValueKind::Nothing:
            break;
        case host::ValueKind::Object:
            if (type == "picture") return PictureArgument(context, word, owned);
            if (type == "point") return PointArgument(context, method, parameter, word, owned);
            if (type == "iprogresshandler")
                return ProgressArgument(context, method, parameter, word, owned);
            if (type == "string")
                return host::Value::Object(owned.Keep(context.host.NewString(word)));
            if (word == "nil") return host::Value::Object(nullptr);
            throw BadWord(method, parameter, "only nil can be given for this type", word);
    }
    throw UsageError(method.declaration.name + ": " + parameter.name + ": type " + parameter.type +
                     " cannot be given on the command line");
}

void CheckArgumentCount(const host::RegisteredMethod &method, size_t count) {
    const size_t declared = method.declaration.parameters.size();
    if (count != declared)
        throw UsageError(method.declaration.name + " takes " + std::to_string(declared) +
                         " argument" + (declared == 1 ? "" : "s") + ", " + std::to_string(count) +
                         " given: " + DescribeMethod(method));
}

std::vector<host::Value> ConvertArguments(ArgumentContext &context,
                                          const host::RegisteredMethod &method,
                                          const std::vector<std::string> &words,
                                          OwnedObjects &owned) {
    // Has to come first: the loop indexes the parameters by word, and a surplus word would read
    // past their end. When a later word fails, the objects made for earlier ones are already in
    // `owned` and are released with it.
    CheckArgumentCount(method, words.size());
    const auto &parameters = method.declaration.parameters;
    std::vector<host::Value> values;
    for (size_t i = 0; i < words.size(); ++i)
        values.push_back(ConvertArgument(context, method, parameters[i], words[i], owned));
    return values;
}

}  // namespace vok::cli
