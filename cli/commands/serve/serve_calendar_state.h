// The live calendars of vok serve: real CalendarControls in the host, each
// with the program's event handlers that its page chose, driven by the
// pointer of a person in a browser.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "calendar_session.h"
#include "vok/host/host.h"

namespace vok::cli {

// An event raised into the program while a request was served.
struct LoggedEvent {
    std::string name;
    std::vector<int32_t> arguments;
    int32_t answer = 0;
};

// One control as its page sees it.
struct LiveCalendar {
    int32_t id = 0;               // its number in the API, counted from 1 over the server's life
    VokObject control = nullptr;  // one reference, held by the board
    EventHandling handling;       // what each event's handler does, as vok calendar's --handle
    std::set<std::string> special, marked;  // the days added, "YYYY-MM-DD" (0000 for every year)
    // The latest events of this control, oldest first, at most kKeptEvents:
    // what a page opened later shows of what happened before.
    std::deque<LoggedEvent> recent;
};

constexpr size_t kKeptEvents = 300;

// Every live control. Not thread-safe: the caller holds the host's lock for
// every call, the constructor's and the destructor's included.
class CalendarBoard {
public:
    // `controlClass` is the registered CalendarControl; the board installs
    // class-wide handlers of its events for every control it makes.
    CalendarBoard(host::Host &host, const host::RegisteredClass &controlClass);
    ~CalendarBoard();  // releases every control (each closes and finalises)
    CalendarBoard(const CalendarBoard &) = delete;
    CalendarBoard &operator=(const CalendarBoard &) = delete;

    host::Host &host() { return host_; }
    const host::RegisteredClass &controlClass() const { return class_; }
    const std::vector<std::unique_ptr<LiveCalendar>> &calendars() const { return calendars_; }

    // A new control, made, placed and opened as a program's window opens it,
    // and painted. Its handlers follow `handling`.
    LiveCalendar &Add(EventHandling handling = {});
    // Releases the control. False when there is no such id.
    bool Remove(int32_t id);
    // The control `id`, or null.
    LiveCalendar *Find(int32_t id);
    // Releases the control and makes a new one in its place with the same
    // id and `handling`: the control looks its handlers up once, when it is
    // made or opened, so a handler added or taken away needs a new control.
    void Remake(LiveCalendar &calendar, EventHandling handling);
    // Releases every control.
    void Clear();

    // The pointer on a control, in control coordinates: "click",
    // "context-click", "move" or "exit". The host's tick count is set to
    // `ticks` first. Returns the events raised by the input, in order; the
    // repaint that follows answers its QueryDayEnabled events without
    // logging them or cancelling.
    std::vector<LoggedEvent> Input(LiveCalendar &calendar, const std::string &action, int32_t x,
                                   int32_t y, uint32_t ticks);
    // Runs `change` (a property set, a day added) and returns the events it
    // raised; then repaints as Input does.
    template <typename Work>
    std::vector<LoggedEvent> Change(LiveCalendar &calendar, Work change) {
        const size_t before = BeginLogging();
        change();
        return EndLogging(calendar, before);
    }
    // The host's paint of the control, its handlers answering quietly.
    void Paint(LiveCalendar &calendar);

    // Problems that the host's audit finds now and did not find before
    // (live objects are expected: the controls are alive).
    std::vector<std::string> NewAuditProblems();

private:
    void Make(LiveCalendar &calendar);
    void InstallHandlers(const EventHandling &handling);
    size_t BeginLogging();
    std::vector<LoggedEvent> EndLogging(LiveCalendar &calendar, size_t before);

    host::Host &host_;
    const host::RegisteredClass &class_;
    std::vector<std::unique_ptr<LiveCalendar>> calendars_;
    int32_t nextId_ = 1;
    bool quiet_ =
        false;  // true while the board paints: handlers answer, and neither log nor cancel
    std::set<std::string> reported_;
};

}  // namespace vok::cli
