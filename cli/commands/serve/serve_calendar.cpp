/*
 * Serves the calendar page and its JSON interface, with live controls kept on one board between
 * requests. AddCalendarRoutes makes the board and registers the routes; OnBoard wraps each API
 * route so that it runs under the host's mutex and with the calendar's host settings. A route
 * reads its parameters, finds the control by number, changes it through the board and answers with
 * the control's new state, the events and any messages. Bad input is thrown as a RequestError,
 * before the control is touched where the route checks it itself. The board is released through
 * the context's list of stop actions.
 */
#include "serve_calendar.h"

#include <httplib.h>

#include <ctime>
#include <memory>

#include "calendar_command.h"
#include "calendar_handlers.h"
#include "calendar_input.h"
#include "calendar_values.h"
#include "serve_calendar_json.h"
#include "serve_calendar_state.h"
#include "serve_http.h"
#include "web_assets.h"

namespace vok::cli {

namespace {

// Controls side by side on one page, at most.
constexpr size_t kMaxCalendars = 6;

// The board behind the page: null before the first request and after the
// server stopped. Guarded by the context's hostMutex.
struct CalendarPage {
    explicit CalendarPage(ServeContext &c) : context(c) {}
    // Held by reference, while the route handlers share ownership of the page, so the context has
    // to outlive the server's handlers.
    ServeContext &context;
    std::unique_ptr<CalendarBoard> board;
    std::string missing;  // why there is no board: no plug-in registers the control
};

// The C library counts years from 1900 and months from 0, so tm_year 105 and tm_mon 2 mean March
// 2005. localtime_r fills a caller's buffer instead of a shared static one, which matters in a
// server that handles requests on several threads.
host::CalendarDate LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// What the host is set to while the calendar works, as vok calendar sets it:
// today is the system's date (the control reads it when it is made), and new
// pictures start white like a window's background, so the few header pixels
// the control leaves unpainted are not black. The method page shares the
// host, so the fill goes back when the request ends.
class CalendarHostSettings {
public:
    // fill_ is read through config_, and members are initialised in the order of their
    // declaration, so config_ must stay declared first. The old fill has to be saved before the
    // body overwrites it.
    explicit CalendarHostSettings(host::Host &host)
        : config_(host.mutableConfig()), fill_(config_.newPictures.fill) {
        // Set again for each request, so a control made after midnight sees the new day. Unlike
        // the fill, it is not put back.
        config_.today = LocalToday();
        config_.newPictures.fill = 0xFF;
    }
    // Runs on every way out of a route, also when it throws, so the method page does not inherit
    // the white fill.
    ~CalendarHostSettings() { config_.newPictures.fill = fill_; }

private:
    host::HostConfig &config_;
    uint8_t fill_;
};

// The tick count the host answers: kCalendarClockStart plus the real
// milliseconds since the server started, so a person's quick second click
// is a double click and a slow one is not.
uint32_t TicksNow(const ServeContext &context) {
    // The steady clock does not jump when the system time is changed, so the gaps between clicks
    // stay true. The cast keeps the low 32 bits, and the count wraps after about 49.7 days.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - context.started);
    return kCalendarClockStart + static_cast<uint32_t>(elapsed.count());
}

// Call with hostMutex held, and keep it while the reference is in use. A missing board has two
// causes, told apart by the text: if missing is set, no plug-in offered the control (404); if it
// is empty, the board existed and was released (503).
CalendarBoard &BoardOf(CalendarPage &page) {
    if (!page.board) {
        if (!page.missing.empty()) throw RequestError(404, page.missing);
        throw RequestError(503, "the server is stopping");
    }
    return *page.board;
}

// The reference belongs to the board and ends with the control, so a route must not use it after
// Remove.
LiveCalendar &CalendarNamed(CalendarBoard &board, const Parameters &parameters) {
    const int32_t id = RequiredInteger(parameters, "control", 1, INT32_MAX);
    LiveCalendar *calendar = board.Find(id);
    if (!calendar) throw RequestError(404, "no control " + std::to_string(id));
    return *calendar;
}

// Writes a key, so the writer must be inside an open object. The caller's notes come first, then
// the audit's new problems, each marked with a prefix.
void MessagesJson(JsonWriter &json, CalendarBoard &board, const std::vector<std::string> &notes) {
    json.Key("messages").BeginArray();
    for (const std::string &note : notes) json.String(note);
    for (const std::string &problem : board.NewAuditProblems())
        json.String("host audit: " + problem);
    json.EndArray();
}

// {"control": ..., "events": [...], "messages": [...]} after a change.
void SendCalendar(httplib::Response &response, CalendarBoard &board, LiveCalendar &calendar,
                  const std::vector<LoggedEvent> &events,
                  const std::vector<std::string> &notes = {}) {
    JsonWriter json;
    // The control and events are written before the messages ask for audit problems, so one that
    // turns up while the state is read can still go out with this answer.
    json.BeginObject().Key("control").Raw(CalendarJson(board, calendar));
    json.Key("events").Raw(EventsJson(events));
    MessagesJson(json, board, notes);
    json.EndObject();
    SendJson(response, json.text());
}

// Returns a filled optional or throws, so callers may dereference the result without a check. With
// yearless true, 0000-03-17 is accepted and stands for 17 March of every year.
std::optional<host::CalendarDate> DateParameter(const Parameters &parameters, bool yearless) {
    const std::string &text = Required(parameters, "date");
    auto date = ParseDate(text, yearless);
    if (!date)
        throw RequestError(400, "date: not a day YYYY-MM-DD" +
                                    std::string(yearless ? " (0000-MM-DD for every year)" : "") +
                                    ": " + text);
    return date;
}

bool AddOrRemove(const Parameters &parameters) {
    const std::string &action = Required(parameters, "action");
    if (action != "add" && action != "remove")
        throw RequestError(400, "action: add or remove, not " + action);
    return action == "add";
}

// Wraps a calendar route: the host's lock and the calendar's host settings
// for the whole request, the parameters read first.
using CalendarRoute = std::function<void(CalendarBoard &, const Parameters &, httplib::Response &)>;
// Each handler holds its own shared pointer to the page, so the page lives as long as the routes
// do.
RouteHandler OnBoard(std::shared_ptr<CalendarPage> page, CalendarRoute route) {
    return Guarded([page, route](const httplib::Request &request, httplib::Response &response) {
        const Parameters parameters = ParametersOf(request);
        // Taken after the parameters are parsed, so a request does not hold up the others for
        // that. From here on, requests to the board run one at a time, because the host and its
        // controls are shared.
        std::lock_guard<std::mutex> lock(page->context.hostMutex);
        CalendarBoard &board = BoardOf(*page);
        // Declared after the lock, so it is destroyed before it: the old fill is back in place
        // before another request can enter the host.
        CalendarHostSettings settings(board.host());
        route(board, parameters, response);
    });
}

// ---- The routes -------------------------------------------------------------------

void Overview(CalendarBoard &board, const Parameters &, httplib::Response &response) {
    // Makes a control if all were removed, so the page has at least one to show. This GET can
    // therefore change the board.
    if (board.calendars().empty()) board.Add();
    JsonWriter json;
    json.BeginObject().Key("declarations").Raw(DeclarationsJson(board.controlClass()));
    json.Key("maxControls").Number(kMaxCalendars);
    json.Key("controls").BeginArray();
    for (const auto &calendar : board.calendars()) json.Raw(CalendarJson(board, *calendar, true));
    json.EndArray();
    MessagesJson(json, board, {});
    json.EndObject();
    SendJson(response, json.text());
}

void AddControl(CalendarBoard &board, const Parameters &, httplib::Response &response) {
    // Tested before adding: with six controls a seventh is refused, and the board stays as it was.
    if (board.calendars().size() >= kMaxCalendars)
        throw RequestError(400, "at most " + std::to_string(kMaxCalendars) + " controls");
    LiveCalendar &calendar = board.Add();
    SendCalendar(response, board, calendar, {});
}

void RemoveControl(CalendarBoard &board, const Parameters &parameters,
                   httplib::Response &response) {
    // The number is copied out because the control is gone after Remove, yet the answer still has
    // to name it.
    const int32_t id = CalendarNamed(board, parameters).id;
    board.Remove(id);
    JsonWriter json;
    json.BeginObject().Key("removed").Number(id);
    MessagesJson(json, board, {});
    json.EndObject();
    SendJson(response, json.text());
}

void ResetControl(CalendarBoard &board, const Parameters &parameters, httplib::Response &response) {
    LiveCalendar &calendar = CalendarNamed(board, parameters);
    // An empty handling replaces the chosen event answers too, so the control starts over
    // completely. The same LiveCalendar goes on being used, so its number stays valid for the
    // page.
    board.Remake(calendar, {});
    SendCalendar(response, board, calendar, {});
}

void Input(ServeContext &context, CalendarBoard &board, const Parameters &parameters,
           httplib::Response &response) {
    LiveCalendar &calendar = CalendarNamed(board, parameters);
    const std::string &action = Required(parameters, "action");
    // Checked here so that the board gets only these four words. All but exit need both
    // coordinates; for exit they stay 0.
    if (action != "click" && action != "context-click" && action != "move" && action != "exit")
        throw RequestError(400, "action: click, context-click, move or exit, not " + action);
    int32_t x = 0, y = 0;
    if (action != "exit") {
        // Negative values are allowed, since a pointer can lie left of or above the control.
        x = RequiredInteger(parameters, "x", -32768, 32767);
        y = RequiredInteger(parameters, "y", -32768, 32767);
    }
    SendCalendar(response, board, calendar, board.Input(calendar, action, x, y, TicksNow(context)));
}

void SetProperty(CalendarBoard &board, const Parameters &parameters, httplib::Response &response) {
    LiveCalendar &calendar = CalendarNamed(board, parameters);
    auto events = SetCalendarProperty(board, calendar, Required(parameters, "name"),
                                      Required(parameters, "value"));
    SendCalendar(response, board, calendar, events);
}

void ChangeDay(CalendarBoard &board, const Parameters &parameters, httplib::Response &response) {
    LiveCalendar &calendar = CalendarNamed(board, parameters);
    const std::string &list = Required(parameters, "list");
    if (list != "special" && list != "marked")
        throw RequestError(400, "list: special or marked, not " + list);
    // The dereference relies on DateParameter throwing for a bad date. Days without a year are
    // allowed for both lists.
    const host::CalendarDate date = *DateParameter(parameters, true);
    const bool add = AddOrRemove(parameters);
    const std::string property = list == "special" ? "SpecialDays" : "MarkedDays";
    const host::RegisteredProperty *dictionary = nullptr;
    // The property must be a date dictionary with a getter, because the day is changed in the
    // dictionary the control hands out, not by assigning a new value. A control class without one
    // gets a 400 answer.
    for (const auto &p : board.controlClass().properties)
        if (p.name == property && PropertyTypeOf(p.type) == PropertyType::DateDictionary &&
            p.definition && p.definition->getter)
            dictionary = &p;
    if (!dictionary)
        throw RequestError(400, board.controlClass().name + " has no readable " + property);
    std::set<std::string> &days = list == "special" ? calendar.special : calendar.marked;
    // The sets hold days as FormatDate writes them, not as they were typed, so a later removal
    // finds the same text.
    const std::string text = FormatDate(date);
    // The host call comes first and the set follows, so if the call throws, the set still matches
    // what the control was given. Adding a day twice leaves one copy in the set. Running both
    // inside Change gathers the events they cause for the answer.
    auto events = board.Change(calendar, [&] {
        if (add) {
            AddDictionaryDay(board.host(), calendar.control, *dictionary, date, text);
            days.insert(text);
        } else {
            RemoveDictionaryDay(board.host(), calendar.control, *dictionary, date);
            days.erase(text);
        }
    });
    SendCalendar(response, board, calendar, events);
}

// Compares the whole name exactly, including upper and lower case.
bool Declares(const host::RegisteredClass &c, const std::string &event) {
    for (const auto &e : c.events)
        if (e.declaration.name == event) return true;
    return false;
}

void SetHandler(CalendarBoard &board, const Parameters &parameters, httplib::Response &response) {
    LiveCalendar &calendar = CalendarNamed(board, parameters);
    const std::string &event = Required(parameters, "event");
    if (!Declares(board.controlClass(), event))
        throw RequestError(400, board.controlClass().name + " has no event " + event);
    const std::string &action = Required(parameters, "action");
    // The word default maps to a default-constructed response; every other word goes to the
    // parser, and an empty result means that it was not understood.
    std::optional<EventResponse> wanted = action == "default"
                                              ? std::optional<EventResponse>(EventResponse{})
                                              : ParseEventResponse(action);
    if (!wanted)
        throw RequestError(
            400, "action: default, none, cancel, true, false or cancel,true, not " + action);
    // Works on a copy, so the control keeps its old answers until it is clear whether it must be
    // remade.
    EventHandling handling = calendar.handling;
    // Has to be computed before the next line overwrites the old answer. It asks only whether a
    // handler exists: going from one answer to another while keeping the handler leaves the
    // control, its properties and its days in place.
    const bool handlerChanges = handling.ResponseTo(event).handled != wanted->handled;
    handling.responses[event] = *wanted;
    std::vector<std::string> notes;
    if (handlerChanges) {
        // Properties, days and selection start afresh with the new control.
        board.Remake(calendar, std::move(handling));
        notes.push_back(
            "A new control was made: a control looks its event handlers up once, "
            "so " +
            event + (wanted->handled ? " gained" : " lost") + " its handler with a fresh control.");
    } else {
        calendar.handling = std::move(handling);
        // A new answer can change how days are drawn, so the picture is refreshed even though the
        // control stays.
        board.Paint(calendar);
    }
    SendCalendar(response, board, calendar, {}, notes);
}

void ChangeDisabledDay(CalendarBoard &board, const Parameters &parameters,
                       httplib::Response &response) {
    LiveCalendar &calendar = CalendarNamed(board, parameters);
    // A year is required here, unlike for special and marked days, because the comparison below
    // includes it.
    const host::CalendarDate date = *DateParameter(parameters, false);
    const bool add = AddOrRemove(parameters);
    auto &days = calendar.handling.disabledDays;
    const auto same = [&](const host::CalendarDate &d) {
        return d.year == date.year && d.month == date.month && d.day == date.day;
    };
    // Removing first covers both actions: adding a day twice leaves one copy, and removing a day
    // that is not there changes nothing.
    days.erase(std::remove_if(days.begin(), days.end(), same), days.end());
    if (add) days.push_back(date);
    std::vector<std::string> notes;
    if (!calendar.handling.ResponseTo("QueryDayEnabled").handled)
        notes.push_back("QueryDayEnabled has no handler: the days are kept for when it has one.");
    // Painted again so that the picture in the answer reflects the changed list.
    board.Paint(calendar);
    SendCalendar(response, board, calendar, {}, notes);
}

}  // namespace

// Call after the plug-ins are loaded, because the control class is looked up once, here. If it is
// not found, the routes are still registered and answer 404 with the reason.
void AddCalendarRoutes(httplib::Server &server, ServeContext &context) {
    auto page = std::make_shared<CalendarPage>(context);
    {
        // The lock ends with this block; it covers finding the class and making the first control.
        std::lock_guard<std::mutex> lock(context.hostMutex);
        const host::RegisteredClass *c = context.host.FindClass(kCalendarControlName);
        if (c && c->isControl) {
            page->board = std::make_unique<CalendarBoard>(context.host, *c);
            // Control 1 is there from the start, for scripts as for the page.
            CalendarHostSettings settings(context.host);
            page->board->Add();
        } else
            page->missing =
                std::string("no loaded plug-in registers the control ") + kCalendarControlName;
    }
    // Destroys the board, and the controls with it, while the context is still there; requests
    // that come later get 503. The lambda takes no lock itself, so whoever runs it must keep
    // routes off the board meanwhile.
    context.releaseAtStop.push_back([page] {
        if (page->board) {
            page->board.reset();
        }
    });

    // Needs neither the board nor the lock, so the page loads even without a calendar control and
    // can show the reason from the API.
    server.Get("/calendar", Guarded([](const httplib::Request &, httplib::Response &response) {
                   auto asset = FindWebAsset("calendar.html");
                   if (!asset) throw RequestError(404, "no calendar page");
                   response.set_content(std::string(asset->bytes),
                                        std::string(asset->contentType).c_str());
               }));
    server.Get("/api/calendar", OnBoard(page, Overview));
    server.Post("/api/calendar/add", OnBoard(page, AddControl));
    server.Post("/api/calendar/remove", OnBoard(page, RemoveControl));
    server.Post("/api/calendar/reset", OnBoard(page, ResetControl));
    server.Post("/api/calendar/input",
                OnBoard(page, [&context](CalendarBoard &board, const Parameters &parameters,
                                         httplib::Response &response) {
                    Input(context, board, parameters, response);
                }));
    server.Post("/api/calendar/property", OnBoard(page, SetProperty));
    server.Post("/api/calendar/day", OnBoard(page, ChangeDay));
    server.Post("/api/calendar/handler", OnBoard(page, SetHandler));
    server.Post("/api/calendar/disabled-day", OnBoard(page, ChangeDisabledDay));
}

}  // namespace vok::cli
