// What every step of vok calendar works on: the host, the control being
// driven, how the program's event handlers behave, and where they print.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "vok/host/host.h"

namespace vok::cli {

// How the program's handler of one event behaves.
struct EventResponse {
    bool handled = true;            // false: no handler, so the event is not raised
    bool cancels = false;           // sets CancelEventAction to true after printing
    std::optional<int32_t> answer;  // what it answers; unset: the default answer
};

// The handlers of one run: a response per event name (an event not listed is
// handled, prints and gives the default answer) and the days for which
// QueryDayEnabled answers false.
struct EventHandling {
    std::map<std::string, EventResponse> responses;
    std::vector<host::CalendarDate> disabledDays;

    const EventResponse &ResponseTo(const std::string &event) const;
    // What the handler of `event` answers for `arguments` (in declaration
    // order): the answer --handle gave; else QueryDayEnabled true, false for a
    // disabled day (its arguments being day, month, year), and 0 otherwise.
    int32_t AnswerTo(const std::string &event, const std::vector<int32_t> &arguments) const;
};

// The control being driven. The session holds the control's one reference
// (nil before it is made and after it is released).
struct CalendarSession {
    CalendarSession(host::Host &h, const host::RegisteredClass &c, std::ostream &o)
        : host(h), controlClass(c), out(o) {}

    host::Host &host;
    const host::RegisteredClass &controlClass;
    std::ostream &out;  // events and read values, one line each, flushed per line
    VokObject control = nullptr;
    EventHandling handling;
    // False while the closing paint runs: its handlers answer, and neither
    // print nor cancel.
    bool printing = true;
};

// One thing done to the control, in the order the command runs them. Throws
// CliError for what the command line got wrong, HostError for host failures.
using CalendarStep = std::function<void(CalendarSession &)>;

}  // namespace vok::cli
