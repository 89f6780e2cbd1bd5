// vok calendar: one CalendarControl made, set up and read as a BASIC program
// would, with every event it raises printed on the spot.
#pragma once

#include <ostream>
#include <vector>

#include "calendar_session.h"
#include "command_line.h"
#include "vok/host/host.h"

namespace vok::cli {

extern const char kCalendarControlName[];  // "CalendarControl"

// The steps for the options, every value checked against the control's
// declarations before anything is made: the control's bounds and enabled
// state, the design-time --set values (the properties the host stores
// itself), opening the control, the other --set values, the --special and
// --marked days, the input steps (calendar_input.h), the --get reads, the
// closing paint and, with -o, saving the control's surface. Throws a usage
// CliError naming the option at fault.
std::vector<CalendarStep> PlanCalendarSteps(const host::RegisteredClass &controlClass,
                                            const Options &options);

// Starts the host's clock at kCalendarClockStart, installs the handlers of
// session.handling, makes the control, runs the steps, releases the control
// (the host closes and finalises it) and removes the handlers. Every other
// object the steps make is released by the step that made it.
void PerformCalendar(CalendarSession &session, const std::vector<CalendarStep> &steps);

// Runs vok calendar with its own host; returns the exit code.
int RunCalendar(const Options &options, std::ostream &out, std::ostream &err);

}  // namespace vok::cli
