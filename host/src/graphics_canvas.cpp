#include "graphics_canvas.h"

namespace vok::host {

namespace {
constexpr size_t kHeaderBytes = 40;

size_t PixelOffset(int32_t depth) { return kHeaderBytes + (depth == 1 ? 8 : 0); }

uint8_t Red(VokColor c) { return static_cast<uint8_t>(c >> 16); }
uint8_t Green(VokColor c) { return static_cast<uint8_t>(c >> 8); }
uint8_t Blue(VokColor c) { return static_cast<uint8_t>(c); }
VokColor Colour(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
}  // namespace

PixelCanvas::PixelCanvas(PictureData &picture) : picture_(picture) {
    if (picture.storage == PictureStorage::PackedDib) {
        auto *base = picture.global ? static_cast<uint8_t *>(GlobalLock(picture.global)) : nullptr;
        if (base != nullptr) rows_ = base + PixelOffset(picture.depth);
    } else {
        rows_ = picture.sectionBits;
    }
}

PixelCanvas::~PixelCanvas() {
    if (rows_ != nullptr && picture_.storage == PictureStorage::PackedDib)
        GlobalUnlock(picture_.global);
}

uint8_t *PixelCanvas::Row(int32_t y) const {
    const int32_t stored = picture_.bottomUp ? picture_.height - 1 - y : y;
    return rows_ + static_cast<size_t>(stored) * static_cast<size_t>(picture_.stride);
}

void PixelCanvas::Put(int64_t x, int64_t y, VokColor colour) {
    if (rows_ == nullptr || x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) return;
    uint8_t *row = Row(static_cast<int32_t>(y));
    const auto column = static_cast<size_t>(x);
    if (picture_.depth == 1) {
        const bool bright = Red(colour) + Green(colour) + Blue(colour) >= 3 * 128;
        const auto mask = static_cast<uint8_t>(0x80 >> (column % 8));
        if (bright)
            row[column / 8] |= mask;
        else
            row[column / 8] &= static_cast<uint8_t>(~mask);
        return;
    }
    uint8_t *p = row + column * (static_cast<size_t>(picture_.depth) / 8);
    p[0] = Blue(colour);
    p[1] = Green(colour);
    p[2] = Red(colour);
    if (picture_.depth == 32) p[3] = 0;
}

VokColor PixelCanvas::Get(int64_t x, int64_t y) const {
    if (rows_ == nullptr || x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) return 0;
    const uint8_t *row = Row(static_cast<int32_t>(y));
    const auto column = static_cast<size_t>(x);
    if (picture_.depth == 1) return (row[column / 8] >> (7 - column % 8)) & 1 ? 0xFFFFFF : 0;
    const uint8_t *p = row + column * (static_cast<size_t>(picture_.depth) / 8);
    return Colour(p[2], p[1], p[0]);
}

void PixelCanvas::Blend(int64_t x, int64_t y, VokColor colour, uint8_t coverage) {
    if (coverage == 0) return;
    if (coverage == 255) return Put(x, y, colour);
    const VokColor old = Get(x, y);
    const auto mix = [coverage](uint32_t over, uint32_t under) {
        return (over * coverage + under * (255u - coverage) + 127u) / 255u;
    };
    Put(x, y,
        Colour(mix(Red(colour), Red(old)), mix(Green(colour), Green(old)),
               mix(Blue(colour), Blue(old))));
}

PictureReader::PictureReader(const ObjectRecord &picture)
    : dib_(PictureBytes(picture)),
      width_(picture.picture.width),
      height_(picture.picture.height),
      depth_(picture.picture.depth),
      stride_(picture.picture.stride),
      bottomUp_(picture.picture.bottomUp) {}

VokColor PictureReader::At(int32_t x, int32_t y) const {
    const int32_t stored = bottomUp_ ? height_ - 1 - y : y;
    const uint8_t *row = dib_.data() + PixelOffset(depth_) +
                         static_cast<size_t>(stored) * static_cast<size_t>(stride_);
    const auto column = static_cast<size_t>(x);
    if (depth_ == 1) {
        const int index = (row[column / 8] >> (7 - column % 8)) & 1;
        const uint8_t *entry = dib_.data() + kHeaderBytes + index * 4;
        return Colour(entry[2], entry[1], entry[0]);
    }
    const uint8_t *p = row + column * (static_cast<size_t>(depth_) / 8);
    return Colour(p[2], p[1], p[0]);
}

}  // namespace vok::host
