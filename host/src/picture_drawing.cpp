// Drawing one picture into another, converting depths: a 1-bit source through
// its colour table, 24 and 32 bits as blue, green, red. The destination
// rectangle scales the source (nearest pixel); drawing is clipped to the
// destination. A 1-bit destination takes white where a pixel is at least
// half bright, black elsewhere.
#include "picture_drawing.h"

#include <cstring>

namespace vok::host {

namespace {
struct Rgb {
    uint8_t b, g, r;
};

// Reads the pixel at screen row y, column x.
Rgb ReadPixel(const std::vector<uint8_t> &dib, int32_t width, int32_t height, int32_t depth,
              bool bottomUp, int32_t stride, int32_t x, int32_t y) {
    (void)width;
    size_t table = depth == 1 ? 8 : 0;
    int32_t row = bottomUp ? height - 1 - y : y;
    const uint8_t *p =
        dib.data() + 40 + table + static_cast<size_t>(row) * static_cast<size_t>(stride);
    if (depth == 1) {
        int bit = (p[x / 8] >> (7 - x % 8)) & 1;
        const uint8_t *entry = dib.data() + 40 + bit * 4;
        return {entry[0], entry[1], entry[2]};
    }
    const uint8_t *q = p + static_cast<size_t>(x) * (static_cast<size_t>(depth) / 8);
    return {q[0], q[1], q[2]};
}
}  // namespace

void DrawPictureInto(ObjectRecord &target, const ObjectRecord &source, const VokHostRect &rect) {
    const PictureData &s = source.picture;
    PictureData &t = target.picture;
    std::vector<uint8_t> src = PictureBytes(source);
    int32_t dw = rect.right - rect.left, dh = rect.bottom - rect.top;
    if (dw <= 0 || dh <= 0) return;
    uint8_t *base = nullptr;
    if (t.storage == PictureStorage::PackedDib) {
        base = static_cast<uint8_t *>(GlobalLock(t.global));
        if (base == nullptr) return;
        base += 40 + (t.depth == 1 ? 8 : 0);
    } else {
        base = t.sectionBits;
    }
    for (int32_t y = 0; y < dh; ++y) {
        int32_t ty = rect.top + y;
        if (ty < 0 || ty >= t.height) continue;
        int32_t sy = static_cast<int32_t>(int64_t{y} * s.height / dh);
        int32_t row = t.bottomUp ? t.height - 1 - ty : ty;
        uint8_t *line = base + static_cast<size_t>(row) * static_cast<size_t>(t.stride);
        for (int32_t x = 0; x < dw; ++x) {
            int32_t tx = rect.left + x;
            if (tx < 0 || tx >= t.width) continue;
            int32_t sx = static_cast<int32_t>(int64_t{x} * s.width / dw);
            Rgb c = ReadPixel(src, s.width, s.height, s.depth, s.bottomUp, s.stride, sx, sy);
            if (t.depth == 1) {
                bool white = (c.r + c.g + c.b) >= 3 * 128;
                uint8_t mask = static_cast<uint8_t>(0x80 >> (tx % 8));
                if (white)
                    line[tx / 8] |= mask;
                else
                    line[tx / 8] &= static_cast<uint8_t>(~mask);
            } else {
                uint8_t *q = line + static_cast<size_t>(tx) * (static_cast<size_t>(t.depth) / 8);
                q[0] = c.b;
                q[1] = c.g;
                q[2] = c.r;
            }
        }
    }
    if (t.storage == PictureStorage::PackedDib) GlobalUnlock(t.global);
}

}  // namespace vok::host
