// What a click does and which events it raises, in order and with their
// arguments: selecting a day, MouseDown and its answer, the program
// cancelling the control's reaction, days of the neighbouring months, the
// month and year arrows (blocked or not), the year field, hidden year arrows
// and a disabled control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

using EventList = std::vector<std::string>;

// Builds the text that TakeEvents gives for a MouseDown at these control coordinates, so
// MouseDown(30, 77) is "MouseDown 30 77". The format has to match the host's event log character
// for character, because the tests compare whole strings.
std::string MouseDown(int32_t x, int32_t y) {
    return "MouseDown " + std::to_string(x) + " " + std::to_string(y);
}

// Control coordinates (frame on) of the header's zones.
constexpr int32_t kArrowY = 1 + 7;
// In each zone constant the leading 1 is the frame's width and the rest is the offset inside the
// frame, so this arrow is hit at x 6.
constexpr int32_t kPreviousArrowX = 1 + 5;
constexpr int32_t kNextArrowX = 1 + 128;
constexpr int32_t kYearArrowX = 1 + 95;
// Both year arrows share kYearArrowX and differ only in y. The upper point, y 6, steps to the next
// year and the lower, y 12, to the previous one.
constexpr int32_t kYearUpY = 1 + 5, kYearDownY = 1 + 11;

// Starts each test with today set to 10 March 2005, so a new control shows that month with day 10
// selected. Tests that expect no change compare against these values: month 3, year 2005, day 10.
class ClickEvents : public CalendarTest {
protected:
    // 10 March 2005 is a Thursday; with Sunday first day d is cell d + 2.
    void SetUp() override { StartCalendar(Today(2005, 3, 10)); }

    // A point on the year field (the title measured as the drawing does).
    int32_t YearFieldX() {
        // The title is centred on x 67 inside the frame, so taking off half its width gives its
        // left edge. Adding the width of "Mar" passes the month, and 5 more pixels land in the
        // year. This holds only while March 2005 is shown. Measuring draws on the drawing log, so
        // a test that needs the log must take it first.
        return 1 + 67 - TextWidth("Mar 2005", 10) / 2 + TextWidth("Mar", 10) + 5;
    }

    // A click at (x, y) and the events it raised.
    EventList Click(VokObject control, int32_t x, int32_t y, bool contextual = false) {
        // Drops whatever creating the control or setting its properties raised, so the returned
        // list holds this click alone. The click's own result is not kept here; tests that check
        // it call ClickControl themselves.
        H().ClearRaisedEvents();
        H().ClickControl(control, x, y, contextual);
        return TakeEvents();
    }
    // Clicks the middle of a day cell, numbered 1 to 42 and not by day: 15 March is cell 17 while
    // Sunday is the first day.
    EventList ClickOn(VokObject control, int32_t cell, bool contextual = false) {
        return Click(control, CellX(control, cell), CellY(control, cell), contextual);
    }
    // The start of an expected list: the MouseDown that a click on this cell raises before
    // anything else. The coordinates are read from the control, so the list is built after any
    // change to its layout.
    EventList Down(VokObject control, int32_t cell) {
        return {MouseDown(CellX(control, cell), CellY(control, cell))};
    }
};

// ---- Days of the shown month -----------------------------------------------------------------

TEST_F(ClickEvents, ClickOnADaySelectsIt) {
    VokObject control = HandledControl();
    EventList expected = Down(control, 17);
    // 15 March 2005 is a Tuesday, hence the weekday 2. The day is asked about first, then reported
    // as clicked, and the change is announced last.
    expected.insert(expected.end(),
                    {"QueryDayEnabled 15 3 2005", "DayClicked 15 3 2005 2", "SelectedChanged"});
    EXPECT_EQ(ClickOn(control, 17), expected);
    EXPECT_EQ(SelectedDay(control), 15);
}

