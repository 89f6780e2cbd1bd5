/*
 * Maps the channels of colour rows from one layout to another. Each call prepares its map for the
 * source's pixel size and picks one span routine for the active CPU level up front, so the row
 * walker's callbacks only forward spans.
 */
#include "vok/pixels/channel_rows.h"

namespace vok::pixels {

void MapColorRows(const RowLayout &source, const RowLayout &result, const ChannelMap &map,
                  const ProgressSink &sink) {
    PreparedChannelMap prepared;
    PrepareChannelMap(map, source.bytesPerPixel, &prepared);
    const ChannelMapSpanFn span = ChannelMapSpanFor(ActiveCpuLevel());
    TransformColorSpans(source, result, sink, [&](const uint8_t *in, uint8_t *out, size_t pixels) {
        span(prepared, in, out, pixels);
    });
}

void MapColorRowsMasked(const RowLayout &source, const RowLayout &result, const ChannelMap &map,
                        VokPicture mask, MaskRowOrder order, const ProgressSink &sink) {
    PreparedChannelMap prepared, copy;
    PrepareChannelMap(map, source.bytesPerPixel, &prepared);
    // The identity map copies the colour bytes and keeps the fourth.
    PrepareChannelMap(IdentityMap(), source.bytesPerPixel, &copy);
    const ChannelMapSpanFn span = ChannelMapSpanFor(ActiveCpuLevel());
    // Both callbacks have the same signature, so swapping them would still compile but exchange
    // mapped and copied pixels.
    TransformColorSpansMasked(
        source, result, mask, order, sink,
        [&](const uint8_t *in, uint8_t *out, size_t pixels) { span(prepared, in, out, pixels); },
        [&](const uint8_t *in, uint8_t *out, size_t pixels) { span(copy, in, out, pixels); });
}

}  // namespace vok::pixels
