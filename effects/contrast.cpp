// Contrast: a copy of a picture in which every colour byte is spread away
// from (or drawn towards) 128 by the factor ((Value + 100) / 100)^2, in
// doubles, everywhere or only where a 1-bit mask is set. The source is only
// read.
#include "contrast_span.h"
#include "methods.h"
#include "tone_arithmetic.h"
#include "tone_filter.h"
#include "vok/pixels/channel_rows.h"

namespace vok::effects {
namespace {

using pixels::ProgressSink;
using pixels::RowLayout;

// ContrastTable(Value) (the double arithmetic once per byte value), applied
// in vector lanes through its fixed-point form where it has one.
void ContrastRows(const RowLayout &source, const RowLayout &result, const ContrastKernel &kernel,
                  const ProgressSink &sink) {
    const ContrastSpanFn span = ContrastSpanFor(kernel, pixels::ActiveCpuLevel());
    const size_t bytesPerPixel = source.bytesPerPixel;
    pixels::TransformColorSpans(source, result, sink,
                                [&](const uint8_t *in, uint8_t *out, size_t pixels) {
                                    span(kernel, in, out, pixels, bytesPerPixel);
                                });
}

void ContrastMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                    const ContrastKernel &kernel, const ProgressSink &sink) {
    const ContrastSpanFn span = ContrastSpanFor(kernel, pixels::ActiveCpuLevel());
    const size_t bytesPerPixel = source.bytesPerPixel;
    pixels::TransformSpansMasked(source, result, mask, MaskOrderFor(source), sink,
                                 [&](const uint8_t *in, uint8_t *out, size_t pixels) {
                                     span(kernel, in, out, pixels, bytesPerPixel);
                                 });
}

}  // namespace

// Nil for a Value outside -100 .. 100 (before anything is locked or
// reported), a nil, unlockable or other than 24- or 32-bit source, or a
// failed newPicture. Holds no lock on return; mask and handler are borrowed.
VokPicture Contrast(VokPicture src, int32_t value, VokPicture mask, VokObject progress) {
    if (value < -100 || value > 100 || src == nullptr) return nullptr;
    const ContrastKernel kernel = MakeContrastKernel(value);
    return RunToneFilter(
        src, progress,
        [&](const RowLayout &source, const RowLayout &result, const ProgressSink &sink) {
            if (mask != nullptr)
                ContrastMasked(source, result, mask, kernel, sink);
            else
                ContrastRows(source, result, kernel, sink);
        });
}

}  // namespace vok::effects