// A painted control shows the new selection before it announces it.
TEST_F(ClickEvents, PaintedControlRedrawsTheSelectionBeforeAnnouncingIt) {
    VokObject control = HandledControl();
    // The control has to be painted once before a click makes it redraw. The other tests leave it
    // unpainted, which keeps the redraw's queries out of their expected lists.
    H().PaintControl(control);
    // Leaves only the redraw caused by the click in the drawing log. The check at the end then
    // finds a single oval, the one on the new day, and none on day 10.
    H().ClearDrawingCalls();
    EventList expected = Down(control, 17);
    expected.insert(expected.end(), {"QueryDayEnabled 15 3 2005", "DayClicked 15 3 2005 2"});
    // The redraw asks about each day of March once, in order, and not about the neighbouring
    // months' days. Finding these 31 queries between DayClicked and SelectedChanged is what shows
    // that the redraw comes before the announcement.
    for (int32_t d = 1; d <= 31; ++d)
        expected.push_back("QueryDayEnabled " + std::to_string(d) + " 3 2005");
    expected.push_back("SelectedChanged");
    EXPECT_EQ(ClickOn(control, 17), expected);
    // 15 March: cell 17, row 3, column 3.
    EXPECT_EQ(Only(Drawing(TakeLog(control).grid), "Oval"),
              std::vector<Drawn>{OvalOp(34 + 6, 36, 18, 17, 0x4169E1)});
}

TEST_F(ClickEvents, ClickOnTheSelectedDayAnnouncesNoChange) {
    VokObject control = HandledControl();
    // Day 10 is cell 12, already selected when the control opens. DayClicked is still raised, with
    // 4 for Thursday, but SelectedChanged is not.
    EventList expected = Down(control, 12);
    expected.insert(expected.end(), {"QueryDayEnabled 10 3 2005", "DayClicked 10 3 2005 4"});
    EXPECT_EQ(ClickOn(control, 12), expected);
    EXPECT_EQ(SelectedDay(control), 10);
}

// The weekday argument counts from the first day of the week shown in
// column 1: with Monday first, 14 March is cell 15 and 20 March cell 21.
TEST_F(ClickEvents, WeekdayFollowsTheFirstDayOfTheWeek) {
    VokObject control = HandledControl();
    // 1 March 2005 is a Tuesday, so with Monday in column 1 day d moves from cell d + 2 to cell d
    // + 1. The last DayClicked argument stays 1 for Monday and 0 for Sunday, although Sunday now
    // stands in column 7.
    SetInt(control, "FirstDayOfWeek", 1);
    H().ClearRaisedEvents();
    EventList expected = Down(control, 15);
    expected.insert(expected.end(),
                    {"QueryDayEnabled 14 3 2005", "DayClicked 14 3 2005 1", "SelectedChanged"});
    EXPECT_EQ(ClickOn(control, 15), expected);
    expected = Down(control, 21);
    expected.insert(expected.end(),
                    {"QueryDayEnabled 20 3 2005", "DayClicked 20 3 2005 0", "SelectedChanged"});
    EXPECT_EQ(ClickOn(control, 21), expected);
}

// A contextual-menu click on a day selects it like a normal click.
TEST_F(ClickEvents, ContextualClickOnADaySelectsIt) {
    VokObject control = HandledControl();
    // 16 March is cell 18, a Wednesday, hence the weekday 3. The events and their order are those
    // of a normal click.
    EventList expected = Down(control, 18);
    expected.insert(expected.end(),
                    {"QueryDayEnabled 16 3 2005", "DayClicked 16 3 2005 3", "SelectedChanged"});
    EXPECT_EQ(ClickOn(control, 18, true), expected);
    EXPECT_EQ(SelectedDay(control), 16);
}

