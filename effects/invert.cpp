// InvertPicture: a copy of a picture in which every colour byte v becomes
// 255 - v, everywhere or only where a 1-bit mask is set; 1-bit pictures are
// inverted bit by bit. The source is only read.
#include <algorithm>

#include "methods.h"
#include "vok/pixels/channel_rows.h"
#include "vok/pixels/direct_effect.h"
#include "vok/pixels/mask_bits.h"
#include "vok/pixels/progress.h"

namespace vok::effects {
namespace {

using pixels::ProgressSink;
using pixels::RowLayout;

// Rows are walked in storage order: stored source row r goes to stored result
// row r, whatever order each picture's header gives its rows on screen.

// 24- and 32-bit rows: the three colour bytes of every pixel are inverted
// into the result (255 - v is v ^ 255). REQUIRES: both layouts of one size and
// depth.
void InvertRows(const RowLayout &source, const RowLayout &result, const ProgressSink &sink) {
    pixels::MapColorRows(source, result, pixels::InvertMap(), sink);
}

// InvertRows restricted to the set bits of `mask`, stored mask row r serving
// stored source row r.
void InvertMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                  const ProgressSink &sink) {
    pixels::MapColorRowsMasked(source, result, pixels::InvertMap(), mask,
                               pixels::MaskRowOrder::Forward, sink);
}

// 1-bit rows: every byte of the source's row stride, RowPadding included, is
// inverted into the result (the colour table is left as newPicture made it).
// A result whose stride is shorter than the source's gets only as many bytes
// as its own row holds, so no row spills into the next one or past the end.
void InvertBits(const RowLayout &source, const RowLayout &result, const ProgressSink &sink) {
    const size_t rowBytes = std::min(source.rowStride, result.rowStride);
    pixels::WalkRows(source.height, sink, source.height, [&](int32_t r) {
        const uint8_t *in = source.Row(r);
        uint8_t *out = result.Row(r);
        for (size_t k = 0; k < rowBytes; ++k) out[k] = static_cast<uint8_t>(~in[k]);
    });
}

bool IsInvertibleDepth(uint32_t depth) { return depth == 32 || depth == 24 || depth == 1; }

}  // namespace

// Holds no lock on return. The mask (32 and 24 bits only) and the handler are
// borrowed: no reference is taken or given back.
VokPicture InvertPicture(VokPicture p, VokPicture mask, VokObject progress) {
    return pixels::RunDirectEffect(p, progress, IsInvertibleDepth,
                                   [mask](const RowLayout &source, const RowLayout &result,
                                          uint32_t depth, const ProgressSink &sink) {
                                       if (depth == 1)
                                           InvertBits(source, result, sink);
                                       else if (mask != nullptr)
                                           InvertMasked(source, result, mask, sink);
                                       else
                                           InvertRows(source, result, sink);
                                   });
}

}  // namespace vok::effects
