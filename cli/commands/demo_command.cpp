/*
 * Fills a folder with sample pictures, the results of calls, classes and calendar states, and an
 * index.html that shows them. RunDemo saves the samples first because the calls read them, then
 * runs every call and class entry in one shared host and audits it after each. That host ends
 * before the calendar section starts its own. A failing entry becomes a note on the page and
 * raises the exit code held in worst, while the rest goes on. Errors in preparing the folder or
 * writing the samples and the page leave RunDemo as exceptions.
 */
#include "demo_command.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

#include "calendar_command.h"
#include "calendar_values.h"
#include "call_command.h"
#include "cli_error.h"
#include "demo_calendar.h"
#include "demo_entries.h"
#include "gallery.h"
#include "host_session.h"
#include "image_file.h"
#include "text_values.h"

namespace vok::cli {

namespace {

// RunEntry cuts four characters to swap this suffix for ".png", so the length must stay in step
// with it.
constexpr char kPictureSuffix[] = ".bmp";

bool EndsWith(const std::string &text, const std::string &suffix) {
    // The length test comes first: for a shorter text the subtraction would wrap around.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Trimmed(const std::string &text) {
    size_t end = text.find_last_not_of(" \n");
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// Objects and empty results are settled here, so FormatSimpleValue gets only the remaining kinds.
std::string ValueText(const host::Value &value) {
    if (value.kind == host::ValueKind::Object) return value.object ? "(object)" : "nil";
    if (value.kind == host::ValueKind::Nothing) return "(nothing)";
    return FormatSimpleValue(value);
}

// Reports audit problems not reported before; returns whether there were any.
bool NoteNewAuditProblems(const host::Host &host, std::set<std::string> &reported,
                          GalleryEntry &entry, std::ostream &err) {
    bool found = false;
    for (const std::string &problem : host.AuditProblems(true)) {
        // The host is shared, so a problem that persists turns up in every later audit. Problems
        // are matched by their exact text, and only the entry after which one first appears is
        // charged with it.
        if (!reported.insert(problem).second) continue;
        found = true;
        entry.note += (entry.note.empty() ? "" : " ") + std::string("Host audit: ") + problem + ".";
        err << "vok: host audit: " << problem << "\n";
    }
    return found;
}

// Always returns an entry for the page, whether the call succeeded, was skipped or threw a
// CliError. Other exceptions pass through to the caller.
GalleryEntry RunEntry(ArgumentContext &context, const std::string &folder, const DemoEntry &entry,
                      std::ostream &out, std::ostream &err, int &worst) {
    GalleryEntry shown;
    shown.title = entry.method;
    shown.description = entry.description;
    // The page shows the PNG twin that RunDemo saves beside each BMP sample: "a.bmp" is displayed
    // as "a.png", with the word itself as caption.
    for (const std::string &word : entry.words)
        if (EndsWith(word, kPictureSuffix))
            shown.inputs.push_back({word.substr(0, word.size() - 4) + ".png", word});

    const host::RegisteredMethod *method = context.host.FindMethod(entry.method);
    // A plug-in that is not loaded is no failure, so worst stays unchanged.
    if (!method) {
        shown.note = entry.method + " is not registered by the loaded plug-ins: skipped.";
        out << entry.id << ": skipped (" << entry.method << " is not registered)\n";
        return shown;
    }
    // Compared in lower case, so the spelling of the declared type does not matter. The answer
    // decides whether the call gets an output file and how its result is shown.
    const bool picture = LowerTypeName(method->declaration.returnType) == "picture";
    const std::string resultFile = entry.id + ".png";
    // The call writes to the full path, while the command shown uses the bare name because it is
    // meant to be repeated inside the folder.
    CallRequest request{entry.method, entry.words, picture ? folder + "/" + resultFile : ""};
    shown.command = CallCommandLine(entry.method, entry.words, picture ? resultFile : "");

    std::ostringstream printed, messages;
    try {
        int code = PerformCall(context, request, printed, messages);
        // Tested before the picture case, because a nil picture leaves no file to show. The text
        // comes from messages, where PerformCall writes it, and nil does not count as a failure.
        if (code == kExitNilResult) {
            shown.resultText = Trimmed(messages.str());
        } else if (picture) {
            shown.results.push_back({resultFile, "result: " + resultFile});
        } else {
            shown.resultText = Trimmed(printed.str());
            // Keeps the page and the log line from showing nothing for a method without a result.
            if (shown.resultText.empty()) shown.resultText = "(no result)";
        }
        out << entry.id << ": "
            << (shown.results.empty() ? shown.resultText : folder + "/" + resultFile) << "\n";
    } catch (const CliError &error) {
        shown.note = std::string("Failed: ") + error.what();
        err << "vok: " << entry.id << ": " << error.what() << "\n";
        // Only ever raised here, so a milder failure later cannot hide a worse one.
        worst = std::max(worst, error.exitCode());
    }
    return shown;
}

// c = o.Clone, then c.<changedOnClone> = 100 + its value; shows o and c.
// Owns the clone's one reference and releases it.
void ShowClone(host::Host &host, VokObject instance, const DemoClassEntry &entry,
               GalleryEntry &shown) {
    // The reference obtained here must be released on every path below; `instance` stays with the
    // caller.
    host::Value clone = host.GetProperty(instance, "Clone");
    if (clone.object == nullptr) {
        shown.resultText += "; o.Clone is nil";
        return;
    }
    // Any host call below may throw. The handler releases the clone and passes the exception on,
    // and RunClassEntry turns a HostError into a note.
    try {
        // The property must be an integer, as only that field of the value is read: 5 on the
        // original becomes 105 on the clone.
        host::Value before = host.GetProperty(clone.object, entry.changedOnClone);
        host.SetProperty(clone.object, entry.changedOnClone,
                         host::Value::Int(before.integer + 100));
        shown.command += "; Dim c As " + entry.className + " = o.Clone; c." + entry.changedOnClone +
                         " = " + std::to_string(before.integer + 100);
        std::string cloneText;
        for (const std::string &property : entry.properties)
            cloneText += (cloneText.empty() ? "c." : ", c.") + property + " = " +
                         ValueText(host.GetProperty(clone.object, property));
        // Read after the clone was changed. If the two shared this property, the text would show
        // 105 here instead of 5.
        std::string originalText = "o." + entry.changedOnClone + " = " +
                                   ValueText(host.GetProperty(instance, entry.changedOnClone));
        shown.resultText += "; " + cloneText + "; still " + originalText;
    } catch (...) {
        host.Release(clone.object);
        throw;
    }
    host.Release(clone.object);
}

// Shows one class by constructing an object, reading the listed properties and, where the entry
// asks for it, changing a clone. Text gathered before a failure stays on the entry beside the
// note.
GalleryEntry RunClassEntry(host::Host &host, const DemoClassEntry &entry, std::ostream &out,
                           int &worst, std::ostream &err) {
    GalleryEntry shown;
    shown.title = "class " + entry.className;
    shown.description = entry.description;
    if (!host.FindClass(entry.className)) {
        shown.note =
            "The class " + entry.className + " is not registered by the loaded plug-ins: skipped.";
        out << "class " << entry.className << ": skipped (not registered)\n";
        return shown;
    }
    std::string arguments;
    std::vector<host::Value> values;
    // One loop builds both the displayed list and the real arguments, so they cannot differ: 3 and
    // 4 give "3, 4".
    for (int32_t a : entry.constructorArguments) {
        arguments += (arguments.empty() ? "" : ", ") + std::to_string(a);
        values.push_back(host::Value::Int(a));
    }
    shown.command = "Dim o As New " + entry.className + "(" + arguments + ")";
    // Declared outside the try block and null until Construct returns, so the release at the end
    // covers a later failure and skips a failed construction.
    VokObject instance = nullptr;
    try {
        instance = host.Construct(entry.className, values);
        for (const std::string &property : entry.properties) {
            host::Value value = host.GetProperty(instance, property);
            shown.resultText +=
                (shown.resultText.empty() ? "o." : ", o.") + property + " = " + ValueText(value);
            // An object read from a property comes with a reference to give back, once ValueText
            // has looked at it.
            if (value.kind == host::ValueKind::Object && value.object) host.Release(value.object);
        }
        // An entry that names no property to change leaves the clone step out.
        if (!entry.changedOnClone.empty()) ShowClone(host, instance, entry, shown);
        out << "class " << entry.className << ": " << shown.resultText << "\n";
    } catch (const host::HostError &error) {
        shown.note = std::string("Failed: host: ") + error.what();
        err << "vok: class " << entry.className << ": host: " << error.what() << "\n";
        worst = std::max(worst, int(kExitAudit));
    }
    // Done on success and failure alike, before RunDemo audits the host for this entry.
    if (instance) host.Release(instance);
    return shown;
}

}  // namespace

// Leaves a word alone when it holds only letters, digits and a few harmless signs; everything else
// goes into single quotes, where the shell expands nothing.
std::string ShellWord(const std::string &word) {
    // all_of is true for an empty word, hence the separate test: unquoted, an empty argument would
    // vanish from the command line.
    bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string(",./_+-=:").find(c) != std::string::npos;
    });
    if (plain) return word;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Only builds text; an empty output leaves out -o, as for results that are not pictures.
std::string CallCommandLine(const std::string &method, const std::vector<std::string> &words,
                            const std::string &output) {
    std::string line = "vok call " + ShellWord(method);
    for (const std::string &word : words) line += " " + ShellWord(word);
    if (!output.empty()) line += " -o " + ShellWord(output);
    return line;
}

int RunDemo(const Options &options, std::ostream &out, std::ostream &err) {
    // Checked before anything is created on disk.
    if (!options.positionals.empty())
        throw UsageError("demo takes no arguments (give the folder with --out DIR)");
    const std::string folder = options.outFolder;
    std::error_code error;
    // A folder that already exists is no error, so the demo can be run again over its old files.
    std::filesystem::create_directories(folder, error);
    if (error) throw FileError(folder, "cannot create the folder: " + error.message());

    GalleryPage page;
    page.title = "Vok plug-in suite demo";
    int worst = kExitSuccess;
    bool calendarRegistered = false;
    {
        // One host for the calls; the calendar states below each start their
        // own, and only one host runs at a time.
        auto host = StartHost(options);
        std::string plugins;
        for (const auto &plugin : host->plugins())
            plugins += (plugins.empty() ? "" : ", ") + plugin.name;
        page.introduction = "Host version " + FormatVersion(options.hostVersion) +
                            "; plug-ins loaded: " + plugins +
                            ". Each call below can be repeated in this folder with the command "
                            "line shown.";
        // Must precede the calls, which read these files. The BMP is the calls' input and the PNG
        // is what the page displays.
        for (const DemoInput &input : DemoInputs()) {
            Dib picture = input.make();
            SavePictureFile(folder + "/" + input.name + ".bmp", picture);
            SavePictureFile(folder + "/" + input.name + ".png", picture);
            page.samples.push_back({input.name + ".png", input.caption});
        }

        ArgumentContext context(*host);
        // Entries name their pictures without a folder, as the shown commands do, so the context
        // has to know where they are.
        context.fileFolder = folder;
        // Shared by both loops below, because they use the same host.
        std::set<std::string> reported;
        for (const DemoEntry &entry : DemoEntries()) {
            GalleryEntry shown = RunEntry(context, folder, entry, out, err, worst);
            // Audited after every single entry, so that a new problem lands on the entry that led
            // to it.
            if (NoteNewAuditProblems(*host, reported, shown, err)) worst = kExitAudit;
            page.entries.push_back(std::move(shown));
        }
        for (const DemoClassEntry &entry : DemoClassEntries()) {
            GalleryEntry shown = RunClassEntry(*host, entry, out, worst, err);
            if (NoteNewAuditProblems(*host, reported, shown, err)) worst = kExitAudit;
            page.entries.push_back(std::move(shown));
        }
        const host::RegisteredClass *calendar = host->FindClass(kCalendarControlName);
        // Copied into a plain bool because the host, and the class record with it, is gone after
        // this block. A class of that name that is not a control counts as not registered.
        calendarRegistered = calendar && calendar->isControl;
    }
    // Must stay after the block above, since each calendar state starts its own host.
    page.sections.push_back(RunCalendarDemo(options, folder, calendarRegistered, out, err, worst));

    const std::string index = folder + "/index.html";
    // Rendered last, when the page holds every entry and note.
    std::string html = RenderGallery(page);
    WriteFileBytes(index, std::vector<uint8_t>(html.begin(), html.end()));
    out << "wrote " << index << "\n";
    return worst;
}

}  // namespace vok::cli
