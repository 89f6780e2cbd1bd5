// Progress shown on stderr while a plug-in works: a redrawn bar for people
// at a terminal, or one line per report for scripts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace vok::cli {

// One bar, e.g. "[#####.....]  45%" for 45 of 100 with width 10. A total of
// 0 or less counts as done; values are clamped to 0..total.
std::string RenderProgressBar(int32_t value, int32_t total, int width);

// A duration for people: "M:SS", or "H:MM:SS" from an hour on; negative or
// non-finite durations count as 0.
std::string FormatDuration(double seconds);

// One whole frame: "LABEL [bar] PCT  M:SS elapsed, M:SS left". The time left
// is the elapsed time scaled by what is still to do; "--:--" until some work
// is done.
std::string RenderProgressFrame(const std::string &label, int32_t value, int32_t total,
                                double elapsedSeconds, int width);

// Seconds on a steady clock; tests pass their own.
using ProgressClock = std::function<double()>;
ProgressClock SteadyProgressClock();

// Draws the frame in place (carriage return, no newline) on `out`, but only
// when `enabled` (stderr is a terminal), at most once every kMinRedrawSeconds
// (the first report always draws). Finish draws the latest report if it was
// held back and ends the line; Clear erases the line instead (for a failed
// call, and when destroyed unfinished). While it is enabled, a Ctrl-C
// (SIGINT) erases the line and then ends the program by the default action.
// Does not own `out`. At most one enabled bar may exist at a time.
class ProgressBar {
public:
    static constexpr double kMinRedrawSeconds = 0.05;

    ProgressBar(std::FILE *out, bool enabled, std::string label = "",
                ProgressClock clock = SteadyProgressClock(), int width = 30);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    void Update(int32_t value, int32_t total);
    void Finish();
    void Clear();

private:
    void Draw(double now);

    std::FILE *out_;
    bool enabled_;
    std::string label_;
    ProgressClock clock_;
    int width_;
    double start_ = 0;
    double lastDraw_ = 0;
    bool drawn_ = false;    // a frame is on the line
    bool pending_ = false;  // the latest report was held back
    int32_t value_ = 0;
    int32_t total_ = 0;
    size_t shownLength_ = 0;  // length of the frame on the line
    void (*previousInterrupt_)(int) = nullptr;
};

// The line that `log` progress writes for one report: "progress VALUE TOTAL".
std::string ProgressLogLine(int32_t value, int32_t total);

}  // namespace vok::cli
