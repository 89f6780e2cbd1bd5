// The table readings of MotionBlurRows against the plain rule: the same bytes
// everywhere in the result and the same progress reports, on random pictures
// and paths of every kind, with and without masks; and DivideSamples against
// the integer division over its whole domain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "motion_blur_rows.h"
#include "vok/pixels/cpu_features.h"

namespace vok::effects3 {
namespace {

struct Rows {
    std::vector<uint8_t> bytes;
    pixels::RowLayout layout;
};

Rows RandomRows(std::mt19937 &rng, int32_t width, int32_t height, size_t bytesPerPixel,
                size_t padding, bool bottomUp) {
    Rows rows;
    rows.layout.width = width;
    rows.layout.height = height;
    rows.layout.bytesPerPixel = bytesPerPixel;
    rows.layout.depth = static_cast<uint32_t>(bytesPerPixel * 8);
    rows.layout.rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    rows.layout.rowPadding = padding;
    rows.layout.rowStride = rows.layout.rowBytes + padding;
    rows.layout.bottomUp = bottomUp;
    rows.bytes.resize(rows.layout.rowStride * static_cast<size_t>(height));
    for (uint8_t &b : rows.bytes) b = static_cast<uint8_t>(rng());
    rows.layout.firstRow = rows.bytes.data();
    return rows;
}

Rows Copy(const Rows &rows) {
    Rows copy = rows;
    copy.layout.firstRow = copy.bytes.data();
    return copy;
}

// A random mask of at least width x height, its stride padded.
struct Mask {
    std::vector<uint8_t> bytes;
    pixels::MaskBits bits;
};
Mask RandomMask(std::mt19937 &rng, int32_t width, int32_t height) {
    Mask mask;
    mask.bits.width = width + static_cast<int32_t>(rng() % 9);
    mask.bits.height = height + static_cast<int32_t>(rng() % 3);
    mask.bits.rowStride = (static_cast<size_t>(mask.bits.width) + 7) / 8 + rng() % 4;
    mask.bytes.resize(mask.bits.rowStride * static_cast<size_t>(mask.bits.height));
    // Mostly set, mostly clear or mixed.
    const uint32_t style = rng() % 3;
    for (uint8_t &b : mask.bytes) {
        const uint8_t r = static_cast<uint8_t>(rng());
        b = style == 0   ? r
            : style == 1 ? static_cast<uint8_t>(r | (rng() & 0xFF))
                         : static_cast<uint8_t>(r & (rng() & 0xFF));
    }
    mask.bits.firstRow = mask.bytes.data();
    return mask;
}

// A random source, a result to write over (random too, so that bytes left
// alone show) with the source's padding, and a mask, used one time in
// `maskOdds`.
struct BlurCase {
    Rows source, result;
    bool masked = false;
    Mask mask;
    const pixels::MaskBits *Bits() const { return masked ? &mask.bits : nullptr; }
};
BlurCase RandomCase(std::mt19937 &rng, int32_t width, int32_t height, size_t bytesPerPixel,
                    bool bottomUp, int maxPadding, int maskOdds) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    BlurCase blurCase;
    blurCase.source = RandomRows(rng, width, height, bytesPerPixel, pick(0, maxPadding), bottomUp);
    blurCase.result =
        RandomRows(rng, width, height, bytesPerPixel, blurCase.source.layout.rowPadding, bottomUp);
    blurCase.masked = pick(0, maskOdds - 1) == 0;
    blurCase.mask = RandomMask(rng, width, height);
    return blurCase;
}

using Reports = std::vector<std::pair<int32_t, int32_t>>;
void Record(VokObject handler, int32_t value, int32_t total) {
    reinterpret_cast<Reports *>(handler)->emplace_back(value, total);
}

enum class Form { Dispatched, Shifted, Gather, SpinEstimated, SpinExact };

// The result bytes and reports of one form on a copy of `result`.
std::pair<std::vector<uint8_t>, Reports> RunForm(Form form, const BlurPath &path,
                                                 const Rows &source, const Rows &result,
                                                 const pixels::MaskBits *mask, bool plain) {
    Rows out = Copy(result);
    Reports reports;
    pixels::ProgressSink sink;
    sink.onProgress = &Record;
    sink.handler = reinterpret_cast<VokObject>(&reports);
    if (plain)
        MotionBlurRowsPlain(path, source.layout, out.layout, mask, sink);
    else if (form == Form::Dispatched)
        MotionBlurRows(path, source.layout, out.layout, mask, sink);
    else if (form == Form::SpinEstimated || form == Form::SpinExact)
        MotionBlurRowsSpin(
            path, source.layout, out.layout, mask, sink,
            form == Form::SpinEstimated ? SpinSampling::Estimated : SpinSampling::Exact);
    else
        MotionBlurRowsByTables(
            path, source.layout, out.layout, mask, sink,
            form == Form::Shifted ? TableReading::Shifted : TableReading::Gather);
    return {out.bytes, reports};
}

// Angles where the steps hit whole columns and rows exactly, or nearly.
double PickAngle(std::mt19937 &rng) {
    const double special[] = {0.0,  90.0,  180.0,  270.0, 360.0, 720.0, -90.0,
                              45.0, 135.0, -180.0, 1e6,   30.0,  1e-300};
    if (rng() % 2) return special[rng() % (sizeof special / sizeof special[0])];
    return std::uniform_real_distribution<double>(-1000.0, 1000.0)(rng);
}

int32_t PickDistance(std::mt19937 &rng, BlurKind kind) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    switch (pick(0, 4)) {
        case 0:
            return 0;
        case 1:
            return pick(-3, 3);
        case 2:
            return kind == BlurKind::Zoom ? pick(-300, 300) : pick(-40, 40);
        case 3:
            return pick(0, 1) ? std::numeric_limits<int32_t>::max()
                              : std::numeric_limits<int32_t>::min();
        default:
            return pick(-12, 12);
    }
}

