// 1-bit masks that restrict an effect to some pixels. The bit of column x in
// a mask row is bit 7 - (x mod 8) of byte x / 8 (most significant first); a
// set bit means the effect applies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vok/plugin_abi.h"

namespace vok::pixels {

// A locked mask, filled by LockMaskBits and given back by ReleaseMaskBits.
struct MaskBits {
    VokPicture picture = nullptr;
    PictureDescription description{};
    const uint8_t *firstRow = nullptr;  // stored mask row 0, 48 bytes after the header
    size_t rowStride = 0;               // biSizeImage / mask height
    int32_t width = 0;
    int32_t height = 0;

    // Stored mask row r. REQUIRES: 0 <= r < height.
    const uint8_t *Row(int32_t r) const { return firstRow + static_cast<size_t>(r) * rowStride; }
};

// The mask bit of column x in `maskRow`. The column is a full-width index, so
// masks of any width are read at the right byte.
inline bool MaskBitSet(const uint8_t *maskRow, size_t x) {
    return ((maskRow[x >> 3] >> (7 - (x & 7))) & 1u) != 0;
}

// The first column from x on (below width) whose bit differs from `set`, or
// width. Whole bytes of equal bits are skipped at once. REQUIRES: x < width.
inline size_t MaskRunEnd(const uint8_t *maskRow, size_t x, size_t width, bool set) {
    const uint8_t same = set ? 0xFF : 0x00;
    while (x < width) {
        // The bits of byte x / 8 from column x on, a differing bit set.
        const uint32_t differ =
            static_cast<uint32_t>(static_cast<uint8_t>(maskRow[x >> 3] ^ same)) &
            (0xFFu >> (x & 7));
        if (differ != 0) {
            const size_t end = (x & ~size_t{7}) + static_cast<size_t>(__builtin_clz(differ) - 24);
            return end < width ? end : width;
        }
        x = (x & ~size_t{7}) + 8;
    }
    return width;
}

// Calls run(set, x, count) for each maximal run of equal bits over columns
// begin .. end - 1, left to right.
template <typename Run>
void ForEachMaskRun(const uint8_t *maskRow, size_t begin, size_t end, Run &&run) {
    size_t x = begin;
    while (x < end) {
        const bool set = MaskBitSet(maskRow, x);
        const size_t runEnd = MaskRunEnd(maskRow, x, end, set);
        run(set, x, runEnd - x);
        x = runEnd;
    }
}

// Locks `mask` as a packed 1-bit DIB at least minimumWidth x minimumHeight.
// Answers its first stored row, with `bits` filled and the description lock
// and one global-memory lock held until ReleaseMaskBits; or null, with nothing
// held, for a mask that is smaller, not 1 bit deep, not lockable, or whose
// rows do not fit its memory.
const uint8_t *LockMaskBits(VokPicture mask, int32_t minimumWidth, int32_t minimumHeight,
                            MaskBits *bits);

// Gives back what LockMaskBits took, after the last mask row has been read:
// the global-memory lock, then the description lock.
void ReleaseMaskBits(const MaskBits &bits);

}  // namespace vok::pixels
