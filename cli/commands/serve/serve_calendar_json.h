// The calendar page's view of a control in JSON, and the changes it asks
// for made by each property's declared type.
#pragma once

#include <string>
#include <vector>

#include "serve_calendar_state.h"
#include "serve_http.h"

namespace vok::cli {

// Every registered property of the control class, in registration order:
// {"name", "type" (as declared), "kind" ("integer", "boolean", "color",
// "date", "string", "dictionary", "other"), "group" (null for none),
// "labels" (the value labels, value k named by label k), "settable",
// "readable"}; and every event: {"name", "declaration", "answers" (whether
// its result is read)}.
std::string DeclarationsJson(const host::RegisteredClass &controlClass);

// A control as the page shows it: {"id", "width", "height", "surface" (a
// data: URL of its surface as PNG, control coordinates), "shownMonth" (the
// title's text, the month name and the year), "selectedDate" (YYYY-MM-DD or
// nil), "properties" {NAME: text in the form they are set}, "handlers"
// {EVENT: "default", "none", "cancel", "true", "cancel,true" ...},
// "disabledDays", "special", "marked"}, and with `withRecent` "recent": the
// latest events, oldest first, as EventsJson writes them.
// Runs the property getters; releases what they give.
std::string CalendarJson(CalendarBoard &board, LiveCalendar &calendar, bool withRecent = false);

// {"name", "arguments", "answer", "text"} per event ("DayClicked 31 3 2005 4").
std::string EventsJson(const std::vector<LoggedEvent> &events);

// Sets the control's property `name` from `text` by its declared type, as
// vok calendar's --set reads it: Integer a number or one of its labels,
// Boolean true or false, Color 0xRRGGBB or &hRRGGBB (or #RRGGBB, a browser's
// colour), Date YYYY-MM-DD or nil, String the text. Throws RequestError(400)
// for an unknown or read-only property, a DateDictionary, or a value its
// type does not take. Returns the events the setter raised.
std::vector<LoggedEvent> SetCalendarProperty(CalendarBoard &board, LiveCalendar &calendar,
                                             const std::string &name, const std::string &text);

// The handling of one event in the form of vok calendar's --handle ACTION,
// or "default" for a handler that logs and gives the usual answer.
std::string ResponseText(const EventResponse &response);

}  // namespace vok::cli
