// The row routines of MotionBlur, compiled in: the angle reduction by
// remainder against the stepwise rule, the stationary shortcut against the
// plain sampling, and sums beyond 32 bits.
#include "motion_blur_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace vok::effects3 {
namespace {

// Exposes the bit pattern, so comparisons tell 0.0 from -0.0, which == treats as equal. The memcpy
// reads the bytes without breaking the aliasing rules that a pointer cast would.
uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// A picture in plain memory and its row layout.
struct Rows {
    std::vector<uint8_t> bytes;
    // layout.firstRow points into bytes, so bytes must not be resized once the layout is filled
    // in. A copied Rows would still describe the original's buffer.
    pixels::RowLayout layout;
};

Rows MakeRows(int32_t width, int32_t height, size_t bytesPerPixel, size_t padding, bool bottomUp) {
    Rows rows;
    rows.layout.width = width;
    rows.layout.height = height;
    rows.layout.bytesPerPixel = bytesPerPixel;
    rows.layout.depth = static_cast<uint32_t>(bytesPerPixel * 8);
    rows.layout.rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    rows.layout.rowPadding = padding;
    rows.layout.rowStride = rows.layout.rowBytes + padding;
    rows.layout.bottomUp = bottomUp;
    // The stride has to be final before this allocation: 9 pixels of 3 bytes plus 1 of padding
    // give 28 bytes a row, 252 for 9 rows. firstRow is taken afterwards, since assign may move the
    // buffer.
    rows.bytes.assign(rows.layout.rowStride * static_cast<size_t>(height), 0);
    rows.layout.firstRow = rows.bytes.data();
    return rows;
}

// ---- Angle reduction ---------------------------------------------------------

TEST(ReduceBlurAngle, KnownAngles) {
    struct AngleCase {
        double angle;
        bool bottomUp;
        double reduced;
    };
    // Top-down, angles above 360 lose whole turns while 360 itself stays, so 720 ends at 360 and
    // not 0; negatives pass unchanged. The bottom-up results match 180 minus the angle, brought
    // into 0 to 360: 270 gives -90, then 270, and 1000000.5 gives -999820.5, then 259.5 after
    // adding 2778 turns.
    const AngleCase cases[] = {
        {0.0, false, 0.0},         {360.0, false, 360.0}, {720.0, false, 360.0},
        {361.0, false, 1.0},       {-90.0, false, -90.0}, {-1000.0, false, -1000.0},
        {0.0, true, 180.0},        {90.0, true, 90.0},    {180.0, true, 0.0},
        {270.0, true, 270.0},      {-540.0, true, 360.0}, {1e6 + 0.5, true, 259.5},
        {1e6 + 0.5, false, 280.5},
    };
    for (const AngleCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.angle << (c.bottomUp ? " bottom-up" : " top-down"));
        // No case expects -1, so a call that returns true without storing a result fails the
        // comparison.
        double reduced = -1.0;
        ASSERT_TRUE(ReduceBlurAngle(c.angle, c.bottomUp, &reduced));
        EXPECT_EQ(Bits(reduced), Bits(c.reduced)) << reduced;
        EXPECT_EQ(Bits(ReduceAngleByRemainder(c.angle, c.bottomUp)), Bits(c.reduced));
    }
    // -180 bottom-up is -(0), a negative zero, which no step changes.
    double reduced = 1.0;
    ASSERT_TRUE(ReduceBlurAngle(-180.0, true, &reduced));
    EXPECT_TRUE(reduced == 0.0 && std::signbit(reduced));
    EXPECT_TRUE(std::signbit(ReduceAngleByRemainder(-180.0, true)));
}

