#include "serve_method_call.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "arguments.h"
#include "calendar_values.h"
#include "cli_error.h"
#include "demo_command.h"
#include "demo_entries.h"
#include "host_pictures.h"
#include "serve_http.h"
#include "text_values.h"

namespace vok::cli {

namespace {

// The file a picture result is written to in the equivalent command line,
// and the name its downloads carry.
constexpr char kResultFile[] = "result.png";

bool IsType(const host::Parameter &parameter, const char *lowerName) {
    return LowerTypeName(parameter.type) == lowerName;
}

bool ReturnsPicture(const host::RegisteredMethod &method) {
    return LowerTypeName(method.declaration.returnType) == "picture";
}

// "arg12" -> 12; nullopt for anything else (leading zeros included).
std::optional<size_t> ArgumentIndex(const std::string &name) {
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "arg") != 0) return std::nullopt;
    const std::string digits = name.substr(3);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    return std::stoul(digits);
}

const std::string &TextOf(const FormPart &part) {
    if (part.isFile) throw RequestError(400, "field " + part.name + ": a word, not a file");
    return part.content;
}

// An upload's name as a word of the command line: the browser's file name
// without any folder, and with "./" before a name that vok call would take
// for nil, standard input or an option. Control characters, which no shell
// word should carry unseen, become '_'.
std::string UploadWord(const std::string &filename) {
    std::string name = filename.substr(filename.find_last_of("/\\") + 1);
    for (char &c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    if (name.empty()) name = "upload";
    if (name == "nil" || name[0] == '-') name = "./" + name;
    return name;
}

const SampleFile *FindSample(const std::string &name) {
    for (const SampleFile &sample : SampleFiles())
        if (sample.name == name) return &sample;
    return nullptr;
}

std::string SampleNames() {
    std::string names;
    for (const SampleFile &sample : SampleFiles()) names += (names.empty() ? "" : ", ") + sample.name;
    return names;
}

// A Picture argument after decoding: nil, or a picture with the name that
// messages and the command line give it.
struct PictureInput {
    std::string parameter;
    std::string name;
    std::optional<Dib> picture;  // nullopt: nil
    int32_t width = 0, height = 0, depth = 0;
    bool bottomUp = true;
};

// Decodes one Picture argument from memory. Throws RequestError: 413 when
// the header declares more than options.maxPixels, 400 when it is not a
// picture file or the word names no sample.
PictureInput DecodePictureArgument(const host::RegisteredMethod &method,
                                   const host::Parameter &parameter, const FormPart &part,
                                   const DecodeOptions &options) {
    PictureInput input;
    input.parameter = parameter.name;
    const std::string *text = &part.content;
    std::vector<uint8_t> bytes;
    if (part.isFile) {
        input.name = UploadWord(part.filename);
        bytes.assign(text->begin(), text->end());
    } else if (*text == "nil") {
        input.name = "nil";
        return input;
    } else if (const SampleFile *sample = FindSample(*text)) {
        input.name = sample->name;
        bytes = sample->bmp;
    } else {
        throw RequestError(400, method.declaration.name + ": " + parameter.name + " as " +
                                    parameter.type + ": expected an uploaded picture file, nil " +
                                    "or a built-in sample (" + SampleNames() + "), not '" + *text +
                                    "'");
    }
    try {
        CheckDeclaredSize(bytes, input.name, options);
    } catch (const CliError &error) {
        throw RequestError(413, error.what());
    }
    try {
        input.picture = DecodePictureBytes(bytes, input.name, options);
    } catch (const CliError &error) {
        throw RequestError(400, error.what());
    }
    input.width = input.picture->width;
    input.height = input.picture->height;
    input.depth = input.picture->depth;
    input.bottomUp = input.picture->bottomUp;
    return input;
}

// A call's entry in the ProgressBoard, from Begin to Close, and the count of
// its reports. Shared with the progress handler's callback; a handler that a
// plug-in kept past the call reaches the board no more once it is closed.
class ProgressEntry {
public:
    ProgressEntry(ProgressBoard &board, std::string key) : board_(board), key_(std::move(key)) {
        if (!key_.empty()) board_.Begin(key_);
    }
    ProgressEntry(const ProgressEntry &) = delete;
    ProgressEntry &operator=(const ProgressEntry &) = delete;
    void SetPhase(CallProgress::Phase phase) {
        if (!key_.empty()) board_.SetPhase(key_, phase);
    }
    // Called on the thread of the call, which holds the host lock.
    void Report(int32_t value, int32_t total) {
        if (closed_) return;
        ++reports;
        last = {value, total};
        if (!key_.empty()) board_.Report(key_, value, total);
    }
    void Close() {
        if (!closed_ && !key_.empty()) board_.SetPhase(key_, CallProgress::Phase::Done);
        closed_ = true;
    }
    int64_t reports = 0;
    std::pair<int32_t, int32_t> last{0, 0};

private:
    ProgressBoard &board_;
    std::string key_;
    bool closed_ = false;
};

// The host lock, taken at once when it is free; else the entry shows the call
// waiting for it until it is.
std::unique_lock<std::mutex> LockHost(ServeContext &context, ProgressEntry &progress) {
    std::unique_lock<std::mutex> lock(context.hostMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        progress.SetPhase(CallProgress::Phase::Waiting);
        lock.lock();
    }
    return lock;
}

// Closes the entry however the call ends.
struct ClosedAtEnd {
    std::shared_ptr<ProgressEntry> entry;
    ~ClosedAtEnd() { entry->Close(); }
};

// While it lives, the host's newPicture refuses pictures of more than
// `maxPixels` pixels, as the command refuses such input: a call's numbers
// cannot make the server allocate without bound. Each refusal is noted.
// REQUIRES: the host lock is held for the guard's whole life; no other
// filter is installed meanwhile (none is, in vok serve).
class NewPictureLimit {
public:
    NewPictureLimit(host::Host &host, int64_t maxPixels) : host_(host) {
        host_.SetNewPictureFilter([this, maxPixels](int32_t width, int32_t height, int32_t depth) {
            if (int64_t(width) * int64_t(height) <= maxPixels) return true;
            refusals.push_back(std::to_string(width) + " x " + std::to_string(height) + " at " +
                               std::to_string(depth) + " bits");
            return false;
        });
    }
    ~NewPictureLimit() { host_.SetNewPictureFilter({}); }
    NewPictureLimit(const NewPictureLimit &) = delete;
    NewPictureLimit &operator=(const NewPictureLimit &) = delete;
    std::vector<std::string> refusals;

private:
    host::Host &host_;
};

// What the audit reports now that it did not report in `before`, counted
// as a multiset so that a problem repeated by this call shows again. `now`
// are the audits taken since, in order; a problem in several counts once.
std::vector<std::string> NewFindings(const std::vector<std::string> &before,
                                     const std::vector<std::vector<std::string>> &now) {
    std::map<std::string, int> known, most, shown;
    for (const std::string &problem : before) ++known[problem];
    for (const auto &audit : now) {
        std::map<std::string, int> count;
        for (const std::string &problem : audit) ++count[problem];
        for (const auto &[problem, n] : count) most[problem] = std::max(most[problem], n);
    }
    std::vector<std::string> findings;
    for (const auto &audit : now)
        for (const std::string &problem : audit)
            if (shown[problem] < most[problem] - known[problem]) {
                ++shown[problem];
                findings.push_back(problem);
            }
    return findings;
}

std::string ValueText(const host::Host &host, const host::Value &value) {
    if (value.kind != host::ValueKind::Object) return FormatSimpleValue(value);
    const std::string kind = host.KindOf(value.object);
    if (kind == "String") return host.StringBytes(value.object);
    return "(" + (kind.empty() ? std::string("unknown") : kind) + " object)";
}

// "vok call ..." as a person would type it to repeat the call: the words,
// the output file, and every option of vok serve or of the form that
// changes what the call does.
std::string CommandLine(const ServeContext &context, const host::RegisteredMethod &method,
                        const std::vector<std::string> &words, const MethodCallForm &form) {
    std::string line = CallCommandLine(method.declaration.name, words,
                                       ReturnsPicture(method) ? kResultFile : "");
    if (form.depth != 32) line += " --depth " + std::to_string(form.depth);
    if (form.topDown) line += " --top-down";
    if (form.section) line += " --section";
    const Options &options = context.options;
    if (options.hostVersion != Options{}.hostVersion)
        line += " --host-version " + FormatVersion(options.hostVersion);
    if (!options.pluginFolder.empty()) line += " --plugins " + ShellWord(options.pluginFolder);
    if (options.maxPixels != kDefaultMaxPixels)
        line += " --max-pixels " + std::to_string(options.maxPixels);
    return line;
}

// What the call in the host gave, for the answer.
struct CallOutcome {
    int status = 200;
    std::string error;  // a bad word (400) or a host failure (500)
    std::vector<std::string> messages;
    std::vector<std::string> audit;
    enum class Kind { None, Nil, Picture, Value } kind = Kind::None;
    std::string resultId;
    int32_t width = 0, height = 0, depth = 0;
    bool bottomUp = true;
    std::string valueText;
};

// The part of the call that needs the host. REQUIRES: context.hostMutex held.
// Every host object it makes is released before it returns; `inputs` give
// up their pictures to the host.
CallOutcome CallInHost(ServeContext &context, MethodPageState &state,
                       const host::RegisteredMethod &method, const MethodCallForm &form,
                       std::vector<PictureInput> &inputs,
                       const std::shared_ptr<ProgressEntry> &progress) {
    host::Host &host = context.host;
    CallOutcome outcome;
    const std::vector<std::string> before = host.AuditProblems(true);
    std::vector<std::string> afterCall;
    std::vector<std::string> refusals;
    {
        NewPictureLimit limit(host, context.options.maxPixels);
        ArgumentContext arguments(host);
        arguments.section = form.section;
        OwnedObjects owned(host), ownedResult(host);
        try {
            std::vector<host::Value> values;
            const auto &parameters = method.declaration.parameters;
            size_t picture = 0;
            for (size_t i = 0; i < parameters.size(); ++i) {
                const host::Parameter &parameter = parameters[i];
                const std::string &word = form.arguments[i].content;
                if (IsType(parameter, "picture")) {
                    PictureInput &input = inputs[picture++];
                    VokPicture made = nullptr;
                    if (input.picture) {
                        made = owned.Keep(NewHostPicture(host, std::move(*input.picture),
                                                         form.section, input.name));
                        input.picture.reset();
                        host.WatchUnchanged(made);
                    }
                    values.push_back(host::Value::Object(made));
                } else if (IsType(parameter, "iprogresshandler") && word != "nil") {
                    if (word != "bar" && word != "log")
                        throw UsageError(method.declaration.name + ": " + parameter.name + " as " +
                                         parameter.type + ": expected nil, bar or log, not '" +
                                         word + "'");
                    values.push_back(host::Value::Object(owned.Keep(host.NewProgressHandler(
                        [progress](int32_t value, int32_t total) {
                            progress->Report(value, total);
                        }))));
                } else {
                    values.push_back(ConvertArgument(arguments, method, parameter, word, owned));
                }
            }
            const host::Value result = host.CallMethod(method, values);
            if (result.kind == host::ValueKind::Object) ownedResult.Keep(result.object);
            afterCall = host.AuditProblems(false);
            if (result.kind == host::ValueKind::Object && !result.object) {
                outcome.kind = CallOutcome::Kind::Nil;
                outcome.messages.push_back(method.declaration.name + " returned nil");
            } else if (ReturnsPicture(method)) {
                const std::string kind = host.KindOf(result.object);
                if (kind != "Picture")
                    throw CliError(kExitAudit, "host: " + method.declaration.name +
                                                   " returned a " +
                                                   (kind.empty() ? "dead or unknown object" : kind) +
                                                   " where a picture was declared");
                Dib copy = DibFromHostPicture(host, result.object);
                outcome.kind = CallOutcome::Kind::Picture;
                outcome.width = copy.width;
                outcome.height = copy.height;
                outcome.depth = copy.depth;
                outcome.bottomUp = copy.bottomUp;
                outcome.resultId = state.results.Add(method.declaration.name, std::move(copy));
            } else if (result.kind != host::ValueKind::Nothing) {
                outcome.kind = CallOutcome::Kind::Value;
                outcome.valueText = ValueText(host, result);
            }
        } catch (const host::HostError &error) {
            outcome.status = 500;
            outcome.error = std::string("host: ") + error.what();
        } catch (const CliError &error) {
            outcome.status = error.exitCode() == kExitUsage ? 400 : 500;
            outcome.error = error.what();
        } catch (const std::exception &error) {
            outcome.status = 500;
            outcome.error = std::string("internal error: ") + error.what();
        }
        refusals = limit.refusals;
        // The objects go here, the result first, then the arguments, newest
        // first, before the audit below looks for what is left.
    }
    for (const std::string &size : refusals)
        outcome.messages.push_back("the host refused a new picture of " + size + ": more than " +
                                   std::to_string(context.options.maxPixels) +
                                   " pixels (vok serve --max-pixels N raises the limit)");
    outcome.audit = NewFindings(before, {afterCall, host.AuditProblems(true)});
    return outcome;
}

void WriteStrings(JsonWriter &json, const std::vector<std::string> &texts) {
    json.BeginArray();
    for (const std::string &text : texts) json.String(text);
    json.EndArray();
}

}  // namespace

