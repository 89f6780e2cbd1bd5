// FlipHorizontal: the left-to-right mirror image of a 32-bit or 1-bit
// picture, in a new picture of the same size and depth. The source is only
// read.
#include "methods.h"
#include "mirror_rows.h"
#include "vok/pixels/direct_effect.h"
#include "vok/pixels/progress.h"
#include "vok/pixels/streamed_rows.h"

namespace vok::rotation {
namespace {

using pixels::ProgressSink;
using pixels::RowLayout;

// Rows are taken in storage order for both row orders: stored source row r
// is mirrored into stored result row r, whatever the headers' heights say.

// 32-bit rows: result pixel j = source pixel W - 1 - j, whole words. Each
// row's RowPadding is not written. REQUIRES: both layouts W x H, 32 bits.
// Pictures of kStreamedMirrorBytes or more are written past the cache.
void MirrorRows32(const RowLayout &source, const RowLayout &result, const ProgressSink &sink) {
    const bool streamed =
        static_cast<uint64_t>(result.height) * result.rowBytes >= kStreamedMirrorBytes;
    pixels::WalkRows(source.height, sink, source.height, [&](int32_t r) {
        MirrorPixelRow32(source.Row(r), result.Row(r), source.width, streamed);
    });
    if (streamed) pixels::FinishStreamedRows();
}

// 1-bit rows: result bit j = source bit W - 1 - j, bit by bit. The bits
// behind pixel W - 1 and the row's fill bytes keep what the new picture
// holds, and its colour table is left as newPicture made it. REQUIRES: both
// layouts W x H, 1 bit.
void MirrorRows1(const RowLayout &source, const RowLayout &result, const ProgressSink &sink) {
    pixels::WalkRows(source.height, sink, source.height,
                     [&](int32_t r) { MirrorBitRow(source.Row(r), result.Row(r), source.width); });
}

}  // namespace

// Holds no lock on return. Nil for a nil, unlockable or malformed source, a
// depth other than 32 and 1, and a result the host cannot make or that
// cannot be locked; nothing is reported then.
VokPicture FlipHorizontal(VokPicture src, VokObject progress) {
    return pixels::RunDirectEffect(
        src, progress, [](uint32_t depth) { return depth == 32 || depth == 1; },
        [](const RowLayout &source, const RowLayout &result, uint32_t depth,
           const ProgressSink &sink) {
            if (depth == 32)
                MirrorRows32(source, result, sink);
            else
                MirrorRows1(source, result, sink);
        });
}

}  // namespace vok::rotation
