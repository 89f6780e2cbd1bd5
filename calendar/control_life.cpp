// The control's life: created (defaults, English names, today shown and
// selected), opened (initial settings, its two tables), closed (tables
// released), finalised (names and limits released).
#include <cstring>

#include "calendar_services.h"
#include "control.h"
#include "date_table.h"
#include "dates.h"
#include "events.h"
#include "month_grid.h"

namespace vok::calendar {

namespace {

bool HandlersAtOpen() { return CurrentHostVersion() >= 5.5; }

// The block may lie only 4-byte aligned, so its pointer fields are reached
// by direct member access, never through references or pointers to them.

// Replaces minDate by a new Date of the initial minimum (maxDate, with
// `maximum`, by the initial maximum), holding the new Date's one reference.
void ReplaceLimit(CalendarState &s, bool maximum) {
    if (maximum) {
        UnlockObject(s.maxDate);
        s.maxDate = NewDateValue(s.initMaxYear, s.initMaxMonth, s.initMaxDay);
    } else {
        UnlockObject(s.minDate);
        s.minDate = NewDateValue(s.initMinYear, s.initMinMonth, s.initMinDay);
    }
}

// The initial limits: an Init triple counts when its day and month are > 0.
bool HasInitialMin(const CalendarState &s) { return s.initMinDay > 0 && s.initMinMonth > 0; }
bool HasInitialMax(const CalendarState &s) { return s.initMaxDay > 0 && s.initMaxMonth > 0; }
bool HasInitialSelection(const CalendarState &s) {
    return s.initSelectedMonth > 0 && s.initSelectedDay > 0;
}

// The tables the control holds give back their references.
void DropTables(CalendarState &s) {
    if (DateTable *special = s.specialDays) special->Release();
    if (DateTable *marked = s.markedDays) marked->Release();
    s.specialDays = nullptr;
    s.markedDays = nullptr;
}

}  // namespace

void CalendarInitialise(VokControl instance) {
    if (!HandlersAtOpen()) LookUpEventHandlers(instance);
    CalendarState &s = StateOf(instance);
    s.firstDayOfWeek = 0;
    s.backColor = 0xFFFFFF;
    s.drawFrame = 1;
    s.useBackColor = 0;
    s.yearHover = 0;
    s.hideYearArrows = 0;
    s.drawOutOfBounds = 0;
    s.clickableOutOfBounds = 1;
    s.nextYearBlocked = s.prevYearBlocked = s.prevMonthBlocked = s.nextMonthBlocked = 0;
    s.selectedCell = 0;
    s.minDate = nullptr;
    s.maxDate = nullptr;
    s.painted = 0;
    s.autoLocalize = 0;
    s.specialWDayStyle = 0;
    s.lastClickTicks = 0;
    s.rowHeight = 15;
    s.rowGap = 2;
    std::memset(s.dayEnabled, 1, sizeof s.dayEnabled);
    std::memset(s.daySpecial, 0, sizeof s.daySpecial);
    std::memset(s.dayCells, 0, sizeof s.dayCells);
    // Not set by the control's defaults, but the block must not hold stray
    // references or tables that later code would release or follow.
    s.specialDays = nullptr;
    s.markedDays = nullptr;
    if (HandlersAtOpen())
        for (int i = 0; i < kEventCount; ++i) s.eventHandlers[i] = nullptr;
    SetDefaultNames(s, true);

    ScratchDate today;  // a new Date holds the current date
    if (today.ok()) {
        const DateFields now = today.Fields();
        s.shownMonth = now.month;
        s.shownYear = now.year;
        BuildMonthGrid(s, now.day);
    }
    s.originX = s.originY = s.drawFrame ? 1 : 0;
}

namespace {

// The initial limits and selection, where set. The design environment
// rebuilds the grid after each (`rebuildEach`); opening rebuilds once, for
// the day the last of them chose.
void ApplyInitialValues(CalendarState &s, bool rebuildEach) {
    int32_t selectDay = 0;
    if (HasInitialMin(s)) {
        ReplaceLimit(s, false);
        selectDay = SelectedDayNumber(s);
        if (rebuildEach) BuildMonthGrid(s, selectDay);
    }
    if (HasInitialMax(s)) {
        ReplaceLimit(s, true);
        selectDay = SelectedDayNumber(s);
        if (rebuildEach) BuildMonthGrid(s, selectDay);
    }
    if (HasInitialSelection(s)) {
        ShowMonth(s, s.initSelectedYear, s.initSelectedMonth);
        selectDay = s.initSelectedDay;
        if (rebuildEach) BuildMonthGrid(s, selectDay);
    }
    if (!rebuildEach && selectDay != 0) BuildMonthGrid(s, selectDay);
}

}  // namespace

void CalendarOpen(VokControl instance) {
    if (HandlersAtOpen()) LookUpEventHandlers(instance);
    CalendarState &s = StateOf(instance);
    ApplyInitialValues(s, false);
    // A table assigned before the control opened is kept rather than
    // replaced, so neither its days nor its reference are lost.
    if (s.specialDays == nullptr) s.specialDays = DateTable::Make(kControlBuckets);
    if (s.markedDays == nullptr) s.markedDays = DateTable::Make(kControlBuckets);
}

void ApplyInitialSettings(CalendarState &s) { ApplyInitialValues(s, true); }

void CalendarClose(VokControl instance) {
    CalendarState &s = StateOf(instance);
    DropTables(s);
}

void CalendarFinalise(VokControl instance) {
    CalendarState &s = StateOf(instance);
    ReleaseNames(s);
    UnlockObject(s.minDate);
    UnlockObject(s.maxDate);
    s.minDate = s.maxDate = nullptr;
    // Tables assigned after closing (or a host that never closed the
    // control) are released here, so none outlives the control.
    DropTables(s);
}

}  // namespace vok::calendar
