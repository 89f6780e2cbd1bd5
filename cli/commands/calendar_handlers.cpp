/*
 * Turns the --handle and --disable-day options into an EventHandling table and connects that table
 * to the host as event handlers for the control's class. Planning installs nothing: it checks the
 * option text against what the class declares and throws on the first mismatch. An installed
 * handler looks its response up in session.handling when the event arrives, so the table must be
 * filled in before InstallEventHandlers. It must then stay as it is until RemoveEventHandlers,
 * which reads the same table to decide what to take out.
 */
#include "calendar_handlers.h"

#include <sstream>

#include "calendar_values.h"
#include "cli_error.h"

namespace vok::cli {

const char kCancelProperty[] = "CancelEventAction";

namespace {

const char kQueryDayEnabled[] = "QueryDayEnabled";

bool Declares(const host::RegisteredClass &c, const std::string &event) {
    for (const auto &e : c.events)
        if (e.declaration.name == event) return true;
    return false;
}

bool HasProperty(const host::RegisteredClass &c, const std::string &name) {
    for (const auto &p : c.properties)
        if (p.name == name) return true;
    return false;
}

// Splits at the first equals sign, so QueryDayEnabled=cancel,true gives the event QueryDayEnabled
// and the action cancel,true. `event` is written before the later checks, so its value counts only
// when the function returns normally.
EventResponse CheckHandle(const host::RegisteredClass &c, const std::string &assignment,
                          std::string &event) {
    const std::string where = "--handle " + assignment;
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0)
        throw UsageError(where + ": expected EVENT=none, cancel, true or false");
    event = assignment.substr(0, equals);
    if (!Declares(c, event)) throw UsageError(where + ": " + c.name + " has no event " + event);
    auto response = ParseEventResponse(assignment.substr(equals + 1));
    if (!response)
        throw UsageError(where +
                         ": not none, cancel, true or false (cancel,true cancels and answers)");
    // Cancelling is done by setting a property on the control, so a class that does not declare it
    // is refused while planning, before a handler could try to set it.
    if (response->cancels && !HasProperty(c, kCancelProperty))
        throw UsageError(where + ": " + c.name + " has no property " + kCancelProperty);
    return *response;
}

bool SameDay(const host::CalendarDate &a, int32_t day, int32_t month, int32_t year) {
    return a.day == day && a.month == month && a.year == year;
}

}  // namespace

std::optional<EventResponse> ParseEventResponse(const std::string &text) {
    if (text == "none") return EventResponse{false, false, std::nullopt};
    EventResponse response;
    std::istringstream words(text);
    std::string word;
    size_t count = 0;
    while (std::getline(words, word, ',')) {
        ++count;
        // A repeated or conflicting word falls to the last branch: in cancel,true,false the third
        // word finds the answer already set and the whole text is refused. The word none is
        // refused here too, as it must stand alone.
        if (word == "cancel" && !response.cancels) {
            response.cancels = true;
        } else if ((word == "true" || word == "false") && !response.answer) {
            response.answer = word == "true" ? 1 : 0;
        } else {
            return std::nullopt;
        }
    }
    // getline gives no empty last word for text ending in a comma, so "cancel," needs its own
    // test. Empty text leaves count at 0, and testing that first keeps back() from being called on
    // an empty string.
    if (count == 0 || text.back() == ',') return std::nullopt;
    return response;
}

// Gives a reference into `responses`, or to one shared default for an unlisted event, so a caller
// must not hold it across a change that erases the entry.
const EventResponse &EventHandling::ResponseTo(const std::string &event) const {
    static const EventResponse kDefault;
    auto found = responses.find(event);
    return found == responses.end() ? kDefault : found->second;
}

int32_t EventHandling::AnswerTo(const std::string &event,
                                const std::vector<int32_t> &arguments) const {
    const EventResponse &response = ResponseTo(event);
    // A fixed answer wins over the disabled days: with QueryDayEnabled=true the list below is not
    // consulted.
    if (response.answer) return *response.answer;
    if (event != kQueryDayEnabled) return 0;
    // The guard keeps the three indexes in range; with fewer arguments no day can match and the
    // answer is 1, enabled.
    if (arguments.size() >= 3)
        for (const host::CalendarDate &day : disabledDays)
            if (SameDay(day, arguments[0], arguments[1], arguments[2])) return 0;
    return 1;
}

EventHandling PlanEventHandling(const host::RegisteredClass &controlClass, const Options &options) {
    EventHandling handling;
    std::vector<std::string> disabledDayOptions;
    for (const CalendarOption &option : options.calendarOptions) {
        if (option.option == "--handle") {
            std::string event;
            EventResponse response = CheckHandle(controlClass, option.value, event);
            handling.responses[event] = response;
        } else if (option.option == "--disable-day") {
            const std::string where = "--disable-day " + option.value;
            auto day = ParseDate(option.value);
            if (!day) throw UsageError(where + ": not a day YYYY-MM-DD");
            if (!Declares(controlClass, kQueryDayEnabled))
                throw UsageError(where + ": " + controlClass.name + " has no event " +
                                 kQueryDayEnabled);
            handling.disabledDays.push_back(*day);
            disabledDayOptions.push_back(where);
        }
    }
    // Tested after the loop because a later --handle can still change the response, whichever side
    // of --disable-day it stands on. The error names the first --disable-day given.
    if (!disabledDayOptions.empty() && !handling.ResponseTo(kQueryDayEnabled).handled)
        throw UsageError(disabledDayOptions.front() + ": QueryDayEnabled has no handler (" +
                         "--handle QueryDayEnabled=none)");
    return handling;
}

std::string EventLine(const std::string &name, const std::vector<int32_t> &arguments) {
    std::string line = name;
    for (int32_t a : arguments) line += " " + std::to_string(a);
    return line;
}

void InstallEventHandlers(CalendarSession &session) {
    for (const auto &event : session.controlClass.events) {
        const std::string name = event.declaration.name;
        if (!session.handling.ResponseTo(name).handled) continue;
        // `name` is copied because the loop's string is gone by the time events arrive. `session`
        // is held by reference, so a change to session.printing reaches handlers that are already
        // installed.
        session.host.SetClassEventHandler(
            session.controlClass.name, name,
            [&session, name](VokObject control, const std::vector<int32_t> &arguments) {
                const EventResponse &response = session.handling.ResponseTo(name);
                if (session.printing) {
                    session.out << EventLine(name, arguments) << std::endl;
                    if (response.cancels)
                        session.host.SetProperty(control, kCancelProperty, host::Value::Bool(true));
                }
                return session.handling.AnswerTo(name, arguments);
            });
    }
}

void RemoveEventHandlers(CalendarSession &session) {
    // Uses the same condition as the installation, so an event handled with none is left
    // untouched; for the others an empty handler replaces the installed one.
    for (const auto &event : session.controlClass.events)
        if (session.handling.ResponseTo(event.declaration.name).handled)
            session.host.SetClassEventHandler(session.controlClass.name, event.declaration.name,
                                              {});
}

}  // namespace vok::cli
