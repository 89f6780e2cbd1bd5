// Brightness: a copy of a picture in which every colour byte becomes
// clamp(byte + Value), everywhere or only where a 1-bit mask is set. The
// source is only read.
#include "methods.h"
#include "tone_arithmetic.h"
#include "tone_filter.h"
#include "vok/pixels/channel_rows.h"

namespace vok::effects {
namespace {

using pixels::ProgressSink;
using pixels::RowLayout;

// clamp(byte + Value) of the three colour bytes (OffsetByte), as saturating
// byte arithmetic.
void BrightnessRows(const RowLayout &source, const RowLayout &result, const pixels::ChannelMap &map,
                    const ProgressSink &sink) {
    pixels::MapColorRows(source, result, map, sink);
}

void BrightnessMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                      const pixels::ChannelMap &map, const ProgressSink &sink) {
    pixels::MapColorRowsMasked(source, result, map, mask, MaskOrderFor(source), sink);
}

}  // namespace

// Nil for a Value outside -255 .. 255 (before anything is locked or
// reported), a nil, unlockable or other than 24- or 32-bit source, or a
// failed newPicture. Holds no lock on return; mask and handler are borrowed.
VokPicture Brightness(VokPicture src, int32_t value, VokPicture mask, VokObject progress) {
    if (value < -255 || value > 255 || src == nullptr) return nullptr;
    const pixels::ChannelMap map = pixels::OffsetMap(value, value, value);
    return RunToneFilter(
        src, progress,
        [&](const RowLayout &source, const RowLayout &result, const ProgressSink &sink) {
            if (mask != nullptr)
                BrightnessMasked(source, result, mask, map, sink);
            else
                BrightnessRows(source, result, map, sink);
        });
}

}  // namespace vok::effects
