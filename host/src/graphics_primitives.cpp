#include "graphics_primitives.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vok::host {

namespace {
// The part [first, last] of [0, size) as a loop range; empty when first > last.
struct Span {
    int64_t first;
    int64_t last;
};
Span Clip(int64_t from, int64_t to, int32_t size) {
    return {std::max<int64_t>(from, 0), std::min<int64_t>(to, int64_t{size} - 1)};
}

void HorizontalSpan(PixelCanvas &canvas, int64_t x0, int64_t x1, int64_t y, VokColor colour) {
    canvas.PutRun(y, x0, x1, colour);
}

void VerticalSpan(PixelCanvas &canvas, int64_t x, int64_t y0, int64_t y1, VokColor colour) {
    if (x < 0 || x >= canvas.width()) return;
    const Span s = Clip(y0, y1, canvas.height());
    for (int64_t y = s.first; y <= s.last; ++y) canvas.Put(x, y, colour);
}

// floor(i * b / m) and its remainder, exactly, for 0 <= i, 0 <= b <= m and
// m < 2^62, without forming i * b (which may not fit in 64 bits).
struct Quotient {
    uint64_t q;
    uint64_t r;
};
Quotient MulDiv(uint64_t i, uint64_t b, uint64_t m) {
    Quotient out{0, 0};
    for (int bit = 63; bit >= 0; --bit) {
        out.q <<= 1;
        out.r <<= 1;
        if (out.r >= m) {
            ++out.q;
            out.r -= m;
        }
        if ((i >> bit) & 1) {
            out.r += b;
            if (out.r >= m) {
                ++out.q;
                out.r -= m;
            }
        }
    }
    return out;
}
}  // namespace

namespace {
// A line's steps along its major axis M (x when |dx| >= |dy|) and minor
// axis m: step i lies at M1 + sM * i, m1 + sm * offset(i), where offset(i)
// is i * a / n to the nearest, halves up, i.e. floor((2ia + n) / 2n).
struct LineSteps {
    bool xMajor;
    int64_t M1, m1, sM, sm;
    int64_t n, a;         // |dM|, |dm| (a <= n)
    int64_t first, last;  // the steps whose major coordinate lies on the canvas
};
LineSteps StepsOf(const PixelCanvas &canvas, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    LineSteps l;
    l.xMajor = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
    l.M1 = l.xMajor ? x1 : y1;
    l.m1 = l.xMajor ? y1 : x1;
    const int64_t dM = l.xMajor ? x2 - x1 : y2 - y1, dm = l.xMajor ? y2 - y1 : x2 - x1;
    l.n = std::llabs(dM);
    l.a = std::llabs(dm);
    l.sM = dM < 0 ? -1 : 1;
    l.sm = dm < 0 ? -1 : 1;
    const int32_t majorSize = l.xMajor ? canvas.width() : canvas.height();
    l.first = std::max<int64_t>(l.sM > 0 ? -l.M1 : l.M1 - (majorSize - 1), 0);
    l.last = std::min(l.sM > 0 ? int64_t{majorSize} - 1 - l.M1 : l.M1, l.n);
    return l;
}
void PutStep(PixelCanvas &canvas, const LineSteps &l, int64_t i, int64_t offset, VokColor colour) {
    const int64_t M = l.M1 + l.sM * i, m = l.m1 + l.sm * offset;
    if (l.xMajor)
        canvas.Put(M, m, colour);
    else
        canvas.Put(m, M, colour);
}
}  // namespace

