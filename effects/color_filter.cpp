// ColorFilter: a copy of a picture in which red, green and blue each move by
// their own offset and are clamped to 0..255, everywhere or only where a
// 1-bit mask is set. The source is only read.
#include "methods.h"
#include "tone_arithmetic.h"
#include "tone_filter.h"
#include "vok/pixels/channel_rows.h"

namespace vok::effects {
namespace {

using pixels::ProgressSink;
using pixels::RowLayout;

// OffsetByte with each channel's own offset, as saturating byte arithmetic.
void ColorFilterRows(const RowLayout &source, const RowLayout &result,
                     const pixels::ChannelMap &map, const ProgressSink &sink) {
    pixels::MapColorRows(source, result, map, sink);
}

void ColorFilterMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                       const pixels::ChannelMap &map, const ProgressSink &sink) {
    pixels::MapColorRowsMasked(source, result, map, mask, MaskOrderFor(source), sink);
}

bool IsChannelOffset(int32_t offset) { return offset >= -255 && offset <= 255; }

}  // namespace

// Nil for an offset outside -255 .. 255 (before anything is locked or
// reported), a nil, unlockable or other than 24- or 32-bit source, or a
// failed newPicture. Holds no lock on return; mask and handler are borrowed.
VokPicture ColorFilter(VokPicture src, int32_t red, int32_t green, int32_t blue, VokPicture mask,
                       VokObject progress) {
    if (!IsChannelOffset(red) || !IsChannelOffset(green) || !IsChannelOffset(blue) ||
        src == nullptr)
        return nullptr;
    const pixels::ChannelMap map = pixels::OffsetMap(blue, green, red);
    return RunToneFilter(
        src, progress,
        [&](const RowLayout &source, const RowLayout &result, const ProgressSink &sink) {
            if (mask != nullptr)
                ColorFilterMasked(source, result, mask, map, sink);
            else
                ColorFilterRows(source, result, map, sink);
        });
}

}  // namespace vok::effects
