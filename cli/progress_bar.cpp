#include "progress_bar.h"

#include <algorithm>

namespace vok::cli {

std::string RenderProgressBar(int32_t value, int32_t total, int width) {
    int64_t done = total <= 0 ? 1 : std::clamp<int64_t>(value, 0, total);
    int64_t whole = total <= 0 ? 1 : total;
    int filled = int((done * width * 2 + whole) / (whole * 2));  // rounded to the nearest cell
    int percent = int(done * 100 / whole);
    std::string bar = "[";
    bar.append(size_t(filled), '#');
    bar.append(size_t(width - filled), '.');
    char tail[16];
    std::snprintf(tail, sizeof tail, "] %3d%%", percent);
    return bar + tail;
}

void ProgressBar::Update(int32_t value, int32_t total) {
    if (!enabled_) return;
    std::fprintf(out_, "\r%s", RenderProgressBar(value, total, width_).c_str());
    std::fflush(out_);
    drawn_ = true;
}

void ProgressBar::Finish() {
    if (!drawn_) return;
    std::fputc('\n', out_);
    std::fflush(out_);
    drawn_ = false;
}

std::string ProgressLogLine(int32_t value, int32_t total) {
    return "progress " + std::to_string(value) + " " + std::to_string(total) + "\n";
}

}  // namespace vok::cli
