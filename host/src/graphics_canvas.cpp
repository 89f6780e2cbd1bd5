#include "graphics_canvas.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vok::host {

PixelCanvas::PixelCanvas(PictureData &picture) : picture_(picture) {
    if (picture.storage == PictureStorage::PackedDib) {
        auto *base = picture.global ? static_cast<uint8_t *>(GlobalLock(picture.global)) : nullptr;
        if (base != nullptr) rows_ = base + DibPixelOffset(picture.depth);
    } else {
        rows_ = picture.sectionBits;
    }
}

PixelCanvas::~PixelCanvas() {
    if (rows_ != nullptr && picture_.storage == PictureStorage::PackedDib)
        GlobalUnlock(picture_.global);
}

bool PixelCanvas::ClipRun(int64_t y, int64_t *first, int64_t *last) const {
    if (rows_ == nullptr || y < 0 || y >= picture_.height) return false;
    *first = std::max<int64_t>(*first, 0);
    *last = std::min<int64_t>(*last, int64_t{picture_.width} - 1);
    return *first <= *last;
}

void PixelCanvas::PutRun(int64_t y, int64_t first, int64_t last, VokColor colour) {
    const int32_t depth = picture_.depth;
    if (depth != 24 && depth != 32) return PutRunPlain(y, first, last, colour);
    if (!ClipRun(y, &first, &last)) return;
    // Eight pixels' bytes, laid down eight pixels at a time and then as many
    // as are left (a whole number of pixels from the pattern's start). Every
    // copy has a fixed size, so none calls the library's memcpy (which the
    // address sanitizer's interceptor checks on every call).
    constexpr size_t kPixels = 8;
    const size_t step = static_cast<size_t>(depth) / 8;
    uint8_t pattern[kPixels * 4];
    for (size_t k = 0; k < kPixels; ++k) {
        uint8_t *p = pattern + k * step;
        p[0] = static_cast<uint8_t>(colour);
        p[1] = static_cast<uint8_t>(colour >> 8);
        p[2] = static_cast<uint8_t>(colour >> 16);
        if (depth == 32) p[3] = 0;
    }
    uint8_t *p = Row(static_cast<int32_t>(y)) + static_cast<size_t>(first) * step;
    size_t bytes = static_cast<size_t>(last - first + 1) * step;
    const auto lay = [&](auto bytesPerPixel) {
        constexpr size_t kStep = decltype(bytesPerPixel)::value, kChunk = kPixels * kStep;
        for (; bytes >= kChunk; bytes -= kChunk, p += kChunk) std::memcpy(p, pattern, kChunk);
        for (size_t k = 0; bytes != 0; bytes -= kStep, p += kStep, k += kStep)
            std::memcpy(p, pattern + k, kStep);
    };
    if (depth == 32)
        lay(std::integral_constant<size_t, 4>());
    else
        lay(std::integral_constant<size_t, 3>());
}

void PixelCanvas::PutRunPlain(int64_t y, int64_t first, int64_t last, VokColor colour) {
    if (!ClipRun(y, &first, &last)) return;
    uint8_t *row = Row(static_cast<int32_t>(y));
    for (int64_t x = first; x <= last; ++x) PutIn(row, static_cast<size_t>(x), colour);
}

void PixelCanvas::Blend(int64_t x, int64_t y, VokColor colour, uint8_t coverage) {
    if (coverage == 0 || !Inside(x, y)) return;
    BlendIn(Row(static_cast<int32_t>(y)), static_cast<size_t>(x), colour, coverage);
}

namespace {
// Where the bytes of `p` lie when they can be read in place and are exactly
// what PictureBytes would copy: a section's rows (its table black and
// white), or packed memory that holds the whole picture (smaller memory
// reads as zeros in the copy, which only the copy reproduces).
bool InPlace(const PictureData &p, const uint8_t **pixels, uint8_t table[8]) {
    if (p.storage == PictureStorage::PackedDib) {
        const uint8_t *base = PackedAddress(p.global);
        const size_t total = PackedByteCount(p);
        if (base == nullptr || GlobalSize(p.global) < total) return false;
        *pixels = base + DibPixelOffset(p.depth);
        if (p.depth == 1) std::memcpy(table, base + kDibHeaderBytes, 8);
        return true;
    }
    if (p.sectionBits == nullptr) return false;
    *pixels = p.sectionBits;
    const uint8_t blackWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(table, blackWhite, sizeof blackWhite);
    return true;
}
}  // namespace

PictureReader::PictureReader(const ObjectRecord &picture, const ObjectRecord *target)
    : width_(picture.picture.width),
      height_(picture.picture.height),
      depth_(picture.picture.depth),
      stride_(picture.picture.stride),
      bottomUp_(picture.picture.bottomUp) {
    if (&picture != target && InPlace(picture.picture, &pixels_, table_)) return;
    copy_ = PictureBytes(picture);
    pixels_ = copy_.data() + DibPixelOffset(depth_);
    if (depth_ == 1) std::memcpy(table_, copy_.data() + kDibHeaderBytes, 8);
}

}  // namespace vok::host
