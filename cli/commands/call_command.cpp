#include "call_command.h"

#include <unistd.h>

#include "cli_error.h"
#include "host_pictures.h"
#include "host_session.h"
#include "image_file.h"
#include "text_values.h"

namespace vok::cli {

namespace {

bool ReturnsPicture(const host::RegisteredMethod &method) {
    return LowerTypeName(method.declaration.returnType) == "picture";
}

// Prints or writes a non-nil result; takes no reference.
void DeliverResult(ArgumentContext &context, const host::RegisteredMethod &method,
                   const host::Value &result, const CallRequest &request, std::ostream &out) {
    switch (result.kind) {
        case host::ValueKind::Nothing:
            return;
        case host::ValueKind::Integer:
            out << result.integer << "\n";
            return;
        case host::ValueKind::Color:
            out << FormatColor(result.color()) << "\n";
            return;
        case host::ValueKind::Double:
            out << FormatDouble(result.number) << "\n";
            return;
        case host::ValueKind::Boolean:
            out << (result.boolean ? "true" : "false") << "\n";
            return;
        case host::ValueKind::Object:
            break;
    }
    const std::string kind = context.host.KindOf(result.object);
    if (ReturnsPicture(method)) {
        if (kind != "Picture")
            throw CliError(kExitAudit,
                           "host: " + method.declaration.name + " returned a " +
                               (kind.empty() ? std::string("dead or unknown object") : kind) +
                               " where a picture was declared");
        SavePictureFile(request.output, DibFromHostPicture(context.host, result.object));
    } else if (kind == "String") {
        out << context.host.StringBytes(result.object) << "\n";
    } else {
        out << "(" << (kind.empty() ? std::string("unknown") : kind) << " object)\n";
    }
}

}  // namespace

const host::RegisteredMethod &CheckCallRequest(const host::Host &host, const CallRequest &request) {
    const host::RegisteredMethod *method = host.FindMethod(request.method);
    if (!method)
        throw UsageError("no method named " + request.method + " is registered (see vok list)");
    CheckArgumentCount(*method, request.words.size());
    if (ReturnsPicture(*method)) {
        if (request.output.empty())
            throw UsageError(
                request.method +
                " returns a picture: name the output file with -o OUT.png or -o OUT.bmp");
        OutputFormatFor(request.output);
    } else if (!request.output.empty()) {
        throw UsageError("-o is for methods that return a picture; " + DescribeMethod(*method));
    }
    return *method;
}

int PerformCall(ArgumentContext &context, const CallRequest &request, std::ostream &out,
                std::ostream &err) {
    const host::RegisteredMethod &method = CheckCallRequest(context.host, request);
    OwnedObjects owned(context.host);
    try {
        std::vector<host::Value> arguments =
            ConvertArguments(context, method, request.words, owned);
        host::Value result = context.host.CallMethod(method, arguments);
        if (context.bar) context.bar->Finish();
        if (result.kind == host::ValueKind::Object) {
            owned.Keep(result.object);
            if (!result.object) {
                err << request.method << " returned nil\n";
                return kExitNilResult;
            }
        }
        DeliverResult(context, method, result, request, out);
        return kExitSuccess;
    } catch (const host::HostError &error) {
        if (context.bar) context.bar->Finish();
        throw CliError(kExitAudit, std::string("host: ") + error.what());
    }
}

size_t ReportAudit(const host::Host &host, std::ostream &err) {
    std::vector<std::string> problems = host.AuditProblems(true);
    for (const std::string &problem : problems) err << "vok: host audit: " << problem << "\n";
    return problems.size();
}

int RunCall(const Options &options, std::ostream &out, std::ostream &err) {
    if (options.positionals.empty())
        throw UsageError("call needs a METHOD and its arguments (see vok list)");
    CallRequest request;
    request.method = options.positionals[0];
    request.words.assign(options.positionals.begin() + 1, options.positionals.end());
    request.output = options.output;

    auto host = StartHost(options);
    ArgumentContext context(*host);
    context.decode.depth = options.depth;
    context.decode.bottomUp = !options.topDown;
    context.section = options.section;
    context.progressStream = stderr;
    context.progressIsTerminal = isatty(STDERR_FILENO) == 1;

    int code = PerformCall(context, request, out, err);
    out.flush();
    if (ReportAudit(*host, err) > 0) return kExitAudit;
    return code;
}

}  // namespace vok::cli
