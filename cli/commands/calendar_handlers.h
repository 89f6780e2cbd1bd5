// The program's event handlers in vok calendar: what --handle and
// --disable-day ask of them, and handlers that print every event they get.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calendar_session.h"
#include "command_line.h"
#include "vok/host/host.h"

namespace vok::cli {

extern const char kCancelProperty[];  // "CancelEventAction"

// ACTION of --handle EVENT=ACTION: none (no handler), or cancel and an
// answer (true, false), each at most once, joined by commas ("cancel,true");
// nullopt for anything else.
std::optional<EventResponse> ParseEventResponse(const std::string &text);

// The handling that the --handle EVENT=ACTION and --disable-day DATE options
// ask for, checked against the events `controlClass` declares. ACTION is
// none (no handler), cancel, true, false, or cancel with an answer
// ("cancel,true"); a later --handle of the same event replaces an earlier
// one. Throws a usage CliError naming the option at fault.
EventHandling PlanEventHandling(const host::RegisteredClass &controlClass, const Options &options);

// "DayClicked 31 3 2005 4": an event's name and its arguments.
std::string EventLine(const std::string &name, const std::vector<int32_t> &arguments);

// Installs a handler of every event the control's class declares, except
// those handled with none, for every instance of the class made from now on,
// so that a control which looks its handlers up while it is made finds them.
// Each handler follows session.handling: prints the event on session.out,
// cancels when asked, answers. The handlers refer to `session`: remove them
// before it ends.
void InstallEventHandlers(CalendarSession &session);
// Removes them again, for instances made later.
void RemoveEventHandlers(CalendarSession &session);

}  // namespace vok::cli
