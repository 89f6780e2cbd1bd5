// The fast row routines of the turns against the plain ones they replace:
// random pictures of many sizes (widths around the 4-pixel blocks and the
// 16-row bands among them), strides with padding, results stored in either
// row order, angles of every kind and random back colours, the general turns
// at every processor level. Every byte of the result memory is compared, the
// bytes around the rows included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "general_turn.h"
#include "turn_angle.h"
#include "turn_rows.h"
#include "vok/pixels/cpu_features.h"

namespace vok::rotation {
namespace {

// A random 32-bit source with random row padding.
struct RandomSource {
    std::vector<uint8_t> bytes;
    SourcePixels view;
};

RandomSource MakeSource(std::mt19937 &random, int32_t width, int32_t height) {
    const size_t stride =
        static_cast<size_t>(width) * 4 + std::uniform_int_distribution<size_t>(0, 9)(random);
    RandomSource s;
    s.bytes.resize(stride * static_cast<size_t>(height));
    for (uint8_t &b : s.bytes) b = static_cast<uint8_t>(random());
    s.view = {s.bytes.data(), stride, width, height};
    return s;
}

// Result memory: `rows` rows of `width` pixels at a stride with 3 bytes of
// padding, set to 0xCD; both routines under test must leave the padding.
struct ResultMemory {
    std::vector<uint8_t> bytes;
    size_t stride;
    int32_t rows;
    ResultMemory(int32_t width, int32_t rowCount)
        : bytes(static_cast<size_t>(width * 4 + 3) * rowCount, 0xCD),
          stride(static_cast<size_t>(width) * 4 + 3),
          rows(rowCount) {}
    // Row i in storage order, or counted from the last stored row.
    ResultRows Rows(bool reversed) {
        if (!reversed) return {bytes.data(), static_cast<ptrdiff_t>(stride)};
        return {bytes.data() + stride * static_cast<size_t>(rows - 1),
                -static_cast<ptrdiff_t>(stride)};
    }
};

int32_t SizeNear(std::mt19937 &random) {
    static const int32_t kEdges[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65};
    if (random() % 2 == 0) return kEdges[random() % (sizeof kEdges / sizeof kEdges[0])];
    return std::uniform_int_distribution<int32_t>(1, 300)(random);
}

// The quarter turns' row routines and the band routines that replace them.
struct TurnPair {
    const char *name;
    void (*plain)(const SourcePixels &, int32_t, uint8_t *);
    void (*fast)(const SourcePixels &, int32_t, int32_t, const ResultRows &);
};
const TurnPair kTurnPairs[] = {{"quarter", QuarterTurnRow, QuarterTurnBand},
                               {"three-quarter", ThreeQuarterTurnRow, ThreeQuarterTurnBand}};

TEST(FastExactTurns, BandsEqualTheRowRoutinesForAnySplitAndRowOrder) {
    std::mt19937 random(90270);
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t W = SizeNear(random), H = SizeNear(random);
        const RandomSource source = MakeSource(random, W, H);
        const bool reversed = random() % 2 == 0;
        for (const TurnPair &p : kTurnPairs) {
            ResultMemory expected(H, W), actual(H, W);
            const ResultRows plainRows = expected.Rows(reversed);
            for (int32_t i = 0; i < W; ++i) p.plain(source.view, i, plainRows.Row(i));
            // Bands of the usual size, or of random sizes from 1 row up.
            const bool usual = random() % 2 == 0;
            for (int32_t first = 0; first < W;) {
                int32_t count =
                    usual ? kTurnBandRows : std::uniform_int_distribution<int32_t>(1, 40)(random);
                count = std::min(count, W - first);
                p.fast(source.view, first, count, actual.Rows(reversed));
                first += count;
            }
            ASSERT_EQ(actual.bytes, expected.bytes)
                << p.name << " " << W << " x " << H << (reversed ? " reversed" : "");
        }
    }
}

// Result rows whose stride is a multiple of 64 bytes, starting at every
// place in a line (whole pixels and not), so that the tiles start at every
// column phase: the same bytes as the row routines, in both row orders, the
// bytes before the first row and behind every row untouched.
TEST(FastExactTurns, BandsEqualTheRowRoutinesWhateverPlaceTheRowsHaveInALine) {
    std::mt19937 random(6464);
    for (int trial = 0; trial < 120; ++trial) {
        // At least one tile of 16 result rows, and source heights (result
        // widths) around the tiles and the phases.
        const int32_t W = std::uniform_int_distribution<int32_t>(16, 160)(random);
        const int32_t H = std::uniform_int_distribution<int32_t>(1, 120)(random);
        const RandomSource source = MakeSource(random, W, H);
        const size_t stride = (static_cast<size_t>(H) * 4 + 63) / 64 * 64 + 64 * (random() % 2);
        const size_t offset = trial % 3 == 2 ? random() % 64 : 4 * (random() % 16);
        const bool reversed = random() % 2 == 0;
        for (const TurnPair &p : kTurnPairs) {
            std::vector<uint8_t> expected(offset + stride * static_cast<size_t>(W), 0xCD);
            std::vector<uint8_t> actual = expected;
            auto rows = [&](std::vector<uint8_t> &bytes) {
                uint8_t *base = bytes.data() + offset;
                if (!reversed) return ResultRows{base, static_cast<ptrdiff_t>(stride)};
                return ResultRows{base + stride * static_cast<size_t>(W - 1),
                                  -static_cast<ptrdiff_t>(stride)};
            };
            const ResultRows plainRows = rows(expected), fastRows = rows(actual);
            for (int32_t i = 0; i < W; ++i) p.plain(source.view, i, plainRows.Row(i));
            for (int32_t first = 0; first < W; first += kTurnBandRows)
                p.fast(source.view, first, std::min(kTurnBandRows, W - first), fastRows);
            ASSERT_EQ(actual, expected) << p.name << " " << W << " x " << H << ", stride " << stride
                                        << ", offset " << offset << (reversed ? " reversed" : "");
        }
    }
}

// Turns of kStreamedTurnBytes and more write whole lines of their tiles
// past the cache: pictures just above and just below that size, result rows
// on a 64-byte stride starting at a whole pixel (streamed from the first
// whole line on) or between two (never streamed), in both row orders, give
// the row routines' bytes, and the bytes around the rows stay untouched.
TEST(FastExactTurns, LargeTurnsEqualTheRowRoutines) {
    std::mt19937 random(8192);
    struct Case {
        int32_t width, height;
        size_t offset;
        bool reversed;
    };
    // 1030 x 2048 x 4 bytes are just over 8 MiB, 1020 x 2048 x 4 just under.
    const Case cases[] = {{1030, 2048, 4, false},
                          {1030, 2048, 40, true},
                          {1030, 2048, 6, true},
                          {1020, 2048, 0, false}};
    static_assert(kStreamedTurnBytes == uint64_t{8} << 20, "the sizes above straddle the limit");
    for (const Case &c : cases) {
        const RandomSource source = MakeSource(random, c.width, c.height);
        const size_t stride = static_cast<size_t>(c.height) * 4 + 64;
        for (const TurnPair &p : kTurnPairs) {
            std::vector<uint8_t> expected(c.offset + stride * static_cast<size_t>(c.width) + 64,
                                          0xCD);
            std::vector<uint8_t> actual = expected;
            auto rows = [&](std::vector<uint8_t> &bytes) {
                uint8_t *base = bytes.data() + c.offset;
                if (!c.reversed) return ResultRows{base, static_cast<ptrdiff_t>(stride)};
                return ResultRows{base + stride * static_cast<size_t>(c.width - 1),
                                  -static_cast<ptrdiff_t>(stride)};
            };
            const ResultRows plainRows = rows(expected), fastRows = rows(actual);
            for (int32_t i = 0; i < c.width; ++i) p.plain(source.view, i, plainRows.Row(i));
            for (int32_t first = 0; first < c.width; first += kTurnBandRows)
                p.fast(source.view, first, std::min(kTurnBandRows, c.width - first), fastRows);
            ASSERT_EQ(actual, expected)
                << p.name << " " << c.width << " x " << c.height << ", offset " << c.offset;
        }
    }
}

TEST(FastExactTurns, HalfTurnRowEqualsThePlainRow) {
    std::mt19937 random(180);
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t W = SizeNear(random),
                      H = std::uniform_int_distribution<int32_t>(1, 5)(random);
        const RandomSource source = MakeSource(random, W, H);
        ResultMemory expected(W, H), actual(W, H);
        for (int32_t i = 0; i < H; ++i) {
            HalfTurnRowPlain(source.view, i, expected.Rows(false).Row(i));
            HalfTurnRow(source.view, i, actual.Rows(false).Row(i));
        }
        ASSERT_EQ(actual.bytes, expected.bytes) << W << " x " << H;
    }
}

