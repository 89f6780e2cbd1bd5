#include "bench_host.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "pattern.h"

namespace vok::bench {

namespace {

std::string PluginFolder() {
    char path[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.find_last_of('/')) + "/../plugins";
}

// Pictures of the same size made since a fresh picture's memory was last
// used, before it is given out again: two, as much memory as a call's source
// and result take through the cache between two of its results.
constexpr size_t kFreshHeld = 2;
// The size from which the host's GlobalAlloc maps a block of its own.
constexpr int64_t kMappedPictureBytes = int64_t{32} << 20;

}  // namespace

BenchHost::BenchHost() : host_(std::make_unique<host::Host>()) {
    host_->LoadPluginFolder(PluginFolder());
}

BenchHost::~BenchHost() {
    ReleaseFreshPictures();
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) host_->Release(*it);
}

VokPicture BenchHost::Picture(int32_t width, int32_t height, int32_t depth, int32_t border,
                              uint32_t borderColour) {
    host::PictureRecipe layout;
    layout.width = width;
    layout.height = height;
    layout.depth = depth;
    layout.stride = host::DefaultStride(width, depth);
    layout.pixels.assign(static_cast<size_t>(layout.stride) * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *row =
            layout.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(layout.stride);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t bgr[3];
            FramedPixel(x, height - 1 - y, width, height, border, borderColour, bgr);
            if (depth == 1) {
                if (PatternBit(bgr)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            } else {
                std::memcpy(row + static_cast<size_t>(x) * static_cast<size_t>(depth / 8), bgr, 3);
            }
        }
    }
    VokPicture picture = host_->NewPicture(layout);
    owned_.push_back(picture);
    return picture;
}

VokObject BenchHost::Point(int32_t x, int32_t y) {
    if (host_->FindClass("Point") == nullptr) return nullptr;
    VokObject point = host_->Construct("Point", {host::Value::Int(x), host::Value::Int(y)});
    owned_.push_back(point);
    return point;
}

// A call's result takes the memory of the result released by the call
// before it (the heap hands it out again), but the call's own source and
// result have gone through the cache since, so that memory is cold. Released
// at once, a fresh picture would be cleared again while still in the cache,
// cheaper than any call's; so each one is held until kFreshHeld more have
// been made, and the memory given out is as cold as a call's. A change of
// size releases what is held. Pictures of kMappedPictureBytes and more are
// new memory from the system every time (the host's GlobalAlloc maps them
// afresh and unmaps them when freed): holding those would only make the
// system find several times a call's new pages at once, so they are released
// at once, as a call's result is.
void BenchHost::FreshPicture(int32_t width, int32_t height, int32_t depth, Fresh fresh) {
    host::PictureRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.depth = depth;
    const int64_t rowBytes = host::DefaultStride(width, depth);
    if (fresh == Fresh::Released || rowBytes * height >= kMappedPictureBytes) {
        ReleaseFreshPictures();
        host_->Release(host_->NewPicture(recipe));
        return;
    }
    if (freshWidth_ != width || freshHeight_ != height || freshDepth_ != depth) {
        ReleaseFreshPictures();
        freshWidth_ = width;
        freshHeight_ = height;
        freshDepth_ = depth;
    }
    freshHeld_.push_back(host_->NewPicture(recipe));
    if (freshHeld_.size() > kFreshHeld) {
        host_->Release(freshHeld_.front());
        freshHeld_.pop_front();
    }
}

void BenchHost::ReleaseFreshPictures() {
    for (VokPicture p : freshHeld_) host_->Release(p);
    freshHeld_.clear();
}

bool BenchHost::CallAndRelease(const host::RegisteredMethod &method,
                               const std::vector<host::Value> &arguments) {
    host::Value result = host_->CallMethod(method, arguments);
    // The host logs every service call; a benchmark makes many.
    host_->ClearServiceCalls();
    if (result.object == nullptr) return false;
    host_->Release(result.object);
    return true;
}

}  // namespace vok::bench