// Lines of fewer than 2^31 steps carry floor((2ia + n) / 2n) from step to
// step as a quotient and a remainder below 2n (the first step's numerator
// fits in 64 bits); a horizontal line is one run. Longer lines (coordinates
// far beyond 32 bits) take the plain steps.
void DrawLinePixels(PixelCanvas &canvas, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                    VokColor colour) {
    const LineSteps l = StepsOf(canvas, x1, y1, x2, y2);
    if (l.n >= (int64_t{1} << 31)) return DrawLinePixelsPlain(canvas, x1, y1, x2, y2, colour);
    if (l.first > l.last) return;
    if (l.a == 0 && l.xMajor) {
        const int64_t from = l.M1 + l.sM * l.first, to = l.M1 + l.sM * l.last;
        return canvas.PutRun(l.m1, std::min(from, to), std::max(from, to), colour);
    }
    const auto n = static_cast<uint64_t>(l.n), a = static_cast<uint64_t>(l.a);
    const uint64_t twoN = 2 * n, twoA = 2 * a;
    const uint64_t start = static_cast<uint64_t>(l.first) * twoA + n;
    auto offset = static_cast<int64_t>(n != 0 ? start / twoN : 0);
    uint64_t remainder = n != 0 ? start % twoN : 0;
    for (int64_t i = l.first; i <= l.last; ++i) {
        PutStep(canvas, l, i, offset, colour);
        remainder += twoA;  // a <= n: the offset grows by at most one a step
        if (remainder >= twoN) {
            remainder -= twoN;
            ++offset;
        }
    }
}

void DrawLinePixelsPlain(PixelCanvas &canvas, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                         VokColor colour) {
    const LineSteps l = StepsOf(canvas, x1, y1, x2, y2);
    for (int64_t i = l.first; i <= l.last; ++i) {
        int64_t offset = 0;
        if (l.n != 0) {
            // Nearest to i * a / n, halves up: floor((2 * i * a + n) / (2 * n)).
            const Quotient d = MulDiv(static_cast<uint64_t>(i), 2 * static_cast<uint64_t>(l.a),
                                      2 * static_cast<uint64_t>(l.n));
            offset = static_cast<int64_t>(d.q) +
                     (d.r + static_cast<uint64_t>(l.n) >= 2 * static_cast<uint64_t>(l.n) ? 1 : 0);
        }
        PutStep(canvas, l, i, offset, colour);
    }
}

void DrawRectPixels(PixelCanvas &canvas, int64_t x, int64_t y, int32_t width, int32_t height,
                    VokColor colour) {
    if (width < 1 || height < 1) return;
    const int64_t right = x + width - 1, bottom = y + height - 1;
    HorizontalSpan(canvas, x, right, y, colour);
    HorizontalSpan(canvas, x, right, bottom, colour);
    VerticalSpan(canvas, x, y, bottom, colour);
    VerticalSpan(canvas, right, y, bottom, colour);
}

void FillRectPixels(PixelCanvas &canvas, int64_t x, int64_t y, int32_t width, int32_t height,
                    VokColor colour) {
    if (width < 1 || height < 1) return;
    const Span rows = Clip(y, y + height - 1, canvas.height());
    for (int64_t row = rows.first; row <= rows.last; ++row)
        HorizontalSpan(canvas, x, x + width - 1, row, colour);
}

void FillOvalPixels(PixelCanvas &canvas, int64_t x, int64_t y, int32_t width, int32_t height,
                    VokColor colour) {
    if (width < 1 || height < 1) return;
    const int64_t w = width, h = height;
    const bool exact = w < 32768 && h < 32768;  // every product below fits in 64 bits
    const Span rows = Clip(y, y + h - 1, canvas.height());
    const Span columns = Clip(x, x + w - 1, canvas.width());
    for (int64_t py = rows.first; py <= rows.last; ++py) {
        // Twice the distances from the ellipse's centre, so they are whole.
        const int64_t dy = 2 * py + 1 - 2 * y - h;
        for (int64_t px = columns.first; px <= columns.last; ++px) {
            const int64_t dx = 2 * px + 1 - 2 * x - w;
            const bool inside =
                exact ? dx * dx * h * h + dy * dy * w * w <= w * w * h * h
                      : static_cast<double>(dx) * dx / (static_cast<double>(w) * w) +
                                static_cast<double>(dy) * dy / (static_cast<double>(h) * h) <=
                            1.0;
            if (inside) canvas.Put(px, py, colour);
        }
    }
}

