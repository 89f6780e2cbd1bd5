// The fixture of the VokCalCtrl tests: a host with the plug-in loaded, and
// helpers that make controls, dates, dictionaries and variants, read a
// control's data block at its fixed offsets, and call the plug-in's methods.
//
// Objects made through Own (controls, dates, strings, variants, dictionaries)
// hold the test's one reference until TearDown releases them, before the
// host's audit; a test that releases one itself makes it with the host.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "paint_log.h"
#include "reference_calendar.h"
#include "support.h"

namespace vok::test {

// Byte offsets of the control's data block that the tests read.
namespace at {
constexpr int kFirstDayOfWeek = 0;
constexpr int kBackColor = 4;
constexpr int kShownMonth = 8;
constexpr int kShownYear = 12;
constexpr int kUseBackColor = 16;
constexpr int kDrawFrame = 17;
constexpr int kYearHover = 18;
constexpr int kDrawOutOfBounds = 19;
constexpr int kNextYearBlocked = 22;
constexpr int kPrevYearBlocked = 23;
constexpr int kPrevMonthBlocked = 24;
constexpr int kNextMonthBlocked = 25;
constexpr int kPainted = 26;
constexpr int kAutoLocalize = 27;
constexpr int kDayEnabled = 28;  // seven bytes, Sunday first
constexpr int kOriginX = 88;
constexpr int kOriginY = 92;
constexpr int kSelectedCell = 96;
constexpr int kDayCells = 104;  // 42 signed 32-bit words
}  // namespace at

// The four navigation flags.
struct Blocked {
    bool prevMonth = false;
    bool nextMonth = false;
    bool prevYear = false;
    bool nextYear = false;
    bool operator==(const Blocked &o) const {
        return prevMonth == o.prevMonth && nextMonth == o.nextMonth && prevYear == o.prevYear &&
               nextYear == o.nextYear;
    }
};
std::ostream &operator<<(std::ostream &out, const Blocked &b);

// The weekday properties, Sunday first.
extern const char *const kEnabledProperties[7];

// The system's grey-text colour, GetSysColor(COLOR_GRAYTEXT), as 0x00RRGGBB.
VokColor GrayText();
// What the current host's colour service `service` answers ("getFillColor",
// "getLightBevelColor", "getDarkBevelColor").
VokColor HostColour(const char *service);

class CalendarTest : public HostTest {
protected:
    // A fresh host (any earlier one ends first) with VokCalCtrl loaded.
    void StartCalendar(host::HostConfig config = {});
    static host::HostConfig Today(int32_t year, int32_t month, int32_t day);
    void TearDown() override;

    // The object, its reference released at TearDown.
    VokObject Own(VokObject object);

    // ---- Controls ---------------------------------------------------------------
    VokObject NewControl();  // created (slot 1), owned
    // Created, SelectedChanged handled (recording, answering 0), opened.
    VokObject OpenedControl();
    void HandleSelectedChanged(VokObject control);
    int SelectedChangedCount() const;

    int32_t Word(VokObject control, int offset) const;
    uint8_t Byte(VokObject control, int offset) const;
    MonthCells Cells(VokObject control) const;
    int32_t SelectedCell(VokObject control) const { return Word(control, at::kSelectedCell); }
    // The selected cell's day number, 0 without a selection.
    int32_t SelectedDay(VokObject control) const;
    int32_t ShownMonth(VokObject control) const { return Word(control, at::kShownMonth); }
    int32_t ShownYear(VokObject control) const { return Word(control, at::kShownYear); }
    Blocked BlockedFlags(VokObject control) const;

    // Property shortcuts through the host.
    void SetInt(VokObject object, const char *property, int32_t value);
    void SetBool(VokObject object, const char *property, bool value);
    void SetObject(VokObject object, const char *property, VokObject value);
    // Shows the date's month with its day selected, through SelectedDate.
    void Select(VokObject control, int32_t year, int32_t month, int32_t day);
    // Only the given weekdays (Sunday first) enabled.
    void EnableWeekdays(VokObject control, const std::array<bool, 7> &enabled);
    // The SelectedDate getter's answer as (year, month, day); {0, 0, 0} for nil.
    host::CalendarDate SelectedDate(VokObject control);

