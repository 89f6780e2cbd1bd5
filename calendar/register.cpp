// Registration of VokCalCtrl: no version gate.
//
//   eager slots      every service the control calls often, one lookup each
//   DoubleClickTime  GetDoubleClickTime()
//   GrayTextColor    GetSysColor(COLOR_GRAYTEXT), turned from 0x00BBGGRR to 0x00RRGGBB
//   class            DateDictionary (9 methods)
//   control          CalendarControl (39 properties, 2 methods, 7 events,
//                    2 host event instances)
#include <iterator>

#include "calendar_services.h"
#include "calendar_state.h"
#include "control.h"
#include "date_dictionary.h"
#include "drawing.h"
#include "events.h"
#include "mouse.h"
#include "vok/frame/host_services.h"
#include "vok/frame/plugin_content.h"
#include "vok/win32.h"

// <windows.h> names its window-class call RegisterClass; here the name is
// the frame's.
#undef RegisterClass

namespace vok::frame {
// A const at namespace scope is private to its source file unless a header has declared it extern,
// so the frame sees this one only through such a declaration. The 5 in g_calendarControl is a
// separate literal and does not follow a change made here.
const int32_t kAnnouncedInterfaceVersion = 5;
}

namespace vok::calendar {
namespace {

// Turns a function of whatever signature into the untyped pointer the tables hold. The compiler
// can therefore no longer check a table entry against what the host calls: a getter and setter
// swapped, or a wrong parameter list, still builds. Check both by hand when editing a row.
template <typename Fn>
void *Entry(Fn fn) {
    return reinterpret_cast<void *>(fn);
}

// For a property with this marker the parameter column is the byte offset of the field in
// CalendarState, so moving a member there means changing the number here. The seven Enabled flags
// take bytes 28 to 34 and the seven Special flags 35 to 41, one byte each, Sunday first. No
// plug-in code runs on such a write: values arrive unchecked, and a weekday switched off moves the
// selection only at the next UpdateNavigationLimits.
void *const kStandard = VOK_PROPERTY_BY_OFFSET;  // the host reads or writes the field itself

// Sunday comes first because BuildMonthGrid takes firstDayOfWeek 0 as Sunday: weekday 1 then gives
// (1 - 0 + 6) % 7 = 0, which is cell 1. In another order the names would stand against the wrong
// numbers.
const char *const kWeekdayLabels[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
// A label's position is the number it stands for, so a new style belongs at the end, where it
// leaves the existing numbers alone. MarkStyle has no setter of its own to refuse a number without
// a label.
const char *const kMarkStyleLabels[] = {"Red Under Mark", "Bold"};
const char *const kSpecialStyleLabels[] = {"Days", "DayHeaders", "Both"};

// Counted from the arrays, so an added label is included without further edits. std::size accepts
// the array itself but not a pointer to it, which rules out a wrong count.
constexpr int32_t kLabelsOfWeekdays = static_cast<int32_t>(std::size(kWeekdayLabels));
constexpr int32_t kLabelsOfMarkStyle = static_cast<int32_t>(std::size(kMarkStyleLabels));
constexpr int32_t kLabelsOfSpecialStyle = static_cast<int32_t>(std::size(kSpecialStyleLabels));

// clang-format off
PropertyDefinition g_calendarProperties[] = {
    // group, name, type, flags, getter, setter, parameter (field offset), reserved, labelCount, labels
    {"Initial Settings", "InitMinYear",          "Integer", 1, kStandard, kStandard, 48, 0, 0, nullptr},
    {"Initial Settings", "InitMinMonth",         "Integer", 1, kStandard, kStandard, 52, 0, 0, nullptr},
    {"Initial Settings", "InitMinDay",           "Integer", 1, kStandard, kStandard, 56, 0, 0, nullptr},
    {"Initial Settings", "InitMaxYear",          "Integer", 1, kStandard, kStandard, 72, 0, 0, nullptr},
    {"Initial Settings", "InitMaxMonth",         "Integer", 1, kStandard, kStandard, 76, 0, 0, nullptr},
    {"Initial Settings", "InitMaxDay",           "Integer", 1, kStandard, kStandard, 80, 0, 0, nullptr},
    {"Initial Settings", "InitSelectedYear",     "Integer", 1, kStandard, kStandard, 60, 0, 0, nullptr},
    {"Initial Settings", "InitSelectedMonth",    "Integer", 1, kStandard, kStandard, 64, 0, 0, nullptr},
    {"Initial Settings", "InitSelectedDay",      "Integer", 1, kStandard, kStandard, 68, 0, 0, nullptr},
    {"Localization",     "FirstDayOfWeek",       "Integer", 0, kStandard, Entry(&SetFirstDayOfWeek),  0, 0, kLabelsOfWeekdays, kWeekdayLabels},
    {"Localization",     "AutoLocalize",         "Boolean", 0, kStandard, Entry(&SetAutoLocalize),   27, 0, 0, nullptr},
    {"Appearance",       "DrawOutOfBounds",      "Boolean", 0, kStandard, Entry(&SetDrawOutOfBounds), 19, 0, 0, nullptr},
    {"Appearance",       "UseBackColor",         "Boolean", 0, kStandard, Entry(&SetUseBackColor),   16, 0, 0, nullptr},
    {"Appearance",       "BackColor",            "Color",   0, kStandard, Entry(&SetBackColor),       4, 0, 0, nullptr},
    {"Appearance",       "DrawFrame",            "Boolean", 0, kStandard, Entry(&SetDrawFrame),      17, 0, 0, nullptr},
    {"Appearance",       "MarkStyle",            "Integer", 1, kStandard, kStandard, 84, 0, kLabelsOfMarkStyle, kMarkStyleLabels},
    {"Behavior",         "ClickableOutOfBounds", "Boolean", 0, kStandard, kStandard, 20, 0, 0, nullptr},
    {"Behavior",         "HideYearArrows",       "Boolean", 0, kStandard, kStandard, 21, 0, 0, nullptr},
    {"Special Days",     "SundayEnabled",        "Boolean", 1, kStandard, kStandard, 28, 0, 0, nullptr},
    {"Special Days",     "MondayEnabled",        "Boolean", 1, kStandard, kStandard, 29, 0, 0, nullptr},
    {"Special Days",     "TuesdayEnabled",       "Boolean", 1, kStandard, kStandard, 30, 0, 0, nullptr},
    {"Special Days",     "WednesdayEnabled",     "Boolean", 1, kStandard, kStandard, 31, 0, 0, nullptr},
    {"Special Days",     "ThursdayEnabled",      "Boolean", 1, kStandard, kStandard, 32, 0, 0, nullptr},
    {"Special Days",     "FridayEnabled",        "Boolean", 1, kStandard, kStandard, 33, 0, 0, nullptr},
    {"Special Days",     "SaturdayEnabled",      "Boolean", 1, kStandard, kStandard, 34, 0, 0, nullptr},
    {"Special Days",     "SundaySpecial",        "Boolean", 1, kStandard, kStandard, 35, 0, 0, nullptr},
    {"Special Days",     "MondaySpecial",        "Boolean", 1, kStandard, kStandard, 36, 0, 0, nullptr},
    {"Special Days",     "TuesdaySpecial",       "Boolean", 1, kStandard, kStandard, 37, 0, 0, nullptr},
    {"Special Days",     "WednesdaySpecial",     "Boolean", 1, kStandard, kStandard, 38, 0, 0, nullptr},
    {"Special Days",     "ThursdaySpecial",      "Boolean", 1, kStandard, kStandard, 39, 0, 0, nullptr},
    {"Special Days",     "FridaySpecial",        "Boolean", 1, kStandard, kStandard, 40, 0, 0, nullptr},
    {"Special Days",     "SaturdaySpecial",      "Boolean", 1, kStandard, kStandard, 41, 0, 0, nullptr},
    {"Special Days",     "SpecialWDayStyle",     "Integer", 1, kStandard, kStandard, 44, 0, kLabelsOfSpecialStyle, kSpecialStyleLabels},
    {nullptr,            "MinDate",              "Date",    2, Entry(&GetMinDate),      Entry(&SetMinDate),      0, 0, 0, nullptr},
    {nullptr,            "MaxDate",              "Date",    2, Entry(&GetMaxDate),      Entry(&SetMaxDate),      0, 0, 0, nullptr},
    {nullptr,            "SelectedDate",         "Date",    2, Entry(&GetSelectedDate), Entry(&SetSelectedDate), 0, 0, 0, nullptr},
    {nullptr,            "CancelEventAction",    "Boolean", 2, kStandard, kStandard, 100, 0, 0, nullptr},
    {nullptr,            "SpecialDays",          "DateDictionary", 2, Entry(&GetSpecialDays), Entry(&SetSpecialDays), 0, 0, 0, nullptr},
    {nullptr,            "MarkedDays",           "DateDictionary", 2, Entry(&GetMarkedDays),  Entry(&SetMarkedDays),  0, 0, 0, nullptr},
};

// Each row holds the getter, then the setter, then the declaration the host reads. With a setter
// present the call can also be assigned to, which is how a program replaces a day or month name.
// The declaration is plain text, so it has to be kept in step with the two functions by hand.
MethodDefinition g_calendarMethods[] = {
    {Entry(&DayNameGetter),   Entry(&DayNameSetter),   "DayName(dayNo as Integer) as String"},
    {Entry(&MonthNameGetter), Entry(&MonthNameSetter), "MonthName(monthNo as Integer) as String"},
};

// Events of the host that the control handles, as opposed to g_calendarEvents, which the control
// raises. MouseExit is in both tables: the host's event reaches CalendarMouseExit, which ends the
// year hover first and then raises the control's own MouseExit.
EventInstance g_calendarEventInstances[] = {
    {"MouseMove", Entry(&CalendarMouseMove)},
    {"MouseExit", Entry(&CalendarMouseExit)},
};
// clang-format on

ControlBehaviour g_calendarBehaviour = {Entry(&CalendarInitialise),      // 1
                                        Entry(&CalendarFinalise),        // 2
                                        Entry(&CalendarPaint),           // 3
                                        Entry(&CalendarClick),           // 4
                                        nullptr,                         // 5
                                        nullptr,                         // 6
                                        nullptr,                         // 7
                                        nullptr,                         // 8
                                        nullptr,                         // 9
                                        Entry(&CalendarOpen),            // 10
                                        Entry(&CalendarClose),           // 11
                                        nullptr,                         // 12
                                        Entry(&CalendarPaintOffscreen),  // 13
                                        {}};

// Stops the build when a row is lost or doubled; raise the number along with a new property. It
// does not notice a wrong offset or two rows exchanged.
static_assert(std::size(g_calendarProperties) == 39, "39 properties");

}  // namespace

// clang-format off
EventDefinition g_calendarEvents[7] = {
    {"SelectedChanged", 0},
    {"YearFieldClicked", 0},
    {"MouseExit", 0},
    {"DayClicked(day as Integer,month as Integer,year as Integer,weekDay as Integer)", 0},
    {"DayDoubleClicked(day as Integer,month as Integer,year as Integer,weekDay as Integer)", 0},
    {"MouseDown(x as Integer,y as Integer)", 0},
    {"QueryDayEnabled(day as Integer,month as Integer,year as Integer) as Boolean", 0},
};
// clang-format on

ControlDefinition g_calendarControl = {
    5,                                            // version
    "CalendarControl",                            // name
    static_cast<int32_t>(sizeof(CalendarState)),  // dataSize: 408 on the 32-bit build
    80,                                           // flags
    128,                                          // host-defined words
    128,
    135,  // defaultWidth
    143,  // defaultHeight
    g_calendarProperties,
    static_cast<int32_t>(std::size(g_calendarProperties)),
    g_calendarMethods,
    static_cast<int32_t>(std::size(g_calendarMethods)),
    g_calendarEvents,
    static_cast<int32_t>(std::size(g_calendarEvents)),
    &g_calendarBehaviour,
    0,  // dataOffset, written by the host
    g_calendarEventInstances,
    static_cast<int32_t>(std::size(g_calendarEventInstances)),
    {0, 0}};

}  // namespace vok::calendar

namespace vok::frame {

// The registrations come last, so that the service slots and the two system values are already set
// when the host can first create a control.
void RegisterPluginContent() {
    using namespace vok::calendar;
    FillCalendarSlots();
    // Read once, so a later change in the system settings goes unnoticed until the plug-in is
    // loaded again. IsDoubleClick compares it with a difference of GetTickCount values; both are
    // in milliseconds.
    g_doubleClickTime = GetDoubleClickTime();
    const DWORD c = GetSysColor(COLOR_GRAYTEXT);  // 0x00BBGGRR
    // Red and blue change places and green stays: 0x00123456 gives 0x560000, 0x003400 and
    // 0x000012, together 0x563412. A neutral grey such as 0x6D6D6D comes out unchanged, so a
    // mistake here would show only with a tinted system colour.
    g_grayTextColor = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    // Registered before the control, whose SpecialDays and MarkedDays properties name
    // DateDictionary as their type.
    RegisterClass(&g_dateDictionaryClass);
    // The host receives the address of the table and writes dataOffset into it, so the table must
    // be neither const nor a local copy.
    RegisterControl(&g_calendarControl);
}

}  // namespace vok::frame
