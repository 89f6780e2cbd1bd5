/*
 * Turns the argument words into an Options in one pass from left to right, then checks the options
 * seen against the command. Each word is either the command, a positional or an option; an option
 * is looked up in the table of OptionCommands, given its value if TakesValue says so, and stored
 * by Apply. The command check waits until the end because options may stand before the command. A
 * new option needs an entry in the table and a branch in Apply, and also one in TakesValue if it
 * has a value.
 */
#include "command_line.h"

#include <cmath>
#include <map>

#include "calendar_values.h"
#include "cli_error.h"
#include "image_file.h"
#include "text_values.h"

namespace vok::cli {

namespace {

// A word is an option when it starts with "--", or is "-" followed by a
// letter; "-5", "-0.5" and the negative non-finite numbers "-inf",
// "-infinity" and "-nan" stay values.
bool LooksLikeOption(const std::string &word) {
    // A lone "-" is a value, so it can stand as a positional word.
    if (word.size() < 2 || word[0] != '-') return false;
    if (word[1] == '-') return true;
    // Must come before the letter test, which would otherwise take "-inf" for an option.
    if (ParseDouble(word)) return false;
    return (word[1] >= 'a' && word[1] <= 'z') || (word[1] >= 'A' && word[1] <= 'Z');
}

// Which commands may take each option; empty: every command.
const std::map<std::string, std::vector<std::string>> &OptionCommands() {
    // Being listed here is also what makes an option known: ParseCommandLine refuses a name
    // without an entry.
    static const std::map<std::string, std::vector<std::string>> table = {
        {"--help", {}},
        {"-h", {}},
        {"--host-version", {}},
        {"--plugins", {}},
        {"-o", {"call", "calendar"}},
        {"--depth", {"call"}},
        {"--top-down", {"call"}},
        {"--section", {"call"}},
        {"--quality", {"call"}},
        {"--max-pixels", {"call", "serve"}},
        {"--format", {"call"}},
        {"--out", {"demo", "serve"}},
        {"--port", {"serve"}},
        {"--host", {"serve"}},
        {"--today", {"calendar"}},
        {"--set", {"calendar"}},
        {"--special", {"calendar"}},
        {"--marked", {"calendar"}},
        {"--get", {"calendar"}},
        {"--click", {"calendar"}},
        {"--context-click", {"calendar"}},
        {"--move", {"calendar"}},
        {"--exit", {"calendar"}},
        {"--wait", {"calendar"}},
        {"--handle", {"calendar"}},
        {"--disable-day", {"calendar"}},
        {"--disabled", {"calendar"}},
        {"--size", {"calendar"}},
        {"--scale", {"calendar"}},
    };
    return table;
}

// The options of vok calendar that are kept in the order given.
bool IsCalendarStep(const std::string &option) {
    // Apply stores these unparsed, as name and value, so that repeats and their order survive.
    // Other options overwrite their field, and the last one given wins.
    static const char *const kSteps[] = {"--set",   "--special",       "--marked",     "--get",
                                         "--click", "--context-click", "--move",       "--exit",
                                         "--wait",  "--handle",        "--disable-day"};
    for (const char *step : kSteps)
        if (option == step) return true;
    return false;
}

bool TakesValue(const std::string &option) {
    // --exit is a calendar step as well, so it has to be ruled out before IsCalendarStep would
    // give it a value.
    if (option == "--exit") return false;
    return option == "--host-version" || option == "--plugins" || option == "-o" ||
           option == "--depth" || option == "--quality" || option == "--max-pixels" ||
           option == "--format" || option == "--out" || option == "--port" || option == "--host" ||
           option == "--today" || option == "--size" || option == "--scale" ||
           IsCalendarStep(option);
}

// "vok call" or "vok call and vok calendar", for messages.
std::string CommandNames(const std::vector<std::string> &commands) {
    std::string names;
    for (size_t k = 0; k < commands.size(); ++k)
        names += (k == 0 ? "vok " : " and vok ") + commands[k];
    return names;
}

// Checks one value and stores it. The name is already known and a needed value is present; for an
// option without a value, `value` is empty and ignored. Options is changed only after the check of
// that value has passed.
void Apply(Options &options, const std::string &option, const std::string &value) {
    if (option == "--help" || option == "-h") {
        options.help = true;
    } else if (option == "--host-version") {
        auto version = ParseDouble(value);
        // The finiteness test is needed because ParseDouble also reads infinities and NaN, and NaN
        // would slip past the comparison with zero.
        if (!version || !std::isfinite(*version) || *version <= 0.0)
            throw UsageError("--host-version: not a version number: " + value);
        options.hostVersion = *version;
    } else if (option == "--plugins") {
        options.pluginFolder = value;
    } else if (option == "-o") {
        options.output = value;
    } else if (option == "--depth") {
        auto depth = ParseInteger(value);
        if (!depth || (*depth != 32 && *depth != 24 && *depth != 1))
            throw UsageError("--depth: must be 32, 24 or 1, not " + value);
        options.depth = *depth;
    } else if (option == "--quality") {
        auto quality = ParseInteger(value);
        if (!quality || *quality < kMinJpegQuality || *quality > kMaxJpegQuality)
            throw UsageError("--quality: must be a whole number 1 to 100, not " + value);
        options.quality = *quality;
    } else if (option == "--max-pixels") {
        auto limit = ParseInteger(value);
        if (!limit || *limit < 1)
            throw UsageError("--max-pixels: must be a whole number 1 to 2147483647, not " + value);
        options.maxPixels = *limit;
    } else if (option == "--format") {
        // Only tests that the name is known; the text itself is what gets stored.
        if (FormatNamed(value) == ImageFormat::Unknown)
            throw UsageError("--format: must be png, bmp or jpeg, not " + value);
        options.format = value;
    } else if (option == "--top-down") {
        options.topDown = true;
    } else if (option == "--section") {
        options.section = true;
    } else if (option == "--out") {
        options.outFolder = value;
    } else if (option == "--port") {
        auto port = ParseInteger(value);
        if (!port || *port < 0 || *port > 65535)
            throw UsageError("--port: must be a whole number 0 to 65535, not " + value);
        options.port = *port;
    } else if (option == "--host") {
        if (value.empty()) throw UsageError("--host: needs an address, e.g. 127.0.0.1");
        options.bindAddress = value;
    } else if (option == "--today") {
        // Year 0000 is refused here, since today must be one real day. The text is kept and parsed
        // again when the calendar command runs, where Today dereferences the result unchecked and
        // so relies on this test.
        if (!ParseDate(value)) throw UsageError("--today: not a day YYYY-MM-DD: " + value);
        options.today = value;
    } else if (option == "--size") {
        // Both sides are at least 1 after parsing, which leaves a width of 0 free to mean that no
        // size was given.
        auto size = ParseControlSize(value);
        if (!size)
            throw UsageError("--size " + value + ": not WIDTHxHEIGHT, each 1 to " +
                             std::to_string(kMaxControlSide));
        options.controlWidth = size->width;
        options.controlHeight = size->height;
    } else if (option == "--scale") {
        auto scale = ParseInteger(value);
        // The lower bound of 1 keeps 0 free to mean that no scale was given; CheckOutput needs
        // that difference to refuse --scale without -o.
        if (!scale || *scale < 1 || *scale > kMaxScale)
            throw UsageError("--scale " + value + ": not a whole number 1 to " +
                             std::to_string(kMaxScale));
        options.scale = *scale;
    } else if (option == "--disabled") {
        options.controlDisabled = true;
    } else if (IsCalendarStep(option)) {
        // The value is not looked at here, because checking it takes the control's declarations,
        // which are known only once the host has started.
        options.calendarOptions.push_back({option, value});
    }
}

}  // namespace

Options ParseCommandLine(const std::vector<std::string> &arguments) {
    Options options;
    std::vector<std::string> given;  // options seen, to check them against the command
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &word = arguments[i];
        // Only the first "--" is dropped; a later one is an ordinary word.
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        // The first plain word becomes the command and the rest become positionals, also after
        // "--".
        if (optionsEnded || !LooksLikeOption(word)) {
            if (options.command.empty())
                options.command = word;
            else
                options.positionals.push_back(word);
            continue;
        }
        std::string option = word, value;
        // Splits at the first '=', so "--set=FirstDayOfWeek=1" gives the option "--set" and the
        // value "FirstDayOfWeek=1". Only double-dash options can be joined this way: "-o=x" is
        // looked up whole and is unknown.
        size_t equals = word.find('=');
        bool inlineValue = word.rfind("--", 0) == 0 && equals != std::string::npos;
        if (inlineValue) {
            option = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        if (!OptionCommands().count(option))
            throw UsageError("unknown option " + option + " (see vok --help)");
        if (TakesValue(option)) {
            if (!inlineValue) {
                if (i + 1 >= arguments.size())
                    throw UsageError("option " + option + " needs a value");
                // Takes the next word whatever it looks like, even "--" or another option's name,
                // and moves past it so the loop does not read it again.
                value = arguments[++i];
            }
        } else if (inlineValue) {
            // Also catches an empty joined value, as in "--exit=".
            throw UsageError("option " + option + " takes no value");
        }
        Apply(options, option, value);
        given.push_back(option);
    }
    // Options were applied before this check, so a bad value is reported ahead of an option that
    // does not suit the command.
    for (const std::string &option : given) {
        // The lookup cannot fail, since names missing from the table were refused in the loop
        // above.
        const std::vector<std::string> &commands = OptionCommands().at(option);
        // An empty list allows every command and also no command at all, so "vok --help" passes;
        // "--port 80" without a command is refused.
        bool allowed = commands.empty();
        for (const std::string &command : commands) allowed |= command == options.command;
        if (!allowed)
            throw UsageError("option " + option + " is only for " + CommandNames(commands));
    }
    return options;
}

}  // namespace vok::cli