// Wherever the steps finish, the remainder gives the same double, bit for
// bit: random angles of every magnitude up to the stepwise limit, whole
// turns, and their neighbours.
TEST(ReduceBlurAngle, RemainderEqualsRepeatedSteps) {
    std::mt19937_64 rng(360);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Scaling by 2^-40 to 2^25 spreads the angles over many magnitudes instead of bunching them
    // near the top, so tiny fractions and large turn counts are both tried.
    std::uniform_int_distribution<int> exponent(-40, 25);
    std::vector<double> angles = {
        0.0, -0.0, 180.0, -180.0, 360.0, -360.0, kStepwiseAngleLimit, -kStepwiseAngleLimit};
    for (int i = 0; i < 20000; ++i) {
        const double magnitude = std::ldexp(unit(rng), exponent(rng));
        angles.push_back(i % 2 ? magnitude : -magnitude);
    }
    for (int turns = -65536; turns <= 65536; turns += 97) {
        const double whole = 360.0 * turns;
        // The doubles directly beside a whole turn are where a remainder could land on the wrong
        // end, 0 instead of 360 or the reverse. The half turn covers the bottom-up case, where 180
        // is involved.
        for (double a :
             {whole, whole - 180.0, std::nextafter(whole, 1e9), std::nextafter(whole, -1e9)})
            angles.push_back(a);
    }
    for (double angle : angles) {
        // Larger angles cannot go through the stepwise rule: once doubles are spaced widely
        // enough, subtracting 360 leaves the value as it was and the steps would make no progress.
        if (std::fabs(angle) > kStepwiseAngleLimit) continue;
        for (bool bottomUp : {false, true}) {
            ASSERT_EQ(Bits(ReduceAngleByRemainder(angle, bottomUp)),
                      Bits(ReduceAngleByRepeatedSteps(angle, bottomUp)))
                << angle << (bottomUp ? " bottom-up" : " top-down");
        }
    }
}

TEST(ReduceBlurAngle, HugeAnglesEndInRangeAndNonFiniteOnesAreRefused) {
    for (double angle :
         {1e17, 1e300, std::numeric_limits<double>::max(), -1e300, std::ldexp(1.0, 60) + 90.0}) {
        for (bool bottomUp : {false, true}) {
            SCOPED_TRACE(::testing::Message() << angle << (bottomUp ? " bottom-up" : " top-down"));
            // NaN fails both range checks and the equality below, so a result that was never
            // stored cannot pass.
            double reduced = std::numeric_limits<double>::quiet_NaN();
            ASSERT_TRUE(ReduceBlurAngle(angle, bottomUp, &reduced));
            EXPECT_EQ(Bits(reduced), Bits(ReduceAngleByRemainder(angle, bottomUp)));
            if (bottomUp || angle > 0) {
                EXPECT_GE(reduced, 0.0);
                EXPECT_LE(reduced, 360.0);
            } else {
                EXPECT_EQ(reduced, angle);  // top-down negatives are never reduced
            }
        }
    }
    // 3.6e15 is below 2^53 and therefore exact. It is a whole number of turns, and the answer is
    // 360 rather than 0, as with 720.
    EXPECT_EQ(ReduceAngleByRemainder(3600.0 * 1e12, false), 360.0);
    const double keep = 12.5;
    for (double angle :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        // One variable serves both refused calls, which shows that neither of them touches the
        // output.
        double reduced = keep;
        EXPECT_FALSE(ReduceBlurAngle(angle, true, &reduced));
        EXPECT_FALSE(ReduceBlurAngle(angle, false, &reduced));
        EXPECT_EQ(reduced, keep);
    }
}

// ---- Paths ------------------------------------------------------------------------

TEST(BlurPath, KindsAndTheEvenSpinDistance) {
    BlurKind kind;
    struct KindCase {
        int32_t blurType;
        bool accepted;
        BlurKind kind;
    };
    for (KindCase c :
         {KindCase{0, true, BlurKind::Linear}, KindCase{-5, true, BlurKind::Linear},
          KindCase{1, true, BlurKind::Spin}, KindCase{2, true, BlurKind::Zoom},
          KindCase{3, false, BlurKind::Linear}, KindCase{99, false, BlurKind::Linear}}) {
        EXPECT_EQ(BlurKindFor(c.blurType, &kind), c.accepted) << c.blurType;
        // The kind is compared only after acceptance; for refused types such as 3 and 99 the
        // output is left unchecked.
        if (c.accepted) {
            EXPECT_EQ(kind, c.kind) << c.blurType;
        }
    }
    // Spin distances go down to the next even number, also below zero: 5 becomes 4, but -3 becomes
    // -4 and not -2. The largest int32 is odd and loses one; the smallest is already even, so
    // nothing overflows.
    EXPECT_EQ(EffectiveDistance(BlurKind::Spin, 5), 4);
    EXPECT_EQ(EffectiveDistance(BlurKind::Spin, -3), -4);
    EXPECT_EQ(EffectiveDistance(BlurKind::Spin, 1), 0);
    EXPECT_EQ(EffectiveDistance(BlurKind::Spin, 6), 6);
    EXPECT_EQ(EffectiveDistance(BlurKind::Spin, std::numeric_limits<int32_t>::max()),
              std::numeric_limits<int32_t>::max() - 1);
    EXPECT_EQ(EffectiveDistance(BlurKind::Spin, std::numeric_limits<int32_t>::min()),
              std::numeric_limits<int32_t>::min());
    EXPECT_EQ(EffectiveDistance(BlurKind::Linear, 5), 5);
    EXPECT_EQ(EffectiveDistance(BlurKind::Zoom, -3), -3);

    const BlurPath spin = MakeBlurPath(BlurKind::Spin, 7, 0.0, 3, 9, 6);
    // MakeBlurPath applies the even rule itself, turning 3 into 2. The centre comes from integer
    // halves of the size: 9 / 2 is 4 and 6 / 2 is 3.
    EXPECT_EQ(spin.distance, 2);
    EXPECT_EQ(spin.centreX, 4);
    EXPECT_EQ(spin.centreY, 3);
    EXPECT_EQ(spin.half, 3);
    const BlurPath zoom = MakeBlurPath(BlurKind::Zoom, 4, 0.0, 25, 5, 4);
    EXPECT_EQ(zoom.zoomStep, 0.25);
    const BlurPath linear = MakeBlurPath(BlurKind::Linear, 4, 90.0, 3, 5, 4);
    EXPECT_EQ(linear.stepX, 3.0);
    // A right angle in radians is not exact in a double, so its cosine is about 6e-17 instead of
    // zero. Times the distance of 3 that is roughly 2e-16, hence a bound and not equality.
    EXPECT_LT(std::fabs(linear.stepY), 1e-15);
}

