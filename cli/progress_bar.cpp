/*
 * Turns progress reports into text and keeps one redrawn line on a stream. Update stores the
 * latest report and draws it or holds it back; Finish shows a held report and ends the line, while
 * Clear wipes it. An enabled bar installs a SIGINT handler on construction and puts the former one
 * back on destruction. Bar and handler share two file-level variables, so a second enabled bar
 * would overwrite the first one's state.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>

namespace vok::cli {

namespace {

// What the SIGINT handler needs: the descriptor the bar draws on, and whether
// a frame is on the line. Only these async-signal-safe values are touched.
volatile std::sig_atomic_t gBarDescriptor = -1;
volatile std::sig_atomic_t gBarDrawn = 0;

// Carriage return, then erase to the end of the line.
constexpr char kEraseLine[] = "\r\033[K";

extern "C" void ClearBarOnInterrupt(int signal) {
    if (gBarDrawn && gBarDescriptor >= 0) {
        // Plain write, because stdio is not async-signal-safe; the length leaves out the string's
        // terminating zero.
        ssize_t ignored = write(gBarDescriptor, kEraseLine, sizeof kEraseLine - 1);
        (void)ignored;
    }
    // The default action must be back before the signal is raised again, or it would come to this
    // handler once more instead of ending the program.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

std::string RenderProgressBar(int32_t value, int32_t total, int width) {
    int64_t done = total <= 0 ? 1 : std::clamp<int64_t>(value, 0, total);
    int64_t whole = total <= 0 ? 1 : total;
    // Adding half the divisor does the rounding: 45 of 100 at width 10 gives (900 + 100) / 200 = 5
    // cells. The percentage rounds down instead, so 100% appears only when everything is done.
    int filled = int((done * width * 2 + whole) / (whole * 2));  // rounded to the nearest cell
    int percent = int(done * 100 / whole);
    std::string bar = "[";
    bar.append(size_t(filled), '#');
    bar.append(size_t(width - filled), '.');
    char tail[16];
    std::snprintf(tail, sizeof tail, "] %3d%%", percent);
    return bar + tail;
}

std::string FormatDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // The cap comes before the cast because converting a double beyond the integer's range is
    // undefined; the longest text is 99:59:59.
    const int64_t whole = int64_t(std::min(seconds, 359999.0));  // below 100 hours
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", int(whole / 3600), int(whole / 60 % 60),
                      int(whole % 60));
    else
        std::snprintf(text, sizeof text, "%d:%02d", int(whole / 60), int(whole % 60));
    return text;
}

std::string RenderProgressFrame(const std::string &label, int32_t value, int32_t total,
                                double elapsedSeconds, int width) {
    const int64_t whole = total <= 0 ? 1 : total;
    const int64_t done = total <= 0 ? 1 : std::clamp<int64_t>(value, 0, total);
    std::string left = "--:--";
    // The test also avoids dividing by zero. For 20 of 100 after 5 seconds, 5 * 80 / 20 gives 20
    // seconds left.
    if (done > 0) left = FormatDuration(elapsedSeconds * double(whole - done) / double(done));
    std::string frame = label.empty() ? "" : label + " ";
    return frame + RenderProgressBar(value, total, width) + "  " + FormatDuration(elapsedSeconds) +
           " elapsed, " + left + " left";
}

ProgressClock SteadyProgressClock() {
    return [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
}

ProgressBar::ProgressBar(std::FILE *out, bool enabled, std::string label, ProgressClock clock,
                         int width)
    : out_(out),
      enabled_(enabled),
      label_(std::move(label)),
      clock_(std::move(clock)),
      width_(width) {
    if (!enabled_) return;
    start_ = clock_();
    // Both variables are set before the handler is installed, so a signal arriving at once finds
    // the state of this bar.
    gBarDescriptor = fileno(out_);
    gBarDrawn = 0;
    previousInterrupt_ = std::signal(SIGINT, ClearBarOnInterrupt);
    if (previousInterrupt_ == SIG_ERR) previousInterrupt_ = SIG_DFL;
}

ProgressBar::~ProgressBar() {
    Clear();
    if (!enabled_) return;
    std::signal(SIGINT, previousInterrupt_);
    gBarDescriptor = -1;
}

void ProgressBar::Draw(double now) {
    const std::string frame = RenderProgressFrame(label_, value_, total_, now - start_, width_);
    std::string line = "\r" + frame;
    // A shorter frame overwrites what is left of the longer one before it.
    if (frame.size() < shownLength_) line.append(shownLength_ - frame.size(), ' ');
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
    shownLength_ = frame.size();
    lastDraw_ = now;
    drawn_ = true;
    pending_ = false;
    gBarDrawn = 1;
}

void ProgressBar::Update(int32_t value, int32_t total) {
    if (!enabled_) return;
    value_ = value;
    total_ = total;
    const double now = clock_();
    if (drawn_ && now - lastDraw_ < kMinRedrawSeconds) {
        // No timer draws a held report: it waits for a later Update or for Finish.
        pending_ = true;
        return;
    }
    Draw(now);
}

void ProgressBar::Finish() {
    // No frame means no report is held either, since the first one is drawn at once; nothing is
    // written then, not even a newline.
    if (!drawn_) return;
    if (pending_) Draw(clock_());
    // Lowered before the newline, so an interrupt from here on leaves the finished frame on
    // screen.
    gBarDrawn = 0;
    std::fputc('\n', out_);
    std::fflush(out_);
    drawn_ = false;
    shownLength_ = 0;
}

void ProgressBar::Clear() {
    if (!drawn_) return;
    gBarDrawn = 0;
    std::fputs(kEraseLine, out_);
    std::fflush(out_);
    drawn_ = false;
    pending_ = false;
    shownLength_ = 0;
}

std::string ProgressLogLine(int32_t value, int32_t total) {
    return "progress " + std::to_string(value) + " " + std::to_string(total) + "\n";
}

}  // namespace vok::cli
