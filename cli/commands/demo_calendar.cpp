/*
 * Makes each calendar state by running the calendar command inside this process and turns its
 * picture, printed events and problems into a gallery entry. RunCalendarDemo walks the entries and
 * hands each to RunState, which parses the words, redirects the output into the demo folder and
 * calls RunCalendar. CalendarWords feeds both that run and the command line shown on the page, so
 * the two carry the same options. A localised state runs with a changed process environment that
 * is put back before the next state. A CliError becomes a note and raises the exit code, and the
 * remaining states still run.
 */
#include "demo_calendar.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "calendar_command.h"
#include "cli_error.h"
#include "demo_command.h"
#include "host_session.h"
#include "text_values.h"

namespace vok::cli {

namespace {

// Text because it is used as a command line word. The captions and the section introduction state
// the factor in words of their own, so they must change with it.
const char kScale[] = "3";

// A bare name, for commands run inside the demo folder and for links from the page; RunState puts
// the folder before it when writing.
std::string PictureFile(const DemoCalendarEntry &entry) { return entry.id + ".png"; }

// The words after "vok calendar", as the page shows them.
std::vector<std::string> CalendarWords(const DemoCalendarEntry &entry) {
    std::vector<std::string> words = {"--today", kCalendarDemoToday};
    words.insert(words.end(), entry.words.begin(), entry.words.end());
    words.insert(words.end(), {"-o", PictureFile(entry), "--scale", kScale});
    return words;
}

// Only trailing blanks and line ends go; leading ones stay. Text made of nothing else becomes
// empty.
std::string Trimmed(const std::string &text) {
    const size_t end = text.find_last_not_of(" \n");
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// Sets environment variables for its lifetime and then gives the old values
// back (or removes the variables that were not set).
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::string>> &values) {
        for (const auto &[name, value] : values) {
            const char *old = getenv(name.c_str());
            // The old value is copied before setenv runs, because setenv may invalidate the
            // pointer from getenv. An unset variable is kept apart from one set to an empty value,
            // as the destructor treats them differently.
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnvironment() {
        // Backwards, so that a name listed twice ends with the value saved first, which is the one
        // from before the constructor.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    // A copy would restore the variables a second time, whenever it happened to be destroyed.
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The environment of a localised state: the platform layer opens the locale
// that LC_ALL names, from LOCPATH.
std::vector<std::pair<std::string, std::string>> LocaleEnvironment(const std::string &folder) {
    // Used both to set the variables for a run and to write them before the shown command.
    return {{"LOCPATH", folder}, {"LC_ALL", kCalendarDemoLocale}};
}

// Whether the C library opens the demo's locale as the platform layer will.
bool LocaleOpens() {
    // Only a probe: newlocale creates an object without changing the locale in use, and the object
    // is freed at once.
    locale_t locale = newlocale(LC_TIME_MASK, "", locale_t(0));
    if (locale == locale_t(0)) return false;
    freelocale(locale);
    return true;
}

GalleryEntry RunState(const DemoCalendarEntry &entry, const Options &options,
                      const std::string &folder, const std::string &localeFolder, std::ostream &out,
                      std::ostream &err, int &worst) {
    GalleryEntry shown;
    shown.title = entry.title;
    shown.description = entry.description;
    // Filled only for localised entries. Its destructor restores the variables on every way out of
    // the function, exceptions included.
    std::optional<ScopedEnvironment> environment;
    if (entry.localised) {
        // Must come before the probe and last through RunCalendar, so that both see the same
        // variables. It affects the whole process, not just this call.
        environment.emplace(LocaleEnvironment(localeFolder));
        // A missing locale is a skip, not a failure: worst stays as it is, and the entry carries a
        // note but no command.
        if (!LocaleOpens()) {
            shown.note = std::string("The locale ") + kCalendarDemoLocale + " is not in " +
                         localeFolder +
                         " (the build compiles it with localedef from the C library's locale "
                         "sources): not shown.";
            out << entry.id << ": skipped (no " << kCalendarDemoLocale << " locale)\n";
            return shown;
        }
    }
    shown.command = CalendarCommandLine(entry, options, localeFolder);

    std::vector<std::string> words = {"calendar"};
    for (const std::string &word : CalendarWords(entry)) words.push_back(word);
    // Declared outside the try block so that messages can still be read after a failure.
    std::ostringstream printed, messages;
    try {
        Options run = ParseCommandLine(words);
        // The parsed words hold only the bare file name, which would be written to the current
        // directory. With folder "demo" and id "a" this becomes "demo/a.png".
        run.output = folder + "/" + PictureFile(entry);
        // The plug-in folder and host version come from the demo's own options, since the words do
        // not carry them.
        run.pluginFolder = options.pluginFolder;
        run.hostVersion = options.hostVersion;
        const int code = RunCalendar(run, printed, messages);
        // RunCalendar can also report trouble by its return value; the picture and events are
        // still shown then.
        worst = std::max(worst, code);
        shown.resultText = Trimmed(printed.str());
        shown.results.push_back({PictureFile(entry), PictureFile(entry) + ", enlarged 3 times"});
        out << entry.id << ": " << folder << "/" << PictureFile(entry) << "\n";
    } catch (const CliError &error) {
        shown.note = std::string("Failed: ") + error.what();
        err << "vok: " << entry.id << ": " << error.what() << "\n";
        worst = std::max(worst, error.exitCode());
    }
    // What the run reported (the host's audit): on the page and on stderr.
    const std::string reported = Trimmed(messages.str());
    // Reached after a failure too, so messages written before the throw are not lost; they follow
    // the failure text in the note.
    if (!reported.empty()) {
        shown.note += (shown.note.empty() ? "" : " ") + reported;
        err << reported << "\n";
    }
    return shown;
}

}  // namespace

std::string DemoLocaleFolder() {
    const std::filesystem::path plugins(DefaultPluginFolder());  // <bin>/../plugins
    std::error_code error;
    // From /x/bin/../plugins this makes /x/bin/../locales, which resolves to /x/locales.
    const std::filesystem::path locales = plugins.parent_path() / "locales";
    // weakly_canonical accepts a path whose last parts do not exist. On an error the unresolved
    // path is returned instead of throwing.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(locales, error);
    return (error ? locales : resolved).string();
}

std::string CalendarCommandLine(const DemoCalendarEntry &entry, const Options &options,
                                const std::string &localeFolder) {
    std::string line;
    // Assignments must stand before the command for the shell to apply them to that run. Only the
    // value is quoted, as a quoted name would no longer count as an assignment.
    if (entry.localised)
        for (const auto &[name, value] : LocaleEnvironment(localeFolder))
            line += name + "=" + ShellWord(value) + " ";
    line += "vok ";
    // Compared with a default-constructed Options, so the switch appears only when it changes
    // something.
    if (options.hostVersion != Options().hostVersion)
        line += "--host-version " + FormatVersion(options.hostVersion) + " ";
    line += "calendar";
    for (const std::string &word : CalendarWords(entry)) line += " " + ShellWord(word);
    return line;
}

GallerySection RunCalendarDemo(const Options &options, const std::string &folder, bool registered,
                               std::ostream &out, std::ostream &err, int &worst) {
    GallerySection section;
    section.title = std::string("The calendar control ") + kCalendarControlName;
    section.introduction =
        std::string("Each state is made by vok calendar, on the same today (") +
        kCalendarDemoToday +
        "), and shown three times enlarged. The lines under a command are the events the "
        "control raised, in order, as the command prints them; the closing paint's "
        "QueryDayEnabled events are not printed.";
    const std::string localeFolder = DemoLocaleFolder();
    for (const DemoCalendarEntry &entry : DemoCalendarEntries()) {
        // Every state still gets its title and description, so the page stays complete; worst is
        // not raised.
        if (!registered) {
            GalleryEntry shown;
            shown.title = entry.title;
            shown.description = entry.description;
            shown.note = std::string("The control ") + kCalendarControlName +
                         " is not registered by the loaded plug-ins: skipped.";
            out << entry.id << ": skipped (" << kCalendarControlName << " is not registered)\n";
            section.entries.push_back(std::move(shown));
            continue;
        }
        section.entries.push_back(RunState(entry, options, folder, localeFolder, out, err, worst));
    }
    return section;
}

}  // namespace vok::cli