bool IsPictureMethod(const host::RegisteredMethod &method) {
    if (ReturnsPicture(method)) return true;
    const auto &parameters = method.declaration.parameters;
    return std::any_of(parameters.begin(), parameters.end(),
                       [](const host::Parameter &p) { return IsType(p, "picture"); });
}

const std::vector<SampleFile> &SampleFiles() {
    static const std::vector<SampleFile> samples = [] {
        std::vector<SampleFile> made;
        for (const DemoInput &input : DemoInputs()) {
            const Dib picture = input.make();
            const std::string name = input.name + ".bmp";
            made.push_back({name, input.caption, EncodePicture(ImageFormat::Bmp, picture, {}, name),
                            EncodePicture(ImageFormat::Png, picture, {}, name)});
        }
        return made;
    }();
    return samples;
}

MethodCallForm ParseMethodCallForm(const std::vector<FormPart> &parts) {
    MethodCallForm form;
    std::set<std::string> seen;
    std::map<size_t, const FormPart *> arguments;
    for (const FormPart &part : parts) {
        if (!seen.insert(part.name).second)
            throw RequestError(400, "field " + part.name + " given twice");
        if (part.name == "method") {
            form.method = TextOf(part);
        } else if (part.name == "depth") {
            const std::string &text = TextOf(part);
            if (text != "32" && text != "24" && text != "1")
                throw RequestError(400, "field depth: 32, 24 or 1, not '" + text + "'");
            form.depth = std::stoi(text);
        } else if (part.name == "topDown" || part.name == "section") {
            auto value = ParseBoolean(TextOf(part));
            if (!value)
                throw RequestError(400, "field " + part.name + ": true or false, not '" +
                                            part.content + "'");
            (part.name == "topDown" ? form.topDown : form.section) = *value;
        } else if (part.name == "progress") {
            if (!ProgressBoard::IsValidKey(TextOf(part)))
                throw RequestError(400,
                                   "field progress: 1 to 64 letters, digits, '-' or '_', not '" +
                                       part.content + "'");
            form.progressKey = part.content;
        } else if (auto index = ArgumentIndex(part.name)) {
            arguments[*index] = &part;
        } else {
            throw RequestError(400, "unknown field " + part.name +
                                        " (the fields are method, arg0, arg1, ..., depth, "
                                        "topDown, section and progress)");
        }
    }
    if (form.method.empty()) throw RequestError(400, "missing field method");
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!arguments.count(i))
            throw RequestError(400, "missing field arg" + std::to_string(i) +
                                        " (arguments are arg0, arg1, ... in declaration order)");
        form.arguments.push_back(*arguments[i]);
    }
    return form;
}

