// Row routines for the methods whose plug-in keeps its own row routine inside
// the method's file (no header to call it through): the same row walk
// (pixels/color_rows.h) with the per-pixel formula from the plug-in's public
// arithmetic header where there is one. They stand in for the plug-in's
// kernel until it is exposed; the tables mark their rows.
#pragma once

#include <cstring>

#include "blend_weights.h"
#include "tone_arithmetic.h"
#include "vok/pixels/color_rows.h"
#include "vok/pixels/row_layout.h"

namespace vok::bench::standin {

using pixels::RowLayout;

inline const pixels::ProgressSink &NoProgress() {
    static const pixels::ProgressSink sink;
    return sink;
}

inline void InvertRows(const RowLayout &s, const RowLayout &d) {
    pixels::TransformColorRows(s, d, NoProgress(), [](const uint8_t *in, uint8_t *out) {
        out[2] = static_cast<uint8_t>(255 - in[2]);
        out[1] = static_cast<uint8_t>(255 - in[1]);
        out[0] = static_cast<uint8_t>(255 - in[0]);
    });
}

inline void GreyRows(const RowLayout &s, const RowLayout &d) {
    pixels::TransformColorRows(s, d, NoProgress(), [](const uint8_t *in, uint8_t *out) {
        out[0] = out[1] = out[2] = effects::WeightedGrey(in[2], in[1], in[0]);
    });
}

// Brightness and Contrast: one table for all three bytes.
inline void TableRows(const RowLayout &s, const RowLayout &d, const effects::ByteTable &table) {
    pixels::TransformColorRows(s, d, NoProgress(), [&](const uint8_t *in, uint8_t *out) {
        out[2] = table[in[2]];
        out[1] = table[in[1]];
        out[0] = table[in[0]];
    });
}

// ColorFilter: one table per byte.
inline void TableRows(const RowLayout &s, const RowLayout &d, const effects::ByteTable &blue,
                      const effects::ByteTable &green, const effects::ByteTable &red) {
    pixels::TransformColorRows(s, d, NoProgress(), [&](const uint8_t *in, uint8_t *out) {
        out[2] = red[in[2]];
        out[1] = green[in[1]];
        out[0] = blue[in[0]];
    });
}

inline void StudioRangeRows(const RowLayout &s, const RowLayout &d) {
    pixels::TransformColorRows(s, d, NoProgress(), [](const uint8_t *in, uint8_t *out) {
        for (int k = 0; k < 3; ++k) out[k] = in[k] < 16 ? 16 : in[k] > 235 ? 235 : in[k];
    });
}

// The source copied, then `fill` blended over it at (x, y).
inline void BlendRows(const RowLayout &s, const RowLayout &fill, const RowLayout &d, int32_t x,
                      int32_t y, double opacity) {
    const effects::BlendWeights w = effects::BlendWeightsFor(effects::ClampOpacity(opacity));
    for (int32_t r = 0; r < s.height; ++r) std::memcpy(d.Row(r), s.Row(r), s.rowBytes);
    const size_t bpp = s.bytesPerPixel;
    for (int32_t fy = 0; fy < fill.height; ++fy) {
        const uint8_t *over = fill.Row(fy);
        const uint8_t *in = s.Row(y + fy) + static_cast<size_t>(x) * bpp;
        uint8_t *out = d.Row(y + fy) + static_cast<size_t>(x) * bpp;
        for (int32_t n = 0; n < fill.width; ++n, in += bpp, over += bpp, out += bpp)
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<uint8_t>((over[k] * w.take + in[k] * w.keep) >> 8);
    }
}

// The box of pixels that differ from `colour`, found by a scan of every
// pixel, copied out into `d`, whose layout has room for the whole source.
inline void TrimRows(const RowLayout &s, uint32_t colour, uint8_t *d) {
    const uint8_t b = static_cast<uint8_t>(colour), g = static_cast<uint8_t>(colour >> 8),
                  r = static_cast<uint8_t>(colour >> 16);
    int32_t left = s.width, right = 0, top = s.height, bottom = 0;
    const size_t bpp = s.bytesPerPixel;
    for (int32_t y = 0; y < s.height; ++y) {
        const uint8_t *row = s.Row(y);
        for (int32_t x = 0; x < s.width; ++x) {
            const uint8_t *p = row + static_cast<size_t>(x) * bpp;
            if (p[0] != b || p[1] != g || p[2] != r) {
                if (x < left) left = x;
                if (x + 1 > right) right = x + 1;
                if (y < top) top = y;
                bottom = y + 1;
            }
        }
    }
    if (left >= right) return;
    const size_t rowBytes = static_cast<size_t>(right - left) * bpp;
    const size_t stride = (rowBytes + 3) / 4 * 4;
    for (int32_t y = top; y < bottom; ++y)
        std::memcpy(d + stride * static_cast<size_t>(y - top),
                    s.Row(y) + static_cast<size_t>(left) * bpp, rowBytes);
}

}  // namespace vok::bench::standin
