// vok calendar: one CalendarControl made, set up and read as a BASIC program
// would, with every event it raises printed on the spot.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "vok/host/host.h"

namespace vok::cli {

extern const char kCalendarControlName[];  // "CalendarControl"

// The control being driven and what its event handlers need. The session
// holds the control's one reference (nil before it is made and after it is
// released).
struct CalendarSession {
    CalendarSession(host::Host &h, const host::RegisteredClass &c, std::ostream &o)
        : host(h), controlClass(c), out(o) {}

    host::Host &host;
    const host::RegisteredClass &controlClass;
    std::ostream &out;  // events and read values, one line each, flushed per line
    VokObject control = nullptr;
    // What the handler of each event answers; an event not listed answers 0.
    std::map<std::string, int32_t> answers = {{"QueryDayEnabled", 1}};
};

// One thing done to the control, in the order the command runs them. Throws
// CliError for what the command line got wrong, HostError for host failures.
using CalendarStep = std::function<void(CalendarSession &)>;

// The steps for the options, every value checked against the control's
// declarations before anything is made: the design-time --set values (the
// properties the host stores itself), opening the control, the other --set
// values, the --special and --marked days, then the --get reads. Throws a
// usage CliError naming the option at fault.
std::vector<CalendarStep> PlanCalendarSteps(const host::RegisteredClass &controlClass,
                                            const Options &options);

// Makes the control in session.host with a printing handler for every event
// its class declares, runs the steps, and releases the control (the host
// closes and finalises it). Every other object the steps make is released
// by the step that made it.
void PerformCalendar(CalendarSession &session, const std::vector<CalendarStep> &steps);

// Runs vok calendar with its own host; returns the exit code.
int RunCalendar(const Options &options, std::ostream &out, std::ostream &err);

}  // namespace vok::cli