namespace {
// Target columns first to last of a row from source column first + shift
// on: blue, green, red copied, a 32-bit target's fourth byte 0 (what PutIn
// of AtIn writes).
// 32 to 32 bits goes four pixels a vector (SSE2) with the fourth bytes
// masked off.
template <size_t SourceBytes, size_t TargetBytes>
void CopyRow(uint8_t *target, const uint8_t *source, int64_t first, int64_t last, int64_t shift) {
    const uint8_t *s = source + static_cast<size_t>(first + shift) * SourceBytes;
    uint8_t *t = target + static_cast<size_t>(first) * TargetBytes;
    int64_t n = last - first + 1;
    if constexpr (SourceBytes == 4 && TargetBytes == 4) {
        const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
        for (; n >= 4; n -= 4, s += 16, t += 16)
            _mm_storeu_si128(
                reinterpret_cast<__m128i *>(t),
                _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s)), mask));
    }
    for (; n > 0; --n, s += SourceBytes, t += TargetBytes) {
        t[0] = s[0];
        t[1] = s[1];
        t[2] = s[2];
        if constexpr (TargetBytes == 4) t[3] = 0;
    }
}
}  // namespace

void CopyPicturePixels(PixelCanvas &canvas, const PictureReader &source, int64_t x, int64_t y,
                       int32_t width, int32_t height, const SourceBox &box) {
    const bool rowsFast = box.width == width && (source.depth() == 24 || source.depth() == 32) &&
                          (canvas.depth() == 24 || canvas.depth() == 32);
    if (!rowsFast) return CopyPicturePixelsPlain(canvas, source, x, y, width, height, box);
    if (width < 1 || height < 1 || box.width < 1 || box.height < 1 || !canvas.usable()) return;
    const Span rows = Clip(y, y + height - 1, canvas.height());
    // Target column tx reads source column tx + shift, which must lie in the
    // source: the columns are those of the canvas and the source both.
    const int64_t shift = int64_t{box.x} - x;
    const int64_t first = std::max<int64_t>(std::max<int64_t>(x, 0), -shift);
    const int64_t last = std::min<int64_t>(std::min<int64_t>(x + width - 1, canvas.width() - 1),
                                           int64_t{source.width()} - 1 - shift);
    if (first > last) return;
    auto copy = source.depth() == 32 ? (canvas.depth() == 32 ? &CopyRow<4, 4> : &CopyRow<4, 3>)
                                     : (canvas.depth() == 32 ? &CopyRow<3, 4> : &CopyRow<3, 3>);
    for (int64_t ty = rows.first; ty <= rows.last; ++ty) {
        const int64_t sy = box.y + (ty - y) * box.height / height;
        if (sy < 0 || sy >= source.height()) continue;
        copy(canvas.Row(static_cast<int32_t>(ty)), source.RowBytes(static_cast<int32_t>(sy)), first,
             last, shift);
    }
}

void CopyPicturePixelsPlain(PixelCanvas &canvas, const PictureReader &source, int64_t x, int64_t y,
                            int32_t width, int32_t height, const SourceBox &box) {
    if (width < 1 || height < 1 || box.width < 1 || box.height < 1 || !canvas.usable()) return;
    const Span rows = Clip(y, y + height - 1, canvas.height());
    const Span columns = Clip(x, x + width - 1, canvas.width());
    // Unscaled columns (the usual copy) need no division: sx = box.x + tx - x.
    const bool sameWidth = box.width == width;
    for (int64_t ty = rows.first; ty <= rows.last; ++ty) {
        const int64_t sy = box.y + (ty - y) * box.height / height;
        if (sy < 0 || sy >= source.height()) continue;
        const uint8_t *sourceRow = source.RowBytes(static_cast<int32_t>(sy));
        uint8_t *targetRow = canvas.Row(static_cast<int32_t>(ty));
        for (int64_t tx = columns.first; tx <= columns.last; ++tx) {
            const int64_t sx = sameWidth ? box.x + (tx - x) : box.x + (tx - x) * box.width / width;
            if (sx < 0 || sx >= source.width()) continue;
            canvas.PutIn(targetRow, static_cast<size_t>(tx),
                         source.AtIn(sourceRow, static_cast<int32_t>(sx)));
        }
    }
}

