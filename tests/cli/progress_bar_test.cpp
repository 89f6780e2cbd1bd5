// Progress on stderr: the bar's frames with their times, redraws held back
// to about 20 a second on an injected clock, the line ended or cleared, and
// the log lines.
#include "progress_bar.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <vector>

namespace vok::test {
namespace {

TEST(ProgressBar, RendersFilledCellsAndPercent) {
    EXPECT_EQ(cli::RenderProgressBar(45, 100, 10), "[#####.....]  45%");
    EXPECT_EQ(cli::RenderProgressBar(0, 45, 10), "[..........]   0%");
    EXPECT_EQ(cli::RenderProgressBar(20, 45, 10), "[####......]  44%");
    EXPECT_EQ(cli::RenderProgressBar(45, 45, 10), "[##########] 100%");
}

TEST(ProgressBar, ClampsOddReports) {
    EXPECT_EQ(cli::RenderProgressBar(-5, 10, 4), "[....]   0%");
    EXPECT_EQ(cli::RenderProgressBar(50, 10, 4), "[####] 100%");
    EXPECT_EQ(cli::RenderProgressBar(3, 0, 4), "[####] 100%");
}

TEST(ProgressBar, DurationsAreMinutesAndSeconds) {
    EXPECT_EQ(cli::FormatDuration(0), "0:00");
    EXPECT_EQ(cli::FormatDuration(59.9), "0:59");
    EXPECT_EQ(cli::FormatDuration(61), "1:01");
    EXPECT_EQ(cli::FormatDuration(3599), "59:59");
    EXPECT_EQ(cli::FormatDuration(3661), "1:01:01");
    EXPECT_EQ(cli::FormatDuration(-3), "0:00");
}

TEST(ProgressBar, FramesShowTheMethodTheTimeAndTheTimeLeft) {
    EXPECT_EQ(cli::RenderProgressFrame("InvertPicture", 25, 100, 3, 4),
              "InvertPicture [#...]  25%  0:03 elapsed, 0:09 left");
    EXPECT_EQ(cli::RenderProgressFrame("M", 0, 100, 3, 4),
              "M [....]   0%  0:03 elapsed, --:-- left");
    EXPECT_EQ(cli::RenderProgressFrame("M", 10, 10, 75, 4),
              "M [####] 100%  1:15 elapsed, 0:00 left");
}

// A clock that the test moves by hand.
struct FakeClock {
    double now = 100.0;
    cli::ProgressClock Get() {
        return [this] { return now; };
    }
};

std::string Contents(std::FILE *file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

struct Report {
    double at;  // seconds after the bar was made
    int32_t value;
};

// Runs reports of `total` through an enabled bar on a fake clock, then ends
// it with Finish or Clear; returns what was written.
std::string Drawn(const std::vector<Report> &reports, int32_t total, bool finish,
                  bool enabled = true) {
    std::FILE *file = std::tmpfile();
    FakeClock clock;
    {
        cli::ProgressBar bar(file, enabled, "M", clock.Get(), 4);
        for (const Report &report : reports) {
            clock.now = 100.0 + report.at;
            bar.Update(report.value, total);
        }
        clock.now += 1;
        finish ? bar.Finish() : bar.Clear();
    }
    std::string text = Contents(file);
    std::fclose(file);
    return text;
}

TEST(ProgressBar, RedrawsInPlaceAndEndsTheLine) {
    EXPECT_EQ(Drawn({{1, 1}, {2, 2}}, 2, true),
              "\rM [##..]  50%  0:01 elapsed, 0:01 left"
              "\rM [####] 100%  0:02 elapsed, 0:00 left\n");
}

TEST(ProgressBar, ReportsWithinAFrameTimeAreHeldBackAndTheLastIsDrawnAtTheEnd) {
    // 0.00 draws; 0.01 to 0.04 are held back; 0.06 draws (0.06 after the
    // first); 0.08 is held back and drawn by Finish at 1.08. The second
    // frame is one character shorter, so a blank covers the first's end.
    EXPECT_EQ(Drawn({{0, 0}, {0.01, 1}, {0.02, 2}, {0.04, 3}, {0.06, 5}, {0.08, 8}}, 10, true),
              "\rM [....]   0%  0:00 elapsed, --:-- left"
              "\rM [##..]  50%  0:00 elapsed, 0:00 left "
              "\rM [###.]  80%  0:01 elapsed, 0:00 left\n");
}

TEST(ProgressBar, AtMostTwentyFramesASecond) {
    // A report every 1/1024 s for one second: a frame is drawn at 0 and then
    // every 52/1024 s (the first step of at least 50 ms), 20 in all.
    std::vector<Report> reports;
    for (int i = 0; i <= 1024; ++i) reports.push_back({i / 1024.0, i});
    std::string text = Drawn(reports, 1024, false);
    size_t frames = 0;
    for (char c : text) frames += c == '\r';
    EXPECT_EQ(frames, 20u + 1u);  // and the clearing
    EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");
}

TEST(ProgressBar, ClearErasesTheLineOnFailure) {
    EXPECT_EQ(Drawn({{1, 1}}, 2, false), "\rM [##..]  50%  0:01 elapsed, 0:01 left\r\033[K");
}

TEST(ProgressBar, DrawsNothingWhenNotOnATerminal) {
    EXPECT_EQ(Drawn({{1, 1}, {2, 2}}, 2, true, false), "");
    EXPECT_EQ(Drawn({{1, 1}}, 2, false, false), "");
}

TEST(ProgressBar, NothingDrawnNothingToEnd) { EXPECT_EQ(Drawn({}, 2, true), ""); }

TEST(ProgressBar, AnInterruptClearsTheLineThenEndsTheProgram) {
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const auto interrupted = [file] {
        FakeClock clock;
        cli::ProgressBar bar(file, true, "M", clock.Get(), 4);
        bar.Update(1, 2);
        std::raise(SIGINT);
    };
    EXPECT_EXIT(interrupted(), ::testing::KilledBySignal(SIGINT), "");
    EXPECT_EQ(Contents(file), "\rM [##..]  50%  0:00 elapsed, 0:00 left\r\033[K");
    std::fclose(file);
}

TEST(ProgressBar, LogLines) { EXPECT_EQ(cli::ProgressLogLine(20, 45), "progress 20 45\n"); }

}  // namespace
}  // namespace vok::test