    // ---- Painting ------------------------------------------------------------------
    // Width of `text` and the ascent as the host measures them in a fresh
    // graphics' font at text size `size` (0: the default). They draw on the
    // drawing log: take the log first.
    int32_t TextWidth(const std::string &text, int32_t size, bool bold = false);
    int32_t TextAscent(int32_t size);
    // The drawing log cleared, the host's paint (PaintControl), its log split.
    PaintLog Paint(VokObject control);
    // The drawing log so far, split; the log is cleared.
    PaintLog TakeLog(VokObject control);
    // The colour 0x00RRGGBB of the control's surface at (x, y), control coordinates.
    VokColor SurfacePixel(VokObject control, int32_t x, int32_t y);

    // ---- Mouse and events --------------------------------------------------------------
    int32_t OriginX(VokObject control) const { return Word(control, at::kOriginX); }
    int32_t OriginY(VokObject control) const { return Word(control, at::kOriginY); }
    // Control coordinates of the middle of day cell 1 to 42.
    int32_t CellX(VokObject control, int32_t cell) const;
    int32_t CellY(VokObject control, int32_t cell) const;
    bool ClickCell(VokObject control, int32_t cell, bool contextual = false);
    // Created, every event but those `without` handled (answering 0,
    // QueryDayEnabled true), opened. The control looks its handlers up when it
    // opens; a handler installed later replaces one in place, but an event
    // without a handler then stays unraised.
    VokObject HandledControl(const std::vector<std::string> &without = {});
    // The program handles `event`, answering `answer`; CancelIn's handler sets
    // CancelEventAction as well.
    void Handle(VokObject control, const char *event, int32_t answer = 0);
    void CancelIn(VokObject control, const char *event);
    // The events raised so far, each as its name and arguments
    // ("DayClicked 31 3 2005 4"); TakeEvents also clears them.
    std::vector<std::string> Events() const;
    std::vector<std::string> TakeEvents();

    // ---- Names ---------------------------------------------------------------------
    // DayName(n) or MonthName(n) through the getter; "<nil>" for nil. The
    // returned string's reference is given back.
    std::string Name(VokObject control, const char *method, int32_t number);
    // The program's assignment DayName(n) = text (or MonthName) through the
    // method's setter.
    void AssignName(VokObject control, const char *method, int32_t number, VokString text);
    std::vector<std::string> DayNames(VokObject control);
    std::vector<std::string> MonthNames(VokObject control);

    // ---- Dates, values and dictionaries ---------------------------------------------
    VokDate Date(int32_t year, int32_t month, int32_t day);  // owned
    VokObject Variant(int32_t value);                        // owned
    VokObject NewDictionary();                               // "DateDictionary()", owned
    // Calls the class method of `instance` whose declaration is exactly
    // `declaration` (overloads of one arity are told apart by their types).
    host::Value CallDeclared(VokObject instance, const std::string &declaration,
                             const std::vector<host::Value> &arguments);
    void Add(VokObject dictionary, VokObject value, int32_t day, int32_t month, int32_t year);
    void AddOn(VokObject dictionary, VokObject value, VokDate date);
    // The value Item answers, its reference given back at once; nil as null.
    VokObject Item(VokObject dictionary, int32_t day, int32_t month, int32_t year);
    VokObject ItemOn(VokObject dictionary, VokDate date);
    VokObject ItemAt(VokObject dictionary, int32_t index);
    void Remove(VokObject dictionary, int32_t day, int32_t month, int32_t year);
    void RemoveOn(VokObject dictionary, VokDate date);
    int32_t Count(VokObject dictionary);
    // Every value in walk order, Item(0) to Item(Count - 1).
    std::vector<VokObject> Walk(VokObject dictionary);

private:
    VokObject Released(const host::Value &result);
    std::vector<VokObject> owned_;
};

}  // namespace vok::test
