// Bilinear interpolation and box shrinking over explicit rows, pixel by
// pixel as the rules are written: the oracle of the fast routines.
#include "scale_rows.h"

#include <cmath>

namespace vok::effects3 {
namespace {

// One box-filtered line: `inCount` source pixels `inStep` bytes apart become
// `outCount` result pixels `outStep` bytes apart. Sums are 64-bit so that a
// box of millions of pixels cannot overflow them.
// REQUIRES: 1 <= outCount <= inCount.
void ShrinkLine(const uint8_t *in, size_t inStep, int32_t inCount, uint8_t *out, size_t outStep,
                int32_t outCount) {
    const double ratio = static_cast<double>(inCount) / outCount;
    double pos = 0.0;
    int64_t sum[3] = {0, 0, 0};
    int32_t o = 0;
    for (int32_t i = 0; i < inCount; ++i) {
        const uint8_t *v = in + static_cast<size_t>(i) * inStep;
        pos += 1.0;
        if (pos < ratio) {
            for (int k = 0; k < 3; ++k) sum[k] += v[k];
            continue;
        }
        // The pixel closes the box: the part w inside it is added, the part
        // e beyond it starts the next box.
        const double e = pos - ratio;
        const double w = 1.0 - e;
        for (int k = 0; k < 3; ++k) sum[k] += static_cast<int64_t>(std::trunc(v[k] * w));
        if (o < outCount) {
            uint8_t *target = out + static_cast<size_t>(o) * outStep;
            for (int k = 0; k < 3; ++k)
                target[k] = ChannelByte(static_cast<double>(sum[k]) / ratio);
            ++o;
        }
        for (int k = 0; k < 3; ++k) sum[k] = static_cast<int64_t>(std::trunc(v[k] * e));
        pos = e;
    }
    // The last, partial box is divided by its own width.
    if (o < outCount && pos > 0.0) {
        uint8_t *target = out + static_cast<size_t>(o) * outStep;
        for (int k = 0; k < 3; ++k) target[k] = ChannelByte(static_cast<double>(sum[k]) / pos);
    }
}

}  // namespace

void BilinearResamplePlain(const pixels::RowLayout &source, const pixels::RowLayout &result,
                           const pixels::ProgressSink &sink) {
    if (!IsColorPair(source, result)) return;
    const int32_t sW = source.width, sH = source.height;
    const int32_t dW = result.width, dH = result.height;
    const size_t bytesPerPixel = source.bytesPerPixel;
    const double xr = static_cast<double>(sW) / dW;
    const double yr = static_cast<double>(sH) / dH;
    for (int32_t y = 0; y < dH; ++y) {
        const double fy = y * yr;
        // y × yr stays below sH for every y < dH; the bound only guarantees
        // that no row outside the source is ever formed.
        int32_t y0 = static_cast<int32_t>(std::trunc(fy));
        if (y0 > sH - 1) y0 = sH - 1;
        const int32_t y1 = y0 + 1 < sH ? y0 + 1 : y0;
        const double wy = fy - y0;
        const uint8_t *upper = source.Row(y0);  // the row at y0 and the one after it
        const uint8_t *lower = source.Row(y1);
        uint8_t *out = result.Row(y);
        for (int32_t x = 0; x < dW; ++x, out += bytesPerPixel) {
            const double fx = x * xr;
            int32_t x0 = static_cast<int32_t>(std::trunc(fx));
            if (x0 > sW - 1) x0 = sW - 1;
            const int32_t x1 = x0 + 1 < sW ? x0 + 1 : x0;
            const double wx = fx - x0;
            const uint8_t *p00 = upper + static_cast<size_t>(x0) * bytesPerPixel;
            const uint8_t *p01 = upper + static_cast<size_t>(x1) * bytesPerPixel;
            const uint8_t *p10 = lower + static_cast<size_t>(x0) * bytesPerPixel;
            const uint8_t *p11 = lower + static_cast<size_t>(x1) * bytesPerPixel;
            for (int k = 0; k < 3; ++k) {
                out[k] = ChannelByte(wy * (wx * p11[k] + (1.0 - wx) * p10[k]) +
                                     (1.0 - wy) * (wx * p01[k] + (1.0 - wx) * p00[k]));
            }
        }
        pixels::ReportRowProgress(sink, y, dH);
    }
}

void BoxShrinkHorizontalPlain(const pixels::RowLayout &source, const pixels::RowLayout &result,
                              const pixels::ProgressSink &sink) {
    if (!IsColorPair(source, result) || result.height != source.height ||
        result.width > source.width)
        return;
    const size_t bytesPerPixel = source.bytesPerPixel;
    pixels::WalkRows(source.height, sink, source.height, [&](int32_t y) {
        ShrinkLine(source.Row(y), bytesPerPixel, source.width, result.Row(y), bytesPerPixel,
                   result.width);
    });
}

void BoxShrinkVerticalPlain(const pixels::RowLayout &source, const pixels::RowLayout &result,
                            const pixels::ProgressSink &sink) {
    if (!IsColorPair(source, result) || result.width != source.width ||
        result.height > source.height)
        return;
    const size_t bytesPerPixel = source.bytesPerPixel;
    for (int32_t x = 0; x < source.width; ++x) {
        const size_t offset = static_cast<size_t>(x) * bytesPerPixel;
        ShrinkLine(source.Row(0) + offset, source.rowStride, source.height, result.Row(0) + offset,
                   result.rowStride, result.height);
        pixels::ReportRowProgress(sink, x, source.width);
    }
}

}  // namespace vok::effects3
