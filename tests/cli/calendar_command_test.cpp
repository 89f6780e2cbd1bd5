// vok calendar: its options on the command line, and the built vok driving
// the real CalendarControl: exact event lines and read values on stdout,
// exit codes and one-line messages for bad options.
#include <gtest/gtest.h>

#include <iterator>

#include "cli_error.h"
#include "cli_test_files.h"
#include "command_line.h"

namespace vok::test {
namespace {

// Tests the calendar command at two levels. The first tests call ParseCommandLine directly and
// check which options it stores, in what order, and which CliError it throws. The others run the
// whole command through RunVok and compare stdout, stderr and the exit code with exact text. Two
// tables supply most of those runs: one sets and reads properties of the control, the other gives
// command lines that must be refused. The Calendar helper puts the command and a fixed today in
// front of a row's words, so results do not depend on the current date.
TEST(CalendarCommandLine, KeepsTheCalendarOptionsInTheOrderGiven) {
    // Mixes the two spellings of an option: the value as the next word, and the value joined by an
    // equals sign. Only the first equals sign separates, so --set=FirstDayOfWeek=Monday is the
    // option --set with the value FirstDayOfWeek=Monday.
    cli::Options o =
        cli::ParseCommandLine({"calendar", "--get", "SelectedDate", "--today", "2005-03-31",
                               "--set", "MinDate=2005-04-02", "--special=0000-12-25", "--marked",
                               "2005-03-01", "--set=FirstDayOfWeek=Monday"});
    EXPECT_EQ(o.command, "calendar");
    // --today has a field of its own and leaves no entry in the list, although it stands between
    // --get and --set on the line.
    EXPECT_EQ(o.today, "2005-03-31");
    // An ASSERT, because the loop below indexes entries 0 to 4 and would read past the end of a
    // shorter list.
    ASSERT_EQ(o.calendarOptions.size(), 5u);
    // The order is part of the check: a --get prints the value as left by the --set options run
    // before it, so sorting or grouping the options would change the output.
    const std::pair<const char *, const char *> expected[] = {{"--get", "SelectedDate"},
                                                              {"--set", "MinDate=2005-04-02"},
                                                              {"--special", "0000-12-25"},
                                                              {"--marked", "2005-03-01"},
                                                              {"--set", "FirstDayOfWeek=Monday"}};
    for (size_t k = 0; k < 5; ++k) {
        // The index is added to the message because the same check runs for each entry.
        EXPECT_EQ(o.calendarOptions[k].option, expected[k].first) << k;
        EXPECT_EQ(o.calendarOptions[k].value, expected[k].second) << k;
    }
}

// Of the eleven options on this line, the seven that act on the control or its handlers go into
// the list in their order. The other four, --size, --disabled, --scale and -o, describe the run as
// a whole and go into fields, wherever they stand.
TEST(CalendarCommandLine, KeepsTheInputOptionsInOrderAmongTheOthers) {
    // The value -3,7 starts with a minus sign and is joined to its option by an equals sign; it
    // has to come out as a value and not be taken for another option.
    cli::Options o = cli::ParseCommandLine({"calendar",   "--click",  "49,76",
                                            "--wait",     "100",      "--size",
                                            "100x60",     "--exit",   "--context-click=-3,7",
                                            "--disabled", "--handle", "MouseDown=cancel",
                                            "--move",     "80,8",     "--disable-day",
                                            "2005-03-15", "--scale",  "3",
                                            "-o",         "c.png"});
    // --exit takes no value, so its entry carries an empty string. It still needs its place in the
    // list, since it has to happen between the wait and the context click.
    const std::pair<const char *, const char *> expected[] = {{"--click", "49,76"},
                                                              {"--wait", "100"},
                                                              {"--exit", ""},
                                                              {"--context-click", "-3,7"},
                                                              {"--handle", "MouseDown=cancel"},
                                                              {"--move", "80,8"},
                                                              {"--disable-day", "2005-03-15"}};
    // Stops the test on a wrong count, because the loop then indexes both lists by the length of
    // the expected one.
    ASSERT_EQ(o.calendarOptions.size(), std::size(expected));
    for (size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(o.calendarOptions[k].option, expected[k].first) << k;
        EXPECT_EQ(o.calendarOptions[k].value, expected[k].second) << k;
    }
    // --size 100x60 is split at the x into width and height.
    EXPECT_EQ(o.controlWidth, 100);
    EXPECT_EQ(o.controlHeight, 60);
    EXPECT_TRUE(o.controlDisabled);
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.output, "c.png");
    // With nothing given, width and scale are 0. The parser refuses 0 for both options, so a 0 in
    // these fields can only mean that the option was absent.
    const cli::Options plain = cli::ParseCommandLine({"calendar"});
    EXPECT_EQ(plain.controlWidth, 0);
    EXPECT_EQ(plain.scale, 0);
    EXPECT_FALSE(plain.controlDisabled);
}

// Covers errors that ParseCommandLine raises itself, before any control exists. The messages here
// lack the vok: prefix and the newline that appear when the program prints them.
TEST(CalendarCommandLine, RefusesWhatDoesNotFit) {
    // 2005 is not a leap year, so 29 February is refused. Year 0000, which means every year for
    // --special and --marked, is refused for --today, which needs one real day. Some rows give a
    // calendar option to another command: the option is known, but the command does not take it.
    const std::pair<std::vector<std::string>, const char *> cases[] = {
        {{"calendar", "--today", "2005-02-29"}, "--today: not a day YYYY-MM-DD: 2005-02-29"},
        {{"calendar", "--today", "0000-03-01"}, "--today: not a day YYYY-MM-DD: 0000-03-01"},
        {{"calendar", "--set"}, "option --set needs a value"},
        {{"call", "M", "--set", "A=1"}, "option --set is only for vok calendar"},
        {{"list", "--get", "A"}, "option --get is only for vok calendar"},
        {{"demo", "-o", "x.png"}, "option -o is only for vok call and vok calendar"},
        {{"call", "M", "--click", "1,2"}, "option --click is only for vok calendar"},
        {{"calendar", "--scale", "0"}, "--scale 0: not a whole number 1 to 16"},
        {{"calendar", "--size", "135x"}, "--size 135x: not WIDTHxHEIGHT, each 1 to 4096"},
        {{"calendar", "--size", "-5x10"}, "--size -5x10: not WIDTHxHEIGHT, each 1 to 4096"},
        {{"calendar", "--disabled=yes"}, "option --disabled takes no value"},
    };
    for (const auto &[words, message] : cases) {
        // Only CliError is caught; an exception of another type leaves the loop and fails the
        // test.
        try {
            cli::ParseCommandLine(words);
            // Reached only when the parser threw nothing. The failure is recorded without leaving
            // the loop, so the remaining cases are still tried.
            ADD_FAILURE() << message << ": accepted";
        } catch (const cli::CliError &error) {
            EXPECT_EQ(error.exitCode(), 2);
            // Converted to std::string so that the texts are compared; two character pointers
            // would be compared by address.
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

// A run of vok calendar with a fixed today.
VokResult Calendar(const std::string &today, std::vector<std::string> words) {
    // The command name has to come first, so the words are inserted at the front. The vector was
    // passed by value, so a table row handed in stays unchanged.
    words.insert(words.begin(), {"calendar", "--today", today});
    return RunVok(words);
}

// One successful run. Unlike the usage rows it names its own today, because some rows need the
// selection to start before a limit: with today 10 March, a MinDate of 15 March lies ahead of the
// selected day.
struct RunCase {
    const char *what;
    // Given to --today as YYYY-MM-DD; it is also the day selected at the start, unless the Init
    // properties of the row choose another.
    const char *today;
    std::vector<std::string> words;
    // Events and --get values in the order they occur. An event raised by a --set therefore stands
    // before the value of a later --get.
    const char *out;
};

// Has to stay in the namespace of RunCase, where GoogleTest looks for it, so that a failing row is
// named by its description.
void PrintTo(const RunCase &c, std::ostream *os) { *os << c.what; }

// Adds nothing to the base class; it links the test body below to the table of runs.
class VokCalendar : public ::testing::TestWithParam<RunCase> {};

TEST_P(VokCalendar, PrintsEventsAndValuesExactly) {
    // A reference is enough, since GoogleTest keeps the parameter alive for the whole test.
    const RunCase &c = GetParam();
    VokResult r = Calendar(c.today, c.words);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Checked apart from the exit code, so that a run that succeeds but also prints a warning
    // fails.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
}

// An event is expected only where the selection really moves after opening. MaxDate 2005-03-20
// pulls the 31st back and raises SelectedChanged, and removing that limit later does not bring the
// 31st back. Init properties act while the control opens and raise nothing. They are clamped for
// display only: day 30 in February 2004 selects the 29th, the last day of a leap-year February,
// while InitSelectedDay still reads 30. Labels are matched without regard to case and read back as
// an index from 0, so monday gives 1 and Both gives 2.
INSTANTIATE_TEST_SUITE_P(
    Runs, VokCalendar,
    ::testing::Values(
        RunCase{"a new control shows today selected, with its defaults",
                "2005-03-31",
                {"--get",         "SelectedDate", "--get",          "MinDate",   "--get",
                 "MaxDate",       "--get",        "FirstDayOfWeek", "--get",     "DrawFrame",
                 "--get",         "UseBackColor", "--get",          "BackColor", "--get",
                 "SundayEnabled", "--get",        "SpecialDays",    "--get",     "MarkedDays"},
                "SelectedDate=2005-03-31\nMinDate=nil\nMaxDate=nil\nFirstDayOfWeek=0\n"
                "DrawFrame=true\nUseBackColor=false\nBackColor=0xFFFFFF\nSundayEnabled=true\n"
                "SpecialDays=\nMarkedDays=\n"},
        RunCase{"a MaxDate before the selected day moves the selection back to it",
                "2005-03-31",
                {"--set", "MaxDate=2005-03-20", "--get", "SelectedDate", "--get", "MaxDate"},
                "SelectedChanged\nSelectedDate=2005-03-20\nMaxDate=2005-03-20\n"},
        RunCase{"a MinDate after the selected day moves the selection forward to it",
                "2005-03-10",
                {"--set", "MinDate=2005-03-15", "--get", "SelectedDate"},
                "SelectedChanged\nSelectedDate=2005-03-15\n"},
        RunCase{"a MinDate before the selected day moves nothing",
                "2005-03-31",
                {"--set", "MinDate=2005-03-02", "--get", "SelectedDate", "--get", "MinDate"},
                "SelectedDate=2005-03-31\nMinDate=2005-03-02\n"},
        // The forward pass runs off the month's days, the backward pass
        // brings the selection back to the month's last day: the cell it
        // started on, so nothing is announced.
        RunCase{"a MinDate after the whole shown month leaves the last day selected",
                "2005-03-31",
                {"--set", "MinDate=2005-04-02", "--get", "SelectedDate", "--get", "MinDate"},
                "SelectedDate=2005-03-31\nMinDate=2005-04-02\n"},
        RunCase{"setting a limit to nil removes it",
                "2005-03-31",
                {"--set", "MaxDate=2005-03-20", "--set", "MaxDate=nil", "--get", "MaxDate", "--get",
                 "SelectedDate"},
                "SelectedChanged\nMaxDate=nil\nSelectedDate=2005-03-20\n"},
        RunCase{"SelectedDate shows another month and announces the change",
                "2005-03-31",
                {"--set", "SelectedDate=2005-05-07", "--get", "SelectedDate"},
                "SelectedChanged\nSelectedDate=2005-05-07\n"},
        RunCase{"SelectedDate shows a shorter month than today's",
                "2005-03-31",
                {"--set", "SelectedDate=2005-02-10", "--get", "SelectedDate"},
                "SelectedChanged\nSelectedDate=2005-02-10\n"},
        RunCase{"a SelectedDate outside the limits is ignored",
                "2005-03-31",
                {"--set", "MaxDate=2005-04-30", "--set", "SelectedDate=2005-05-07", "--get",
                 "SelectedDate"},
                "SelectedDate=2005-03-31\n"},
        RunCase{"the initial settings are applied when the control opens, announcing nothing",
                "2005-03-31",
                {"--set", "InitSelectedYear=2004", "--set", "InitSelectedMonth=2", "--set",
                 "InitSelectedDay=30", "--get", "SelectedDate", "--get", "InitSelectedDay"},
                "SelectedDate=2004-02-29\nInitSelectedDay=30\n"},
        RunCase{"an initial MinDate makes the limit at opening",
                "2005-03-10",
                {"--set", "InitMinYear=2005", "--set", "InitMinMonth=3", "--set", "InitMinDay=15",
                 "--get", "MinDate", "--get", "SelectedDate"},
                "MinDate=2005-03-15\nSelectedDate=2005-03-15\n"},
        // Given first, SelectedDate is still set after the control opened
        // with its initial selection, which it then replaces.
        RunCase{"the plug-in's own setters run after opening, whatever their place",
                "2005-03-31",
                {"--set", "SelectedDate=2005-05-07", "--set", "InitSelectedYear=2005", "--set",
                 "InitSelectedMonth=2", "--set", "InitSelectedDay=1", "--get", "SelectedDate"},
                "SelectedChanged\nSelectedDate=2005-05-07\n"},
        RunCase{"Integer properties take their labels and print their index",
                "2005-03-31",
                {"--set", "FirstDayOfWeek=monday", "--set", "MarkStyle=BOLD", "--set",
                 "SpecialWDayStyle=Both", "--get", "FirstDayOfWeek", "--get", "MarkStyle", "--get",
                 "SpecialWDayStyle", "--get", "SelectedDate"},
                "FirstDayOfWeek=1\nMarkStyle=1\nSpecialWDayStyle=2\nSelectedDate=2005-03-31\n"},
        RunCase{
            "a FirstDayOfWeek outside 0 to 6 is ignored by the control",
            "2005-03-31",
            {"--set", "FirstDayOfWeek=3", "--set", "FirstDayOfWeek=7", "--get", "FirstDayOfWeek"},
            "FirstDayOfWeek=3\n"},
        RunCase{"colours and booleans are read back as they were set",
                "2005-03-31",
                {"--set", "BackColor=&h12ab00", "--set", "UseBackColor=true", "--set",
                 "DrawFrame=false", "--set", "SaturdayEnabled=false", "--get", "BackColor", "--get",
                 "UseBackColor", "--get", "DrawFrame", "--get", "SaturdayEnabled"},
                "BackColor=0x12AB00\nUseBackColor=true\nDrawFrame=false\nSaturdayEnabled=false\n"},
        // Keys fall into bucket (day + 20 * (month mod 2)) mod 40 of the
        // control's table: 25 March into bucket 5, 25 December (every year)
        // and 25 February into bucket 25, the later one in its chain.
        RunCase{"days are listed in the order the control's table holds them",
                "2005-03-31",
                {"--special", "0000-12-25", "--special", "2005-02-25", "--special", "2005-03-25",
                 "--marked", "2005-03-01", "--get", "SpecialDays", "--get", "MarkedDays"},
                "SpecialDays=2005-03-25,0000-12-25,2005-02-25\nMarkedDays=2005-03-01\n"},
        RunCase{"a day added twice keeps its first entry",
                "2005-03-31",
                {"--marked", "2005-03-01", "--marked", "2005-03-01", "--marked", "0000-02-29",
                 "--get", "MarkedDays", "--get", "SpecialDays"},
                "MarkedDays=2005-03-01,0000-02-29\nSpecialDays=\n"}));

// The handlers are in place before the control is made, so a control that
// looks them up then finds them too.
TEST(VokCalendarRun, PrintsTheEventsAtAnOldHostThatLooksHandlersUpEarly) {
    // Calls RunVok directly because --host-version stands before the command name, and the
    // Calendar helper would put calendar first.
    VokResult r = RunVok({"--host-version", "5.0", "calendar", "--today", "2005-03-31", "--set",
                          "SelectedDate=2005-05-07", "--get", "SelectedDate"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The same two lines that the table expects for this --set without a host version, so the
    // early lookup must not lose the event.
    EXPECT_EQ(r.out, "SelectedChanged\nSelectedDate=2005-05-07\n");
}

// Shares its name with a struct in the clicks test. Both sit in unnamed namespaces, which keeps
// them separate types even when the files are linked into one program.
struct UsageCase {
    std::vector<std::string> words;
    // The exact error stream with its newline; long messages are split over adjacent literals that
    // the compiler joins.
    const char *err;
};

// The case's option words, on one line (the test lists name cases by it).
void PrintTo(const UsageCase &c, std::ostream *os) {
    // Writes a blank before each word but the first, so the row reads like the command line it
    // stands for.
    for (size_t k = 0; k < c.words.size(); ++k) *os << (k > 0 ? " " : "") << c.words[k];
}

// Kept apart from VokCalendar because its rows hold an expected error instead of an expected
// output.
class VokCalendarUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(VokCalendarUsage, ExitsTwoWithOneLineAndPrintsNothing) {
    // The same today for each row: what is tested is the refusal of the words after it, and no
    // expected message depends on that day.
    VokResult r = Calendar("2005-03-31", GetParam().words);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, GetParam().err);
    // Together with the row that has a valid --set and --get ahead of a bad --set, this shows that
    // the options are checked before the first of them takes effect; otherwise SelectedChanged
    // would already be on stdout.
    EXPECT_EQ(r.out, "");
}

// Each message repeats the option and value as typed and then names what would be accepted, so the
// expected text changes with the list of labels or the wording of a type. A date must be a real
// day as well as well formed: 2005-02-29 has the right shape but does not exist. The two
// dictionary properties can be read but not set, and each message names the option that adds days
// to that one, --special or --marked.
INSTANTIATE_TEST_SUITE_P(
    Errors, VokCalendarUsage,
    ::testing::Values(
        UsageCase{{"--set", "Foo=1"}, "vok: --set Foo=1: CalendarControl has no property Foo\n"},
        UsageCase{{"--set", "FirstDayOfWeek=Funday"},
                  "vok: --set FirstDayOfWeek=Funday: not an Integer or one of Sunday, Monday, "
                  "Tuesday, Wednesday, Thursday, Friday, Saturday\n"},
        UsageCase{{"--set", "DrawFrame=maybe"},
                  "vok: --set DrawFrame=maybe: not a Boolean (true or false)\n"},
        UsageCase{{"--set", "BackColor=white"},
                  "vok: --set BackColor=white: not a Color (0xRRGGBB or &hRRGGBB)\n"},
        UsageCase{{"--set", "MinDate=2005-02-29"},
                  "vok: --set MinDate=2005-02-29: not a Date (YYYY-MM-DD, a real day, or nil)\n"},
        UsageCase{{"--set", "SpecialDays=2005-03-01"},
                  "vok: --set SpecialDays=2005-03-01: a DateDictionary cannot be set; add its "
                  "days with --special DATE\n"},
        UsageCase{{"--set", "MarkedDays=nil"},
                  "vok: --set MarkedDays=nil: a DateDictionary cannot be set; add its days with "
                  "--marked DATE\n"},
        UsageCase{{"--set", "FirstDayOfWeek"},
                  "vok: --set FirstDayOfWeek: expected PROPERTY=VALUE\n"},
        UsageCase{{"--special", "2005-13-01"},
                  "vok: --special 2005-13-01: not a day YYYY-MM-DD, or 0000-MM-DD for every "
                  "year\n"},
        UsageCase{{"--marked", "today"},
                  "vok: --marked today: not a day YYYY-MM-DD, or 0000-MM-DD for every year\n"},
        UsageCase{{"--get", "Colour"},
                  "vok: --get Colour: CalendarControl has no property Colour\n"},
        // A bad option late on the line stops the run before anything happens.
        UsageCase{{"--set", "MaxDate=2005-03-20", "--get", "SelectedDate", "--set", "Foo=1"},
                  "vok: --set Foo=1: CalendarControl has no property Foo\n"},
        UsageCase{{"March"}, "vok: calendar takes no arguments, only options (see vok --help)\n"}));

// Covers a failure that does not come from a badly written option: --get MinDate is valid, but
// with the fixture plug-ins there is no CalendarControl to read it from.
TEST(VokCalendarRun, NeedsAPlugInThatRegistersTheControl) {
    // No --today is given, and none is needed, since the expected message contains no date.
    VokResult r = RunVok({"--plugins", FixturePluginFolder(), "calendar", "--get", "MinDate"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "vok: no loaded plug-in registers the control CalendarControl (see vok list)\n");
    // No MinDate line may be printed, not even with an empty or nil value, when the control does
    // not exist.
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace vok::test