// The stationary shortcut gives exactly the plain sums wherever it applies,
// and it applies only where every step has the same position.
TEST(BlurPath, StationaryShortcutEqualsThePlainSampling) {
    std::mt19937 rng(77);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int stationaryPixels = 0;
    for (int run = 0; run < 300; ++run) {
        const int32_t width = pick(1, 9), height = pick(1, 9);
        Rows rows = MakeRows(width, height, pick(3, 4), pick(0, 3), pick(0, 1) != 0);
        for (uint8_t &b : rows.bytes) b = static_cast<uint8_t>(pick(0, 255));
        const BlurKind kind = static_cast<BlurKind>(pick(0, 2));
        // Two thirds of the runs take a distance of 0 or 1, since short distances are what make
        // stationary pixels common; a spin distance of 1 even becomes 0.
        const int32_t distance = pick(0, 2) == 0 ? pick(-6, 6) : pick(0, 1);
        // Counts below 2 are included on purpose: they leave no steps to sample, and the shortcut
        // must agree with the plain sums there too.
        const int32_t repetitions = pick(-2, 300);
        const BlurPath path =
            MakeBlurPath(kind, repetitions, pick(-720, 720) * 0.5, distance, width, height);
        for (int32_t r = 0; r < height; ++r)
            for (int32_t c = 0; c < width; ++c) {
                if (!IsStationary(path, r, c)) continue;
                ++stationaryPixels;
                SCOPED_TRACE(::testing::Message() << "run " << run << " pixel " << r << "," << c);
                const PixelPath pixel = StartPixelPath(path, r, c);
                const SamplePoint first = SamplePosition(path, pixel, 1);
                // Steps run from 1 to repetitions - 1, so step 1 is the reference and the rest
                // must match it bit for bit. Near equality would not do, because the shortcut
                // relies on one position standing for all of them.
                for (int32_t k = 2; k < repetitions; ++k) {
                    const SamplePoint p = SamplePosition(path, pixel, k);
                    ASSERT_EQ(Bits(p.column), Bits(first.column)) << k;
                    ASSERT_EQ(Bits(p.row), Bits(first.row)) << k;
                }
                const ChannelSums plain = SampleAlongPath(path, rows.layout, r, c);
                const ChannelSums fast = SampleStationary(path, rows.layout, r, c);
                ASSERT_EQ(fast, plain);
            }
    }
    // Guards against an empty pass: if IsStationary refused every pixel, the loop above would
    // check nothing and still succeed.
    EXPECT_GT(stationaryPixels, 1000);
}

