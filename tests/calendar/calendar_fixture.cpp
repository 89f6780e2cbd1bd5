/*
 * Drives the calendar control and the date dictionary through a test host and reads back what they
 * did, from instance data, drawing calls, surface pixels and raised events. Objects handed to Own
 * stay referenced in owned_ until TearDown or another StartCalendar releases them, which has to
 * happen while their host still exists. Drawing calls and events pile up in logs kept by the host,
 * so Paint, TakeLog and TakeEvents clear those logs to keep one step of a test apart from the
 * next.
 */
#include "calendar_fixture.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "vok/host/invoke.h"

namespace vok::test {

using host::Value;

// Sunday is at index 0, and EnableWeekdays takes its flags in this same order.
const char *const kEnabledProperties[7] = {"SundayEnabled",    "MondayEnabled",   "TuesdayEnabled",
                                           "WednesdayEnabled", "ThursdayEnabled", "FridayEnabled",
                                           "SaturdayEnabled"};

// GoogleTest uses this operator to print the flags by name when a comparison fails.
std::ostream &operator<<(std::ostream &out, const Blocked &b) {
    return out << "{prevMonth " << b.prevMonth << ", nextMonth " << b.nextMonth << ", prevYear "
               << b.prevYear << ", nextYear " << b.nextYear << "}";
}

void CalendarTest::StartCalendar(host::HostConfig config) {
    // A second call within one test replaces the host. The references are released while the old
    // host is alive, and owned_ is emptied so that TearDown does not release them again on the new
    // one.
    if (host_) {
        for (VokObject o : owned_) H().Release(o);
        owned_.clear();
        host_.reset();
    }
    StartHost(config, {"VokCalCtrl"});
}

// Only the date is set; the other settings keep their HostConfig defaults.
host::HostConfig CalendarTest::Today(int32_t year, int32_t month, int32_t day) {
    host::HostConfig config;
    config.today = {year, month, day};
    return config;
}

void CalendarTest::TearDown() {
    if (host_) {
        // Has to run before HostTest::TearDown below, since releasing needs the host. A test that
        // never started one has a null host_ and skips this.
        for (VokObject o : owned_) H().Release(o);
    }
    owned_.clear();
    HostTest::TearDown();
}

// Takes over the caller's reference without adding one, so the object must not be released
// elsewhere. Nil is passed through unrecorded, and returning the object lets a creating call be
// wrapped in place.
VokObject CalendarTest::Own(VokObject object) {
    if (object != nullptr) owned_.push_back(object);
    return object;
}

// ---- Controls -------------------------------------------------------------------------

VokObject CalendarTest::NewControl() {
    VokObject control = H().NewInstance("CalendarControl");
    // The ASSERT macros cannot be used in a function that returns a value, so a failed creation is
    // recorded and nil goes on to the caller.
    EXPECT_NE(control, nullptr);
    return Own(control);
}

VokObject CalendarTest::OpenedControl() {
    VokObject control = NewControl();
    // Set before opening, so the handler is already in place for an event raised while the control
    // opens.
    HandleSelectedChanged(control);
    H().OpenControl(control);
    return control;
}

// The handler records nothing itself; SelectedChangedCount reads the host's event log instead.
void CalendarTest::HandleSelectedChanged(VokObject control) {
    H().SetEventHandler(control, "SelectedChanged",
                        [](VokObject, const std::vector<int32_t> &) { return 0; });
}

// Counts from the last clearing of the log, so a TakeEvents call in between starts it again at 0.
int CalendarTest::SelectedChangedCount() const {
    int n = 0;
    for (const auto &e : host_->RaisedEvents()) n += e.name == "SelectedChanged" ? 1 : 0;
    return n;
}

int32_t CalendarTest::Word(VokObject control, int offset) const {
    int32_t value;
    // Copying the bytes avoids any demand on alignment or type at that address. The offset is in
    // bytes and is not checked against the size of the instance data.
    std::memcpy(&value, host_->InstanceData(control) + offset, 4);
    return value;
}

uint8_t CalendarTest::Byte(VokObject control, int offset) const {
    return host_->InstanceData(control)[offset];
}

MonthCells CalendarTest::Cells(VokObject control) const {
    MonthCells cells;
    // The cells are 32-bit words in a row, so the one at index 10 lies 40 bytes past the first.
    for (int k = 0; k < 42; ++k) cells[k] = Word(control, at::kDayCells + 4 * k);
    return cells;
}

int32_t CalendarTest::SelectedDay(VokObject control) const {
    const int32_t cell = SelectedCell(control);
    // Cells are numbered from 1 but stored from index 0. A number outside 1 to 42 gives day 0,
    // which also keeps the index within the array.
    return cell >= 1 && cell <= 42 ? Cells(control)[cell - 1] : 0;
}

Blocked CalendarTest::BlockedFlags(VokObject control) const {
    // Any nonzero byte counts as set. The values are matched by position, so their order has to
    // follow the fields of Blocked.
    return {Byte(control, at::kPrevMonthBlocked) != 0, Byte(control, at::kNextMonthBlocked) != 0,
            Byte(control, at::kPrevYearBlocked) != 0, Byte(control, at::kNextYearBlocked) != 0};
}

void CalendarTest::SetInt(VokObject object, const char *property, int32_t value) {
    H().SetProperty(object, property, Value::Int(value));
}

void CalendarTest::SetBool(VokObject object, const char *property, bool value) {
    H().SetProperty(object, property, Value::Bool(value));
}

void CalendarTest::SetObject(VokObject object, const char *property, VokObject value) {
    H().SetProperty(object, property, Value::Object(value));
}

void CalendarTest::Select(VokObject control, int32_t year, int32_t month, int32_t day) {
    // Date leaves its reference with the fixture, so the object outlives this call whatever the
    // control does with it.
    SetObject(control, "SelectedDate", Date(year, month, day));
}

void CalendarTest::EnableWeekdays(VokObject control, const std::array<bool, 7> &enabled) {
    for (int w = 0; w < 7; ++w) SetBool(control, kEnabledProperties[w], enabled[w]);
}

host::CalendarDate CalendarTest::SelectedDate(VokObject control) {
    Value v = H().GetProperty(control, "SelectedDate");
    EXPECT_EQ(v.kind, host::ValueKind::Object);
    // Nil comes back as {0, 0, 0}, which equals no real date.
    if (v.object == nullptr) return {0, 0, 0};
    EXPECT_EQ(H().KindOf(v.object), "Date");
    EXPECT_EQ(H().RefCount(v.object), 1);  // a new Date, the caller's
    // The date is read out before the release below, which is expected to drop the last reference.
    host::CalendarDate date = H().DateValue(v.object);
    H().Release(v.object);
    return date;
}

// ---- Painting ----------------------------------------------------------------------------

VokColor GrayText() {
    const DWORD c = GetSysColor(COLOR_GRAYTEXT);  // 0x00BBGGRR
    // Swaps the outer bytes to give 0x00RRGGBB and leaves green in place: 0x00112233 becomes
    // 0x00332211.
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

VokColor HostColour(const char *service) { return Service<hostColorFn>(service)(); }

// Measures on a scratch picture, so no control's surface or drawing state is touched. The
// graphics, the string and the picture are each released here and never reach owned_.
int32_t CalendarTest::TextWidth(const std::string &text, int32_t size, bool bold) {
    VokPicture picture = H().NewPicture({});
    VokGraphics g = Service<pluginPictureGraphicsGetterFn>("pluginPictureGraphicsGetter")(picture);
    Service<graphicsIntegerSetterFn>("graphicsTextSizeSetter")(g, 0, size);
    Service<graphicsBooleanSetterFn>("graphicsBoldSetter")(g, 0, bold ? 1 : 0);
    VokString s = H().NewString(text);
    const int32_t width = Service<RuntimeGraphicsStringWidthFn>("RuntimeGraphicsStringWidth")(g, s);
    H().Release(s);
    H().Release(g);
    H().Release(picture);
    return width;
}

// Only the text size is set; bold stays as a new graphics has it.
int32_t CalendarTest::TextAscent(int32_t size) {
    VokPicture picture = H().NewPicture({});
    VokGraphics g = Service<pluginPictureGraphicsGetterFn>("pluginPictureGraphicsGetter")(picture);
    Service<graphicsIntegerSetterFn>("graphicsTextSizeSetter")(g, 0, size);
    const int32_t ascent = Service<RuntimeGraphicsTextAscentFn>("RuntimeGraphicsTextAscent")(g);
    H().Release(g);
    H().Release(picture);
    return ascent;
}

PaintLog CalendarTest::Paint(VokObject control) {
    // Cleared first, so that drawing left over from opening or clicking does not end up in this
    // paint's log.
    H().ClearDrawingCalls();
    H().PaintControl(control);
    return TakeLog(control);
}

// Called on its own, it gives what was drawn since the last clearing, for drawing that a test set
// off by other means than Paint.
PaintLog CalendarTest::TakeLog(VokObject control) {
    PaintLog log = SplitPaint(H().DrawingCalls(), H().IdOf(H().ControlSurface(control)));
    H().ClearDrawingCalls();
    return log;
}

VokColor CalendarTest::SurfacePixel(VokObject control, int32_t x, int32_t y) {
    const host::PictureInfo p = H().Inspect(H().ControlSurface(control));
    // A bottom-up picture stores its last row first, so y is counted from the other end: with
    // height 150, y = 0 reads stored row 149.
    const int32_t row = p.bottomUp ? p.height - 1 - y : y;
    // Byte 2 goes on top and byte 0 at the bottom, which for pixels stored blue, green, red gives
    // the same layout as GrayText.
    return (VokColor{p.At(row, x, 2)} << 16) | (VokColor{p.At(row, x, 1)} << 8) | p.At(row, x, 0);
}

// ---- Mouse and events ------------------------------------------------------------------------

int32_t CalendarTest::CellX(VokObject control, int32_t cell) const {
    // Columns are 17 pixels apart, and the final 8 moves the point from the cell's edge to its
    // inside. Cell 10 is in column 2, so it gives 6 + 34 + 8 = 48 from the origin.
    return OriginX(control) + 6 + 17 * ((cell - 1) % 7) + 8;
}

int32_t CalendarTest::CellY(VokObject control, int32_t cell) const {
    // Seven cells make a row: cell 7 is still in row 0 and cell 8 starts row 1. Cell 10 gives 32 +
    // 18 + 8 = 58 from the origin.
    return OriginY(control) + 32 + 18 * ((cell - 1) / 7) + 8;
}

bool CalendarTest::ClickCell(VokObject control, int32_t cell, bool contextual) {
    return H().ClickControl(control, CellX(control, cell), CellY(control, cell), contextual);
}

void CalendarTest::Handle(VokObject control, const char *event, int32_t answer) {
    H().SetEventHandler(control, event,
                        [answer](VokObject, const std::vector<int32_t> &) { return answer; });
}

void CalendarTest::CancelIn(VokObject control, const char *event) {
    // Capturing the fixture lets the handler use SetBool, so the fixture must outlive the handler.
    // The property is set on the control passed to the handler, while its event is still being
    // handled.
    H().SetEventHandler(control, event, [this](VokObject c, const std::vector<int32_t> &) {
        SetBool(c, "CancelEventAction", true);
        return 0;
    });
}

// Events listed in `without` get no handler at all, which differs from a handler that answers 0.
// Of the handled ones only QueryDayEnabled is answered with 1.
VokObject CalendarTest::HandledControl(const std::vector<std::string> &without) {
    VokObject control = NewControl();
    for (const char *event : {"SelectedChanged", "YearFieldClicked", "MouseExit", "DayClicked",
                              "DayDoubleClicked", "MouseDown", "QueryDayEnabled"}) {
        if (std::find(without.begin(), without.end(), event) != without.end()) continue;
        Handle(control, event, std::string(event) == "QueryDayEnabled" ? 1 : 0);
    }
    H().OpenControl(control);
    return control;
}

std::vector<std::string> CalendarTest::Events() const {
    std::vector<std::string> events;
    for (const auto &e : host_->RaisedEvents()) {
        std::string line = e.name;
        // Arguments follow the name after single blanks, so MouseDown with 10 and 20 reads
        // "MouseDown 10 20" and a whole sequence can be compared as plain strings.
        for (int32_t a : e.arguments) line += " " + std::to_string(a);
        events.push_back(line);
    }
    return events;
}

std::vector<std::string> CalendarTest::TakeEvents() {
    std::vector<std::string> events = Events();
    H().ClearRaisedEvents();
    return events;
}

// ---- Names -------------------------------------------------------------------------------

std::string CalendarTest::Name(VokObject control, const char *method, int32_t number) {
    Value v = H().CallInstanceMethod(control, method, {Value::Int(number)});
    EXPECT_EQ(v.kind, host::ValueKind::Object);
    // The marker keeps a nil result apart from an empty name.
    if (v.object == nullptr) return "<nil>";
    // The bytes are copied out before the reference is given up.
    std::string bytes = H().StringBytes(v.object);
    H().Release(v.object);
    return bytes;
}

// Calls the setter entry of the registered method directly, passing the control first, then the
// number, then the text. The first method with a matching name is used.
void CalendarTest::AssignName(VokObject control, const char *method, int32_t number,
                              VokString text) {
    for (const auto &m : H().FindClass("CalendarControl")->methods) {
        if (m.declaration.name != method) continue;
        // A failed ASSERT or FAIL leaves only this function; the test that called it runs on.
        ASSERT_NE(m.setter, nullptr) << method;
        host::InvokeEntry(m.setter,
                          {Value::Object(control), Value::Int(number), Value::Object(text)},
                          host::ValueKind::Nothing);
        return;
    }
    FAIL() << "CalendarControl has no method " << method;
}

std::vector<std::string> CalendarTest::DayNames(VokObject control) {
    std::vector<std::string> names;
    // Names are numbered from 1, so day 1 lands at index 0 of the result; MonthNames does the same
    // for 12 months.
    for (int32_t n = 1; n <= 7; ++n) names.push_back(Name(control, "DayName", n));
    return names;
}

std::vector<std::string> CalendarTest::MonthNames(VokObject control) {
    std::vector<std::string> names;
    for (int32_t n = 1; n <= 12; ++n) names.push_back(Name(control, "MonthName", n));
    return names;
}

// ---- Dates, values and dictionaries --------------------------------------------------------

VokDate CalendarTest::Date(int32_t year, int32_t month, int32_t day) {
    // The fixture keeps the reference, so callers can pass the date on without releasing it;
    // Variant and NewDictionary work the same way.
    return Own(H().NewDate(year, month, day));
}

VokObject CalendarTest::Variant(int32_t value) { return Own(H().NewVariant(Value::Int(value))); }

VokObject CalendarTest::NewDictionary() { return Own(H().Construct("DateDictionary", {})); }

// Picks a method by its full declaration, for overloads that share a name and a number of
// arguments, such as the two Item methods used below.
Value CalendarTest::CallDeclared(VokObject instance, const std::string &declaration,
                                 const std::vector<Value> &arguments) {
    const host::RegisteredClass *c = H().FindClass(H().KindOf(instance));
    if (c == nullptr) throw host::HostError("not an instance of a registered class");
    for (const auto &m : c->methods) {
        // The whole text has to match, including parameter names, blanks and letter case.
        if (m.declarationText != declaration) continue;
        if (m.declaration.parameters.size() != arguments.size())
            throw host::HostError(declaration + ": wrong number of arguments");
        // The entry is a plain function that takes the instance ahead of the declared arguments,
        // which is why it is left out of the count check above.
        std::vector<Value> all{Value::Object(instance)};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return host::InvokeEntry(m.function, all, host::KindOfType(m.declaration.returnType));
    }
    throw host::HostError(c->name + " has no method " + declaration);
}

// Gives up the result's reference and returns the bare pointer, meant for comparing identity. It
// stays usable only while something else, such as owned_, still holds the object.
VokObject CalendarTest::Released(const Value &result) {
    EXPECT_EQ(result.kind, host::ValueKind::Object);
    if (result.object != nullptr) H().Release(result.object);
    return result.object;
}

// The order here is day, month, year, the reverse of Date's year, month, day, and swapped integers
// would still compile.
void CalendarTest::Add(VokObject dictionary, VokObject value, int32_t day, int32_t month,
                       int32_t year) {
    H().CallInstanceMethod(
        dictionary, "Add",
        {Value::Object(value), Value::Int(day), Value::Int(month), Value::Int(year)});
}

void CalendarTest::AddOn(VokObject dictionary, VokObject value, VokDate date) {
    H().CallInstanceMethod(dictionary, "Add", {Value::Object(value), Value::Object(date)});
}

VokObject CalendarTest::Item(VokObject dictionary, int32_t day, int32_t month, int32_t year) {
    return Released(H().CallInstanceMethod(dictionary, "Item",
                                           {Value::Int(day), Value::Int(month), Value::Int(year)}));
}

VokObject CalendarTest::ItemOn(VokObject dictionary, VokDate date) {
    // Called by declaration because Item also has a one-argument form that takes an index, which
    // ItemAt uses.
    return Released(
        CallDeclared(dictionary, "Item(day as Date) as Variant", {Value::Object(date)}));
}

VokObject CalendarTest::ItemAt(VokObject dictionary, int32_t index) {
    return Released(
        CallDeclared(dictionary, "Item(index as Integer) as Variant", {Value::Int(index)}));
}

void CalendarTest::Remove(VokObject dictionary, int32_t day, int32_t month, int32_t year) {
    H().CallInstanceMethod(dictionary, "Remove",
                           {Value::Int(day), Value::Int(month), Value::Int(year)});
}

void CalendarTest::RemoveOn(VokObject dictionary, VokDate date) {
    H().CallInstanceMethod(dictionary, "Remove", {Value::Object(date)});
}

int32_t CalendarTest::Count(VokObject dictionary) {
    Value v = H().CallInstanceMethod(dictionary, "Count", {});
    EXPECT_EQ(v.kind, host::ValueKind::Integer);
    return v.integer;
}

std::vector<VokObject> CalendarTest::Walk(VokObject dictionary) {
    std::vector<VokObject> values;
    // The count is read once, so the dictionary must not change during the walk. Indices run from
    // 0 to n - 1, and an empty dictionary gives an empty list.
    const int32_t n = Count(dictionary);
    for (int32_t i = 0; i < n; ++i) values.push_back(ItemAt(dictionary, i));
    return values;
}

}  // namespace vok::test