TEST(MotionBlurEquality, TablesEqualThePlainRule) {
    std::mt19937 rng(4101);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int tabled = 0, spun = 0;
    for (int run = 0; run < 1500; ++run) {
        const BlurKind kind = static_cast<BlurKind>(pick(0, 2));
        const size_t bytesPerPixel = pick(0, 1) ? 4 : 3;
        const bool bottomUp = pick(0, 1) != 0;
        const int32_t width = pick(0, 2) ? pick(1, 20) : pick(1, 140);
        const int32_t height = pick(0, 2) ? pick(1, 20) : pick(1, 70);
        const int32_t repetitions = pick(0, 5) == 0   ? pick(-3, 1)
                                    : pick(0, 5) == 0 ? pick(250, 300)
                                                      : pick(2, 14);
        const double angle = PickAngle(rng);
        const int32_t distance = PickDistance(rng, kind);
        double reduced = 0.0;
        ASSERT_TRUE(ReduceBlurAngle(angle, bottomUp, &reduced));
        const BlurPath path = MakeBlurPath(kind, repetitions, reduced, distance, width, height);
        const BlurCase blurCase = RandomCase(rng, width, height, bytesPerPixel, bottomUp, 5, 4);
        const Rows &source = blurCase.source, &result = blurCase.result;
        const bool masked = blurCase.masked;
        const pixels::MaskBits *bits = blurCase.Bits();
        SCOPED_TRACE(::testing::Message()
                     << "run " << run << ": kind " << static_cast<int>(kind) << ", " << width << "x"
                     << height << "x" << bytesPerPixel << (bottomUp ? " bottom-up" : "")
                     << ", repetitions " << repetitions << ", angle " << angle << ", distance "
                     << distance << (masked ? ", masked" : ""));
        const auto plain = RunForm(Form::Dispatched, path, source, result, bits, true);
        ASSERT_EQ(RunForm(Form::Dispatched, path, source, result, bits, false), plain);
        if (FitsSpinEstimates(path)) {
            ++spun;
            ASSERT_EQ(RunForm(Form::SpinEstimated, path, source, result, bits, false), plain);
            ASSERT_EQ(RunForm(Form::SpinExact, path, source, result, bits, false), plain);
        }
        if (!FitsSampleTables(path)) continue;
        ++tabled;
        ASSERT_EQ(RunForm(Form::Shifted, path, source, result, bits, false), plain);
        ASSERT_EQ(RunForm(Form::Gather, path, source, result, bits, false), plain);
    }
    EXPECT_GT(tabled, 700);
    EXPECT_GT(spun, 300);
}

