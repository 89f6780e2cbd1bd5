// Pictures and raw packed bitmaps for the pixel and effect tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "vok/host/host.h"
#include "vok/host/picture.h"
#include "vok/win32.h"

namespace vok::test {

// A picture recipe of the given size and depth; rows DWORD-aligned unless a
// stride is given, every byte `fill` unless pixels are given.
inline host::PictureRecipe Recipe(int32_t width, int32_t height, int32_t depth, int32_t stride = 0,
                                  uint8_t fill = 0) {
    host::PictureRecipe s;
    s.width = width;
    s.height = height;
    s.depth = depth;
    s.stride = stride;
    s.fill = fill;
    return s;
}

inline int32_t StrideOf(const host::PictureRecipe &s) {
    return s.stride != 0 ? s.stride : host::DefaultStride(s.width, s.depth);
}

// Stored rows of `recipe` where byte k of stored row r is pattern(r, k).
template <typename Pattern>
std::vector<uint8_t> Rows(const host::PictureRecipe &recipe, Pattern pattern) {
    const size_t stride = static_cast<size_t>(StrideOf(recipe));
    std::vector<uint8_t> rows(stride * static_cast<size_t>(recipe.height));
    for (int32_t r = 0; r < recipe.height; ++r)
        for (size_t k = 0; k < stride; ++k)
            rows[static_cast<size_t>(r) * stride + k] = static_cast<uint8_t>(pattern(r, k));
    return rows;
}

// A movable global block that the test builds and frees itself: a packed
// DIB header (and zeroed bytes after it) of exactly `blockBytes` bytes.
class PackedBlock {
public:
    PackedBlock(int32_t width, int32_t height, uint16_t depth, uint32_t sizeImage,
                size_t blockBytes, uint8_t fill = 0)
        : handle_(GlobalAlloc(GMEM_MOVEABLE, blockBytes)) {
        auto *base = static_cast<uint8_t *>(GlobalLock(handle_));
        std::memset(base, fill, blockBytes);
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = depth;
        h.biSizeImage = sizeImage;
        std::memcpy(base, &h, blockBytes < sizeof h ? blockBytes : sizeof h);
        GlobalUnlock(handle_);
    }
    ~PackedBlock() { GlobalFree(handle_); }
    PackedBlock(const PackedBlock &) = delete;
    PackedBlock &operator=(const PackedBlock &) = delete;

    HGLOBAL handle() const { return handle_; }
    UINT lockCount() const { return GlobalFlags(handle_) & GMEM_LOCKCOUNT; }

private:
    HGLOBAL handle_;
};

inline int CountCalls(const host::Host &h, const std::string &name) {
    int n = 0;
    for (const auto &c : h.serviceCalls()) n += c.service == name ? 1 : 0;
    return n;
}

using Reports = std::vector<std::pair<int32_t, int32_t>>;

}  // namespace vok::test
