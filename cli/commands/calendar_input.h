// The pointer and the clock in vok calendar: --click, --context-click,
// --move, --exit and --wait, run in the order given on the command line.
#pragma once

#include <cstdint>
#include <vector>

#include "calendar_session.h"
#include "command_line.h"

namespace vok::cli {

// What the host's tick count (GetTickCount) reads when a run starts.
extern const uint32_t kCalendarClockStart;

// One step per input option, in the order given, coordinates being control
// coordinates. Before a click that does not directly follow a --wait among
// these options, the clock advances by the double-click time and one, so
// such clicks are never taken for a double click. Throws a usage CliError
// naming the option for bad coordinates or milliseconds.
std::vector<CalendarStep> PlanInputSteps(const Options &options);

}  // namespace vok::cli