// Spins on larger pictures, where most samples are estimated and a few lie
// close enough to a whole number to follow the rule, at every vector level of
// the estimates; distances 0 and 1 make every pixel stationary; widths around
// the tiles and vectors of the estimates, steps past one chunk of them.
TEST(MotionBlurEquality, SpinEstimatesEqualThePlainRule) {
    std::mt19937 rng(4102);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int run = 0; run < 80; ++run) {
        const int32_t width = pick(0, 2) == 0 ? pick(1, 40) : pick(1, 160);
        const int32_t height = pick(1, 120);
        const size_t bytesPerPixel = pick(0, 1) ? 4 : 3;
        const bool bottomUp = pick(0, 1) != 0;
        const int32_t distance = pick(0, 5) == 0   ? pick(0, 1)
                                 : pick(0, 3) == 0 ? pick(-2000, 2000)
                                                   : pick(-9, 9);
        const int32_t repetitions = pick(0, 5) == 0 ? pick(60, 140) : pick(-1, 24);
        const BlurPath path =
            MakeBlurPath(BlurKind::Spin, repetitions, 0.0, distance, width, height);
        if (!FitsSpinEstimates(path)) continue;
        const BlurCase blurCase = RandomCase(rng, width, height, bytesPerPixel, bottomUp, 3, 4);
        const Rows &source = blurCase.source, &result = blurCase.result;
        const bool masked = blurCase.masked;
        const pixels::MaskBits *bits = blurCase.Bits();
        SCOPED_TRACE(::testing::Message()
                     << "run " << run << ": " << width << "x" << height << "x" << bytesPerPixel
                     << (bottomUp ? " bottom-up" : "") << ", repetitions " << repetitions
                     << ", distance " << distance << (masked ? ", masked" : ""));
        const auto plain = RunForm(Form::Dispatched, path, source, result, bits, true);
        for (pixels::CpuLevel level : {pixels::CpuLevel::Avx2, pixels::CpuLevel::Sse2}) {
            pixels::ScopedCpuLevelLimit limit(level);
            SCOPED_TRACE(::testing::Message() << "level " << static_cast<int>(level));
            ASSERT_EQ(RunForm(Form::SpinEstimated, path, source, result, bits, false), plain);
            ASSERT_EQ(RunForm(Form::Dispatched, path, source, result, bits, false), plain);
        }
        ASSERT_EQ(RunForm(Form::SpinExact, path, source, result, bits, false), plain);
    }
}

// Which walks a random spin is compared in: the estimated walk at AVX2 and
// SSE2 always; the exact-only walk; the dispatched walk at both levels too.
enum class SpinForms { Estimated, AndExact, AndExactAndDispatched };

// A random spin of this shape (source, result and mask drawn from `rng`): the
// walks `forms` names give the plain rule's bytes and reports, which land in
// *plain.
void ExpectSpinsEqualThePlainRule(std::mt19937 &rng, int run, int32_t width, int32_t height,
                                  size_t bytesPerPixel, bool bottomUp, int32_t repetitions,
                                  int32_t distance, SpinForms forms,
                                  std::pair<std::vector<uint8_t>, Reports> *plain) {
    const BlurPath path = MakeBlurPath(BlurKind::Spin, repetitions, 0.0, distance, width, height);
    const BlurCase blurCase = RandomCase(rng, width, height, bytesPerPixel, bottomUp, 3, 3);
    const pixels::MaskBits *bits = blurCase.Bits();
    SCOPED_TRACE(::testing::Message()
                 << "run " << run << ": " << width << "x" << height << "x" << bytesPerPixel
                 << (bottomUp ? " bottom-up" : "") << ", repetitions " << repetitions
                 << ", distance " << distance << (blurCase.masked ? ", masked" : ""));
    *plain = RunForm(Form::Dispatched, path, blurCase.source, blurCase.result, bits, true);
    for (pixels::CpuLevel level : {pixels::CpuLevel::Avx2, pixels::CpuLevel::Sse2}) {
        pixels::ScopedCpuLevelLimit limit(level);
        if (forms == SpinForms::AndExactAndDispatched) {
            ASSERT_EQ(
                RunForm(Form::Dispatched, path, blurCase.source, blurCase.result, bits, false),
                *plain);
        }
        ASSERT_EQ(RunForm(Form::SpinEstimated, path, blurCase.source, blurCase.result, bits, false),
                  *plain);
    }
    if (forms != SpinForms::Estimated) {
        ASSERT_EQ(RunForm(Form::SpinExact, path, blurCase.source, blurCase.result, bits, false),
                  *plain);
    }
}

