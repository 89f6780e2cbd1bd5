#include "serve_calendar_state.h"

#include <algorithm>

#include "calendar_handlers.h"

namespace vok::cli {

CalendarBoard::CalendarBoard(host::Host &host, const host::RegisteredClass &controlClass)
    : host_(host), class_(controlClass) {}

CalendarBoard::~CalendarBoard() {
    Clear();
    // The handlers refer to this board: controls made later get none.
    for (const auto &event : class_.events)
        host_.SetClassEventHandler(class_.name, event.declaration.name, {});
}

// Class-wide handlers as they stand when a control is made are the ones it
// keeps (the host gives each later control the newest version), so each
// control gets exactly the handlers its own handling asks for.
void CalendarBoard::InstallHandlers(const EventHandling &handling) {
    for (const auto &event : class_.events) {
        const std::string name = event.declaration.name;
        if (!handling.ResponseTo(name).handled) {
            host_.SetClassEventHandler(class_.name, name, {});
            continue;
        }
        host_.SetClassEventHandler(
            class_.name, name,
            [this, name](VokObject control, const std::vector<int32_t> &arguments) -> int32_t {
                LiveCalendar *calendar = nullptr;
                for (const auto &c : calendars_)
                    if (c->control == control) calendar = c.get();
                // A control being made is not on the board yet: it answers
                // as an unlisted event does.
                static const EventHandling kDefault;
                const EventHandling &handling = calendar ? calendar->handling : kDefault;
                if (!quiet_ && handling.ResponseTo(name).cancels)
                    host_.SetProperty(control, kCancelProperty, host::Value::Bool(true));
                return handling.AnswerTo(name, arguments);
            });
    }
}

void CalendarBoard::Make(LiveCalendar &calendar) {
    InstallHandlers(calendar.handling);
    calendar.control = host_.NewInstance(class_.name);
    if (!calendar.control) throw host::HostError("NewInstance(" + class_.name + ") gave nil");
    host_.OpenControl(calendar.control);
    Paint(calendar);
}

LiveCalendar &CalendarBoard::Add(EventHandling handling) {
    auto calendar = std::make_unique<LiveCalendar>();
    calendar->id = nextId_++;
    calendar->handling = std::move(handling);
    LiveCalendar &added = *calendar;
    calendars_.push_back(std::move(calendar));
    try {
        Make(added);
    } catch (...) {
        Remove(added.id);
        throw;
    }
    return added;
}

bool CalendarBoard::Remove(int32_t id) {
    auto at = std::find_if(calendars_.begin(), calendars_.end(),
                           [id](const auto &c) { return c->id == id; });
    if (at == calendars_.end()) return false;
    // Off the board before it goes: its closing raises nothing, but a
    // handler must not find a control being finalised.
    std::unique_ptr<LiveCalendar> calendar = std::move(*at);
    calendars_.erase(at);
    if (calendar->control) host_.Release(calendar->control);
    return true;
}

LiveCalendar *CalendarBoard::Find(int32_t id) {
    for (const auto &c : calendars_)
        if (c->id == id) return c.get();
    return nullptr;
}

void CalendarBoard::Remake(LiveCalendar &calendar, EventHandling handling) {
    VokObject old = calendar.control;
    calendar.control = nullptr;
    if (old) host_.Release(old);
    calendar.handling = std::move(handling);
    calendar.special.clear();
    calendar.marked.clear();
    calendar.recent.clear();
    Make(calendar);
}

void CalendarBoard::Clear() {
    while (!calendars_.empty()) Remove(calendars_.back()->id);
}

size_t CalendarBoard::BeginLogging() {
    host_.ClearRaisedEvents();
    return host_.RaisedEvents().size();
}

std::vector<LoggedEvent> CalendarBoard::EndLogging(LiveCalendar &calendar, size_t before) {
    std::vector<LoggedEvent> logged;
    const int64_t id = host_.IdOf(calendar.control);
    const auto &raised = host_.RaisedEvents();
    for (size_t k = before; k < raised.size(); ++k)
        if (raised[k].control == id)
            logged.push_back({raised[k].name, raised[k].arguments, raised[k].answer});
    calendar.recent.insert(calendar.recent.end(), logged.begin(), logged.end());
    while (calendar.recent.size() > kKeptEvents) calendar.recent.pop_front();
    Paint(calendar);
    host_.ClearRaisedEvents();
    return logged;
}

std::vector<LoggedEvent> CalendarBoard::Input(LiveCalendar &calendar, const std::string &action,
                                              int32_t x, int32_t y, uint32_t ticks) {
    host_.SetTickCount(ticks);
    const size_t before = BeginLogging();
    if (action == "click" || action == "context-click") {
        // The click's result is what a MouseDown handler answered; the host
        // takes it as it is.
        host_.ClickControl(calendar.control, x, y, action == "context-click");
    } else if (action == "move") {
        host_.MouseMoveControl(calendar.control, x, y);
    } else if (action == "exit") {
        host_.MouseExitControl(calendar.control);
    }
    return EndLogging(calendar, before);
}

void CalendarBoard::Paint(LiveCalendar &calendar) {
    struct Quiet {
        bool &quiet;
        ~Quiet() { quiet = false; }
    } restore{quiet_};
    quiet_ = true;
    host_.PaintControl(calendar.control);
}

std::vector<std::string> CalendarBoard::NewAuditProblems() {
    std::vector<std::string> fresh;
    for (const std::string &problem : host_.AuditProblems(false))
        if (reported_.insert(problem).second) fresh.push_back(problem);
    return fresh;
}

}  // namespace vok::cli
