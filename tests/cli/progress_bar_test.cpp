// Progress on stderr: the bar's frames and the log lines.
#include "progress_bar.h"

#include <gtest/gtest.h>

#include <cstdio>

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

std::string Drawn(bool enabled) {
    std::FILE *file = std::tmpfile();
    {
        cli::ProgressBar bar(file, enabled, 4);
        bar.Update(1, 2);
        bar.Update(2, 2);
    }
    std::rewind(file);
    char buffer[256] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    return std::string(buffer, n);
}

TEST(ProgressBar, RedrawsInPlaceAndEndsTheLine) {
    EXPECT_EQ(Drawn(true), "\r[##..]  50%\r[####] 100%\n");
}

TEST(ProgressBar, DrawsNothingWhenNotOnATerminal) { EXPECT_EQ(Drawn(false), ""); }

TEST(ProgressBar, LogLines) { EXPECT_EQ(cli::ProgressLogLine(20, 45), "progress 20 45\n"); }

}  // namespace
}  // namespace vok::test