// Outside the limits or on a disabled weekday the day is asked about, and
// nothing else happens.
TEST_F(ClickEvents, UnselectableDaysAreOnlyAsked) {
    VokObject control = HandledControl();
    // The limits keep 10 March inside them and it is a Thursday, so neither they nor the disabled
    // Sunday disturb the selection that the last check expects.
    SetObject(control, "MinDate", Date(2005, 3, 5));
    SetObject(control, "MaxDate", Date(2005, 3, 25));
    SetBool(control, "SundayEnabled", false);
    H().ClearRaisedEvents();
    // 4 and 26 March lie one day outside the limits on either side, and 13 March lies inside them
    // but on the disabled weekday.
    for (int32_t day : {4, 26, 13}) {  // 13 March is a Sunday
        EventList expected = Down(control, day + 2);
        // The handler from HandledControl answers true here, so it is the limit or the weekday
        // that refuses the day. Neither DayClicked nor SelectedChanged follows.
        expected.push_back("QueryDayEnabled " + std::to_string(day) + " 3 2005");
        EXPECT_EQ(ClickOn(control, day + 2), expected) << day;
    }
    EXPECT_EQ(SelectedDay(control), 10);
}

// ---- MouseDown --------------------------------------------------------------------------------

struct MouseDownCase {
    const char *label;
    // Whether the program has a MouseDown handler at all. When false, answer is not used.
    bool handled;
    int32_t answer;
    // What ClickControl is expected to return: the handler's answer as a bool, or false without a
    // handler.
    bool result;
};

class MouseDownAnswer : public ClickEvents, public ::testing::WithParamInterface<MouseDownCase> {};

// First, in control coordinates whatever the control's place in its window;
// its answer is the click's result.
TEST_P(MouseDownAnswer, FirstInControlCoordinatesAndItsAnswerIsTheResult) {
    const MouseDownCase &c = GetParam();
    // The handler has to be left out before the control opens, because that is when the control
    // looks its handlers up.
    VokObject control = c.handled ? HandledControl() : HandledControl({"MouseDown"});
    if (c.handled) Handle(control, "MouseDown", c.answer);
    // Moves the control away from its window's corner so that the two coordinate systems differ.
    // The click at (30, 77) is at (50, 87) in the window, and the event has to report the former.
    H().SetControlBounds(control, 20, 10, 135, 143);
    H().ClearRaisedEvents();
    EXPECT_EQ(H().ClickControl(control, 30, 77), c.result);
    const EventList events = TakeEvents();
    // Ends the test here on an empty list, since both branches below read events[0].
    ASSERT_FALSE(events.empty());
    if (c.handled)
        EXPECT_EQ(events[0], "MouseDown 30 77");
    else
        EXPECT_EQ(events[0], "QueryDayEnabled 14 3 2005");
    // 14 March is selected in all three cases, so answering true from MouseDown does not by itself
    // stop the control's reaction. CancelEventAction does that.
    EXPECT_EQ(SelectedDay(control), 14);  // (30, 77): row 3, column 2
}

// The label becomes part of the test's name, so within a suite labels must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, MouseDownAnswer,
                         ::testing::Values(MouseDownCase{"AnsweringTrue", true, 1, true},
                                           MouseDownCase{"AnsweringFalse", true, 0, false},
                                           MouseDownCase{"Unhandled", false, 0, false}),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- CancelEventAction
// ---------------------------------------------------------------------------

TEST_F(ClickEvents, CancelInMouseDownStopsEveryReaction) {
    VokObject control = HandledControl();
    // Replaces the handler that HandledControl installed, which works after opening because the
    // event already had one. It both cancels and answers 1, so the click returns true although the
    // control does nothing.
    H().SetEventHandler(control, "MouseDown", [this](VokObject c, const std::vector<int32_t> &) {
        SetBool(c, "CancelEventAction", true);
        return 1;
    });
    struct Probe {
        int32_t x, y;
    };
    // One point for each kind of zone: a day, the two month arrows, the year field and the two
    // year arrows. The handler stays installed, so it cancels each click afresh.
    for (const Probe &p :
         {Probe{CellX(control, 17), CellY(control, 17)}, Probe{kPreviousArrowX, kArrowY},
          Probe{kNextArrowX, kArrowY}, Probe{YearFieldX(), kArrowY}, Probe{kYearArrowX, kYearUpY},
          Probe{kYearArrowX, kYearDownY}}) {
        H().ClearRaisedEvents();
        EXPECT_TRUE(H().ClickControl(control, p.x, p.y));
        EXPECT_EQ(TakeEvents(), EventList{MouseDown(p.x, p.y)}) << p.x << "," << p.y;
    }
    // Checked once after all the clicks, since a reaction to one of them would have changed the
    // month, year or day.
    EXPECT_EQ(ShownMonth(control), 3);
    EXPECT_EQ(ShownYear(control), 2005);
    EXPECT_EQ(SelectedDay(control), 10);
}

