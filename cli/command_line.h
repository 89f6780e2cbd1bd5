// The command line of vok: one command, its positional words, and options,
// which may stand anywhere after the program name ("--" ends the options).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "declared_size.h"
#include "jpeg_io.h"

namespace vok::cli {

// One option of vok calendar as given: "--set" with "FirstDayOfWeek=1",
// "--exit" with an empty value.
struct CalendarOption {
    std::string option;
    std::string value;
};

struct Options {
    std::string command;  // "list", "call", "calendar", "demo", "serve", "help"; empty: none given
    std::vector<std::string> positionals;  // the words after the command
    bool help = false;                     // --help / -h

    double hostVersion = 6.0;  // --host-version V
    std::string pluginFolder;  // --plugins DIR; empty: beside the executable

    // vok call and vok calendar
    std::string output;  // -o OUT

    // vok call
    int32_t depth = 32;                     // --depth 32|24|1, for decoded PNG and JPEG input
    bool topDown = false;                   // --top-down
    bool section = false;                   // --section: input pictures as DIB sections
    int32_t quality = kDefaultJpegQuality;  // --quality N, 1 to 100: JPEG output
    int64_t maxPixels = kDefaultMaxPixels;  // --max-pixels N: larger input is refused
    std::string format;  // --format png|bmp|jpeg: what -o - writes; empty: not given

    // vok demo, and vok serve (the gallery it serves, made there when missing)
    std::string outFolder = "demo-out";  // --out DIR

    // vok serve
    int32_t port = 8080;  // --port N, 0 to 65535; 0: any free port
    // --host ADDR: where the server listens; a warning unless a loopback address
    std::string bindAddress = "127.0.0.1";

    // vok calendar
    std::string today;  // --today YYYY-MM-DD, checked as a real day; empty: not given
    // --set, --special, --marked, --get, --click, --context-click, --move,
    // --exit, --wait, --handle and --disable-day, in the order given. Their
    // values are checked when the command plans its steps, against the
    // control's declarations once the host has loaded the plug-ins.
    std::vector<CalendarOption> calendarOptions;
    int32_t scale = 0;             // --scale N, 1 to 16; 0: not given
    bool controlDisabled = false;  // --disabled
    int32_t controlWidth = 0;      // --size WxH; 0: the control's default size
    int32_t controlHeight = 0;
};

// Parses the arguments after the program name. Throws a usage CliError for an
// unknown option, a missing or bad option value, or an option that the
// command does not take.
Options ParseCommandLine(const std::vector<std::string> &arguments);

}  // namespace vok::cli