// Spins whose steps never turn (distance 0, or 1 before the even rule, or
// -1, which becomes -2 and does turn): every pixel's one position, a row at
// a time, against the plain rule, with and without masks, in both row orders,
// with no steps at all and with many.
TEST(MotionBlurEquality, SpinsThatDoNotTurnEqualThePlainRule) {
    std::mt19937 rng(4103);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int run = 0; run < 60; ++run) {
        const int32_t width = pick(0, 2) == 0 ? pick(1, 9) : pick(1, 300);
        const int32_t height = pick(0, 2) == 0 ? pick(1, 9) : pick(1, 200);
        const size_t bytesPerPixel = pick(0, 1) ? 4 : 3;
        const bool bottomUp = pick(0, 1) != 0;
        const int32_t distance = pick(-1, 1);
        const int32_t repetitions = pick(0, 4) == 0 ? pick(-2, 1) : pick(2, 40);
        std::pair<std::vector<uint8_t>, Reports> plain;
        ExpectSpinsEqualThePlainRule(rng, run, width, height, bytesPerPixel, bottomUp, repetitions,
                                     distance, SpinForms::AndExactAndDispatched, &plain);
        if (HasFatalFailure()) return;
    }
}

// Spins whose step that does not turn (k = half) falls at the start, the end
// or the middle of a chunk of estimates, in the first chunk or a later one,
// with pixels that stop before it (large distances leave the picture early)
// and after it.
TEST(MotionBlurEquality, SpinsEqualThePlainRuleWhereverTheUnturnedStepFalls) {
    std::mt19937 rng(4105);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int32_t repetitionsTable[] = {2, 3, 4, 127, 128, 129, 130, 131, 255, 256, 257, 258};
    const int32_t distances[] = {2, -2, 10, -10, 2000, -1999};
    int run = 0;
    for (int32_t repetitions : repetitionsTable)
        for (int32_t distance : distances) {
            const int32_t width = pick(1, 90), height = pick(1, 60);
            const size_t bytesPerPixel = pick(0, 1) ? 4 : 3;
            const bool bottomUp = pick(0, 1) != 0;
            std::pair<std::vector<uint8_t>, Reports> plain;
            ExpectSpinsEqualThePlainRule(rng, run++, width, height, bytesPerPixel, bottomUp,
                                         repetitions, distance, SpinForms::Estimated, &plain);
            if (HasFatalFailure()) return;
        }
}

// Spins of every height around the bands of the walk (three progress
// intervals of 20 rows) and the progress intervals inside them, with widths
// around a tile of columns: the same bytes and the same reports, in order,
// as the plain rule, at every level, with and without masks.
TEST(MotionBlurEquality, SpinBandsOfEveryHeightEqualThePlainRule) {
    std::mt19937 rng(4106);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int32_t heights[] = {1,  2,  19, 20, 21,  39,  40,  41, 59,
                               60, 61, 79, 80, 119, 120, 121, 181};
    const int32_t widths[] = {1, 15, 16, 17, 33};
    int run = 0;
    for (int32_t height : heights)
        for (int32_t width : widths) {
            const size_t bytesPerPixel = pick(0, 1) ? 4 : 3;
            const bool bottomUp = pick(0, 1) != 0;
            const int32_t distance = pick(0, 1) ? 10 : pick(-40, 40);
            const int32_t repetitions = pick(0, 3) == 0 ? pick(60, 90) : pick(2, 12);
            std::pair<std::vector<uint8_t>, Reports> plain;
            ExpectSpinsEqualThePlainRule(rng, run++, width, height, bytesPerPixel, bottomUp,
                                         repetitions, distance, SpinForms::AndExact, &plain);
            if (HasFatalFailure()) return;
            // Rows 0, 20, 40, ... reported.
            ASSERT_EQ(plain.second.size(), static_cast<size_t>((height + 19) / 20));
        }
}

