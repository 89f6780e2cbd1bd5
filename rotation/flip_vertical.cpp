// FlipVertical: the top-to-bottom mirror image of a 32-bit picture, in a new
// picture of the same size. The source is only read.
#include "methods.h"
#include "mirror_rows.h"
#include "vok/pixels/direct_effect.h"
#include "vok/pixels/progress.h"

namespace vok::rotation {
namespace {

using pixels::ProgressSink;
using pixels::RowLayout;

// Stored result row H - 1 - i = the W pixels of stored source row i, copied
// as one run (the fourth bytes travel along; RowPadding is not written).
// Rows are taken in storage order for both row orders, whatever the headers'
// heights say. REQUIRES: both layouts W x H, 32 bits.
void ReverseRows(const RowLayout &source, const RowLayout &result, const ProgressSink &sink) {
    pixels::WalkRows(source.height, sink, source.height, [&](int32_t i) {
        ReverseRowOrder(source.firstRow, source.rowStride, result.firstRow, result.rowStride,
                        source.height, i, 1, source.rowBytes);
    });
}

}  // namespace

// Holds no lock on return. Nil for a nil, unlockable or malformed source, a
// depth other than 32, and a result the host cannot make or that cannot be
// locked; nothing is reported then.
VokPicture FlipVertical(VokPicture src, VokObject progress) {
    return pixels::RunDirectEffect(
        src, progress, [](uint32_t depth) { return depth == 32; },
        [](const RowLayout &source, const RowLayout &result, uint32_t, const ProgressSink &sink) {
            ReverseRows(source, result, sink);
        });
}

}  // namespace vok::rotation
