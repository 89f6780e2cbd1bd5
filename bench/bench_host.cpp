#include "bench_host.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace vok::bench {

namespace {

std::string PluginFolder() {
    char path[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.find_last_of('/')) + "/../plugins";
}

// The colour of pixel (x, y): gradients in each channel plus a little noise,
// so that no effect meets long runs of equal pixels.
void PatternPixel(int32_t x, int32_t y, uint8_t bgr[3]) {
    uint32_t noise = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
    noise ^= noise >> 15;
    bgr[0] = static_cast<uint8_t>(x / 8 + (noise & 15));
    bgr[1] = static_cast<uint8_t>(y / 8 + ((noise >> 4) & 15));
    bgr[2] = static_cast<uint8_t>((x + y) / 16 + ((noise >> 8) & 15));
}

}  // namespace

BenchHost::BenchHost() : host_(std::make_unique<host::Host>()) {
    host_->LoadPluginFolder(PluginFolder());
}

BenchHost::~BenchHost() {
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
            bool edge = x < border || y < border || x >= width - border || y >= height - border;
            if (edge) {
                bgr[0] = static_cast<uint8_t>(borderColour);
                bgr[1] = static_cast<uint8_t>(borderColour >> 8);
                bgr[2] = static_cast<uint8_t>(borderColour >> 16);
            } else {
                PatternPixel(x, y, bgr);
            }
            if (depth == 1) {
                if ((bgr[0] + bgr[1] + bgr[2]) & 64)
                    row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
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

PlainPicture BenchHost::Plain(VokPicture picture) const {
    host::PictureInfo info = host_->Inspect(picture);
    PlainPicture plain;
    plain.width = info.width;
    plain.height = info.height;
    plain.depth = info.depth;
    plain.stride = info.stride;
    plain.pixels = std::move(info.pixels);
    std::memcpy(plain.colorTable, info.colorTable, sizeof plain.colorTable);
    return plain;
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