// The positions of the step that does not turn, pixel by pixel against
// SamplePosition: every pixel of a few whole pictures (odd sizes, one row,
// one column, one pixel), and random runs of columns of random rows of
// larger ones, wide enough that the squares of the offsets overflow 32 bits;
// with masks, whose clear bits give kUnturnedOutside and leave the row
// alone. Nothing is written past the run.
TEST(MotionBlurEquality, UnturnedSpinPositionsAreTheRulesPositions) {
    std::mt19937 rng(4104);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    struct Picture {
        int32_t width, height, distance, repetitions;
    };
    // Among them rows of about one and two blocks of placements (31 to 65).
    std::vector<Picture> pictures = {{301, 257, 0, 10}, {1, 1, 0, 2},         {1, 97, 4, 7},
                                     {97, 1, -6, 9},    {2, 2, 2, 3},         {64, 64, 10, 10},
                                     {31, 9, 0, 4},     {32, 7, 0, 3},        {65, 6, 8, 5},
                                     {64, 5, 0, 2},     {255, 129, 2000, 24}, {33, 200, -40, 5}};
    for (int run = 0; run < 40; ++run)
        pictures.push_back({pick(0, 3) == 0 ? pick(70000, 200000) : pick(1, 400),
                            pick(0, 3) == 0 ? pick(40000, 120000) : pick(1, 400),
                            pick(0, 2) == 0 ? 0 : pick(-3000, 3000), pick(2, 30)});
    int32_t placed = 0, heldBack = 0, mirrored = 0;
    for (const Picture &picture : pictures) {
        const BlurPath path = MakeBlurPath(BlurKind::Spin, picture.repetitions, 0.0,
                                           picture.distance, picture.width, picture.height);
        // The step whose turn is 0: `half` (always among steps 1 ..
        // repetitions - 1 for repetitions >= 2).
        const int32_t k = path.half;
        ASSERT_EQ(int64_t{k - path.half} * path.distance, 0);
        const bool whole = int64_t{picture.width} * picture.height <= 301 * 257;
        const int32_t lines = whole ? picture.height : 12;
        for (int32_t line = 0; line < lines; ++line) {
            const int32_t r = whole ? line : pick(0, picture.height - 1);
            const int32_t c0 = whole ? 0 : pick(0, picture.width - 1);
            const int32_t count =
                whole ? picture.width : pick(0, std::min(picture.width - c0, 300));
            std::vector<uint8_t> maskRow((static_cast<size_t>(c0) + count + 7) / 8 + 1);
            for (uint8_t &b : maskRow) b = static_cast<uint8_t>(rng());
            const bool masked = pick(0, 2) == 0;
            std::vector<int32_t> columns(count + 1, 77), rows(count + 1, 77);
            UnturnedSpinPositions(path, r, c0, count, masked ? maskRow.data() : nullptr,
                                  columns.data(), rows.data());
            ASSERT_EQ(columns[count], 77);
            ASSERT_EQ(rows[count], 77);
            // The form that takes a flag a pixel, with the flags of the mask
            // bits (all set without a mask): the same columns and rows, and
            // the same rows left alone.
            std::unique_ptr<bool[]> wanted(new bool[static_cast<size_t>(count) + 1]);
            for (int32_t j = 0; j < count; ++j)
                wanted[j] =
                    !masked || pixels::MaskBitSet(maskRow.data(), static_cast<size_t>(c0 + j));
            std::vector<int32_t> wantedColumns(count + 1, 77), wantedRows(count + 1, 77);
            UnturnedSpinPositionsOf(path, r, c0, count, wanted.get(), wantedColumns.data(),
                                    wantedRows.data());
            ASSERT_EQ(wantedColumns, columns);
            ASSERT_EQ(wantedRows, rows);
            // Rows above the centre row whose mirror lies in the picture:
            // the mirrored form gives the row's own positions and, with a
            // mask row of its own, the mirror row's as the plain form
            // places them.
            const int32_t mirror = 2 * path.centreY - r;
            if (r < path.centreY && mirror < picture.height) {
                std::vector<uint8_t> mirrorMaskRow(maskRow.size());
                for (uint8_t &b : mirrorMaskRow) b = static_cast<uint8_t>(rng());
                const bool mirrorMasked = pick(0, 2) == 0;
                const uint8_t *mirrorBits = mirrorMasked ? mirrorMaskRow.data() : nullptr;
                std::vector<int32_t> ownColumns(count + 1, 77), ownRows(count + 1, 77);
                std::vector<int32_t> mirroredColumns(count + 1, 77), mirroredRows(count + 1, 77);
                UnturnedSpinPositionsMirrored(path, r, c0, count, masked ? maskRow.data() : nullptr,
                                              mirrorBits, ownColumns.data(), ownRows.data(),
                                              mirroredColumns.data(), mirroredRows.data());
                ASSERT_EQ(ownColumns, columns);
                for (int32_t j = 0; j < count; ++j) {
                    if (columns[j] != kUnturnedOutside) {
                        ASSERT_EQ(ownRows[j], rows[j]) << j;
                    }
                }
                ASSERT_EQ(ownRows[count], 77);
                std::vector<int32_t> plainColumns(count + 1, 77), plainRows(count + 1, 77);
                UnturnedSpinPositions(path, mirror, c0, count, mirrorBits, plainColumns.data(),
                                      plainRows.data());
                ASSERT_EQ(mirroredColumns, plainColumns);
                for (int32_t j = 0; j < count; ++j) {
                    if (plainColumns[j] == kUnturnedOutside) continue;
                    ASSERT_EQ(mirroredRows[j], plainRows[j]) << j;
                    ++mirrored;
                }
                ASSERT_EQ(mirroredRows[count], 77);
            }
            for (int32_t j = 0; j < count; ++j) {
                const int32_t c = c0 + j;
                SCOPED_TRACE(::testing::Message()
                             << picture.width << "x" << picture.height << ", distance "
                             << picture.distance << ", pixel (" << r << ", " << c << ")");
                if (masked && !pixels::MaskBitSet(maskRow.data(), static_cast<size_t>(c))) {
                    ASSERT_EQ(columns[j], kUnturnedOutside);
                    ASSERT_EQ(rows[j], 77);
                    ++heldBack;
                    continue;
                }
                const SamplePoint point = SamplePosition(path, StartPixelPath(path, r, c), k);
                if (IsInside(path, point)) {
                    ASSERT_EQ(columns[j], static_cast<int32_t>(point.column));
                    ASSERT_EQ(rows[j], static_cast<int32_t>(point.row));
                    ++placed;
                } else {
                    ASSERT_EQ(columns[j], kUnturnedOutside);
                    ASSERT_EQ(rows[j], 77);
                }
            }
        }
    }
    EXPECT_GT(placed, 100000);
    EXPECT_GT(heldBack, 1000);
    EXPECT_GT(mirrored, 30000);
}

