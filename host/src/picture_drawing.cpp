// Drawing one picture into another, converting depths: a 1-bit source through
// its colour table, 24 and 32 bits as blue, green, red. The destination
// rectangle scales the source (nearest pixel); drawing is clipped to the
// destination. A 1-bit destination takes white where a pixel is at least
// half bright, black elsewhere.
#include "picture_drawing.h"

#include <algorithm>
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
// Where a source picture's pixel rows and 1-bit colour table lie, read in
// place rather than copied.
struct SourceView {
    const uint8_t *pixels = nullptr;
    uint8_t table[8] = {};
};

// The view of `source` when its bytes can be read where they are and are
// exactly what PictureBytes would copy: a section, or packed memory that
// holds the whole picture (smaller memory reads as zeros there, which only
// the general loop reproduces).
bool ViewSource(const PictureData &p, SourceView *view) {
    const size_t table = p.depth == 1 ? 8 : 0;
    if (p.storage == PictureStorage::PackedDib) {
        const uint8_t *base = PackedAddress(p.global);
        const size_t total =
            40 + table + static_cast<size_t>(p.stride) * static_cast<size_t>(p.height);
        if (base == nullptr || GlobalSize(p.global) < total) return false;
        view->pixels = base + 40 + table;
        std::memcpy(view->table, base + 40, table);
        return true;
    }
    if (p.sectionBits == nullptr) return false;
    view->pixels = p.sectionBits;
    // A section keeps black and white.
    const uint8_t blackWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(view->table, blackWhite, sizeof blackWhite);
    return true;
}

// Colour bytes of `count` pixels from a 24- or 32-bit row into a 24- or
// 32-bit row, or of a 1-bit row (from bit column `firstBit`) through the
// colour table. The fourth byte of a 32-bit target pixel is never written.
// Whole words are moved where the word's spare byte is the next pixel's, to
// be overwritten, or stays what the target holds.
void ConvertRun(const uint8_t *in, int32_t sourceDepth, const uint8_t table[8], int32_t firstBit,
                uint8_t *out, int32_t targetDepth, int32_t count) {
    const size_t n = static_cast<size_t>(count);
    if (sourceDepth == 1) {
        const size_t step = static_cast<size_t>(targetDepth) / 8;
        for (size_t x = 0; x < n; ++x, out += step) {
            const size_t bit = static_cast<size_t>(firstBit) + x;
            const uint8_t *entry = table + ((in[bit >> 3] >> (7 - (bit & 7))) & 1) * 4;
            out[0] = entry[0];
            out[1] = entry[1];
            out[2] = entry[2];
        }
        return;
    }
    if (sourceDepth == 24 && targetDepth == 24) {
        std::memcpy(out, in, n * 3);
        return;
    }
    const size_t from = static_cast<size_t>(sourceDepth) / 8,
                 to = static_cast<size_t>(targetDepth) / 8;
    size_t x = 0;
    if (to == 3) {
        // 32 to 24: the fourth byte stored lands on the next pixel's first.
        for (; x + 1 < n; ++x) std::memcpy(out + x * 3, in + x * from, 4);
    } else {
        // To 32: the word's fourth byte is the target's own. A 24-bit source
        // word reaches into the next pixel, so the last pixel goes bytewise.
        for (; x + 1 < n; ++x) {
            uint32_t colour, kept;
            std::memcpy(&colour, in + x * from, 4);
            std::memcpy(&kept, out + x * 4, 4);
            const uint32_t word = (colour & 0x00FFFFFFu) | (kept & 0xFF000000u);
            std::memcpy(out + x * 4, &word, 4);
        }
    }
    for (; x < n; ++x) std::memcpy(out + x * to, in + x * from, 3);
}

// An unscaled draw: source pixel (x, y) onto target pixel (left + x, top +
// y), clipped to the target, for a 24- or 32-bit target. Writes exactly what
// the general loop writes.
void DrawUnscaled(PictureData &t, uint8_t *base, const PictureData &s, const SourceView &view,
                  const VokHostRect &rect) {
    const int32_t dw = rect.right - rect.left, dh = rect.bottom - rect.top;
    const int32_t x0 = std::max(0, -static_cast<int32_t>(rect.left));
    const int32_t x1 = std::min(dw, t.width - rect.left);
    if (x1 <= x0) return;
    const size_t targetStep = static_cast<size_t>(t.depth) / 8;
    const size_t sourceStep = s.depth == 1 ? 0 : static_cast<size_t>(s.depth) / 8;
    for (int32_t y = std::max(0, -static_cast<int32_t>(rect.top)); y < dh; ++y) {
        const int32_t ty = rect.top + y;
        if (ty >= t.height) break;
        const int32_t row = t.bottomUp ? t.height - 1 - ty : ty;
        const int32_t sourceRow = s.bottomUp ? s.height - 1 - y : y;
        uint8_t *line = base + static_cast<size_t>(row) * static_cast<size_t>(t.stride);
        const uint8_t *in =
            view.pixels + static_cast<size_t>(sourceRow) * static_cast<size_t>(s.stride);
        ConvertRun(in + static_cast<size_t>(x0) * sourceStep, s.depth, view.table, x0,
                   line + static_cast<size_t>(rect.left + x0) * targetStep, t.depth, x1 - x0);
    }
}

}  // namespace

void DrawPictureInto(ObjectRecord &target, const ObjectRecord &source, const VokHostRect &rect) {
    const PictureData &s = source.picture;
    PictureData &t = target.picture;
    int32_t dw = rect.right - rect.left, dh = rect.bottom - rect.top;
    if (dw <= 0 || dh <= 0) return;
    // Drawn at its own size into another 24- or 32-bit picture, the source is
    // read in place and converted a row at a time.
    SourceView view;
    const bool unscaled = &source != &target && dw == s.width && dh == s.height &&
                          (t.depth == 24 || t.depth == 32) &&
                          (s.depth == 1 || s.depth == 24 || s.depth == 32) && ViewSource(s, &view);
    std::vector<uint8_t> src;
    if (!unscaled) src = PictureBytes(source);
    uint8_t *base = nullptr;
    if (t.storage == PictureStorage::PackedDib) {
        base = static_cast<uint8_t *>(GlobalLock(t.global));
        if (base == nullptr) return;
        base += 40 + (t.depth == 1 ? 8 : 0);
    } else {
        base = t.sectionBits;
    }
    if (unscaled) {
        DrawUnscaled(t, base, s, view, rect);
        if (t.storage == PictureStorage::PackedDib) GlobalUnlock(t.global);
        return;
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