// An angle for the general turns, already reduced: any, or next to the
// exact quarter turns, tiny (down to a sine of 0 in single precision), huge
// before the reduction, negative.
double GeneralAngle(std::mt19937 &random) {
    std::uniform_real_distribution<double> any(-720.0, 720.0), near(-1e-5, 1e-5);
    double a = 0.0;
    switch (random() % 6) {
        case 0:
            a = 90.0 * static_cast<double>(random() % 4) + near(random);
            break;
        case 1:
            a = std::ldexp(1.0, -static_cast<int>(random() % 140));  // to below 1e-40
            break;
        case 2:
            a = std::ldexp(any(random), 40 + static_cast<int>(random() % 900));
            break;
        case 3:
            a = std::round(any(random));
            break;
        default:
            a = any(random);
    }
    double reduced = 0.0;
    if (!ReduceTurnAngle(a, &reduced) || reduced == 0.0 || reduced == 90.0 || reduced == 180.0 ||
        reduced == 270.0)
        return 33.3;
    return reduced;
}

using TurnRow = void (*)(const SourcePixels &, const GeneralTurn &, const FillPixel &, int32_t,
                         uint8_t *);
struct GeneralPair {
    const char *name;
    TurnRow plain;
    TurnRow fast;
};
const GeneralPair kGeneralPairs[] = {{"nearest", NearestTurnRowPlain, NearestTurnRow},
                                     {"bilinear", BilinearTurnRowPlain, BilinearTurnRow}};