// A sample between -1 and 0 truncates to -0 and counts as inside; -1 and NaN
// do not.
TEST(BlurPath, InsideIncludesMinusZero) {
    const BlurPath path = MakeBlurPath(BlurKind::Linear, 2, 0.0, 1, 4, 3);
    // -0.0 compares equal to 0.0, so the lower bound accepts it. The valid columns here are 0 to 3
    // and the rows 0 to 2, which makes 4.0 and 3.0 the first values outside.
    EXPECT_TRUE(IsInside(path, {std::trunc(-0.5), 0.0}));
    EXPECT_TRUE(IsInside(path, {3.0, std::trunc(-0.999)}));
    EXPECT_FALSE(IsInside(path, {-1.0, 0.0}));
    EXPECT_FALSE(IsInside(path, {4.0, 0.0}));
    EXPECT_FALSE(IsInside(path, {0.0, 3.0}));
    // Comparisons with NaN are false, so the check has to demand that a position is in range
    // rather than look for one that is out of range.
    EXPECT_FALSE(IsInside(path, {std::numeric_limits<double>::quiet_NaN(), 0.0}));
    EXPECT_FALSE(IsInside(path, {0.0, -1e300}));
}

// Nine million samples of 255 along a small circle that never leaves the
// picture: the sums pass 2^31 and stay exact.
TEST(BlurPath, SumsHoldMoreSamplesThanThirtyTwoBits) {
    Rows rows = MakeRows(9, 9, 3, 1, false);
    for (uint8_t &b : rows.bytes) b = 255;
    const int32_t repetitions = 9000000;
    const BlurPath path = MakeBlurPath(BlurKind::Spin, repetitions, 0.0, 2, 9, 9);
    // Makes sure the pixel really moves, so the plain sampling is tested on changing positions.
    ASSERT_FALSE(IsStationary(path, 4, 5));
    const ChannelSums sums = SampleAlongPath(path, rows.layout, 4, 5);
    // A full count shows that no step fell outside the picture; a dropped one would lower the
    // count and the sums together.
    EXPECT_EQ(sums.count, repetitions - 1);
    // The product is 255 * 8999999 = 2294999745, above the int32 limit of 2147483647. The int64_t
    // operand makes the multiplication itself 64 bits wide.
    EXPECT_EQ(sums.blue, int64_t{255} * (repetitions - 1));
    EXPECT_EQ(sums.green, sums.blue);
    EXPECT_EQ(sums.red, sums.blue);
    EXPECT_GT(sums.blue, int64_t{std::numeric_limits<int32_t>::max()});
}

// ---- The row routine --------------------------------------------------------------

struct Recorded {
    std::vector<std::pair<int32_t, int32_t>> reports;
};
// The handler is handed back as given, so it must be the address of a Recorded that outlives the
// call using the sink.
void RecordProgress(VokObject handler, int32_t value, int32_t total) {
    reinterpret_cast<Recorded *>(handler)->reports.emplace_back(value, total);
}

// Only the three colour bytes of each result pixel are written; padding and
// the fourth byte keep their fill. Progress comes after rows 0, 20, 40.
TEST(MotionBlurRows, WritesColourBytesOnlyAndReportsEveryTwentiethRow) {
    Rows source = MakeRows(3, 45, 4, 2, true);
    // Multiplying by 7 repeats only after 256 bytes, so neighbouring pixels and rows differ and a
    // result taken from the wrong place shows up.
    for (size_t i = 0; i < source.bytes.size(); ++i) source.bytes[i] = static_cast<uint8_t>(i * 7);
    Rows result = MakeRows(3, 45, 4, 2, true);
    std::fill(result.bytes.begin(), result.bytes.end(), 0xA5);
    Recorded recorded;
    pixels::ProgressSink sink;
    sink.onProgress = &RecordProgress;
    sink.handler = reinterpret_cast<VokObject>(&recorded);
    // With one repetition the steps from 1 to repetitions - 1 are none, and the colours are
    // expected to come out equal to the source.
    const BlurPath path = MakeBlurPath(BlurKind::Linear, 1, 0.0, 1, 3, 45);  // no samples
    MotionBlurRows(path, source.layout, result.layout, nullptr, sink);
    for (int32_t r = 0; r < 45; ++r) {
        const uint8_t *in = source.layout.Row(r);
        const uint8_t *out = result.layout.Row(r);
        for (size_t b = 0; b < result.layout.rowStride; ++b) {
            // Both conditions are needed: a row has 12 pixel bytes and 2 of padding, and padding
            // bytes 12 and 13 would pass the b % 4 test alone.
            const bool colour = b < result.layout.rowBytes && b % 4 != 3;
            EXPECT_EQ(out[b], colour ? in[b] : 0xA5) << r << " " << b;
        }
    }
    // The reported value is the row index, not a count of finished rows, and the last row, 44,
    // brings no closing report.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 45}, {20, 45}, {40, 45}};
    EXPECT_EQ(recorded.reports, expected);
}

}  // namespace
}  // namespace vok::effects3
