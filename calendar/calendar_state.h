// CalendarState: the data block the host reserves in every CalendarControl,
// found at instance handle + the control record's dataOffset.
//
// The host reads and writes the fields of the standard-accessor properties
// itself at fixed byte offsets, so the first 104 bytes have one layout on
// every build (pinned below). The fields after them hold host handles and
// entry points and widen with the pointer size; on the 32-bit build the whole
// block is 408 bytes. The block is packed to 4 bytes because the host places
// class data 4-byte aligned (24 or 28 bytes after the handle).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vok/plugin_abi.h"

namespace vok::calendar {

class DateTable;

constexpr int kCellCount = 42;  // six weeks of seven days
constexpr int kEventCount = 7;

#pragma pack(push, 4)
struct CalendarState {
    int32_t firstDayOfWeek;  // weekday index (0 = Sunday) of column 1
    VokColor backColor;      // background when useBackColor is set
    int32_t shownMonth;      // 1 to 12
    int32_t shownYear;
    uint8_t useBackColor;
    uint8_t drawFrame;  // sunken frame; content inset by one pixel
    uint8_t yearHover;  // the pointer is over the year field
    uint8_t drawOutOfBounds;
    uint8_t clickableOutOfBounds;
    uint8_t hideYearArrows;
    uint8_t nextYearBlocked;
    uint8_t prevYearBlocked;
    uint8_t prevMonthBlocked;
    uint8_t nextMonthBlocked;
    uint8_t painted;  // the host has painted the control at least once
    uint8_t autoLocalize;
    uint8_t dayEnabled[7];  // by weekday index, 0 = Sunday
    uint8_t daySpecial[7];
    uint8_t unused42[2];
    int32_t specialWDayStyle;  // 0 Days, 1 DayHeaders, 2 Both
    int32_t initMinYear, initMinMonth, initMinDay;
    int32_t initSelectedYear, initSelectedMonth, initSelectedDay;
    int32_t initMaxYear, initMaxMonth, initMaxDay;
    int32_t markStyle;  // 0 red under-mark, any other value bold
    int32_t originX;    // content inset: 1 with frame, 0 without
    int32_t originY;
    int32_t selectedCell;  // 1 to 42; 0 = no selection
    uint8_t cancelEventAction;
    uint8_t unused101[3];

    int32_t dayCells[kCellCount];  // cell k at index k - 1; > 0 shown month, < 0 neighbours
    VokDate minDate;               // one reference held, or nil
    VokDate maxDate;
    VokString dayHeaders[7];   // one reference each; index 0 = Sunday
    VokString monthNames[12];  // one reference each; index 0 = January
    uint32_t lastClickTicks;
    void *eventHandlers[kEventCount];  // in the order of the event records
    DateTable *specialDays;            // one reference held, or none
    DateTable *markedDays;
    int32_t rowHeight;
    int32_t rowGap;
    uint8_t unused404[4];
};
#pragma pack(pop)

#define VOK_STATE_AT(field, offset) \
    static_assert(offsetof(CalendarState, field) == (offset), #field " lies at " #offset)
VOK_STATE_AT(firstDayOfWeek, 0);
VOK_STATE_AT(backColor, 4);
VOK_STATE_AT(shownMonth, 8);
VOK_STATE_AT(shownYear, 12);
VOK_STATE_AT(useBackColor, 16);
VOK_STATE_AT(drawFrame, 17);
VOK_STATE_AT(yearHover, 18);
VOK_STATE_AT(drawOutOfBounds, 19);
VOK_STATE_AT(clickableOutOfBounds, 20);
VOK_STATE_AT(hideYearArrows, 21);
VOK_STATE_AT(nextYearBlocked, 22);
VOK_STATE_AT(prevYearBlocked, 23);
VOK_STATE_AT(prevMonthBlocked, 24);
VOK_STATE_AT(nextMonthBlocked, 25);
VOK_STATE_AT(painted, 26);
VOK_STATE_AT(autoLocalize, 27);
VOK_STATE_AT(dayEnabled, 28);
VOK_STATE_AT(daySpecial, 35);
VOK_STATE_AT(specialWDayStyle, 44);
VOK_STATE_AT(initMinYear, 48);
VOK_STATE_AT(initMinMonth, 52);
VOK_STATE_AT(initMinDay, 56);
VOK_STATE_AT(initSelectedYear, 60);
VOK_STATE_AT(initSelectedMonth, 64);
VOK_STATE_AT(initSelectedDay, 68);
VOK_STATE_AT(initMaxYear, 72);
VOK_STATE_AT(initMaxMonth, 76);
VOK_STATE_AT(initMaxDay, 80);
VOK_STATE_AT(markStyle, 84);
VOK_STATE_AT(originX, 88);
VOK_STATE_AT(originY, 92);
VOK_STATE_AT(selectedCell, 96);
VOK_STATE_AT(cancelEventAction, 100);
VOK_STATE_AT(dayCells, 104);
#if defined(__i386__) || defined(_M_IX86)
VOK_STATE_AT(minDate, 272);
VOK_STATE_AT(maxDate, 276);
VOK_STATE_AT(dayHeaders, 280);
VOK_STATE_AT(monthNames, 308);
VOK_STATE_AT(lastClickTicks, 356);
VOK_STATE_AT(eventHandlers, 360);
VOK_STATE_AT(specialDays, 388);
VOK_STATE_AT(markedDays, 392);
VOK_STATE_AT(rowHeight, 396);
VOK_STATE_AT(rowGap, 400);
static_assert(sizeof(CalendarState) == 408, "CalendarState is 408 bytes");
#endif
#undef VOK_STATE_AT

// The control's record; its dataOffset is written by the host at registration.
extern ControlDefinition g_calendarControl;

// The state of a CalendarControl instance. REQUIRES: a live instance.
inline CalendarState &StateOf(VokControl instance) {
    return *reinterpret_cast<CalendarState *>(reinterpret_cast<uint8_t *>(instance) +
                                              g_calendarControl.dataOffset);
}

// Weekday index (0 = Sunday) shown in column `column` (0 to 6), whatever
// firstDayOfWeek holds.
inline int ColumnWeekday(const CalendarState &s, int32_t column) {
    int64_t w = (int64_t{column} + s.firstDayOfWeek) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}
// CellWeekday: the weekday index of cell k (1 to 42).
inline int CellWeekday(const CalendarState &s, int32_t k) { return ColumnWeekday(s, (k - 1) % 7); }

// a + b in 32-bit two's-complement arithmetic. Years and coordinates come
// from the host and the program unchecked; stepping past the largest year
// wraps to the smallest, as the host's Date carries its fields in 32 bits,
// instead of overflowing.
inline int32_t WrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The day number of cell k, 0 outside 1 to 42.
inline int32_t CellDay(const CalendarState &s, int32_t k) {
    return (k >= 1 && k <= kCellCount) ? s.dayCells[k - 1] : 0;
}
// SelectedDayNumber: the selected cell's day number, 0 without a selection.
inline int32_t SelectedDayNumber(const CalendarState &s) { return CellDay(s, s.selectedCell); }

}  // namespace vok::calendar