MethodCallAnswer RunMethodCall(ServeContext &context, MethodPageState &state,
                               const MethodCallForm &form) {
    // Followed from the start, so that a call waiting for the host shows so.
    auto progress = std::make_shared<ProgressEntry>(state.progress, form.progressKey);
    ClosedAtEnd closeProgress{progress};
    // The pictures are decoded under the host lock too: however many
    // requests arrive at once, one decoded picture set is in memory at a
    // time, beside at most their uploads' bytes.
    auto lock = LockHost(context, *progress);
    progress->SetPhase(CallProgress::Phase::Preparing);
    const host::RegisteredMethod *method = context.host.FindMethod(form.method);
    if (!method || !IsPictureMethod(*method))
        throw RequestError(400, "no picture method named " + form.method +
                                    " is registered (GET /api/methods lists them)");
    try {
        CheckArgumentCount(*method, form.arguments.size());
    } catch (const CliError &error) {
        throw RequestError(400, error.what());
    }
    const auto &parameters = method->declaration.parameters;

    DecodeOptions decode;
    decode.depth = form.depth;
    decode.bottomUp = !form.topDown;
    decode.maxPixels = context.options.maxPixels;
    std::vector<PictureInput> inputs;
    std::vector<std::string> words;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const FormPart &part = form.arguments[i];
        if (IsType(parameters[i], "picture")) {
            inputs.push_back(DecodePictureArgument(*method, parameters[i], part, decode));
            words.push_back(inputs.back().name);
        } else {
            if (part.isFile)
                throw RequestError(400, method->declaration.name + ": " + parameters[i].name +
                                            " as " + parameters[i].type +
                                            ": a word, not an uploaded file");
            words.push_back(part.content);
        }
    }

    progress->SetPhase(CallProgress::Phase::Running);
    const CallOutcome outcome = CallInHost(context, state, *method, form, inputs, progress);
    // The host's registered methods do not change once its plug-ins are
    // loaded: `method` stays valid without the lock.
    lock.unlock();

    JsonWriter json;
    json.BeginObject();
    json.Key("method").String(method->declaration.name);
    json.Key("declaration").String(method->declarationText);
    json.Key("command").String(CommandLine(context, *method, words, form));
    if (!outcome.error.empty()) json.Key("error").String(outcome.error);
    json.Key("inputs").BeginArray();
    for (const PictureInput &input : inputs) {
        json.BeginObject().Key("parameter").String(input.parameter).Key("name").String(input.name);
        if (input.width > 0)
            json.Key("width").Number(input.width).Key("height").Number(input.height)
                .Key("depth").Number(input.depth).Key("bottomUp").Bool(input.bottomUp);
        json.EndObject();
    }
    json.EndArray();
    json.Key("result").BeginObject();
    switch (outcome.kind) {
        case CallOutcome::Kind::None:
            json.Key("kind").String("none");
            break;
        case CallOutcome::Kind::Nil:
            json.Key("kind").String("nil");
            break;
        case CallOutcome::Kind::Value:
            json.Key("kind").String("value").Key("text").String(outcome.valueText);
            break;
        case CallOutcome::Kind::Picture: {
            const std::string base = "/api/methods/results/" + outcome.resultId;
            json.Key("kind").String("picture").Key("id").String(outcome.resultId);
            json.Key("width").Number(outcome.width).Key("height").Number(outcome.height);
            json.Key("depth").Number(outcome.depth).Key("bottomUp").Bool(outcome.bottomUp);
            json.Key("png").String(base + ".png").Key("bmp").String(base + ".bmp");
            break;
        }
    }
    json.EndObject();
    json.Key("messages");
    WriteStrings(json, outcome.messages);
    json.Key("audit");
    WriteStrings(json, outcome.audit);
    json.Key("progress").BeginObject().Key("reports").Number(progress->reports);
    json.Key("value").Number(progress->last.first).Key("total").Number(progress->last.second);
    json.EndObject();
    json.EndObject();
    return {outcome.status, json.text()};
}

}  // namespace vok::cli
