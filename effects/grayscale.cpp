// GrayScale: a copy of a picture in which each pixel's three colour bytes
// take one grey value, everywhere or only where a 1-bit mask is set. Types 0
// and 1 weigh green, red and blue by 0.587, 0.299 and 0.114; type 2 averages
// them; every other type weighs them 4 : 3 : 2 in integers. The source is
// only read.
#include "grey_span.h"
#include "methods.h"
#include "tone_arithmetic.h"
#include "tone_filter.h"
#include "vok/pixels/channel_rows.h"

namespace vok::effects {
namespace {

using pixels::ProgressSink;
using pixels::RowLayout;

inline void SetGrey(uint8_t *out, uint8_t grey) {
    out[2] = grey;
    out[1] = grey;
    out[0] = grey;
}

inline void AveragePixel(const uint8_t *in, uint8_t *out) {
    SetGrey(out, AverageGrey(in[2], in[1], in[0]));
}
inline void IntegerWeightedPixel(const uint8_t *in, uint8_t *out) {
    SetGrey(out, IntegerWeightedGrey(in[2], in[1], in[0]));
}

bool IsLuminanceType(int32_t type) { return type == 0 || type == 1; }

// Types 0 and 1: WeightedGrey in vector lanes (GreySpanFor).
void GrayScaleLuminanceRows(const RowLayout &source, const RowLayout &result,
                            const ProgressSink &sink) {
    const GreySpanFn span = GreySpanFor(pixels::ActiveCpuLevel());
    const size_t bytesPerPixel = source.bytesPerPixel;
    pixels::TransformColorSpans(source, result, sink,
                                [&](const uint8_t *in, uint8_t *out, size_t pixels) {
                                    span(in, out, pixels, bytesPerPixel);
                                });
}

// Type 2.
void GrayScaleAverageRows(const RowLayout &source, const RowLayout &result,
                          const ProgressSink &sink) {
    TransformRows(source, result, sink, AveragePixel);
}

// Every type other than 0, 1 and 2, negative ones included.
void GrayScaleIntegerRows(const RowLayout &source, const RowLayout &result,
                          const ProgressSink &sink) {
    TransformRows(source, result, sink, IntegerWeightedPixel);
}

// Types 0 and 1 where the mask is set.
void GrayScaleLuminanceMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                              const ProgressSink &sink) {
    const GreySpanFn span = GreySpanFor(pixels::ActiveCpuLevel());
    const size_t bytesPerPixel = source.bytesPerPixel;
    pixels::TransformSpansMasked(source, result, mask, MaskOrderFor(source), sink,
                                 [&](const uint8_t *in, uint8_t *out, size_t pixels) {
                                     span(in, out, pixels, bytesPerPixel);
                                 });
}

// Every other type where the mask is set: the average for type 2, the
// integer weights otherwise.
void GrayScaleOtherMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                          int32_t type, const ProgressSink &sink) {
    if (type == 2)
        TransformMasked(source, result, mask, sink, AveragePixel);
    else
        TransformMasked(source, result, mask, sink, IntegerWeightedPixel);
}

}  // namespace

// Nil for a nil, unlockable or other than 24- or 32-bit source, or a failed
// newPicture; every grayscaleTypeValue is accepted. Holds no lock on return;
// mask and handler are borrowed.
VokPicture GrayScale(VokPicture src, int32_t grayscaleTypeValue, VokPicture mask,
                     VokObject progress) {
    if (src == nullptr) return nullptr;
    const int32_t type = grayscaleTypeValue;
    return RunToneFilter(
        src, progress,
        [&](const RowLayout &source, const RowLayout &result, const ProgressSink &sink) {
            if (mask != nullptr) {
                if (IsLuminanceType(type))
                    GrayScaleLuminanceMasked(source, result, mask, sink);
                else
                    GrayScaleOtherMasked(source, result, mask, type, sink);
            } else if (IsLuminanceType(type)) {
                GrayScaleLuminanceRows(source, result, sink);
            } else if (type == 2) {
                GrayScaleAverageRows(source, result, sink);
            } else {
                GrayScaleIntegerRows(source, result, sink);
            }
        });
}

}  // namespace vok::effects
