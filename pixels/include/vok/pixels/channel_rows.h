// The row walks of the effects whose colour bytes follow a ChannelMap:
// every pixel, or by runs of a 1-bit mask (a pixel whose bit is clear gets
// the source's colour bytes). Rows, reports and the bytes left alone are as
// in TransformColorRows and TransformColorRowsMasked.
#pragma once

#include "vok/pixels/channel_map.h"
#include "vok/pixels/color_rows.h"

namespace vok::pixels {

// REQUIRES: both layouts of one size and depth (24 or 32 bits).
void MapColorRows(const RowLayout &source, const RowLayout &result, const ChannelMap &map,
                  const ProgressSink &sink);

// A refused mask leaves the result unwritten and reports no row.
void MapColorRowsMasked(const RowLayout &source, const RowLayout &result, const ChannelMap &map,
                        VokPicture mask, MaskRowOrder order, const ProgressSink &sink);

// TransformColorSpansMasked with span(in, out, pixels) over the runs of set
// bits and the source's colour bytes (the identity map) over the others.
template <typename Span>
void TransformSpansMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                          MaskRowOrder order, const ProgressSink &sink, Span &&span) {
    PreparedChannelMap copy;
    PrepareChannelMap(IdentityMap(), source.bytesPerPixel, &copy);
    const ChannelMapSpanFn copySpan = ChannelMapSpanFor(ActiveCpuLevel());
    TransformColorSpansMasked(
        source, result, mask, order, sink, span,
        [&](const uint8_t *in, uint8_t *out, size_t pixels) { copySpan(copy, in, out, pixels); });
}

}  // namespace vok::pixels
