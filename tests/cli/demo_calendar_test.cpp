// The calendar section of vok demo: command lines that repeat each state,
// the printed events beside them, pictures equal to what those command
// lines make, and the localised state or its note.
#include "demo_calendar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli_test_files.h"
#include "gallery.h"
#include "png_io.h"

namespace vok::test {
namespace {

// The same entry is rendered twice, first plain and then localised with a host version, so the two
// expected strings differ by just those additions.
TEST(DemoCalendarCommandLine, RepeatsTheStateInTheDemoFolder) {
    cli::DemoCalendarEntry entry{"calendar-x", "X", "", {"--set", "MarkStyle=Red Under Mark"}};
    cli::Options options;
    // The locale folder "/l" is passed but must not show up, because the entry is not localised.
    // The value with spaces gets single quotes around the whole word, and the picture name is the
    // id plus ".png".
    EXPECT_EQ(cli::CalendarCommandLine(entry, options, "/l"),
              "vok calendar --today 2005-03-31 --set 'MarkStyle=Red Under Mark' -o calendar-x.png "
              "--scale 3");
    // A localised entry puts the two environment assignments before vok, where a shell expects
    // them. The host version goes between vok and calendar, ahead of the options of calendar
    // itself.
    entry.localised = true;
    options.hostVersion = 5.2;
    EXPECT_EQ(cli::CalendarCommandLine(entry, options, "/build/locales"),
              "LOCPATH=/build/locales LC_ALL=de_DE.UTF-8 vok --host-version 5.2 calendar --today "
              "2005-03-31 --set 'MarkStyle=Red Under Mark' -o calendar-x.png --scale 3");
}

TEST(DemoCalendarGallery, SectionsFollowTheEntriesUnderTheirTitle) {
    cli::GalleryPage page;
    page.title = "Demo";
    // An entry held by the page itself is headed with h2, while one inside a section is headed
    // with h3 under the section's own h2.
    page.entries.push_back({"InvertPicture", "", "vok call InvertPicture", {}, {}, "", ""});
    // The angle brackets in the introduction check that section text is escaped as well.
    cli::GallerySection section{"The calendar", "States <1>", {}};
    section.entries.push_back(
        {"Clicks", "", "vok calendar --click 1,2", {}, {{"c.png", "c"}}, "A\nB", ""});
    page.sections.push_back(section);
    const std::string html = cli::RenderGallery(page);
    const size_t call = html.find("<h2>InvertPicture</h2>");
    const size_t heading =
        html.find("<h2 class=\"section\">The calendar</h2>\n<p>States &lt;1&gt;</p>");
    const size_t clicks = html.find("<h3>Clicks</h3>");
    // A failed find gives npos, the largest size_t, which would satisfy a "less than" check on its
    // right side. The three positions are therefore proved found before their order is compared.
    ASSERT_NE(call, std::string::npos);
    ASSERT_NE(heading, std::string::npos) << html;
    ASSERT_NE(clicks, std::string::npos);
    EXPECT_LT(call, heading);
    EXPECT_LT(heading, clicks);
    // The line break in the value must reach the page unchanged, since the event list of the click
    // state is printed one event per line.
    EXPECT_NE(html.find("<p class=\"value\">A\nB</p>"), std::string::npos);
}

// The words of a shown command line after "vok calendar", with the picture
// written to `output` instead.
std::vector<std::string> WordsWithOutput(const std::string &command, const std::string &output) {
    // Splits at white space alone and does not interpret shell quotes, so it suits command lines
    // whose words need no quoting.
    std::vector<std::string> words;
    std::istringstream in(command);
    std::string word;
    while (in >> word) words.push_back(word);
    std::vector<std::string> calendar;
    for (size_t k = 0; k < words.size(); ++k) {
        // RunVok takes the words after the program name, so vok is dropped and calendar stays as
        // the first word. Dropping the two assignments also means that a localised command line is
        // run without its locale.
        if (words[k] == "vok" || words[k].rfind("LOCPATH=", 0) == 0 ||
            words[k].rfind("LC_ALL=", 0) == 0)
            continue;
        calendar.push_back(words[k]);
        // The option itself is already copied. Adding `output` and stepping k once more replaces
        // the old file name: "-o a.png --scale 3" becomes "-o", `output`, "--scale", "3".
        if (words[k] == "-o") {
            calendar.push_back(output);
            ++k;
        }
    }
    return calendar;
}

std::string Html(const std::string &folder) {
    std::vector<uint8_t> page = ReadBytes(folder + "/index.html");
    return std::string(page.begin(), page.end());
}

// Runs vok demo once for the whole suite and lets each test read the same result and folder. Tests
// must leave the files under Out() as they are, or later tests would compare against changed
// pictures.
class DemoCalendarRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder has to exist before the run that writes into it. The demo goes into a
        // subfolder, which leaves room beside it for the pictures the tests make themselves.
        folder_ = new TempFolder;
        result_ = new VokResult(RunVok({"demo", "--out", folder_->File("demo")}));
    }
    static void TearDownTestSuite() {
        delete result_;
        delete folder_;
    }
    static std::string Out() { return folder_->File("demo"); }
    static TempFolder *folder_;
    static VokResult *result_;
};
// Both pointers are null until SetUpTestSuite fills them, so Out() and the results may be used
// only from within the fixture's tests.
TempFolder *DemoCalendarRun::folder_ = nullptr;
VokResult *DemoCalendarRun::result_ = nullptr;

