// The scan of TrimPicture: which pixels of a row differ from the trim colour,
// and the box that holds them all. A plain form that looks at every pixel and
// a fast form that gives the same box, compared with each other in the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vok::vmfilters {

struct TrimColor {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Columns [left, right) and stored rows [top, bottom).
struct ContentBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    bool empty() const { return left >= right || top >= bottom; }
};

// Red, green or blue differ; the fourth byte of a 32-bit pixel is not compared.
inline bool DiffersFromTrimColor(const uint8_t *pixel, TrimColor trim) {
    return pixel[2] != trim.red || pixel[1] != trim.green || pixel[0] != trim.blue;
}

// Grows `box` by every pixel of stored row y (`width` pixels of
// `bytesPerPixel`, 3 or 4) that differs from `trim`: left and right to take
// its column, top to y if smaller, bottom to y + 1.
inline void AddRowPlain(const uint8_t *row, int32_t width, size_t bytesPerPixel, TrimColor trim,
                        int32_t y, ContentBox *box) {
    const uint8_t *pixel = row;
    for (int32_t x = 0; x < width; ++x, pixel += bytesPerPixel) {
        if (!DiffersFromTrimColor(pixel, trim)) continue;
        if (x < box->left) box->left = x;
        if (x + 1 > box->right) box->right = x + 1;
        if (y < box->top) box->top = y;
        box->bottom = y + 1;
    }
}

namespace trim_detail {

// 16 pixels at once: a block of 64 bytes (32-bit) or 48 bytes (24-bit) whose
// colour bytes all equal the trim colour's. Only the block's bytes are read.
struct BlockMatcher {
#if defined(__SSE2__)
    __m128i pattern[3];   // 24-bit: the 48 bytes of 16 trim pixels; 32-bit: [0]
    __m128i colourBytes;  // 32-bit: every pixel's three colour bytes
#endif
    size_t bytesPerPixel;

    BlockMatcher(size_t bpp, TrimColor trim) : bytesPerPixel(bpp) {
#if defined(__SSE2__)
        uint8_t bytes[48];
        for (int k = 0; k < 48; ++k) {
            const int channel = bpp == 4 ? k % 4 : k % 3;
            bytes[k] = channel == 0   ? trim.blue
                       : channel == 1 ? trim.green
                       : channel == 2 ? trim.red
                                      : 0;
        }
        for (int k = 0; k < 3; ++k)
            pattern[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * k));
        colourBytes = _mm_set1_epi32(0x00FFFFFF);
#else
        (void)trim;
#endif
    }

#if defined(__SSE2__)
    static __m128i Load(const uint8_t *p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    }
    bool Matches(const uint8_t *block) const {
        __m128i same;
        if (bytesPerPixel == 4) {
            const __m128i a = _mm_cmpeq_epi32(_mm_and_si128(Load(block), colourBytes), pattern[0]);
            const __m128i b =
                _mm_cmpeq_epi32(_mm_and_si128(Load(block + 16), colourBytes), pattern[0]);
            const __m128i c =
                _mm_cmpeq_epi32(_mm_and_si128(Load(block + 32), colourBytes), pattern[0]);
            const __m128i d =
                _mm_cmpeq_epi32(_mm_and_si128(Load(block + 48), colourBytes), pattern[0]);
            same = _mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d));
        } else {
            const __m128i a = _mm_cmpeq_epi8(Load(block), pattern[0]);
            const __m128i b = _mm_cmpeq_epi8(Load(block + 16), pattern[1]);
            const __m128i c = _mm_cmpeq_epi8(Load(block + 32), pattern[2]);
            same = _mm_and_si128(_mm_and_si128(a, b), c);
        }
        return _mm_movemask_epi8(same) == 0xFFFF;
    }
#endif
};

constexpr int32_t kBlockPixels = 16;

// The first column of [begin, end) whose pixel differs, or end.
inline int32_t FirstDiffering(const uint8_t *row, int32_t begin, int32_t end,
                              const BlockMatcher &blocks, TrimColor trim) {
    const size_t bpp = blocks.bytesPerPixel;
    int32_t x = begin;
#if defined(__SSE2__)
    while (x + kBlockPixels <= end && blocks.Matches(row + static_cast<size_t>(x) * bpp))
        x += kBlockPixels;
#endif
    for (; x < end; ++x)
        if (DiffersFromTrimColor(row + static_cast<size_t>(x) * bpp, trim)) return x;
    return end;
}

// The last column of [begin, end) whose pixel differs, or begin - 1.
inline int32_t LastDiffering(const uint8_t *row, int32_t begin, int32_t end,
                             const BlockMatcher &blocks, TrimColor trim) {
    const size_t bpp = blocks.bytesPerPixel;
    int32_t x = end;  // columns [x, end) are known to match
#if defined(__SSE2__)
    while (x - kBlockPixels >= begin &&
           blocks.Matches(row + static_cast<size_t>(x - kBlockPixels) * bpp))
        x -= kBlockPixels;
#endif
    for (--x; x >= begin; --x)
        if (DiffersFromTrimColor(row + static_cast<size_t>(x) * bpp, trim)) return x;
    return begin - 1;
}

}  // namespace trim_detail

// AddRowPlain, looking only where the box can change: from the left up to
// the row's first differing pixel (which also says whether the row differs
// at all), and from the right down to the box's right edge or that first
// pixel. Pixels are compared 16 at a time (SSE2) where whole blocks fit.
class RowScanner {
public:
    RowScanner(size_t bytesPerPixel, TrimColor trim) : blocks_(bytesPerPixel, trim), trim_(trim) {}

    void AddRow(const uint8_t *row, int32_t width, int32_t y, ContentBox *box) const {
        const int32_t first = trim_detail::FirstDiffering(row, 0, width, blocks_, trim_);
        if (first == width) return;
        if (first < box->left) box->left = first;
        if (y < box->top) box->top = y;
        box->bottom = y + 1;
        const int32_t from = first > box->right ? first : box->right;
        const int32_t last = trim_detail::LastDiffering(row, from, width, blocks_, trim_);
        if (last >= from && last + 1 > box->right) box->right = last + 1;
    }

private:
    trim_detail::BlockMatcher blocks_;
    TrimColor trim_;
};

}  // namespace vok::vmfilters
