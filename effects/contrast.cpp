// Contrast: a copy of a picture in which every colour byte is spread away
// from (or drawn towards) 128 by the factor ((Value + 100) / 100)^2, in
// doubles, everywhere or only where a 1-bit mask is set. The source is only
// read.
#include "methods.h"
#include "tone_arithmetic.h"
#include "tone_filter.h"

namespace vok::effects {
namespace {

using pixels::ProgressSink;
using pixels::RowLayout;

// ContrastTable(Value): ContrastByte for each of the 256 byte values, so the
// double arithmetic runs once per value rather than once per pixel.
inline void ContrastPixel(const ByteTable &table, const uint8_t *in, uint8_t *out) {
    out[2] = table[in[2]];
    out[1] = table[in[1]];
    out[0] = table[in[0]];
}

void ContrastRows(const RowLayout &source, const RowLayout &result, const ByteTable &table,
                  const ProgressSink &sink) {
    TransformRows(source, result, sink,
                  [&table](const uint8_t *in, uint8_t *out) { ContrastPixel(table, in, out); });
}

void ContrastMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                    const ByteTable &table, const ProgressSink &sink) {
    TransformMasked(source, result, mask, sink,
                    [&table](const uint8_t *in, uint8_t *out) { ContrastPixel(table, in, out); });
}

}  // namespace

// Nil for a Value outside -100 .. 100 (before anything is locked or
// reported), a nil, unlockable or other than 24- or 32-bit source, or a
// failed newPicture. Holds no lock on return; mask and handler are borrowed.
VokPicture Contrast(VokPicture src, int32_t value, VokPicture mask, VokObject progress) {
    if (value < -100 || value > 100 || src == nullptr) return nullptr;
    const ByteTable table = ContrastTable(value);
    return RunToneFilter(
        src, progress,
        [&](const RowLayout &source, const RowLayout &result, const ProgressSink &sink) {
            if (mask != nullptr)
                ContrastMasked(source, result, mask, table, sink);
            else
                ContrastRows(source, result, table, sink);
        });
}

}  // namespace vok::effects