// What the mirrored placement of the spin rests on, for every offset pair
// (dx, dy) with |dx|, |dy| <= 2048 (every pixel of a picture up to 4096 on a
// side) and for random pairs of pictures up to 200000 on a side: the
// library's arc tangent of (-dy, dx) is the negated arc tangent of (dy, dx),
// and the cosine and sine of that negated angle (plus the turn +0.0) are the
// same cosine and the negated sine, bit for bit; under the default rounding
// SpinMirrorsExact holds.
TEST(MotionBlurEquality, SpinLibraryIsSymmetricForMirroredPixels) {
    ASSERT_TRUE(SpinMirrorsExact());
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    int64_t failures = 0;
    auto check = [&](int32_t dx, int32_t dy) {
        const UnturnedSpinValues up = UnturnedSpinValuesOf(dx, dy);
        const UnturnedSpinValues down = UnturnedSpinValuesOf(dx, -dy);
        if (same(down.angle, -up.angle) && same(down.cosine, up.cosine) &&
            same(down.sine, -up.sine))
            return;
        if (++failures <= 5)
            ADD_FAILURE() << "(" << dx << ", " << dy << "): angle " << up.angle << " / "
                          << down.angle << ", cosine " << up.cosine << " / " << down.cosine
                          << ", sine " << up.sine << " / " << down.sine;
    };
    for (int32_t dy = 1; dy <= 2048; ++dy)
        for (int32_t dx = -2048; dx <= 2048; ++dx) check(dx, dy);
    std::mt19937 rng(4107);
    std::uniform_int_distribution<int32_t> offset(-100000, 100000);
    for (int run = 0; run < 200000; ++run) {
        const int32_t dy = offset(rng);
        if (dy != 0) check(offset(rng), dy);
    }
    EXPECT_EQ(failures, 0);
}