TEST_F(DemoCalendarRun, ShowsEveryStateWithItsCommandLine) {
    // The rest of the test reads files the run should have written, so a failed run stops it here
    // and shows the error text.
    ASSERT_EQ(result_->exitCode, 0) << result_->err;
    // This holds with and without a compiled locale: a localised state that cannot be drawn is
    // explained on the page and leaves standard error empty.
    EXPECT_EQ(result_->err, "");
    const std::string html = Html(Out());
    EXPECT_NE(html.find("<h2 class=\"section\">The calendar control CalendarControl</h2>"),
              std::string::npos);
    for (const cli::DemoCalendarEntry &entry : cli::DemoCalendarEntries()) {
        // Whether this state has a picture depends on the compiled locale, so it has a test of its
        // own below.
        if (entry.localised) continue;
        const std::string command =
            cli::CalendarCommandLine(entry, cli::Options(), cli::DemoLocaleFolder());
        // The page holds the escaped form of the command, in which a shell quote appears as &#39;,
        // so the search text is escaped in the same way.
        EXPECT_NE(html.find("<code>" + cli::HtmlEscape(command) + "</code>"), std::string::npos)
            << command;
        cli::ColourImage picture =
            cli::DecodePng(ReadBytes(Out() + "/" + entry.id + ".png"), entry.id);
        // The command lines ask for --scale 3, so 405 x 429 is a picture of 135 x 143 enlarged
        // three times.
        EXPECT_EQ(picture.width, 405) << entry.id;
        EXPECT_EQ(picture.height, 429) << entry.id;
    }
}

TEST_F(DemoCalendarRun, TheClickStateShowsItsEventsAndRepeatsExactly) {
    const std::string html = Html(Out());
    // Pins the events in order, with dates as day, month, year. The click at 128,7 reports
    // SelectedChanged without a day, and the next day clicked is in April instead of March. The
    // last click repeats the place of the one before it after --wait 100, and gives
    // DayDoubleClicked in place of DayClicked, with no SelectedChanged after it.
    EXPECT_NE(html.find("<code>vok calendar --today 2005-03-31 --click 49,76 --click 128,7 "
                        "--click 66,94 --wait 100 --click 66,94 -o calendar-clicks.png --scale "
                        "3</code>\n<p class=\"value\">MouseDown 49 76\nQueryDayEnabled 15 3 2005\n"
                        "DayClicked 15 3 2005 2\nSelectedChanged\nMouseDown 128 7\n"
                        "SelectedChanged\nMouseDown 66 94\nQueryDayEnabled 20 4 2005\n"
                        "DayClicked 20 4 2005 3\nSelectedChanged\nMouseDown 66 94\n"
                        "QueryDayEnabled 20 4 2005\nDayDoubleClicked 20 4 2005 3</p>"),
              std::string::npos)
        << html;
    for (const cli::DemoCalendarEntry &entry : cli::DemoCalendarEntries()) {
        if (entry.localised) continue;
        // Written beside the demo folder, so the demo's own picture survives for the comparison.
        const std::string again = folder_->File(entry.id + "-again.png");
        VokResult r = RunVok(WordsWithOutput(
            cli::CalendarCommandLine(entry, cli::Options(), cli::DemoLocaleFolder()), again));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Compares whole files, not just pixels, so both the drawing and the PNG encoding must
        // give the same bytes on each run.
        EXPECT_EQ(ReadBytes(again), ReadBytes(Out() + "/" + entry.id + ".png")) << entry.id;
    }
}

// The build compiles the locale beside bin/ when it can; the page shows
// the localised state then, and a note otherwise.
TEST_F(DemoCalendarRun, TheLocalisedStateUsesTheCompiledLocaleOrSaysWhyNot) {
    const std::string html = Html(Out());
    const std::string locales = cli::DemoLocaleFolder();
    const cli::DemoCalendarEntry *localised = nullptr;
    for (const cli::DemoCalendarEntry &entry : cli::DemoCalendarEntries())
        if (entry.localised) localised = &entry;
    // The pointer is still null if no entry is marked localised; stopping here keeps it from being
    // followed below.
    ASSERT_NE(localised, nullptr);
    // The note is checked before the skip, so a machine without the locale still tests its half of
    // the behaviour.
    if (!std::filesystem::exists(locales + "/de_DE.UTF-8/LC_TIME")) {
        EXPECT_NE(html.find("The locale de_DE.UTF-8 is not in " + locales), std::string::npos);
        GTEST_SKIP() << "no compiled de_DE.UTF-8 locale in " << locales;
    }
    const std::string command = cli::CalendarCommandLine(*localised, cli::Options(), locales);
    EXPECT_NE(html.find("<code>" + cli::HtmlEscape(command) + "</code>"), std::string::npos);
    // The German names differ from the English ones the same options give
    // without the locale.
    cli::ColourImage german =
        cli::DecodePng(ReadBytes(Out() + "/" + localised->id + ".png"), localised->id);
    const std::string english = folder_->File("english.png");
    // WordsWithOutput leaves out LOCPATH and LC_ALL, which makes this the same command in the
    // language the test itself runs under.
    VokResult r = RunVok(WordsWithOutput(command, english));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    cli::ColourImage plain = cli::DecodePng(ReadBytes(english), "english.png");
    // Vectors of different length also compare unequal, so equal sizes are required first; the
    // difference must then lie in the pixels.
    ASSERT_EQ(german.bgr.size(), plain.bgr.size());
    EXPECT_NE(german.bgr, plain.bgr);
}

}  // namespace
}  // namespace vok::test
