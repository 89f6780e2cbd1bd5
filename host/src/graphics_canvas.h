// Pixel access for the graphics services: writing into the picture a
// graphics draws on, and reading the pictures it copies from. Coordinates are
// screen positions (row 0 at the top) whatever the row order in memory, and
// are reached through the picture's stride.
#pragma once

#include <cstdint>
#include <vector>

#include "picture_memory.h"
#include "state.h"

namespace vok::host {

// One channel of `over` laid over `under` with `coverage` of 255.
inline uint32_t BlendChannel(uint32_t over, uint32_t under, uint32_t coverage) {
    return (over * coverage + under * (255u - coverage) + 127u) / 255u;
}

// The memory of a live picture, open for writing while the canvas lives (a
// packed picture's global memory stays locked once until then). Every write
// is clipped to the picture. A write sets blue, green and red; in a 32-bit
// picture it sets the fourth byte to 0, in a 1-bit picture it sets index 1
// (white in the usual table) when the colour is at least half bright
// (red + green + blue >= 384), else index 0.
class PixelCanvas {
public:
    explicit PixelCanvas(PictureData &picture);
    ~PixelCanvas();
    PixelCanvas(const PixelCanvas &) = delete;
    PixelCanvas &operator=(const PixelCanvas &) = delete;

    bool usable() const { return rows_ != nullptr; }
    int32_t width() const { return picture_.width; }
    int32_t height() const { return picture_.height; }
    int32_t depth() const { return picture_.depth; }

    // `colour` is 0x00RRGGBB.
    void Put(int64_t x, int64_t y, VokColor colour) {
        if (Inside(x, y)) PutIn(Row(static_cast<int32_t>(y)), static_cast<size_t>(x), colour);
    }
    // Columns first to last of row y, clipped to the canvas: the bytes of
    // PutRunPlain (a PutIn for each pixel), 24- and 32-bit rows written
    // without the depth asked per pixel.
    void PutRun(int64_t y, int64_t first, int64_t last, VokColor colour);
    void PutRunPlain(int64_t y, int64_t first, int64_t last, VokColor colour);
    // `colour` laid over the pixel with `coverage` of 255:
    // (colour * coverage + old * (255 - coverage) + 127) / 255 per channel;
    // coverage 0 leaves the pixel untouched.
    void Blend(int64_t x, int64_t y, VokColor colour, uint8_t coverage);
    VokColor Get(int64_t x, int64_t y) const {  // 0 outside
        return Inside(x, y) ? GetIn(Row(static_cast<int32_t>(y)), static_cast<size_t>(x)) : 0;
    }

    bool Inside(int64_t x, int64_t y) const {
        return rows_ != nullptr && x >= 0 && y >= 0 && x < picture_.width && y < picture_.height;
    }
    // The stored row of canvas row y. REQUIRES: usable(), 0 <= y < height().
    uint8_t *Row(int32_t y) const {
        const int32_t stored = picture_.bottomUp ? picture_.height - 1 - y : y;
        return rows_ + static_cast<size_t>(stored) * static_cast<size_t>(picture_.stride);
    }
    // The pixel at `column` of a stored row (REQUIRES: 0 <= column < width()): writing sets blue,
    // green, red (and 0 in a 32-bit picture's fourth byte), a 1-bit pixel is 1 when the colour is
    // at least half bright.
    void PutIn(uint8_t *row, size_t column, VokColor colour) const {
        if (picture_.depth == 1) {
            const bool bright =
                ((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF) >= 3 * 128;
            const auto mask = static_cast<uint8_t>(0x80 >> (column % 8));
            if (bright)
                row[column / 8] |= mask;
            else
                row[column / 8] &= static_cast<uint8_t>(~mask);
            return;
        }
        uint8_t *p = row + column * (static_cast<size_t>(picture_.depth) / 8);
        p[0] = static_cast<uint8_t>(colour);
        p[1] = static_cast<uint8_t>(colour >> 8);
        p[2] = static_cast<uint8_t>(colour >> 16);
        if (picture_.depth == 32) p[3] = 0;
    }
    // Blend at `column` of a stored row.
    void BlendIn(uint8_t *row, size_t column, VokColor colour, uint8_t coverage) const {
        if (coverage == 255) return PutIn(row, column, colour);
        const VokColor old = GetIn(row, column);
        VokColor mixed = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t over = (colour >> shift) & 0xFF, under = (old >> shift) & 0xFF;
            mixed |= BlendChannel(over, under, coverage) << shift;
        }
        PutIn(row, column, mixed);
    }
    VokColor GetIn(const uint8_t *row, size_t column) const {
        if (picture_.depth == 1) return (row[column / 8] >> (7 - column % 8)) & 1 ? 0xFFFFFF : 0;
        const uint8_t *p = row + column * (static_cast<size_t>(picture_.depth) / 8);
        return (VokColor{p[2]} << 16) | (VokColor{p[1]} << 8) | p[0];
    }

private:
    // Row y's run clipped to the canvas: false when none of it is on the
    // canvas (or the canvas is unusable).
    bool ClipRun(int64_t y, int64_t *first, int64_t *last) const;

    PictureData &picture_;
    uint8_t *rows_ = nullptr;  // first stored row
};

// A live picture's pixels, of any depth (1 bit through its colour table),
// read as colours: read where they lie when they are exactly what a copy of
// the picture's bytes (PictureBytes) would hold and the picture is not
// `target`, the one being drawn into; else from such a copy, taken now, so
// that a picture drawn into itself is read as it was before the drawing.
// A view stays valid while the source picture is neither freed nor
// written, i.e. for one drawing call into another picture.
class PictureReader {
public:
    PictureReader(const ObjectRecord &picture, const ObjectRecord *target);
    PictureReader(const PictureReader &) = delete;
    PictureReader &operator=(const PictureReader &) = delete;
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t depth() const { return depth_; }
    bool copied() const { return !copy_.empty(); }
    VokColor At(int32_t x, int32_t y) const {  // REQUIRES: inside the picture
        return AtIn(RowBytes(y), x);
    }
    // The stored bytes of row y (REQUIRES: 0 <= y < height) and the colour at
    // column x of them (REQUIRES: 0 <= x < width).
    const uint8_t *RowBytes(int32_t y) const {
        const int32_t stored = bottomUp_ ? height_ - 1 - y : y;
        return pixels_ + static_cast<size_t>(stored) * static_cast<size_t>(stride_);
    }
    VokColor AtIn(const uint8_t *row, int32_t x) const {
        const auto column = static_cast<size_t>(x);
        if (depth_ == 1) {
            const int index = (row[column / 8] >> (7 - column % 8)) & 1;
            const uint8_t *entry = table_ + index * 4;
            return (VokColor{entry[2]} << 16) | (VokColor{entry[1]} << 8) | entry[0];
        }
        const uint8_t *p = row + column * (static_cast<size_t>(depth_) / 8);
        return (VokColor{p[2]} << 16) | (VokColor{p[1]} << 8) | p[0];
    }

private:
    std::vector<uint8_t> copy_;        // header, colour table, pixels; empty for a view
    const uint8_t *pixels_ = nullptr;  // first stored row
    uint8_t table_[8] = {};            // the 1-bit colour table
    int32_t width_, height_, depth_, stride_;
    bool bottomUp_;
};

}  // namespace vok::host
