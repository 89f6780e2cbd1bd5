/*
 * Turns a live calendar and its control class into JSON for the page, and turns text sent back
 * into typed property values. DeclarationsJson needs only the registered class, while CalendarJson
 * also asks the host for the control's size, surface, month and property values. Settable serves
 * both directions: the flag sent to the page and the check in SetCalendarProperty come from the
 * same test. Nothing here asks for a paint except a property set, which goes through
 * CalendarBoard::Change and so ends with a repaint and a list of raised events.
 */
#include "serve_calendar_json.h"

#include <string_view>

#include "calendar_command.h"
#include "calendar_handlers.h"
#include "calendar_values.h"
#include "cli_error.h"
#include "host_pictures.h"
#include "png_io.h"

namespace vok::cli {

namespace {

// Where the control keeps the month it shows (its fixed data layout, which
// the host also reads for the standard accessors).
constexpr size_t kShownMonthOffset = 8, kShownYearOffset = 12;

const char *KindName(PropertyType type) {
    switch (type) {
        case PropertyType::Integer:
            return "integer";
        case PropertyType::Double:
            return "double";
        case PropertyType::Boolean:
            return "boolean";
        case PropertyType::Color:
            return "color";
        case PropertyType::Date:
            return "date";
        case PropertyType::String:
            return "string";
        case PropertyType::DateDictionary:
            return "dictionary";
        // Leaves the switch without a default case, so this type and a value outside the enum both
        // reach the return below.
        case PropertyType::Other:
            break;
    }
    return "other";
}

bool Readable(const host::RegisteredProperty &p) { return p.definition && p.definition->getter; }
// A setter alone is not enough: dictionaries change day by day, and a type that maps to Other is
// refused whatever its definition holds.
bool Settable(const host::RegisteredProperty &p) {
    return p.definition && p.definition->setter &&
           PropertyTypeOf(p.type) != PropertyType::DateDictionary &&
           PropertyTypeOf(p.type) != PropertyType::Other;
}

// Puts the number together from its highest byte down, lowest byte first in memory, so neither
// alignment nor the machine's byte order matters. Bytes D5 07 00 00 give 0x07D5, which is 2005.
int32_t ReadInt32(const uint8_t *data, size_t offset) {
    int32_t value = 0;
    for (int k = 3; k >= 0; --k) value = (value << 8) | data[offset + size_t(k)];
    return value;
}

// "Mar 2005": the control's own month name (MonthName, which a program may
// have changed) and the year, as the title shows them.
std::string ShownMonthText(host::Host &host, VokObject control) {
    // Both numbers are copied out before MonthName runs, so the text pairs the month and year of
    // one moment even if the call changes the control.
    const uint8_t *data = host.InstanceData(control);
    const int32_t month = ReadInt32(data, kShownMonthOffset);
    const int32_t year = ReadInt32(data, kShownYearOffset);
    // The month's number stands in when MonthName gives nil: month 3 of 2005 then reads "3 2005".
    std::string name = std::to_string(month);
    const host::Value got =
        host.CallInstanceMethod(control, "MonthName", {host::Value::Int(month)});
    if (got.object) {
        name = host.StringBytes(got.object);
        // The returned string is this caller's reference; without the release each page refresh
        // would leave one object behind.
        host.Release(got.object);
    }
    return name + " " + std::to_string(year);
}

std::string SurfaceDataUrl(host::Host &host, VokObject control) {
    const std::vector<uint8_t> png =
        EncodePng(DibFromHostPicture(host, host.ControlSurface(control)), "surface");
    // The length is passed along because PNG data contains zero bytes, which would end a plain C
    // string early.
    return "data:image/png;base64," +
           Base64(std::string_view(reinterpret_cast<const char *>(png.data()), png.size()));
}

void StringArray(JsonWriter &json, const std::set<std::string> &texts) {
    json.BeginArray();
    for (const std::string &t : texts) json.String(t);
    json.EndArray();
}

}  // namespace

// An unhandled event is "none" whatever else is set. Otherwise the parts join with a comma only
// when both are present: cancelling with answer true gives "cancel,true", answer false alone gives
// "false", and neither gives "default".
std::string ResponseText(const EventResponse &response) {
    if (!response.handled) return "none";
    std::string text = response.cancels ? "cancel" : "";
    if (response.answer)
        text += std::string(text.empty() ? "" : ",") + (*response.answer ? "true" : "false");
    return text.empty() ? "default" : text;
}

std::string DeclarationsJson(const host::RegisteredClass &controlClass) {
    JsonWriter json;
    json.BeginObject().Key("properties").BeginArray();
    for (const auto &p : controlClass.properties) {
        json.BeginObject().Key("name").String(p.name).Key("type").String(p.type);
        json.Key("kind").String(KindName(PropertyTypeOf(p.type)));
        json.Key("group");
        if (p.definition && p.definition->group)
            json.String(p.definition->group);
        else
            json.Null();
        json.Key("labels").BeginArray();
        // A missing label is written as an empty string, not skipped, because a label's position
        // in the array is the value it names.
        if (p.definition && p.definition->labels)
            for (int32_t k = 0; k < p.definition->labelCount; ++k)
                json.String(p.definition->labels[k] ? p.definition->labels[k] : "");
        json.EndArray();
        json.Key("settable").Bool(Settable(p)).Key("readable").Bool(Readable(p));
        json.EndObject();
    }
    json.EndArray().Key("events").BeginArray();
    for (const auto &e : controlClass.events) {
        json.BeginObject().Key("name").String(e.declaration.name);
        json.Key("declaration").String(e.declarationText);
        json.Key("answers").Bool(!e.declaration.returnType.empty()).EndObject();
    }
    json.EndArray().EndObject();
    return json.text();
}

// The surface is encoded before the property getters run, so the picture does not include changes
// a getter makes.
std::string CalendarJson(CalendarBoard &board, LiveCalendar &calendar, bool withRecent) {
    host::Host &host = board.host();
    const VokHostRect bounds = host.ControlBounds(calendar.control);
    JsonWriter json;
    json.BeginObject().Key("id").Number(calendar.id);
    json.Key("width").Number(bounds.right - bounds.left);
    json.Key("height").Number(bounds.bottom - bounds.top);
    json.Key("surface").String(SurfaceDataUrl(host, calendar.control));
    json.Key("shownMonth").String(ShownMonthText(host, calendar.control));
    // Stays "nil" when the class has no readable SelectedDate; otherwise the loop copies the text
    // it reads anyway, sparing a second getter call.
    std::string selected = "nil";
    json.Key("properties").BeginObject();
    for (const auto &p : board.controlClass().properties) {
        // Dictionaries have no single text; the days added to them are listed from the board's own
        // sets below.
        if (!Readable(p) || PropertyTypeOf(p.type) == PropertyType::DateDictionary) continue;
        const std::string text = PropertyText(host, calendar.control, p);
        if (p.name == "SelectedDate") selected = text;
        json.Key(p.name).String(text);
    }
    json.EndObject();
    json.Key("selectedDate").String(selected);
    json.Key("handlers").BeginObject();
    for (const auto &e : board.controlClass().events)
        json.Key(e.declaration.name)
            .String(ResponseText(calendar.handling.ResponseTo(e.declaration.name)));
    json.EndObject();
    // Going through a set gives the days in text order, each once.
    std::set<std::string> disabled;
    for (const auto &day : calendar.handling.disabledDays) disabled.insert(FormatDate(day));
    json.Key("disabledDays");
    StringArray(json, disabled);
    json.Key("special");
    StringArray(json, calendar.special);
    json.Key("marked");
    StringArray(json, calendar.marked);
    // EventsJson already returns finished JSON, so it goes in raw; String would quote the whole
    // array as text.
    if (withRecent)
        json.Key("recent").Raw(EventsJson({calendar.recent.begin(), calendar.recent.end()}));
    json.EndObject();
    return json.text();
}

std::string EventsJson(const std::vector<LoggedEvent> &events) {
    JsonWriter json;
    json.BeginArray();
    for (const LoggedEvent &e : events) {
        json.BeginObject().Key("name").String(e.name).Key("arguments").BeginArray();
        for (int32_t a : e.arguments) json.Number(a);
        json.EndArray().Key("answer").Number(e.answer);
        json.Key("text").String(EventLine(e.name, e.arguments)).EndObject();
    }
    json.EndArray();
    return json.text();
}

// Every check and the parsing come before Change, so a refused request neither touches the control
// nor clears the host's raised events.
std::vector<LoggedEvent> SetCalendarProperty(CalendarBoard &board, LiveCalendar &calendar,
                                             const std::string &name, const std::string &text) {
    const host::RegisteredProperty *property = nullptr;
    for (const auto &p : board.controlClass().properties)
        if (p.name == name) property = &p;
    if (!property) throw RequestError(400, board.controlClass().name + " has no property " + name);
    if (PropertyTypeOf(property->type) == PropertyType::DateDictionary)
        throw RequestError(400, name + " is a DateDictionary: add and remove its days instead");
    if (!Settable(*property)) throw RequestError(400, name + " cannot be set");
    std::string given = text;
    // Rewrites a browser's "#FF8000" as "0xFF8000" for the parser. The label passed to
    // ParsePropertyValue is still built from the text as sent.
    if (PropertyTypeOf(property->type) == PropertyType::Color && !given.empty() && given[0] == '#')
        given = "0x" + given.substr(1);
    PropertyValue value;
    try {
        value = ParsePropertyValue(*property, given, name + "=" + text);
    } catch (const CliError &error) {
        // A value the parser rejects is the request's fault, so its message is passed on with
        // status 400.
        throw RequestError(400, error.what());
    }
    // Declared outside the lambda so that it outlives Change: objects recorded by HostValue stay
    // owned through the setter and the repaint.
    OwnedObjects owned(board.host());
    // If the setter throws, Change is left before EndLogging, so that call adds nothing to the
    // recent events and does not repaint.
    return board.Change(calendar, [&] {
        board.host().SetProperty(calendar.control, name, HostValue(board.host(), value, owned));
    });
}

}  // namespace vok::cli
