// Pixel access for the graphics services: writing into the picture a
// graphics draws on, and reading the pictures it copies from. Coordinates are
// screen positions (row 0 at the top) whatever the row order in memory, and
// are reached through the picture's stride.
#pragma once

#include <cstdint>
#include <vector>

#include "state.h"

namespace vok::host {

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

    // `colour` is 0x00RRGGBB.
    void Put(int64_t x, int64_t y, VokColor colour);
    // `colour` laid over the pixel with `coverage` of 255:
    // (colour * coverage + old * (255 - coverage) + 127) / 255 per channel;
    // coverage 0 leaves the pixel untouched.
    void Blend(int64_t x, int64_t y, VokColor colour, uint8_t coverage);
    VokColor Get(int64_t x, int64_t y) const;  // 0 outside

private:
    uint8_t *Row(int32_t y) const;
    PictureData &picture_;
    uint8_t *rows_ = nullptr;  // first stored row
};

// A snapshot of a live picture's pixels, of any depth (1 bit through its
// colour table), read as colours.
class PictureReader {
public:
    explicit PictureReader(const ObjectRecord &picture);
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    VokColor At(int32_t x, int32_t y) const;  // REQUIRES: inside the picture

private:
    std::vector<uint8_t> dib_;  // header, colour table, pixels
    int32_t width_, height_, depth_, stride_;
    bool bottomUp_;
};

}  // namespace vok::host
