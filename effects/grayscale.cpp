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

bool IsLuminanceType(int32_t type) { return type == 0 || type == 1; }

// The span of a type, in vector lanes at the widest level: WeightedGrey for
// types 0 and 1, AverageGrey for type 2, IntegerWeightedGrey for every other
// type, negative ones included.
GreySpanFn GreySpanOfType(int32_t type) {
    const pixels::CpuLevel level = pixels::ActiveCpuLevel();
    if (IsLuminanceType(type)) return GreySpanFor(level);
    if (type == 2) return AverageGreySpanFor(level);
    return IntegerGreySpanFor(level);
}

// Types 0 and 1 (GreySpanFor), type 2 (AverageGreySpanFor) and the others
// (IntegerGreySpanFor): one routine over the span of the type.
void GrayScaleRows(const RowLayout &source, const RowLayout &result, int32_t type,
                   const ProgressSink &sink) {
    const GreySpanFn span = GreySpanOfType(type);
    const size_t bytesPerPixel = source.bytesPerPixel;
    pixels::TransformColorSpans(source, result, sink,
                                [&](const uint8_t *in, uint8_t *out, size_t pixels) {
                                    span(in, out, pixels, bytesPerPixel);
                                });
}

// The same where the mask is set.
void GrayScaleMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                     int32_t type, const ProgressSink &sink) {
    const GreySpanFn span = GreySpanOfType(type);
    const size_t bytesPerPixel = source.bytesPerPixel;
    pixels::TransformSpansMasked(source, result, mask, MaskOrderFor(source), sink,
                                 [&](const uint8_t *in, uint8_t *out, size_t pixels) {
                                     span(in, out, pixels, bytesPerPixel);
                                 });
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
            if (mask != nullptr)
                GrayScaleMasked(source, result, mask, type, sink);
            else
                GrayScaleRows(source, result, type, sink);
        });
}

}  // namespace vok::effects
