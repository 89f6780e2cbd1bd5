// Brightness: a copy of a picture in which every colour byte becomes
// clamp(byte + Value), everywhere or only where a 1-bit mask is set. The
// source is only read.
#include "methods.h"
#include "tone_arithmetic.h"
#include "tone_filter.h"

namespace vok::effects {
namespace {

using pixels::ProgressSink;
using pixels::RowLayout;

// OffsetTable(Value) applied to the three colour bytes.
inline void BrightenPixel(const ByteTable &table, const uint8_t *in, uint8_t *out) {
    out[2] = table[in[2]];
    out[1] = table[in[1]];
    out[0] = table[in[0]];
}

void BrightnessRows(const RowLayout &source, const RowLayout &result, const ByteTable &table,
                    const ProgressSink &sink) {
    TransformRows(source, result, sink,
                  [&table](const uint8_t *in, uint8_t *out) { BrightenPixel(table, in, out); });
}

void BrightnessMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                      const ByteTable &table, const ProgressSink &sink) {
    TransformMasked(source, result, mask, sink,
                    [&table](const uint8_t *in, uint8_t *out) { BrightenPixel(table, in, out); });
}

}  // namespace

// Nil for a Value outside -255 .. 255 (before anything is locked or
// reported), a nil, unlockable or other than 24- or 32-bit source, or a
// failed newPicture. Holds no lock on return; mask and handler are borrowed.
VokPicture Brightness(VokPicture src, int32_t value, VokPicture mask, VokObject progress) {
    if (value < -255 || value > 255 || src == nullptr) return nullptr;
    const ByteTable table = OffsetTable(value);
    return RunToneFilter(
        src, progress,
        [&](const RowLayout &source, const RowLayout &result, const ProgressSink &sink) {
            if (mask != nullptr)
                BrightnessMasked(source, result, mask, table, sink);
            else
                BrightnessRows(source, result, table, sink);
        });
}

}  // namespace vok::effects
