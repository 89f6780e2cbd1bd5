// Progress shown on stderr while a plug-in works: a redrawn bar for people
// at a terminal, or one line per report for scripts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vok::cli {

// One frame of the bar, e.g. "[#####.....]  45%" for 45 of 100 with width 10.
// A total of 0 or less counts as done; values are clamped to 0..total.
std::string RenderProgressBar(int32_t value, int32_t total, int width);

// Draws the bar in place (carriage return, no newline) on `out`, but only
// when `enabled` (stderr is a terminal); Finish ends the line if anything
// was drawn. Does not own `out`.
class ProgressBar {
public:
    ProgressBar(std::FILE *out, bool enabled, int width = 40)
        : out_(out), enabled_(enabled), width_(width) {}
    ~ProgressBar() { Finish(); }
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    void Update(int32_t value, int32_t total);
    void Finish();

private:
    std::FILE *out_;
    bool enabled_;
    int width_;
    bool drawn_ = false;
};

// The line that `log` progress writes for one report: "progress VALUE TOTAL".
std::string ProgressLogLine(int32_t value, int32_t total);

}  // namespace vok::cli