// Spins on pictures of every small height, odd and even, so that the centre
// row, the rows without a mirror (row 0 of an even height) and the rows
// placed from their mirror all occur, with widths around the blocks of
// placements and the tiles of the walk, with and without masks: still spins
// (distance 0 and 1) and turning ones, whose step that does not turn comes
// first, in the middle or last, give the plain rule's bytes and reports.
// Under the other rounding modes SpinMirrorsExact fails, every row is placed
// on its own, and the bytes are still the plain rule's (made under the same
// mode).
TEST(MotionBlurEquality, MirroredSpinsEqualThePlainRule) {
    std::mt19937 rng(4108);
    const int32_t heights[] = {1, 2, 3, 4, 5, 6, 7, 8, 20, 21, 40, 41, 64, 65, 121};
    const int32_t widths[] = {1, 2, 3, 17, 31, 33, 65};
    const int32_t distances[] = {0, 1, 2, 10, -10, 40};
    const int32_t repetitionsTable[] = {2, 3, 6, 9, 24};
    int run = 0;
    for (int32_t height : heights)
        for (int32_t width : widths) {
            const bool bottomUp = run % 2 != 0;
            const size_t bytesPerPixel = run % 3 != 0 ? 4 : 3;
            const int32_t repetitions = repetitionsTable[run % 5];
            const int32_t distance = distances[run % 6];
            std::pair<std::vector<uint8_t>, Reports> plain;
            ExpectSpinsEqualThePlainRule(rng, run++, width, height, bytesPerPixel, bottomUp,
                                         repetitions, distance, SpinForms::AndExactAndDispatched,
                                         &plain);
            if (HasFatalFailure()) return;
        }
    const int modes[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    for (int mode : modes) {
        SCOPED_TRACE(::testing::Message() << "rounding mode " << mode);
        ASSERT_EQ(std::fesetround(mode), 0);
        const bool exact = SpinMirrorsExact();
        for (int32_t height : {7, 40, 65}) {
            for (int32_t distance : {0, 10}) {
                std::pair<std::vector<uint8_t>, Reports> plain;
                ExpectSpinsEqualThePlainRule(rng, run++, 67, height, 4, height % 2 != 0, 6,
                                             distance, SpinForms::AndExactAndDispatched, &plain);
            }
        }
        std::fesetround(FE_TONEAREST);
        EXPECT_FALSE(exact);
        if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(SpinMirrorsExact());
}

// Every sum that k samples of bytes can reach, for every count the tables
// allow, divides as the integer division does.
TEST(MotionBlurEquality, DivideSamplesIsTheIntegerDivision) {
    for (int32_t count = 1; count <= kLargestTableSteps; ++count) {
        for (int32_t sum = 0; sum <= 255 * count; ++sum) {
            if (DivideSamples(sum, count) != sum / count) {
                FAIL() << sum << " / " << count << " gives " << DivideSamples(sum, count);
            }
            const float reciprocal = 1.0f / static_cast<float>(count);
            if (DivideByReciprocal(sum, reciprocal) != sum / count) {
                FAIL() << sum << " x 1 / " << count << " gives "
                       << DivideByReciprocal(sum, reciprocal);
            }
        }
    }
}

// Linear blurs whose steps shift every column alike (whole-pixel steps along
// the axes and diagonals), on widths around the 16 and 32 lanes of the span
// averages, steps from 1 to past the counts without an exact multiplier, at
// every vector level: the span averages, the columns at the ends of the
// spans and the rows that take fewer steps, against the plain rule.
TEST(MotionBlurEquality, ShiftedSpansEqualThePlainRuleAtEveryLevel) {
    std::mt19937 rng(4103);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // 6 degrees: columns stay for the first steps of a distance of 1 or 2
    // and leave a narrow picture afterwards.
    const double angles[] = {0.0, 90.0, 180.0, 270.0, 360.0, 45.0, 135.0, -90.0, 1e-300, 6.0};
    int shifted = 0;
    for (int run = 0; run < 600; ++run) {
        const size_t bytesPerPixel = pick(0, 1) ? 4 : 3;
        const bool bottomUp = pick(0, 1) != 0;
        const int32_t width = pick(0, 2) == 0 ? pick(1, 300)
                              : pick(0, 1)    ? pick(1, 3)
                                              : pick(1, 24);
        const int32_t height = pick(0, 3) == 0 ? pick(1, 300) : pick(1, 30);
        const int32_t repetitions = pick(0, 9) == 0 ? pick(180, 258) : pick(-1, 24);
        const double angle = angles[rng() % (sizeof angles / sizeof angles[0])];
        const int32_t distance = pick(0, 5) == 0 ? pick(-40, 40) : pick(-3, 3);
        double reduced = 0.0;
        ASSERT_TRUE(ReduceBlurAngle(angle, bottomUp, &reduced));
        const BlurPath path =
            MakeBlurPath(BlurKind::Linear, repetitions, reduced, distance, width, height);
        if (!FitsSampleTables(path)) continue;
        const BlurCase blurCase = RandomCase(rng, width, height, bytesPerPixel, bottomUp, 5, 5);
        const Rows &source = blurCase.source, &result = blurCase.result;
        const bool masked = blurCase.masked;
        const pixels::MaskBits *bits = blurCase.Bits();
        SCOPED_TRACE(::testing::Message()
                     << "run " << run << ": " << width << "x" << height << "x" << bytesPerPixel
                     << (bottomUp ? " bottom-up" : "") << ", repetitions " << repetitions
                     << ", angle " << angle << ", distance " << distance
                     << (masked ? ", masked" : ""));
        const auto plain = RunForm(Form::Dispatched, path, source, result, bits, true);
        for (pixels::CpuLevel level : {pixels::CpuLevel::Avx2, pixels::CpuLevel::Sse2}) {
            pixels::ScopedCpuLevelLimit limit(level);
            SCOPED_TRACE(::testing::Message() << "level " << static_cast<int>(level));
            ASSERT_EQ(RunForm(Form::Dispatched, path, source, result, bits, false), plain);
            ASSERT_EQ(RunForm(Form::Shifted, path, source, result, bits, false), plain);
        }
        ++shifted;
    }
    EXPECT_GT(shifted, 500);
}

// The multipliers of the span averages: every count up to the tables'
// largest but 1 and a few above 185 has one, and each divides every sum of
// that many bytes as the integer division does.
TEST(MotionBlurEquality, SampleDivisorsAreTheIntegerDivision) {
    for (int32_t count = 1; count <= kLargestTableSteps; ++count) {
        const SampleDivisor divisor = MakeSampleDivisor(count);
        if (count >= 2 && count <= 185) {
            EXPECT_TRUE(divisor.exact) << count;
        }
        if (!divisor.exact) continue;
        ASSERT_LE(divisor.multiplier, 0xFFFFu) << count;
        ASSERT_GE(divisor.shift, 16) << count;
        for (int32_t sum = 0; sum <= 255 * count; ++sum) {
            if (DivideByMultiplier(sum, divisor) != sum / count) {
                FAIL() << sum << " / " << count << " gives " << DivideByMultiplier(sum, divisor);
            }
        }
    }
    EXPECT_FALSE(MakeSampleDivisor(1).exact);
    EXPECT_FALSE(MakeSampleDivisor(0).exact);
    EXPECT_FALSE(MakeSampleDivisor(kLargestTableSteps + 1).exact);
}

TEST(MotionBlurEquality, TablesOnlyForLinearAndZoomWithinTheirSize) {
    const BlurPath linear = MakeBlurPath(BlurKind::Linear, 257, 0.0, 1, 100, 100);
    EXPECT_TRUE(FitsSampleTables(linear));
    EXPECT_FALSE(FitsSampleTables(MakeBlurPath(BlurKind::Linear, 258, 0.0, 1, 100, 100)));
    EXPECT_TRUE(FitsSampleTables(MakeBlurPath(BlurKind::Zoom, 10, 0.0, 1, 100, 100)));
    EXPECT_FALSE(FitsSampleTables(MakeBlurPath(BlurKind::Spin, 10, 0.0, 2, 100, 100)));
    EXPECT_FALSE(FitsSampleTables(MakeBlurPath(BlurKind::Zoom, 200, 0.0, 1, 100000, 1000)));
}

}  // namespace
}  // namespace vok::effects3