// Every level the general turns' fast rows take a path of their own at, from
// the highest down; a level above the processor's runs as the processor's.
const pixels::CpuLevel kLevels[] = {pixels::CpuLevel::Avx2, pixels::CpuLevel::Sse41,
                                    pixels::CpuLevel::Ssse3, pixels::CpuLevel::Sse2};

const char *LevelName(pixels::CpuLevel level) {
    switch (level) {
        case pixels::CpuLevel::Avx2:
            return "avx2";
        case pixels::CpuLevel::Sse41:
            return "sse41";
        case pixels::CpuLevel::Ssse3:
            return "ssse3";
        default:
            return "sse2";
    }
}

TEST(FastGeneralTurns, RowsEqualThePlainRowsOnRandomPicturesAndAngles) {
    std::mt19937 random(3030);
    for (int trial = 0; trial < 400; ++trial) {
        const pixels::ScopedCpuLevelLimit limit(kLevels[trial % 4]);
        const int32_t W = std::uniform_int_distribution<int32_t>(1, trial < 300 ? 40 : 200)(random);
        const int32_t H = std::uniform_int_distribution<int32_t>(1, trial < 300 ? 40 : 200)(random);
        const RandomSource source = MakeSource(random, W, H);
        const double degrees = GeneralAngle(random);
        GeneralTurn turn;
        ASSERT_TRUE(PlanGeneralTurn(W, H, degrees, &turn));
        const FillPixel fill = FillPixelFromColor(static_cast<uint32_t>(random()));
        for (const GeneralPair &p : kGeneralPairs) {
            ResultMemory expected(turn.width, turn.height), actual(turn.width, turn.height);
            for (int32_t y = 0; y < turn.height; ++y) {
                p.plain(source.view, turn, fill, y, expected.Rows(false).Row(y));
                p.fast(source.view, turn, fill, y, actual.Rows(false).Row(y));
            }
            ASSERT_EQ(actual.bytes, expected.bytes)
                << p.name << " " << W << " x " << H << " by " << degrees << " at "
                << LevelName(kLevels[trial % 4]);
        }
    }
}

