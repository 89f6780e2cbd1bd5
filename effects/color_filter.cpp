// ColorFilter: a copy of a picture in which red, green and blue each move by
// their own offset and are clamped to 0..255, everywhere or only where a
// 1-bit mask is set. The source is only read.
#include "methods.h"
#include "tone_arithmetic.h"
#include "tone_filter.h"

namespace vok::effects {
namespace {

using pixels::ProgressSink;
using pixels::RowLayout;

// One OffsetTable per colour byte.
struct ChannelTables {
    ByteTable blue;
    ByteTable green;
    ByteTable red;
};

inline void FilterPixel(const ChannelTables &tables, const uint8_t *in, uint8_t *out) {
    out[2] = tables.red[in[2]];
    out[1] = tables.green[in[1]];
    out[0] = tables.blue[in[0]];
}

void ColorFilterRows(const RowLayout &source, const RowLayout &result, const ChannelTables &tables,
                     const ProgressSink &sink) {
    TransformRows(source, result, sink,
                  [&tables](const uint8_t *in, uint8_t *out) { FilterPixel(tables, in, out); });
}

void ColorFilterMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                       const ChannelTables &tables, const ProgressSink &sink) {
    TransformMasked(source, result, mask, sink,
                    [&tables](const uint8_t *in, uint8_t *out) { FilterPixel(tables, in, out); });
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
    const ChannelTables tables{OffsetTable(blue), OffsetTable(green), OffsetTable(red)};
    return RunToneFilter(
        src, progress,
        [&](const RowLayout &source, const RowLayout &result, const ProgressSink &sink) {
            if (mask != nullptr)
                ColorFilterMasked(source, result, mask, tables, sink);
            else
                ColorFilterRows(source, result, tables, sink);
        });
}

}  // namespace vok::effects
