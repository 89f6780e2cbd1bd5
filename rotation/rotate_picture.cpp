// RotatePicture: a 32-bit picture turned by any angle in degrees,
// counter-clockwise on screen for a positive angle. Turns by exactly 90, 180
// and 270 degrees permute whole pixels into a result of the turned size; any
// other angle maps every result pixel back into the source, sampled at the
// nearest pixel or bilinearly, in a result that holds the whole turned
// picture on a background colour. A turn by 0 degrees answers the source
// itself. The source is only read.
#include <algorithm>
#include <cstddef>

#include "general_turn.h"
#include "methods.h"
#include "turn_angle.h"
#include "turn_rows.h"
#include "vok/pixels/host_access.h"
#include "vok/pixels/locked_picture.h"
#include "vok/pixels/progress.h"
#include "vok/pixels/result.h"

namespace vok::rotation {
namespace {

using pixels::LockedPicture;
using pixels::ProgressSink;
using pixels::RowLayout;

constexpr int32_t kExactTurnReportInterval = 20;
constexpr int32_t kGeneralTurnReportInterval = 50;
constexpr int32_t kBilinearMethod = 1;

// The source as the row routines read it, with its row order.
struct TurnSource {
    SourcePixels pixels;
    bool bottomUp = true;
};

// Makes a width x height 32-bit result with newPicture, locks it with
// LockPicture, has writeBand(first, count, rows) fill the rows [first,
// first + count) of the turned picture, bands of `bandRows` rows from row 0
// up, reports (i, height) for every row i of a band that is a multiple of
// `reportInterval` once the band is written, and finishes the result with
// FinishLockedResult (height as the total). Answers the finished picture,
// whose one reference passes to the caller, or nil with nothing held and no
// report made when the result cannot be made or locked.
//
// The turned rows are in the source's storage order, and the angle's sign was
// chosen for the source's row order so that the turn goes the right way on
// screen. The host decides the row order of the result; when it differs from
// the source's, row i is stored at height - 1 - i, so that the result is not
// also mirrored upside down on screen. With equal orders (the usual case)
// row i is stored row i.
template <typename WriteBand>
VokPicture TurnInto(int32_t width, int32_t height, const TurnSource &source, int32_t reportInterval,
                    int32_t bandRows, const ProgressSink &sink, WriteBand &&writeBand) {
    LockedPicture result;
    RowLayout rows;
    if (!pixels::CreateLockedResult(width, height, 32, &result, &rows)) return nullptr;
    const bool reversed = rows.bottomUp != source.bottomUp;
    ResultRows turned;
    turned.base = rows.Row(reversed ? height - 1 : 0);
    turned.stride =
        reversed ? -static_cast<ptrdiff_t>(rows.rowStride) : static_cast<ptrdiff_t>(rows.rowStride);
    for (int32_t first = 0; first < height; first += bandRows) {
        const int32_t count = std::min(bandRows, height - first);
        writeBand(first, count, turned);
        for (int32_t i = first; i < first + count; ++i)
            if (i % reportInterval == 0) pixels::ReportProgress(sink, i, height);
    }
    return pixels::FinishLockedResult(&result, height, sink);
}

// A turn by 90 degrees: an H x W result, R(i, j) = P(i, H - 1 - j).
VokPicture RotateQuarterTurn(const TurnSource &source, const ProgressSink &sink) {
    const SourcePixels &p = source.pixels;
    return TurnInto(p.height, p.width, source, kExactTurnReportInterval, kTurnBandRows, sink,
                    [&](int32_t first, int32_t count, const ResultRows &rows) {
                        QuarterTurnBand(p, first, count, rows);
                    });
}

// A turn by 180 degrees: a W x H result, R(i, j) = P(W - 1 - j, H - 1 - i).
VokPicture RotateHalfTurn(const TurnSource &source, const ProgressSink &sink) {
    const SourcePixels &p = source.pixels;
    return TurnInto(
        p.width, p.height, source, kExactTurnReportInterval, 1, sink,
        [&](int32_t i, int32_t, const ResultRows &rows) { HalfTurnRow(p, i, rows.Row(i)); });
}

// A turn by 270 degrees: an H x W result, R(i, j) = P(W - 1 - i, j).
VokPicture RotateThreeQuarterTurn(const TurnSource &source, const ProgressSink &sink) {
    const SourcePixels &p = source.pixels;
    return TurnInto(p.height, p.width, source, kExactTurnReportInterval, kTurnBandRows, sink,
                    [&](int32_t first, int32_t count, const ResultRows &rows) {
                        ThreeQuarterTurnBand(p, first, count, rows);
                    });
}

// Any other angle, bilinear: nil when the bounding size does not fit the
// host's integers.
VokPicture RotateBilinear(const TurnSource &source, double degrees, VokColor backColor,
                          const ProgressSink &sink) {
    GeneralTurn turn;
    if (!PlanGeneralTurn(source.pixels.width, source.pixels.height, degrees, &turn)) return nullptr;
    const FillPixel fill = FillPixelFromColor(backColor);
    return TurnInto(turn.width, turn.height, source, kGeneralTurnReportInterval, 1, sink,
                    [&](int32_t y, int32_t, const ResultRows &rows) {
                        BilinearTurnRow(source.pixels, turn, fill, y, rows.Row(y));
                    });
}

// Any other angle, nearest pixel: likewise.
VokPicture RotateNearest(const TurnSource &source, double degrees, VokColor backColor,
                         const ProgressSink &sink) {
    GeneralTurn turn;
    if (!PlanGeneralTurn(source.pixels.width, source.pixels.height, degrees, &turn)) return nullptr;
    const FillPixel fill = FillPixelFromColor(backColor);
    return TurnInto(turn.width, turn.height, source, kGeneralTurnReportInterval, 1, sink,
                    [&](int32_t y, int32_t, const ResultRows &rows) {
                        NearestTurnRow(source.pixels, turn, fill, y, rows.Row(y));
                    });
}

// The work for a source of 32 bits: the source itself with one added
// reference for 0 degrees, else a new picture or nil. `degrees` is in storage
// coordinates and reduced.
VokPicture Turn(VokPicture src, const TurnSource &source, double degrees, VokColor backColor,
                int32_t method, const ProgressSink &sink) {
    if (degrees == 0.0) {
        pixels::LockObject(src);
        return src;
    }
    if (degrees == 90.0) return RotateQuarterTurn(source, sink);
    if (degrees == 180.0) return RotateHalfTurn(source, sink);
    if (degrees == 270.0) return RotateThreeQuarterTurn(source, sink);
    if (method == kBilinearMethod) return RotateBilinear(source, degrees, backColor, sink);
    return RotateNearest(source, degrees, backColor, sink);
}

}  // namespace

// The source is locked while the result is made and finished, and unlocked
// before returning. Nil for a nil, unlockable or malformed source, one that
// is not 32 bits deep, an infinite or NaN angle, and a result the host cannot
// make; nothing is reported then.
VokPicture RotatePicture(VokPicture src, double angle, VokColor backColor, int32_t method,
                         VokObject progress) {
    if (src == nullptr) return nullptr;
    const ProgressSink sink = pixels::ResolveProgressSink(progress);
    LockedPicture locked;
    if (!pixels::LockPicture(src, &locked)) return nullptr;

    VokPicture result = nullptr;
    RowLayout rows;
    if (pixels::LockedRows(locked, &rows) && rows.depth == 32) {
        TurnSource source;
        source.pixels = {rows.firstRow, rows.rowStride, rows.width, rows.height};
        source.bottomUp = rows.bottomUp;
        // In storage coordinates a positive angle turns counter-clockwise on
        // screen only when the rows are stored bottom-up; top-down rows turn
        // the other way, so the angle is negated for them.
        const double storageAngle = rows.bottomUp ? angle : -angle;
        double degrees = 0.0;
        if (ReduceTurnAngle(storageAngle, &degrees))
            result = Turn(src, source, degrees, backColor, method, sink);
    }
    pixels::UnlockPicture(&locked);
    return result;
}

}  // namespace vok::rotation