// Long rows: the vector groups of four and the source lines asked for ahead
// of them run far into the rows and past their ends. Sources of up to a few
// hundred pixels a side, with padded strides, turned by angles of every
// kind, the rows compared in full at every level; positions next to whole
// numbers (turns by multiples of 30 and 45 degrees of square pictures) put
// bilinear weights of 0 and 256 among them.
TEST(FastGeneralTurns, LongRowsEqualThePlainRowsAtEveryLevel) {
    std::mt19937 random(6464);
    for (int trial = 0; trial < 48; ++trial) {
        const int32_t W = std::uniform_int_distribution<int32_t>(60, 420)(random);
        const int32_t H =
            trial % 3 == 0 ? W : std::uniform_int_distribution<int32_t>(1, 300)(random);
        const RandomSource source = MakeSource(random, W, H);
        const double degrees = trial % 4 == 1   ? 30.0 * (1 + static_cast<int>(random() % 11))
                               : trial % 4 == 3 ? 45.0
                                                : GeneralAngle(random);
        double reduced = 0.0;
        ASSERT_TRUE(ReduceTurnAngle(degrees, &reduced));
        if (reduced == 90.0 || reduced == 180.0 || reduced == 270.0) reduced = 30.0;
        GeneralTurn turn;
        ASSERT_TRUE(PlanGeneralTurn(W, H, reduced, &turn));
        const FillPixel fill = FillPixelFromColor(static_cast<uint32_t>(random()));
        // A sample of rows: every row for the smaller results.
        std::vector<int32_t> rows;
        for (int32_t y = 0; y<turn.height; y += turn.height> 200 ? 7 : 1) rows.push_back(y);
        rows.push_back(turn.height - 1);
        for (const GeneralPair &p : kGeneralPairs) {
            for (pixels::CpuLevel level : kLevels) {
                const pixels::ScopedCpuLevelLimit limit(level);
                for (int32_t y : rows) {
                    ResultMemory want(turn.width, 1), got(turn.width, 1);
                    p.plain(source.view, turn, fill, y, want.Rows(false).Row(0));
                    p.fast(source.view, turn, fill, y, got.Rows(false).Row(0));
                    ASSERT_EQ(got.bytes, want.bytes)
                        << p.name << " " << W << " x " << H << " by " << reduced << ", row " << y
                        << " at " << LevelName(level);
                }
            }
        }
    }
}