TEST_F(ClickEvents, CancelInDayClickedKeepsTheSelection) {
    VokObject control = HandledControl();
    // Cancels later than MouseDown does: the day has been asked about and DayClicked raised, but
    // the selection stays on day 10 and SelectedChanged is missing.
    CancelIn(control, "DayClicked");
    EventList expected = Down(control, 17);
    expected.insert(expected.end(), {"QueryDayEnabled 15 3 2005", "DayClicked 15 3 2005 2"});
    EXPECT_EQ(ClickOn(control, 17), expected);
    EXPECT_EQ(SelectedDay(control), 10);
}

TEST_F(ClickEvents, CancelInYearFieldClickedKeepsTheYear) {
    VokObject control = HandledControl();
    CancelIn(control, "YearFieldClicked");
    const int32_t x = YearFieldX();
    // The outer parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma between the braces.
    EXPECT_EQ(Click(control, x, kArrowY), (EventList{MouseDown(x, kArrowY), "YearFieldClicked"}));
    EXPECT_EQ(Click(control, x, kArrowY, true),
              (EventList{MouseDown(x, kArrowY), "YearFieldClicked"}));
    EXPECT_EQ(ShownYear(control), 2005);
}

// The flag is cleared at the start of every click.
TEST_F(ClickEvents, CancelLastsOneClick) {
    VokObject control = HandledControl();
    // Set before the click and not by a handler during it. Were the flag still set when the day is
    // handled, the selection and SelectedChanged would be missing.
    SetBool(control, "CancelEventAction", true);
    EventList expected = Down(control, 17);
    expected.insert(expected.end(),
                    {"QueryDayEnabled 15 3 2005", "DayClicked 15 3 2005 2", "SelectedChanged"});
    EXPECT_EQ(ClickOn(control, 17), expected);
}

// ---- Days of the neighbouring months
// ---------------------------------------------------------------

struct NeighbourCase {
    const char *label;
    host::CalendarDate shown;  // shown with this day selected
    // Position in the grid of the shown month, 1 to 42. In April 2005, day d is cell d + 5, so
    // cell 5 is 31 March and cell 36 is 1 May.
    int32_t cell;
    // The values given to DrawOutOfBounds and ClickableOutOfBounds. Both must be true for the
    // click to step; with either one false only MouseDown is raised.
    bool drawn = true, clickable = true;
    // Index into kEnabledProperties, 0 for Sunday, of the one weekday to disable, or -1 for none.
    int weekdayDisabled = -1;
    host::CalendarDate minDate{0, 0, 0}, maxDate{0, 0, 0};  // year 0: none
    std::vector<std::string> events;                        // after MouseDown
    host::CalendarDate after;                               // shown month and selected day
};

class NeighbourDays : public ClickEvents, public ::testing::WithParamInterface<NeighbourCase> {};

