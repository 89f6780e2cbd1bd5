/*
 * Runs one registered method from command-line words: the request is checked against the method's
 * declaration, the words become host values, the method is called, and its result is printed or
 * saved. RunCall prepares the host and the context, PerformCall makes the call, and DeliverResult
 * chooses the form of output from the result's kind. Objects made for the arguments and the object
 * returned sit in separate holders, so they can be released at different moments. The host is
 * audited after PerformCall has returned, when both holders have gone out of scope.
 */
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
        // Objects leave the switch because their output depends on what the host says the handle
        // is, not on the value's kind alone.
        case host::ValueKind::Object:
            break;
    }
    const std::string kind = context.host.KindOf(result.object);
    if (ReturnsPicture(method)) {
        // The declared return type does not prove what the handle is, so its kind is checked
        // before saving. A mismatch ends with the audit exit code, and an empty kind is reported
        // as a dead or unknown object.
        if (kind != "Picture")
            throw CliError(kExitAudit,
                           "host: " + method.declaration.name + " returned a " +
                               (kind.empty() ? std::string("dead or unknown object") : kind) +
                               " where a picture was declared");
        SaveHostPicture(context.host, result.object, request.output,
                        OutputFormatOf(request.output, context.outputFormat), context.encode);
    } else if (kind == "String") {
        out << context.host.StringBytes(result.object) << "\n";
    } else {
        out << "(" << (kind.empty() ? std::string("unknown") : kind) << " object)\n";
    }
}

}  // namespace

// The format has one source in either case: --format for standard output, the extension for a
// file. Giving both, such as out.png with --format bmp, is refused instead of letting one override
// the other. CheckCallRequest calls this early for its errors, and DeliverResult calls it again
// for the value.
ImageFormat OutputFormatOf(const std::string &output, const std::string &format) {
    if (output == kStandardStream) {
        if (format.empty())
            throw UsageError(
                "-o - writes the picture to standard output: name its format with --format png, "
                "bmp or jpeg");
        return FormatNamed(format);
    }
    if (!format.empty())
        throw UsageError("--format is for -o - (a file's format comes from its extension)");
    return OutputFormatFor(output);
}

const host::RegisteredMethod &CheckCallRequest(const host::Host &host, const CallRequest &request,
                                               const std::string &format) {
    const host::RegisteredMethod *method = host.FindMethod(request.method);
    if (!method)
        throw UsageError("no method named " + request.method + " is registered (see vok list)");
    // The count is checked first because the loop below uses a word's position as an index into
    // the declared parameters.
    CheckArgumentCount(*method, request.words.size());
    // Standard input can be read through once, so a second - in a picture position is refused. A -
    // given for a parameter of another type is not counted.
    size_t fromStandardInput = 0;
    for (size_t i = 0; i < request.words.size(); ++i)
        if (request.words[i] == kStandardStream &&
            LowerTypeName(method->declaration.parameters[i].type) == "picture")
            ++fromStandardInput;
    if (fromStandardInput > 1)
        throw UsageError("only one picture can be read from standard input (-), " +
                         std::to_string(fromStandardInput) + " given");
    if (ReturnsPicture(*method)) {
        if (request.output.empty())
            throw UsageError(request.method +
                             " returns a picture: name the output file with -o OUT.png, "
                             "-o OUT.jpg or -o OUT.bmp (or -o - with --format)");
        // The returned format is dropped; the call is here for its exceptions, so an unusable
        // output choice stops the command before the method runs.
        OutputFormatOf(request.output, format);
    } else if (!request.output.empty()) {
        throw UsageError("-o is for methods that return a picture; " + DescribeMethod(*method));
    } else if (!format.empty()) {
        throw UsageError("--format is for -o - (a file's format comes from its extension)");
    }
    return *method;
}

int PerformCall(ArgumentContext &context, const CallRequest &request, std::ostream &out,
                std::ostream &err) {
    // Stands outside the try block and ahead of the conversion, so a usage error reaches the
    // caller before any argument object is made.
    const host::RegisteredMethod &method =
        CheckCallRequest(context.host, request, context.outputFormat);
    OwnedObjects owned(context.host), ownedResult(context.host);
    try {
        std::vector<host::Value> arguments =
            ConvertArguments(context, method, request.words, owned);
        host::Value result = context.host.CallMethod(method, arguments);
        // A nil object is an outcome of its own: the progress bar is cleared instead of finished,
        // a message goes to err and kExitNilResult is returned. Nothing is delivered, even when
        // the method is declared to return a picture.
        const bool nil = result.kind == host::ValueKind::Object && !result.object;
        if (context.bar) nil ? context.bar->Clear() : context.bar->Finish();
        // The result has its own holder, so releasing the arguments below leaves this reference in
        // place while DeliverResult reads the object.
        if (result.kind == host::ValueKind::Object) ownedResult.Keep(result.object);
        // The arguments go before the result is written, so that writing a
        // large picture does not hold the source pictures as well.
        arguments.clear();
        owned.ReleaseAll();
        if (result.kind == host::ValueKind::Object) {
            if (nil) {
                err << request.method << " returned nil\n";
                return kExitNilResult;
            }
        }
        DeliverResult(context, method, result, request, out);
        return kExitSuccess;
    } catch (const host::HostError &error) {
        // The bar is cleared before the failure is passed on as a CliError with the audit exit
        // code, so the message does not share the terminal with a half-drawn bar.
        if (context.bar) context.bar->Clear();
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
    // The first positional is the method and the rest are its arguments: from Name a b, the words
    // are a and b. The emptiness check above keeps begin() + 1 in range, and a method given alone
    // gets an empty list.
    request.words.assign(options.positionals.begin() + 1, options.positionals.end());
    request.output = options.output;

    auto host = StartHost(options);
    ArgumentContext context(*host);
    context.decode.depth = options.depth;
    context.decode.bottomUp = !options.topDown;
    context.decode.maxPixels = options.maxPixels;
    context.section = options.section;
    context.encode.quality = options.quality;
    context.outputFormat = options.format;
    context.progressStream = stderr;
    context.progressIsTerminal = isatty(STDERR_FILENO) == 1;

    int code = PerformCall(context, request, out, err);
    // Flushed first so that the result is written before any audit lines go to err. An audit
    // problem then overrides the code from PerformCall, be it success or a nil result.
    out.flush();
    if (ReportAudit(*host, err) > 0) return kExitAudit;
    return code;
}

}  // namespace vok::cli
