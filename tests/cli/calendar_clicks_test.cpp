// vok calendar driving the real CalendarControl with the pointer and the
// clock: the exact events that clicks, moves and waits raise, what the
// --handle and --disable-day handlers change, and the options refused.
//
// Control coordinates in March 2005 with the frame on (1 March is a
// Tuesday, Sunday first): the day cell of column c (1 = Sunday) in row r has
// its centre at (15 + 17 (c - 1), 40 + 18 (r - 1)); the year of the title
// "Mar 2005" lies around (85, 8), the month arrows at (5, 7) and (128, 7).
#include <gtest/gtest.h>

#include "cli_test_files.h"

namespace vok::test {
namespace {

// Runs the vok calendar command with clicks, moves, waits and handler options and compares its
// whole output with fixed text. Two tables feed two parameterised tests: runs that must succeed
// with an empty error stream, and refused options that must exit with 2 and leave stdout empty.
// Both tests put a row's words after the same calendar --today 2005-03-31, so a row's expectation
// starts from March 2005 with the 31st selected. Event lines and --get values share one stream, so
// the expected text also fixes their order among each other. A separate test repeats a plain click
// under --host-version 5.0.
struct ClickCase {
    // Label that PrintTo shows for the row. It takes no part in any comparison, so rewording it
    // cannot change a result.
    const char *what;
    std::vector<std::string> words;  // after vok calendar --today 2005-03-31
    // The complete stdout, one line per event or --get value, each ended by a newline. It is a
    // std::string because one row builds it by appending to kClickOn15th.
    std::string out;
};

// GoogleTest finds this overload through the namespace of ClickCase, so it has to stay beside the
// struct. Without it a failing row would be shown as a dump of the struct's bytes instead of its
// label.
void PrintTo(const ClickCase &c, std::ostream *os) { *os << c.what; }

// Holds no state of its own. TEST_P and INSTANTIATE_TEST_SUITE_P have to name the same fixture,
// and its template argument fixes the type GetParam returns.
class VokCalendarClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(VokCalendarClicks, PrintsTheEventsInTheOrderRaised) {
    // A fixed today keeps the month shown and the day selected at the start, and so the dates in
    // the expected lines, independent of the day the test runs on.
    std::vector<std::string> words = {"calendar", "--today", "2005-03-31"};
    // GetParam returns a reference to the stored row, so begin and end belong to the same vector
    // although it is called twice.
    words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
    VokResult r = RunVok(words);
    // A failure prints the error text, which tells why the run stopped. As an EXPECT it does not
    // end the test, so the two output comparisons below still report.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The whole text is compared, so an extra event, a missing one or two in swapped order fails
    // the row.
    EXPECT_EQ(r.out, GetParam().out);
}

// What a first click at (49, 76) raises. 49 = 15 + 17 * 2 is column 3 and 76 = 40 + 18 * 2 is row
// 3; 1 March stands in column 3 of row 1, so the cell two rows down is the 15th. The last number
// of DayClicked is the weekday counted from Sunday = 0, here 2 for a Tuesday. SelectedChanged
// follows because the selection leaves the 31st.
const char kClickOn15th[] =
    "MouseDown 49 76\nQueryDayEnabled 15 3 2005\nDayClicked 15 3 2005 2\nSelectedChanged\n";

// Cells outside March follow from the same grid. (15, 40) is column 1 of row 1, two cells before 1
// March, hence 27 February; (100, 112) is column 6 of row 5, one cell after the 31st, hence 1
// April. Month steps keep the day where they can: 31 becomes 30 in April and 28 in February. With
// MaxDate 2005-04-10 the first arrow click lands on 10 April, and the second raises only MouseDown
// because May lies wholly past the limit. Time passes for the double-click rows only through
// --wait, and 500 still counts.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, VokCalendarClicks,
    ::testing::Values(
        ClickCase{"a click on a day selects it",
                  {"--click", "49,76", "--get", "SelectedDate"},
                  "MouseDown 49 76\nQueryDayEnabled 15 3 2005\nDayClicked 15 3 2005 2\n"
                  "SelectedChanged\nSelectedDate=2005-03-15\n"},
        ClickCase{"a click on the selected day changes nothing",
                  {"--click", "83,112"},
                  "MouseDown 83 112\nQueryDayEnabled 31 3 2005\nDayClicked 31 3 2005 4\n"},
        ClickCase{"the same day twice within the double-click time is a double click",
                  {"--click", "49,76", "--wait", "100", "--click", "49,76"},
                  "MouseDown 49 76\nQueryDayEnabled 15 3 2005\nDayClicked 15 3 2005 2\n"
                  "SelectedChanged\nMouseDown 49 76\nQueryDayEnabled 15 3 2005\n"
                  "DayDoubleClicked 15 3 2005 2\n"},
        ClickCase{"a click exactly the double-click time later still is one",
                  {"--click", "49,76", "--wait", "500", "--click", "49,76"},
                  "MouseDown 49 76\nQueryDayEnabled 15 3 2005\nDayClicked 15 3 2005 2\n"
                  "SelectedChanged\nMouseDown 49 76\nQueryDayEnabled 15 3 2005\n"
                  "DayDoubleClicked 15 3 2005 2\n"},
        ClickCase{"clicks without a wait between them are two single clicks",
                  {"--click", "49,76", "--click", "49,76"},
                  "MouseDown 49 76\nQueryDayEnabled 15 3 2005\nDayClicked 15 3 2005 2\n"
                  "SelectedChanged\nMouseDown 49 76\nQueryDayEnabled 15 3 2005\n"
                  "DayClicked 15 3 2005 2\n"},
        ClickCase{"a move between the clicks does not count as a wait",
                  {"--click", "49,76", "--wait", "100", "--move", "49,76", "--click", "49,76"},
                  "MouseDown 49 76\nQueryDayEnabled 15 3 2005\nDayClicked 15 3 2005 2\n"
                  "SelectedChanged\nMouseDown 49 76\nQueryDayEnabled 15 3 2005\n"
                  "DayClicked 15 3 2005 2\n"},
        ClickCase{"without a DayDoubleClicked handler the second click is a DayClicked again",
                  {"--handle", "DayDoubleClicked=none", "--click", "49,76", "--wait", "100",
                   "--click", "49,76"},
                  "MouseDown 49 76\nQueryDayEnabled 15 3 2005\nDayClicked 15 3 2005 2\n"
                  "SelectedChanged\nMouseDown 49 76\nQueryDayEnabled 15 3 2005\n"
                  "DayClicked 15 3 2005 2\n"},
        ClickCase{"a MouseDown handler that cancels stops everything else",
                  {"--handle", "MouseDown=cancel", "--click", "49,76", "--click", "128,7", "--get",
                   "SelectedDate"},
                  "MouseDown 49 76\nMouseDown 128 7\nSelectedDate=2005-03-31\n"},
        ClickCase{
            "a MouseDown handler that cancels and answers true stops everything too",
            {"--handle", "MouseDown=cancel,true", "--click", "49,76", "--get", "SelectedDate"},
            "MouseDown 49 76\nSelectedDate=2005-03-31\n"},
        ClickCase{"a DayClicked handler that cancels keeps the selection",
                  {"--handle", "DayClicked=cancel", "--click", "49,76", "--get", "SelectedDate"},
                  "MouseDown 49 76\nQueryDayEnabled 15 3 2005\nDayClicked 15 3 2005 2\n"
                  "SelectedDate=2005-03-31\n"},
        ClickCase{"without handlers no event is raised, and the click still selects",
                  {"--handle", "MouseDown=none", "--handle", "QueryDayEnabled=none", "--handle",
                   "DayClicked=none", "--click", "49,76", "--get", "SelectedDate"},
                  "SelectedChanged\nSelectedDate=2005-03-15\n"},
        ClickCase{"a day QueryDayEnabled answers false for cannot be clicked",
                  {"--disable-day", "2005-03-15", "--click", "49,76", "--click", "66,76", "--get",
                   "SelectedDate"},
                  "MouseDown 49 76\nQueryDayEnabled 15 3 2005\nMouseDown 66 76\n"
                  "QueryDayEnabled 16 3 2005\nDayClicked 16 3 2005 3\nSelectedChanged\n"
                  "SelectedDate=2005-03-16\n"},
        ClickCase{
            "QueryDayEnabled answering false makes every day unselectable",
            {"--handle", "QueryDayEnabled=false", "--click", "49,76", "--get", "SelectedDate"},
            "MouseDown 49 76\nQueryDayEnabled 15 3 2005\nSelectedDate=2005-03-31\n"},
        ClickCase{"a day on a disabled weekday asks and does nothing else",
                  {"--set", "SaturdayEnabled=false", "--click", "117,76"},
                  "MouseDown 117 76\nQueryDayEnabled 19 3 2005\n"},
        ClickCase{"the next-month arrow shows April with the last day selected",
                  {"--click", "128,7", "--get", "SelectedDate"},
                  "MouseDown 128 7\nSelectedChanged\nSelectedDate=2005-04-30\n"},
        ClickCase{"the previous-month arrow shows February, the selection clamped",
                  {"--click", "5,7", "--get", "SelectedDate"},
                  "MouseDown 5 7\nSelectedChanged\nSelectedDate=2005-02-28\n"},
        ClickCase{"a blocked month arrow does nothing",
                  {"--set", "MaxDate=2005-04-10", "--click", "128,7", "--click", "128,7", "--get",
                   "SelectedDate"},
                  "MouseDown 128 7\nSelectedChanged\nMouseDown 128 7\nSelectedDate=2005-04-10\n"},
        ClickCase{"a click on the year steps it forward",
                  {"--click", "85,8", "--get", "SelectedDate"},
                  "MouseDown 85 8\nYearFieldClicked\nSelectedChanged\nSelectedDate=2006-03-31\n"},
        ClickCase{"a context click on the year steps it back",
                  {"--context-click", "85,8", "--get", "SelectedDate"},
                  "MouseDown 85 8\nYearFieldClicked\nSelectedChanged\nSelectedDate=2004-03-31\n"},
        ClickCase{
            "a YearFieldClicked handler that cancels keeps the year",
            {"--handle", "YearFieldClicked=cancel", "--click", "85,8", "--get", "SelectedDate"},
            "MouseDown 85 8\nYearFieldClicked\nSelectedDate=2005-03-31\n"},
        ClickCase{"a day of the previous month, drawn, shows that month",
                  {"--set", "DrawOutOfBounds=true", "--click", "15,40", "--get", "SelectedDate"},
                  "MouseDown 15 40\nDayClicked 27 2 2005 0\nSelectedChanged\n"
                  "SelectedDate=2005-02-27\n"},
        ClickCase{"a day of the next month, drawn, shows that month",
                  {"--set", "DrawOutOfBounds=true", "--click", "100,112", "--get", "SelectedDate"},
                  "MouseDown 100 112\nDayClicked 1 4 2005 5\nSelectedChanged\n"
                  "SelectedDate=2005-04-01\n"},
        ClickCase{"a day of another month that is not drawn cannot be clicked",
                  {"--click", "15,40", "--get", "SelectedDate"},
                  "MouseDown 15 40\nSelectedDate=2005-03-31\n"},
        ClickCase{"a context click on a day selects it and never makes a double click",
                  {"--context-click", "49,76", "--wait", "100", "--click", "49,76"},
                  std::string(kClickOn15th) +
                      "MouseDown 49 76\nQueryDayEnabled 15 3 2005\nDayClicked 15 3 2005 2\n"},
        ClickCase{"a disabled control raises nothing on clicks and moves",
                  {"--disabled", "--click", "49,76", "--move", "80,8", "--get", "SelectedDate"},
                  "SelectedDate=2005-03-31\n"},
        ClickCase{"leaving the control raises MouseExit",
                  {"--move", "80,8", "--exit", "--exit"},
                  "MouseExit\nMouseExit\n"}));

// The click is the one from the first row of the table and the expected lines are the same, so the
// older host version must make no difference to what is printed.
TEST(VokCalendarClicksRun, OldHostsLookingHandlersUpEarlyPrintTheEventsToo) {
    // --host-version stands before the command name here. A table row could not say this, since
    // its words are added after calendar --today 2005-03-31.
    VokResult r = RunVok({"--host-version", "5.0", "calendar", "--today", "2005-03-31", "--click",
                          "49,76", "--get", "SelectedDate"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The conversion to std::string is needed: two character arrays cannot be joined with +.
    EXPECT_EQ(r.out, std::string(kClickOn15th) + "SelectedDate=2005-03-15\n");
}

// One refused command line. It has no label because the option words themselves identify the case.
struct UsageCase {
    // Appended after calendar --today 2005-03-31, which is valid by itself, so the refusal comes
    // from these words.
    std::vector<std::string> words;
    // The entire error stream, including the vok: prefix and the closing newline, so a second
    // message line would fail the row.
    const char *err;
};

// The case's option words, on one line (the test lists name cases by it).
void PrintTo(const UsageCase &c, std::ostream *os) {
    // The blank goes before each word except the first, so --click and 49 print as one phrase
    // without a trailing blank, and an empty list prints nothing.
    for (size_t k = 0; k < c.words.size(); ++k) *os << (k > 0 ? " " : "") << c.words[k];
}

// A separate fixture from VokCalendarClicks, because a fixture carries one parameter type and
// these rows are UsageCase values.
class VokCalendarClickUsage : public ::testing::TestWithParam<UsageCase> {};

// Exit code 2 marks a command line that was refused, as opposed to the 0 that the event rows
// expect.
TEST_P(VokCalendarClickUsage, ExitsTwoWithOneLineAndPrintsNothing) {
    std::vector<std::string> words = {"calendar", "--today", "2005-03-31"};
    words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
    VokResult r = RunVok(words);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, GetParam().err);
    // This matters most for rows with valid options ahead of the bad one. In the last row --click
    // 49,76 and --get SelectedDate come before --wait soon, yet neither an event nor a value may
    // appear: the line is checked as a whole before the control is driven.
    EXPECT_EQ(r.out, "");
}

// Several rows sit just outside a limit: 4294967296 is one more than the largest 32-bit unsigned
// value, 17 one more than the largest scale, and 0x143 has a zero width. The --scale 17 row also
// gives -o, so that the range is what gets refused and not the missing picture file. Size and
// scale can each be valid and still fail together: 4096 times 16 gives 65536 pixels a side.
// --disable-day works through the answer of the QueryDayEnabled handler, so it is refused when
// that handler is switched off.
INSTANTIATE_TEST_SUITE_P(
    Errors, VokCalendarClickUsage,
    ::testing::Values(
        UsageCase{{"--click", "49"},
                  "vok: --click 49: not control coordinates X,Y (two integers)\n"},
        UsageCase{{"--context-click", "a,b"},
                  "vok: --context-click a,b: not control coordinates X,Y (two integers)\n"},
        UsageCase{{"--move", "1,2,3"},
                  "vok: --move 1,2,3: not control coordinates X,Y (two integers)\n"},
        UsageCase{{"--wait", "-5"},
                  "vok: --wait -5: not a number of milliseconds 0 to 4294967295\n"},
        UsageCase{{"--wait", "4294967296"},
                  "vok: --wait 4294967296: not a number of milliseconds 0 to 4294967295\n"},
        UsageCase{{"--handle", "Foo=none"},
                  "vok: --handle Foo=none: CalendarControl has no event Foo\n"},
        UsageCase{{"--handle", "MouseDown"},
                  "vok: --handle MouseDown: expected EVENT=none, cancel, true or false\n"},
        UsageCase{{"--handle", "MouseDown=maybe"},
                  "vok: --handle MouseDown=maybe: not none, cancel, true or false (cancel,true "
                  "cancels and answers)\n"},
        UsageCase{{"--handle", "MouseDown=none,true"},
                  "vok: --handle MouseDown=none,true: not none, cancel, true or false "
                  "(cancel,true cancels and answers)\n"},
        UsageCase{{"--handle", "MouseDown=true,false"},
                  "vok: --handle MouseDown=true,false: not none, cancel, true or false "
                  "(cancel,true cancels and answers)\n"},
        UsageCase{{"--disable-day", "2005-02-30"},
                  "vok: --disable-day 2005-02-30: not a day YYYY-MM-DD\n"},
        UsageCase{{"--disable-day", "2005-03-15", "--handle", "QueryDayEnabled=none"},
                  "vok: --disable-day 2005-03-15: QueryDayEnabled has no handler (--handle "
                  "QueryDayEnabled=none)\n"},
        UsageCase{{"--size", "0x143"}, "vok: --size 0x143: not WIDTHxHEIGHT, each 1 to 4096\n"},
        UsageCase{{"--size", "135"}, "vok: --size 135: not WIDTHxHEIGHT, each 1 to 4096\n"},
        UsageCase{{"--size", "5000x10"}, "vok: --size 5000x10: not WIDTHxHEIGHT, each 1 to 4096\n"},
        UsageCase{{"--scale", "17", "-o", "c.png"},
                  "vok: --scale 17: not a whole number 1 to 16\n"},
        UsageCase{{"--scale", "2"}, "vok: --scale 2: only with -o OUT.png or -o OUT.bmp\n"},
        UsageCase{{"--size", "4096x4096", "--scale", "16", "-o", "c.png"},
                  "vok: --scale 16: a 4096x4096 control enlarged 16 times is too large to save\n"},
        UsageCase{{"-o", "c.gif"},
                  "vok: c.gif: unknown output format (use a .bmp, .png, .jpg or .jpeg file "
                  "name)\n"},
        UsageCase{{"--exit=now"}, "vok: option --exit takes no value\n"},
        UsageCase{{"--click", "49,76", "--get", "SelectedDate", "--wait", "soon"},
                  "vok: --wait soon: not a number of milliseconds 0 to 4294967295\n"}));

}  // namespace
}  // namespace vok::test