// Angles next to the exact turns and tiny ones (a sine of 0) put whole rows
// of positions next to the source's edges, and small pictures put most
// pixels at them.
TEST(FastGeneralTurns, RowsEqualThePlainRowsOnSmallPicturesAtAnglesNextToExactTurns) {
    std::mt19937 random(4545);
    for (double degrees :
         {1e-30, 1e-7, 45.0, 89.99999, 90.00001, 135.0, 179.999999, 270.0001, 359.9999999, 0.5}) {
        for (int32_t W : {1, 2, 3, 17}) {
            for (int32_t H : {1, 2, 5, 16}) {
                const RandomSource source = MakeSource(random, W, H);
                GeneralTurn turn;
                ASSERT_TRUE(PlanGeneralTurn(W, H, degrees, &turn));
                const FillPixel fill = FillPixelFromColor(0x00FF8040);
                for (pixels::CpuLevel level : kLevels) {
                    const pixels::ScopedCpuLevelLimit limit(level);
                    ResultMemory n0(turn.width, turn.height), n1(turn.width, turn.height);
                    ResultMemory b0(turn.width, turn.height), b1(turn.width, turn.height);
                    for (int32_t y = 0; y < turn.height; ++y) {
                        NearestTurnRowPlain(source.view, turn, fill, y, n0.Rows(false).Row(y));
                        NearestTurnRow(source.view, turn, fill, y, n1.Rows(false).Row(y));
                        BilinearTurnRowPlain(source.view, turn, fill, y, b0.Rows(false).Row(y));
                        BilinearTurnRow(source.view, turn, fill, y, b1.Rows(false).Row(y));
                    }
                    ASSERT_EQ(n1.bytes, n0.bytes)
                        << W << " x " << H << " by " << degrees << " at " << LevelName(level);
                    ASSERT_EQ(b1.bytes, b0.bytes)
                        << W << " x " << H << " by " << degrees << " at " << LevelName(level);
                }
            }
        }
    }
}

bool InWindow(const SourcePosition &p, const SourceWindow &w) {
    const bool low =
        w.strictLow ? (p.x > w.lowX && p.y > w.lowY) : (p.x >= w.lowX && p.y >= w.lowY);
    return low && p.x < w.highX && p.y < w.highY;
}

// The run holds exactly the columns whose exact position lies in the window,
// also for result rows far wider than any picture the tests could hold: at
// its ends, just beyond them, and at random columns inside and outside.
TEST(FastGeneralTurns, RunInsideIsExactlyTheColumnsInTheWindow) {
    std::mt19937 random(777);
    for (int trial = 0; trial < 3000; ++trial) {
        const int32_t W = trial % 3 == 0
                              ? std::uniform_int_distribution<int32_t>(1, 1 << 28)(random)
                              : std::uniform_int_distribution<int32_t>(1, 300)(random);
        const int32_t H = trial % 5 == 0
                              ? std::uniform_int_distribution<int32_t>(1, 1 << 20)(random)
                              : std::uniform_int_distribution<int32_t>(1, 300)(random);
        GeneralTurn turn;
        if (!PlanGeneralTurn(W, H, GeneralAngle(random), &turn)) continue;
        const int32_t y = std::uniform_int_distribution<int32_t>(0, turn.height - 1)(random);
        const TurnRowTerms terms = RowTerms(turn, y);
        const bool strict = random() % 2 == 0;
        const SourceWindow window = strict ? SourceWindow{-1.0, double(W), -1.0, double(H), true}
                                           : SourceWindow{0.0, W - 1.0, 0.0, H - 1.0, false};
        const ColumnRun run = RunInside(turn, terms, window);
        ASSERT_LE(0, run.begin);
        ASSERT_LE(run.begin, run.end);
        ASSERT_LE(run.end, turn.width);
        auto inside = [&](int32_t x) { return InWindow(PositionInRow(turn, terms, x), window); };
        std::vector<int32_t> columns = {0,         turn.width - 1, run.begin - 1,
                                        run.begin, run.end - 1,    run.end};
        for (int k = 0; k < 20; ++k)
            columns.push_back(std::uniform_int_distribution<int32_t>(0, turn.width - 1)(random));
        if (turn.width <= 400)
            for (int32_t x = 0; x < turn.width; ++x) columns.push_back(x);
        for (int32_t x : columns) {
            if (x < 0 || x >= turn.width) continue;
            ASSERT_EQ(inside(x), x >= run.begin && x < run.end)
                << "column " << x << " of " << turn.width << ", row " << y << ", run " << run.begin
                << " to " << run.end;
        }
    }
}

}  // namespace
}  // namespace vok::rotation