namespace {
// `colour` blended over the 24- or 32-bit pixel at `p` with `coverage`, as
// BlendIn then PutIn do: BlendChannel per channel, the colour itself at 255,
// a 32-bit fourth byte 0.
// Eight columns of coverage 0 are passed over at once (most of a text's
// image is empty).
template <size_t Bytes>
void BlendRow(uint8_t *p, const uint8_t *coverage, int32_t count, VokColor colour) {
    const uint32_t over[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
    for (int32_t column = 0; column < count;) {
        if (count - column >= 8) {
            uint64_t eight;
            std::memcpy(&eight, coverage + column, 8);
            if (eight == 0) {
                column += 8;
                p += 8 * Bytes;
                continue;
            }
        }
        if (const uint32_t c = coverage[column]; c != 0) {
            for (int k = 0; k < 3; ++k)
                p[k] = c == 255 ? static_cast<uint8_t>(over[k])
                                : static_cast<uint8_t>(BlendChannel(over[k], p[k], c));
            if constexpr (Bytes == 4) p[3] = 0;
        }
        ++column;
        p += Bytes;
    }
}

// Four 32-bit pixels at `p` blended with the four coverage bytes in the low
// bytes of `cover`, as BlendRow<4> does: each channel in 16 bits as
// over * c + under * (255 - c) + 127, divided by 255 exactly as
// (x * 0x8081) >> 23 (exact for every x up to 255 * 255 + 127). Coverage 255
// gives the colour and 0 the pixel itself by that formula; the fourth byte,
// blended with 0, is then set to 0 where the coverage is not 0 and kept
// where it is.
inline void BlendFourPixels(uint8_t *p, __m128i cover, __m128i over, __m128i colourBytes) {
    const __m128i zero = _mm_setzero_si128();
    __m128i c = _mm_unpacklo_epi8(cover, zero);  // c0 c1 c2 c3 in 16 bits
    c = _mm_unpacklo_epi16(c, c);                // c0 c0 c1 c1 c2 c2 c3 c3
    const __m128i keepFourth = _mm_cmpeq_epi32(c, zero);
    const __m128i cLow = _mm_unpacklo_epi32(c, c), cHigh = _mm_unpackhi_epi32(c, c);
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(127);
    const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(0x8081));
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const auto blend = [&](__m128i under, __m128i cover16) {
        const __m128i x =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(over, cover16),
                                        _mm_mullo_epi16(under, _mm_sub_epi16(full, cover16))),
                          half);
        return _mm_srli_epi16(_mm_mulhi_epu16(x, reciprocal), 7);
    };
    const __m128i mixed = _mm_packus_epi16(blend(_mm_unpacklo_epi8(pixels, zero), cLow),
                                           blend(_mm_unpackhi_epi8(pixels, zero), cHigh));
    const __m128i kept = _mm_or_si128(keepFourth, colourBytes);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_and_si128(mixed, kept));
}

