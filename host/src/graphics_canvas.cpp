#include "graphics_canvas.h"

#include <algorithm>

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

void PixelCanvas::PutRun(int64_t y, int64_t first, int64_t last, VokColor colour) {
    if (rows_ == nullptr || y < 0 || y >= picture_.height) return;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, int64_t{picture_.width} - 1);
    uint8_t *row = Row(static_cast<int32_t>(y));
    for (int64_t x = first; x <= last; ++x) PutIn(row, static_cast<size_t>(x), colour);
}

void PixelCanvas::Blend(int64_t x, int64_t y, VokColor colour, uint8_t coverage) {
    if (coverage == 0 || !Inside(x, y)) return;
    BlendIn(Row(static_cast<int32_t>(y)), static_cast<size_t>(x), colour, coverage);
}

PictureReader::PictureReader(const ObjectRecord &picture)
    : dib_(PictureBytes(picture)),
      width_(picture.picture.width),
      height_(picture.picture.height),
      depth_(picture.picture.depth),
      stride_(picture.picture.stride),
      bottomUp_(picture.picture.bottomUp) {}

}  // namespace vok::host
