// NTSCColorFilter: a copy of a 24- or 32-bit picture in which every colour
// byte is limited to the studio range of 8-bit video, 16 to 235, each channel
// on its own, everywhere or only where a 1-bit mask is set. The source is
// only read.
#include "methods.h"
#include "vok/pixels/channel_rows.h"
#include "vok/pixels/direct_effect.h"
#include "vok/pixels/mask_bits.h"
#include "vok/pixels/progress.h"

namespace vok::vmfilters {
namespace {

using pixels::ProgressSink;
using pixels::RowLayout;

constexpr uint8_t kStudioRangeLow = 16;
constexpr uint8_t kStudioRangeHigh = 235;

// Each channel limited to 16..235; values inside the range pass unchanged.
pixels::ChannelMap StudioRangeMap() { return pixels::RangeMap(kStudioRangeLow, kStudioRangeHigh); }

// Every pixel's three colour bytes limited into the result.
// REQUIRES: both layouts of one size and depth (24 or 32).
void NTSCRows(const RowLayout &source, const RowLayout &result, const ProgressSink &sink) {
    pixels::MapColorRows(source, result, StudioRangeMap(), sink);
}

// NTSCRows restricted to the set bits of `mask`: stored mask row r serves
// stored row r whatever either picture's row order. A refused mask leaves the
// result as newPicture made it.
void NTSCMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                const ProgressSink &sink) {
    pixels::MapColorRowsMasked(source, result, StudioRangeMap(), mask,
                               pixels::MaskRowOrder::Forward, sink);
}

bool IsFilteredDepth(uint32_t depth) { return depth == 24 || depth == 32; }

}  // namespace

// Holds no lock on return. Nil for a nil or unlockable source, a depth other
// than 24 or 32, rows that do not fit the picture's memory (a description
// height or biSizeImage of 0 gives no row stride to walk by), and a result
// that the host cannot make or that cannot be locked (it is released again,
// never written).
VokPicture NTSCColorFilter(VokPicture p, VokPicture mask, VokObject progress) {
    return pixels::RunDirectEffect(p, progress, IsFilteredDepth,
                                   [mask](const RowLayout &source, const RowLayout &result,
                                          uint32_t, const ProgressSink &sink) {
                                       if (mask != nullptr)
                                           NTSCMasked(source, result, mask, sink);
                                       else
                                           NTSCRows(source, result, sink);
                                   });
}

}  // namespace vok::vmfilters