// BlendRow<4> four pixels a vector (SSE2, the baseline of every build):
// sixteen columns of coverage 0 are passed over at once. The last columns
// that fill no vector go in one more vector over the row's last four pixels,
// those already blended under coverage 0 (which leaves a pixel as it is);
// rows of fewer than four pixels go to BlendRow<4>.
void BlendRow32(uint8_t *p, const uint8_t *coverage, int32_t count, VokColor colour) {
    const __m128i zero = _mm_setzero_si128();
    // B G R 0 of the colour for two pixels, in 16 bits.
    const __m128i over =
        _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour & 0xFFFFFF)), zero);
    const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
    int32_t column = 0;
    while (count - column >= 4) {
        if (count - column >= 16) {
            const __m128i sixteen =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(coverage + column));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, zero)) == 0xFFFF) {
                column += 16;
                p += 64;
                continue;
            }
        }
        uint32_t four;
        std::memcpy(&four, coverage + column, 4);
        if (four != 0)
            BlendFourPixels(p, _mm_cvtsi32_si128(static_cast<int>(four)), over, colourBytes);
        column += 4;
        p += 16;
    }
    const int32_t left = count - column;
    if (left == 0) return;
    if (count < 4) return BlendRow<4>(p, coverage + column, left, colour);
    uint32_t four;
    std::memcpy(&four, coverage + count - 4, 4);
    four &= ~uint32_t{0} << (8 * (4 - left));  // little-endian: column count - 4 is the low byte
    if (four != 0)
        BlendFourPixels(p - 4 * (4 - left), _mm_cvtsi32_si128(static_cast<int>(four)), over,
                        colourBytes);
}
// The part of the canvas seen from a text's origin (x, y), which bounds
// what a rendering of the text holds, so that every pixel of it is on the
// canvas. False when nothing can be drawn (the canvas is beyond 32 bits of
// the origin, or unusable).
bool VisibleFromText(const PixelCanvas &canvas, int64_t x, int64_t y, PixelBox *visible) {
    const int64_t left = -x, top = -y;
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (left < kMin || left > kMax || top < kMin || top > kMax || !canvas.usable()) return false;
    *visible = {static_cast<int32_t>(left), static_cast<int32_t>(top), canvas.width(),
                canvas.height()};
    return true;
}

// The image's coverage blended pixel by pixel (any depth), its origin at
// (x, y). REQUIRES: the image lies within VisibleFromText's box.
void BlendImagePlain(PixelCanvas &canvas, const TextView &image, int64_t x, int64_t y,
                     VokColor colour) {
    const PixelBox &b = image.box;
    for (int32_t row = 0; row < b.height; ++row) {
        const uint8_t *coverage = image.coverage + static_cast<size_t>(row) * image.stride;
        uint8_t *target = canvas.Row(static_cast<int32_t>(y + b.top + row));
        const auto first = static_cast<size_t>(x + b.left);
        for (int32_t column = 0; column < b.width; ++column)
            if (coverage[column] != 0)
                canvas.BlendIn(target, first + static_cast<size_t>(column), colour,
                               coverage[column]);
    }
}
}  // namespace

void DrawTextPixels(PixelCanvas &canvas, const FontRequest &font, const std::string &text,
                    int64_t x, int64_t y, VokColor colour) {
    PixelBox visible;
    if (!VisibleFromText(canvas, x, y, &visible)) return;
    const TextView image = RenderText(font, text, visible);
    if (canvas.depth() != 24 && canvas.depth() != 32)
        return BlendImagePlain(canvas, image, x, y, colour);
    const PixelBox &b = image.box;
    const size_t bytes = static_cast<size_t>(canvas.depth()) / 8;
    for (int32_t row = 0; row < b.height; ++row) {
        const uint8_t *coverage = image.coverage + static_cast<size_t>(row) * image.stride;
        uint8_t *target = canvas.Row(static_cast<int32_t>(y + b.top + row)) +
                          static_cast<size_t>(x + b.left) * bytes;
        BlendTextRow(target, coverage, b.width, colour, bytes);
    }
}

void BlendTextRow(uint8_t *pixels, const uint8_t *coverage, int32_t count, VokColor colour,
                  size_t bytesPerPixel) {
    if (bytesPerPixel == 4)
        BlendRow32(pixels, coverage, count, colour);
    else
        BlendRow<3>(pixels, coverage, count, colour);
}

void DrawTextPixelsPlain(PixelCanvas &canvas, const FontRequest &font, const std::string &text,
                         int64_t x, int64_t y, VokColor colour) {
    PixelBox visible;
    if (VisibleFromText(canvas, x, y, &visible))
        BlendImagePlain(canvas, ViewOf(RenderTextPlain(font, text, visible)), x, y, colour);
}

}  // namespace vok::host