// Taken without asking QueryDayEnabled: the month steps and the day is
// selected there, clamped by the limits and the weekdays.
TEST_P(NeighbourDays, ClickStepsToTheMonthAndSelectsTheDay) {
    const NeighbourCase &c = GetParam();
    VokObject control = HandledControl();
    // Comes before the weekday and the limits are set, so the starting date is chosen without
    // restrictions. One case relies on this: it shows April 2005 and then sets MaxDate to 20
    // March.
    Select(control, c.shown.year, c.shown.month, c.shown.day);
    SetBool(control, "DrawOutOfBounds", c.drawn);
    SetBool(control, "ClickableOutOfBounds", c.clickable);
    if (c.weekdayDisabled >= 0) SetBool(control, kEnabledProperties[c.weekdayDisabled], false);
    if (c.minDate.year)
        SetObject(control, "MinDate", Date(c.minDate.year, c.minDate.month, c.minDate.day));
    if (c.maxDate.year)
        SetObject(control, "MaxDate", Date(c.maxDate.year, c.maxDate.month, c.maxDate.day));
    // A neighbouring month's day is stored as a negative number, so this makes sure that the case
    // clicks such a day and not one of the shown month. Cells count from 1 and the array from 0.
    ASSERT_LT(Cells(control)[c.cell - 1], 0);
    EventList expected = Down(control, c.cell);
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    // DayClicked names the day that was clicked, even if another one ends up selected: with
    // MaxDate 20 March, clicking 31 March reports 31 and selects 20.
    EXPECT_EQ(ClickOn(control, c.cell), expected);
    EXPECT_EQ(ShownYear(control), c.after.year);
    EXPECT_EQ(ShownMonth(control), c.after.month);
    // A disabled weekday moves the selection to a day of the same month. From 31 March, a
    // Thursday, it goes back to the 30th; from 1 May, a Sunday, it goes on to the 2nd.
    EXPECT_EQ(SelectedDay(control), c.after.day);
}

