// What vok demo shows: a table of calls, each written as the words that
// vok call takes, so the page can show every call as a command line that
// repeats it. Adding a method to the demo is adding a row here.
#pragma once

#include <string>
#include <vector>

#include "dib.h"

namespace vok::cli {

// A picture the demo makes and writes as NAME.bmp (read back by the calls)
// and NAME.png (shown on the page).
struct DemoInput {
    std::string name;
    std::string caption;
    Dib (*make)();
};

struct DemoEntry {
    std::string id;                  // names the result file: ID.png
    std::string method;              // a registered global method; skipped when absent
    std::string description;         // what the arguments do, for the page
    std::vector<std::string> words;  // the arguments as vok call takes them
};

// A class instance the demo constructs and whose properties it reads.
struct DemoClassEntry {
    std::string className;
    std::string description;
    std::vector<int32_t> constructorArguments;  // Integer parameters
    std::vector<std::string> properties;
    // When set: the demo also takes o.Clone, assigns this property of the
    // clone a new value and shows both, so the copy is seen to be independent.
    std::string changedOnClone;
};

// A state of the calendar control, made by vok calendar with these options.
// The demo runs every state on the same today, kCalendarDemoToday, so the
// page is the same on every run, and adds -o ID.png --scale 3.
struct DemoCalendarEntry {
    std::string id;  // names the picture: ID.png
    std::string title;
    std::string description;
    std::vector<std::string> words;  // options of vok calendar
    bool localised = false;          // runs under kCalendarDemoLocale
};

extern const char kCalendarDemoToday[];   // "2005-03-31"
extern const char kCalendarDemoLocale[];  // "de_DE.UTF-8"

const std::vector<DemoInput> &DemoInputs();
const std::vector<DemoEntry> &DemoEntries();
const std::vector<DemoClassEntry> &DemoClassEntries();
const std::vector<DemoCalendarEntry> &DemoCalendarEntries();

}  // namespace vok::cli
