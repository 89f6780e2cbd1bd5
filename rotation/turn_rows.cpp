#include "turn_rows.h"

#include <cstring>

namespace vok::rotation {

namespace {

inline void CopyPixel(const uint8_t *from, uint8_t *to) { std::memcpy(to, from, kTurnPixelBytes); }

// True when truncating `position` toward zero gives an index in [0, limit).
// Decided on the double, so that no out-of-range value is ever converted.
inline bool TruncatesInside(double position, int32_t limit) {
    return position > -1.0 && position < static_cast<double>(limit);
}

// The lower tap index and the 8-bit weight of that tap (0 to 256) for one
// axis. REQUIRES: -1 < position < limit, where the conversion is defined.
struct AxisTaps {
    int32_t low;
    int32_t lowWeight;
};
inline AxisTaps TapsAt(double position) {
    int32_t low = static_cast<int32_t>(position);
    if (position < 0.0) low -= 1;
    const double high = static_cast<double>(low) + 1.0;
    return {low, static_cast<int32_t>(256.0 * (high - position))};
}

inline const uint8_t *TapOrFill(const SourcePixels &source, int32_t x, int32_t y,
                                const FillPixel &fill) {
    if (x < 0 || x >= source.width || y < 0 || y >= source.height) return fill.bytes;
    return source.Pixel(x, y);
}

}  // namespace

FillPixel FillPixelFromColor(uint32_t backColor) {
    return {{static_cast<uint8_t>(backColor & 0xFF), static_cast<uint8_t>((backColor >> 8) & 0xFF),
             static_cast<uint8_t>((backColor >> 16) & 0xFF), 0}};
}

void QuarterTurnRow(const SourcePixels &source, int32_t i, uint8_t *resultRow) {
    for (int32_t j = 0; j < source.height; ++j)
        CopyPixel(source.Pixel(i, source.height - 1 - j), resultRow + static_cast<size_t>(j) * 4);
}

void HalfTurnRow(const SourcePixels &source, int32_t i, uint8_t *resultRow) {
    const uint8_t *sourceRow = source.Pixel(0, source.height - 1 - i);
    for (int32_t j = 0; j < source.width; ++j)
        CopyPixel(sourceRow + static_cast<size_t>(source.width - 1 - j) * 4,
                  resultRow + static_cast<size_t>(j) * 4);
}

void ThreeQuarterTurnRow(const SourcePixels &source, int32_t i, uint8_t *resultRow) {
    for (int32_t j = 0; j < source.height; ++j)
        CopyPixel(source.Pixel(source.width - 1 - i, j), resultRow + static_cast<size_t>(j) * 4);
}

void SampleNearest(const SourcePixels &source, double sx, double sy, const FillPixel &fill,
                   uint8_t *out) {
    if (TruncatesInside(sx, source.width) && TruncatesInside(sy, source.height)) {
        CopyPixel(source.Pixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy)), out);
    } else {
        CopyPixel(fill.bytes, out);
    }
}

void SampleBilinear(const SourcePixels &source, double sx, double sy, const FillPixel &fill,
                    uint8_t *out) {
    // Outside (-1, width) or (-1, height) every tap is the fill pixel, and
    // blending four equal taps gives that pixel back whatever the weights.
    if (!TruncatesInside(sx, source.width) || !TruncatesInside(sy, source.height)) {
        CopyPixel(fill.bytes, out);
        return;
    }
    const AxisTaps column = TapsAt(sx);
    const AxisTaps row = TapsAt(sy);
    const int32_t wx = column.lowWeight;
    const int32_t wy = row.lowWeight;
    const uint8_t *t00 = TapOrFill(source, column.low, row.low, fill);
    const uint8_t *t10 = TapOrFill(source, column.low + 1, row.low, fill);
    const uint8_t *t01 = TapOrFill(source, column.low, row.low + 1, fill);
    const uint8_t *t11 = TapOrFill(source, column.low + 1, row.low + 1, fill);
    for (int k = 0; k < 3; ++k) {
        const int32_t upper = (t10[k] * (256 - wx) + t00[k] * wx) >> 8;
        const int32_t lower = (t11[k] * (256 - wx) + t01[k] * wx) >> 8;
        out[k] = static_cast<uint8_t>((lower * (256 - wy) + upper * wy) >> 8);
    }
    out[3] = t00[3];
}

void NearestTurnRow(const SourcePixels &source, const GeneralTurn &turn, const FillPixel &fill,
                    int32_t y, uint8_t *resultRow) {
    const TurnRowTerms terms = RowTerms(turn, y);
    for (int32_t x = 0; x < turn.width; ++x) {
        const SourcePosition p = PositionInRow(turn, terms, x);
        SampleNearest(source, p.x, p.y, fill, resultRow + static_cast<size_t>(x) * 4);
    }
}

void BilinearTurnRow(const SourcePixels &source, const GeneralTurn &turn, const FillPixel &fill,
                     int32_t y, uint8_t *resultRow) {
    const TurnRowTerms terms = RowTerms(turn, y);
    for (int32_t x = 0; x < turn.width; ++x) {
        const SourcePosition p = PositionInRow(turn, terms, x);
        SampleBilinear(source, p.x, p.y, fill, resultRow + static_cast<size_t>(x) * 4);
    }
}

}  // namespace vok::rotation