// April 2005 begins on a Friday: cells 1 to 5 hold 27 to 31 March (cell 5 a
// Thursday), cell 36 holds 1 May (a Sunday). January 2005 begins on a
// Saturday: cell 6 holds 31 December 2004 (a Friday).
INSTANTIATE_TEST_SUITE_P(
    Cases, NeighbourDays,
    ::testing::Values(
        NeighbourCase{"PreviousMonth",
                      {2005, 4, 10},
                      5,
                      true,
                      true,
                      -1,
                      {0, 0, 0},
                      {0, 0, 0},
                      {"DayClicked 31 3 2005 4", "SelectedChanged"},
                      {2005, 3, 31}},
        NeighbourCase{"PreviousMonthOnADisabledWeekday",
                      {2005, 4, 11},
                      5,
                      true,
                      true,
                      4,
                      {0, 0, 0},
                      {0, 0, 0},
                      {"DayClicked 31 3 2005 4", "SelectedChanged"},
                      {2005, 3, 30}},
        NeighbourCase{"PreviousMonthAfterMaxDate",
                      {2005, 4, 10},
                      5,
                      true,
                      true,
                      -1,
                      {0, 0, 0},
                      {2005, 3, 20},
                      {"DayClicked 31 3 2005 4", "SelectedChanged"},
                      {2005, 3, 20}},
        NeighbourCase{"PreviousYear",
                      {2005, 1, 10},
                      6,
                      true,
                      true,
                      -1,
                      {0, 0, 0},
                      {0, 0, 0},
                      {"DayClicked 31 12 2004 5", "SelectedChanged"},
                      {2004, 12, 31}},
        NeighbourCase{"NextMonth",
                      {2005, 4, 10},
                      36,
                      true,
                      true,
                      -1,
                      {0, 0, 0},
                      {0, 0, 0},
                      {"DayClicked 1 5 2005 0", "SelectedChanged"},
                      {2005, 5, 1}},
        NeighbourCase{"NextMonthOnADisabledWeekday",
                      {2005, 4, 11},
                      36,
                      true,
                      true,
                      0,
                      {0, 0, 0},
                      {0, 0, 0},
                      {"DayClicked 1 5 2005 0", "SelectedChanged"},
                      {2005, 5, 2}},
        NeighbourCase{"PreviousMonthBlocked",
                      {2005, 4, 10},
                      5,
                      true,
                      true,
                      -1,
                      {2005, 4, 1},
                      {0, 0, 0},
                      {},
                      {2005, 4, 10}},
        NeighbourCase{"NextMonthBlocked",
                      {2005, 4, 10},
                      36,
                      true,
                      true,
                      -1,
                      {0, 0, 0},
                      {2005, 4, 30},
                      {},
                      {2005, 4, 10}},
        NeighbourCase{
            "NotDrawn", {2005, 4, 10}, 5, false, true, -1, {0, 0, 0}, {0, 0, 0}, {}, {2005, 4, 10}},
        NeighbourCase{"NotClickable",
                      {2005, 4, 10},
                      5,
                      true,
                      false,
                      -1,
                      {0, 0, 0},
                      {0, 0, 0},
                      {},
                      {2005, 4, 10}}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- Arrows and the year field
// -----------------------------------------------------------------------

struct HeaderCase {
    const char *label;
    int32_t x, y;  // control coordinates; x 0: on the year field
    bool contextual;
    // Limits set before the click. Those used here all include 10 March 2005, so they can block a
    // step without moving the selection.
    host::CalendarDate minDate, maxDate;  // year 0: none
    std::vector<std::string> events;      // after MouseDown
    int32_t month, year;                  // shown afterwards
};

class HeaderClicks : public ClickEvents, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderClicks, StepUnlessBlocked) {
    const HeaderCase &c = GetParam();
    VokObject control = HandledControl();
    if (c.minDate.year)
        SetObject(control, "MinDate", Date(c.minDate.year, c.minDate.month, c.minDate.day));
    if (c.maxDate.year)
        SetObject(control, "MaxDate", Date(c.maxDate.year, c.maxDate.month, c.maxDate.day));
    // Confirms that setting the limits left day 10 selected; otherwise the last check would say
    // nothing about the click.
    ASSERT_EQ(SelectedDay(control), 10);
    // The year field's position depends on measured text, which needs the running host, so the
    // table holds 0 and the point is worked out here.
    const int32_t x = c.x != 0 ? c.x : YearFieldX();
    EventList expected{MouseDown(x, c.y)};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(Click(control, x, c.y, c.contextual), expected);
    EXPECT_EQ(ShownMonth(control), c.month);
    EXPECT_EQ(ShownYear(control), c.year);
    // A month or year step keeps the day number if the new month has it, and each month has a
    // 10th. MonthEnd covers the days that some months lack.
    EXPECT_EQ(SelectedDay(control), 10);
}

constexpr host::CalendarDate kNone{0, 0, 0};
const std::vector<std::string> kChanged{"SelectedChanged"};
// The year field reports its own event before the year changes. When the step is blocked, that
// event is still raised but SelectedChanged is not.
const std::vector<std::string> kField{"YearFieldClicked", "SelectedChanged"};

// A normal click on the year field goes a year forward and a contextual one a year back. MinDate 1
// June 2004 blocks the previous year although part of 2004 is allowed: the step would show March
// 2004, which lies before the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderClicks,
    ::testing::Values(
        HeaderCase{"PreviousMonth", kPreviousArrowX, kArrowY, false, kNone, kNone, kChanged, 2,
                   2005},
        HeaderCase{"NextMonth", kNextArrowX, kArrowY, false, kNone, kNone, kChanged, 4, 2005},
        HeaderCase{"NextYear", kYearArrowX, kYearUpY, false, kNone, kNone, kChanged, 3, 2006},
        HeaderCase{"PreviousYear", kYearArrowX, kYearDownY, false, kNone, kNone, kChanged, 3, 2004},
        HeaderCase{"YearField", 0, kArrowY, false, kNone, kNone, kField, 3, 2006},
        HeaderCase{"YearFieldContextual", 0, kArrowY, true, kNone, kNone, kField, 3, 2004},
        // Blocked: nothing but MouseDown, or YearFieldClicked first.
        HeaderCase{"PreviousMonthBlocked",
                   kPreviousArrowX,
                   kArrowY,
                   false,
                   {2005, 3, 1},
                   kNone,
                   {},
                   3,
                   2005},
        HeaderCase{
            "NextMonthBlocked", kNextArrowX, kArrowY, false, kNone, {2005, 3, 31}, {}, 3, 2005},
        HeaderCase{
            "NextYearBlocked", kYearArrowX, kYearUpY, false, kNone, {2005, 12, 31}, {}, 3, 2005},
        HeaderCase{"PreviousYearBlocked",
                   kYearArrowX,
                   kYearDownY,
                   false,
                   {2004, 6, 1},
                   kNone,
                   {},
                   3,
                   2005},
        HeaderCase{"YearFieldBlocked",
                   0,
                   kArrowY,
                   false,
                   kNone,
                   {2005, 12, 31},
                   {"YearFieldClicked"},
                   3,
                   2005},
        HeaderCase{"YearFieldContextualBlocked",
                   0,
                   8,
                   true,
                   {2004, 6, 1},
                   kNone,
                   {"YearFieldClicked"},
                   3,
                   2005}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ClickEvents, HiddenYearArrowsLeaveOnlyTheYearField) {
    VokObject control = HandledControl();
    SetBool(control, "HideYearArrows", true);
    // With the arrows hidden, the points where they stood raise MouseDown and nothing more, and
    // the year stays at 2005.
    EXPECT_EQ(Click(control, kYearArrowX, kYearUpY), EventList{MouseDown(kYearArrowX, kYearUpY)});
    EXPECT_EQ(Click(control, kYearArrowX, kYearDownY),
              EventList{MouseDown(kYearArrowX, kYearDownY)});
    EXPECT_EQ(ShownYear(control), 2005);
    const int32_t x = YearFieldX();
    // The year field still steps forward, so hiding the arrows does not take away every way to
    // change the year with the mouse.
    EXPECT_EQ(Click(control, x, kArrowY),
              (EventList{MouseDown(x, kArrowY), "YearFieldClicked", "SelectedChanged"}));
    EXPECT_EQ(ShownYear(control), 2006);
}

struct MonthEndCase {
    int32_t year;
    // The day expected in February: 28 in 2005 and 29 in 2004, a leap year.
    int32_t selectedAfter;
};

class MonthEnd : public ClickEvents, public ::testing::WithParamInterface<MonthEndCase> {};

// From 31 March to February the day is cut to the month's length.
TEST_P(MonthEnd, PreviousMonthArrowCutsTheDayToFebruary) {
    VokObject control = HandledControl();
    Select(control, GetParam().year, 3, 31);
    // The cut to the shorter month is part of the one step, so a single SelectedChanged is raised.
    // DayClicked is absent because no day cell was clicked.
    EXPECT_EQ(Click(control, kPreviousArrowX, kArrowY),
              (EventList{MouseDown(kPreviousArrowX, kArrowY), "SelectedChanged"}));
    EXPECT_EQ(ShownMonth(control), 2);
    EXPECT_EQ(ShownYear(control), GetParam().year);
    EXPECT_EQ(SelectedDay(control), GetParam().selectedAfter);
}

INSTANTIATE_TEST_SUITE_P(Years, MonthEnd,
                         ::testing::Values(MonthEndCase{2005, 28}, MonthEndCase{2004, 29}),
                         [](const auto &info) { return std::to_string(info.param.year); });

// ---- A disabled control
// ------------------------------------------------------------------------------

TEST_F(ClickEvents, DisabledControlAnswersFalseAndRaisesNothing) {
    VokObject control = HandledControl();
    // Answers 1 so that a MouseDown reaching the program would make the click return true. The
    // false results below therefore show that the handler was not asked.
    Handle(control, "MouseDown", 1);
    H().SetControlEnabled(control, false);
    H().ClearRaisedEvents();
    // Tries the selected day and another one. The host's click is used instead of Click, which
    // would clear the log each time and drop the result checked here.
    for (const int32_t cell : {12, 17}) EXPECT_FALSE(ClickCell(control, cell));
    EXPECT_FALSE(H().ClickControl(control, kPreviousArrowX, kArrowY));
    EXPECT_FALSE(H().ClickControl(control, YearFieldX(), kArrowY));
    // Read once after the clicks on days, an arrow and the year field, so one event from any of
    // them would fail the test.
    EXPECT_TRUE(H().RaisedEvents().empty());
    EXPECT_EQ(ShownMonth(control), 3);
    EXPECT_EQ(ShownYear(control), 2005);
    EXPECT_EQ(SelectedDay(control), 10);
}

}  // namespace
}  // namespace vok::test
