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
constexpr int kDrawOutOfBounds = 19;
constexpr int kNextYearBlocked = 22;
constexpr int kPrevYearBlocked = 23;
constexpr int kPrevMonthBlocked = 24;
constexpr int kNextMonthBlocked = 25;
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
