// Results at the edges of a 32-bit host: the largest pictures that scaling,
// turning and blurring can be asked for, from small or narrow sources, and
// sizes whose bytes overflow 32 bits. Every call answers a picture that is
// right (checked against the rules written out here, or the plain turn
// routines, at its corners and edges or everywhere where that is cheap) or
// nil, and nil only when the host made no picture of that size; either way
// the audit is clean, the source is unchanged, no object is left alive, and
// the host's picture memory (and on Linux the platform's global memory) is
// back where it started. On Linux the call's peak memory is bounded too: the
// result and a little working memory, not a multiple of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "general_turn.h"
#include "support.h"
#include "turn_rows.h"
#include "vok/host/host.h"

namespace vok::test {
namespace {

using host::PictureInfo;
using host::PictureRecipe;
using host::PictureRows;
using host::Value;

constexpr int64_t kMiB = int64_t{1} << 20;
// The substitute host refuses pictures of more pixel bytes than this.
constexpr int64_t kHostLimitBytes = int64_t{1} << 30;
// A 64-bit process has room for every picture the host allows: there nil is
// wrong for any size within the host's limit.
constexpr bool k64Bit = sizeof(void *) == 8;

// ---- Sources ------------------------------------------------------------------

// Byte k of source pixel (x, y): a mix of both coordinates and of the high
// bits of x, so that a pixel taken from the wrong column, however far away,
// shows.
inline uint8_t PatternByte(int64_t x, int64_t y, int k) {
    return static_cast<uint8_t>(x * (2 * k + 3) + y * 101 + (x >> 9) * 7 + (x >> 17) * 13 + k * 59);
}

// A bottom-up source whose rows are written in place (a large source is
// never copied).
VokPicture NewPatternPicture(host::Host &h, int32_t width, int32_t height, int32_t depth) {
    PictureRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.depth = depth;
    const int bytes = depth / 8;
    return h.NewPicture(recipe, [&](const PictureRows &rows) {
        for (int32_t y = 0; y < rows.height; ++y) {
            uint8_t *row = rows.Row(y);
            for (int64_t x = 0; x < width; ++x)
                for (int k = 0; k < bytes; ++k) row[x * bytes + k] = PatternByte(x, y, k);
        }
    });
}

// A 64-bit digest of a picture's pixel rows, to see that a source stayed as
// it was without keeping a copy of it.
uint64_t Digest(host::Host &h, VokPicture picture) {
    uint64_t digest = 1469598103934665603ull;
    h.ReadRows(picture, [&](const PictureInfo &, const PictureRows &rows) {
        const uint8_t *p = rows.base;
        const size_t bytes = static_cast<size_t>(rows.stride) * static_cast<size_t>(rows.height);
        size_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            digest = (digest ^ word) * 1099511628211ull;
        }
        for (; i < bytes; ++i) digest = (digest ^ p[i]) * 1099511628211ull;
    });
    return digest;
}

// ---- What is in use -------------------------------------------------------------

struct InUse {
    size_t objects = 0;
    int64_t pictureBytes = 0;
    size_t globalBytes = 0;  // Linux only
    size_t globalBlocks = 0;
};

InUse Now(host::Host &h) {
    InUse now;
    now.objects = h.LiveObjectCount();
    now.pictureBytes = host::Host::PictureMemory().live;
#ifndef _WIN32
    now.globalBytes = VokGlobalMemoryInUse(&now.globalBlocks);
#endif
    return now;
}

// The process's resident peak, reset to what is resident now, in bytes; -1
// where the system cannot say (Windows, or a kernel that does not reset it).
int64_t ReadStatus(const char *field) {
#ifdef _WIN32
    (void)field;
    return -1;
#else
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size())) * 1024;
    return -1;
#endif
}
bool ResetResidentPeak() {
#ifdef _WIN32
    return false;
#else
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return clear.good() && ReadStatus("VmHWM:") >= 0;
#endif
}

// ---- Calls ----------------------------------------------------------------------

using Check = std::function<void(const PictureInfo &layout, const PictureRows &rows)>;

struct Expected {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 32;
    bool mayBeNil = true;  // false: the host must refuse it, the answer is nil
};

class EdgesTest : public HostTest {
protected:
    void SetUp() override {
        StartHost({"VokEffects3", "VokRotation"});
        start_ = Now(H());
    }
    void TearDown() override {
        ExpectBackTo(start_, "the end");
        HostTest::TearDown();
    }

    void ExpectBackTo(const InUse &before, const std::string &what) {
        const std::vector<std::string> problems = H().AuditProblems(false);
        EXPECT_TRUE(problems.empty()) << what << ": " << (problems.empty() ? "" : problems.front());
        const InUse now = Now(H());
        EXPECT_EQ(now.objects, before.objects) << what;
        EXPECT_EQ(now.pictureBytes, before.pictureBytes) << what;
        EXPECT_EQ(now.globalBytes, before.globalBytes) << what;
        EXPECT_EQ(now.globalBlocks, before.globalBlocks) << what;
    }

    // Calls `method` on `source` (which stays alive) and checks the answer: a
    // picture of the expected size whose rows `check` accepts, or nil, which
    // is right only when the host made no picture of the expected size (it
    // refused it, or found no memory for it). A size the host must refuse
    // gives nil with no progress report. The result is released and
    // everything is back as before the call.
    void Expect(const std::string &what, const std::string &method, VokPicture source,
                const std::vector<Value> &arguments, const Expected &expected,
                const Check &check) {
        SCOPED_TRACE(what);
        const InUse before = Now(H());
        // Sizes beyond 2^62 bytes (both sides near 2^31) count as the largest.
        const int64_t pixels = int64_t{expected.width} * expected.height;
        const int64_t resultBytes = pixels > std::numeric_limits<int64_t>::max() / 4
                                        ? std::numeric_limits<int64_t>::max()
                                        : pixels * (expected.depth / 8);
        host::Host::ResetPictureMemoryPeak();
        const bool peakKnown = ResetResidentPeak();
        const int64_t resident = ReadStatus("VmRSS:");

        std::vector<Value> values{Value::Object(source)};
        values.insert(values.end(), arguments.begin(), arguments.end());
        VokObject handler = nullptr;
        if (!expected.mayBeNil) {
            handler = H().NewProgressHandler();
            values.push_back(Value::Object(handler));
        } else {
            values.push_back(Value::Object(nullptr));
        }
        const Value answer = H().Call(method, values);
        const int64_t peak = peakKnown ? ReadStatus("VmHWM:") : -1;
        const host::PictureMemoryUse memory = host::Host::PictureMemory();

        if (!expected.mayBeNil) {
            EXPECT_EQ(answer.object, nullptr) << "a size the host refuses";
            EXPECT_TRUE(H().ProgressReports(handler).empty());
            H().Release(handler);
        } else if (answer.object == nullptr) {
            // Nil only when the host could not make the result.
            EXPECT_LT(memory.peak - before.pictureBytes, resultBytes) << "nil after the host made it";
            EXPECT_FALSE(k64Bit) << "nil in a 64-bit process";
            std::printf("  %-60s nil (%lld MiB)\n", what.c_str(),
                        static_cast<long long>(resultBytes / kMiB));
        } else {
            std::printf("  %-60s made (%lld MiB)\n", what.c_str(),
                        static_cast<long long>(resultBytes / kMiB));
            H().ReadRows(answer.object, [&](const PictureInfo &layout, const PictureRows &rows) {
                ASSERT_EQ(layout.width, expected.width);
                ASSERT_EQ(layout.height, expected.height);
                ASSERT_EQ(layout.depth, expected.depth);
                check(layout, rows);
            });
            if (peak >= 0 && resident >= 0) {
                // Beyond what was resident (the source among it), a call
                // holds the result and at most as much again of working
                // memory (a row kept aside is a whole one-row result), plus
                // a little.
                EXPECT_LE(peak - resident, 2 * resultBytes + 96 * kMiB)
                    << "the call's peak memory is " << (peak - resident) / kMiB << " MiB";
            }
            H().Release(answer.object);
        }
        ExpectBackTo(before, what);
    }

    // A pattern source for several calls, and its release once it is seen to
    // be unchanged.
    VokPicture NewSource(int32_t width, int32_t height, int32_t depth) {
        VokPicture source = NewPatternPicture(H(), width, height, depth);
        digests_[source] = Digest(H(), source);
        return source;
    }
    void ReleaseSource(VokPicture source) {
        EXPECT_EQ(Digest(H(), source), digests_.at(source)) << "the source changed";
        digests_.erase(source);
        H().Release(source);
    }

    InUse start_;
    std::map<VokPicture, uint64_t> digests_;
};

// Columns (or rows) to check of a line of n: both ends, around the middle
// and a spread between.
std::vector<int64_t> Spots(int64_t n) {
    std::vector<int64_t> spots;
    for (int64_t i = 0; i < 3; ++i) {
        spots.push_back(i);
        spots.push_back(n - 1 - i);
        spots.push_back(n / 2 - 1 + i);
    }
    for (int64_t i = 1; i < 64; ++i) spots.push_back(n * i / 64 + i % 7);
    std::vector<int64_t> inside;
    for (int64_t s : spots)
        if (s >= 0 && s < n) inside.push_back(s);
    std::sort(inside.begin(), inside.end());
    inside.erase(std::unique(inside.begin(), inside.end()), inside.end());
    return inside;
}

inline const uint8_t *PixelIn(const PictureRows &rows, int32_t bytes, int64_t x, int32_t y) {
    return rows.Row(y) + x * bytes;
}

// ---- Scaling ----------------------------------------------------------------------

// The bilinear rule of one channel at result (x, y) for a source of sW x sH
// pixels scaled to dW x dH, source bytes from `pixel`.
uint8_t BilinearRule(const std::function<const uint8_t *(int64_t, int32_t)> &pixel, int32_t sW,
                     int32_t sH, int32_t dW, int32_t dH, int64_t x, int32_t y, int k) {
    const double xr = static_cast<double>(sW) / dW, yr = static_cast<double>(sH) / dH;
    const double fy = y * yr, fx = static_cast<double>(x) * xr;
    const int32_t y0 = static_cast<int32_t>(std::trunc(fy)), x0 = static_cast<int32_t>(std::trunc(fx));
    const int32_t y1 = y0 + 1 < sH ? y0 + 1 : y0, x1 = x0 + 1 < sW ? x0 + 1 : x0;
    const double wy = fy - y0, wx = fx - x0;
    const double p00 = pixel(x0, y0)[k], p01 = pixel(x1, y0)[k];
    const double p10 = pixel(x0, y1)[k], p11 = pixel(x1, y1)[k];
    const double v = std::trunc(wy * (wx * p11 + (1.0 - wx) * p10) + (1.0 - wy) * (wx * p01 + (1.0 - wx) * p00));
    return static_cast<uint8_t>(v < 0.0 ? 0.0 : v > 255.0 ? 255.0 : v);
}

// Checks the result of scaling a sW x sH pattern source bilinearly at the
// spots of both axes; every fourth byte of a 32-bit result is newPicture's 0.
Check BilinearSpots(int32_t sW, int32_t sH, int32_t depth) {
    return [=](const PictureInfo &layout, const PictureRows &rows) {
        const int bytes = depth / 8;
        auto source = [&](int64_t x, int32_t y) {
            static thread_local uint8_t p[4];
            for (int k = 0; k < bytes; ++k) p[k] = PatternByte(x, y, k);
            return static_cast<const uint8_t *>(p);
        };
        for (int64_t y : Spots(layout.height))
            for (int64_t x : Spots(layout.width)) {
                const uint8_t *got = PixelIn(rows, bytes, x, static_cast<int32_t>(y));
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(got[k], BilinearRule(source, sW, sH, layout.width, layout.height, x,
                                                   static_cast<int32_t>(y), k))
                        << "pixel " << x << ", " << y << " byte " << k;
                if (bytes == 4) {
                    ASSERT_EQ(got[3], 0) << "pixel " << x << ", " << y;
                }
            }
    };
}

// The box rule along one line of `in` pattern pixels shrunk to `out`, as the
// plain rule does it (64-bit sums); `at(i)` gives the source pixel i.
std::vector<uint8_t> ShrinkRule(const std::function<const uint8_t *(int64_t)> &at, int64_t in,
                                int32_t out) {
    std::vector<uint8_t> colors(static_cast<size_t>(out) * 3, 0);
    const double ratio = static_cast<double>(in) / out;
    double pos = 0.0;
    int64_t sum[3] = {0, 0, 0};
    int32_t o = 0;
    for (int64_t i = 0; i < in; ++i) {
        const uint8_t *v = at(i);
        pos += 1.0;
        if (pos < ratio) {
            for (int k = 0; k < 3; ++k) sum[k] += v[k];
            continue;
        }
        const double e = pos - ratio, w = 1.0 - e;
        for (int k = 0; k < 3; ++k) sum[k] += static_cast<int64_t>(std::trunc(v[k] * w));
        if (o < out) {
            for (int k = 0; k < 3; ++k)
                colors[o * 3 + k] = static_cast<uint8_t>(std::trunc(static_cast<double>(sum[k]) / ratio));
            ++o;
        }
        for (int k = 0; k < 3; ++k) sum[k] = static_cast<int64_t>(std::trunc(v[k] * e));
        pos = e;
    }
    if (o < out && pos > 0.0) {
        for (int k = 0; k < 3; ++k)
            colors[o * 3 + k] = static_cast<uint8_t>(std::trunc(static_cast<double>(sum[k]) / pos));
    }
    return colors;
}

// Hundreds of MiB from a few pixels: along a row (the plain rule, the row
// being too wide for the interpolated-row cache), down a column of
// single-pixel rows, and over both axes.
TEST_F(EdgesTest, EnlargementsOfHundredsOfMiBAreRightOrNil) {
    struct Case {
        const char *what;
        const char *method;
        int32_t sW, sH, depth, dW, dH;
    } cases[] = {
        {"StretchHorizontal 3x1 to 12M x 1, 32-bit (48 MiB)", "StretchHorizontal", 3, 1, 32,
         12 << 20, 1},
        {"StretchHorizontal 2x2 to 4M x 2, 24-bit (24 MiB)", "StretchHorizontal", 2, 2, 24,
         4 << 20, 2},
        {"StretchVertical 1x3 to 1 x 16M, 32-bit (64 MiB)", "StretchVertical", 1, 3, 32, 1,
         16 << 20},
        {"BilinearScale 2x2 to 8192 x 8192, 32-bit (256 MiB)", "BilinearScale", 2, 2, 32, 8192,
         8192},
        {"BilinearScale 3x2 to 9000 x 5000, 24-bit (129 MiB)", "BilinearScale", 3, 2, 24, 9000,
         5000},
    };
    for (const Case &c : cases) {
        VokPicture source = NewSource(c.sW, c.sH, c.depth);
        std::vector<Value> arguments;
        if (std::string(c.method) != "StretchVertical") arguments.push_back(Value::Int(c.dW));
        if (std::string(c.method) != "StretchHorizontal") arguments.push_back(Value::Int(c.dH));
        Expect(c.what, c.method, source, arguments, {c.dW, c.dH, c.depth},
               BilinearSpots(c.sW, c.sH, c.depth));
        ReleaseSource(source);
    }
}

// A wide row and a tall column shrunk to three pixels: the line is longer
// than the box schedule is made for, and every result pixel is checked
// against the box rule over the whole line.
TEST_F(EdgesTest, ReductionsOfVeryLongLinesAreRight) {
    struct Case {
        const char *what;
        const char *method;
        int32_t sW, sH, depth, size;
    } cases[] = {
        {"StretchHorizontal 8M x 1 to 3, 32-bit", "StretchHorizontal", 8 << 20, 1, 32, 3},
        {"StretchVertical 1 x 8M to 3, 24-bit", "StretchVertical", 1, 8 << 20, 24, 3},
        {"BilinearScale 1 x 6M to 1 x 7, 32-bit", "BilinearScale", 1, 6 << 20, 32, 7},
    };
    for (const Case &c : cases) {
        VokPicture source = NewSource(c.sW, c.sH, c.depth);
        const bool across = std::string(c.method) == "StretchHorizontal";
        std::vector<Value> arguments;
        if (std::string(c.method) == "BilinearScale") arguments.push_back(Value::Int(1));
        arguments.push_back(Value::Int(c.size));
        const int32_t dW = across ? c.size : c.sW, dH = across ? c.sH : c.size;
        const int bytes = c.depth / 8;
        const int64_t line = across ? c.sW : c.sH;
        Expect(c.what, c.method, source, arguments, {dW, dH, c.depth},
               [&](const PictureInfo &, const PictureRows &rows) {
                   std::vector<uint8_t> want;
                   H().ReadRows(source, [&](const PictureInfo &, const PictureRows &from) {
                       want = ShrinkRule(
                           [&](int64_t i) {
                               return across ? PixelIn(from, bytes, i, 0)
                                             : PixelIn(from, bytes, 0, static_cast<int32_t>(i));
                           },
                           line, c.size);
                   });
                   for (int32_t o = 0; o < c.size; ++o) {
                       const uint8_t *got = across ? PixelIn(rows, bytes, o, 0) : PixelIn(rows, bytes, 0, o);
                       for (int k = 0; k < 3; ++k)
                           ASSERT_EQ(got[k], want[o * 3 + k]) << "pixel " << o << " byte " << k;
                   }
               });
        ReleaseSource(source);
    }
}

// Sizes whose bytes overflow 32 bits (some wrap to a few bytes, or to none),
// or just exceed the host's limit: the host refuses them, and each method
// answers nil without a report, with nothing held.
TEST_F(EdgesTest, ScalesBeyondTheHostAreNil) {
    VokPicture source = NewSource(3, 2, 32);
    VokPicture column = NewSource(1, 3, 24);
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        const char *what;
        const char *method;
        VokPicture src;
        std::vector<Value> arguments;
        int32_t dW, dH, depth;
    } cases[] = {
        {"BilinearScale to 32768 x 32768 (2^32 bytes, 0 in 32 bits)", "BilinearScale", source,
         {Value::Int(32768), Value::Int(32768)}, 32768, 32768, 32},
        {"BilinearScale to 65536 x 16385 (2^32 + 2^18 bytes)", "BilinearScale", source,
         {Value::Int(65536), Value::Int(16385)}, 65536, 16385, 32},
        {"BilinearScale to the largest integers", "BilinearScale", source,
         {Value::Int(kMax), Value::Int(kMax)}, kMax, kMax, 32},
        {"BilinearScale to 16384 x 16385 (one row over the host's limit)", "BilinearScale",
         source, {Value::Int(16384), Value::Int(16385)}, 16384, 16385, 32},
        {"StretchHorizontal to 2^30 + 1 pixels (a row of 2^32 + 4 bytes)", "StretchHorizontal",
         source, {Value::Int((1 << 30) + 1)}, (1 << 30) + 1, 2, 32},
        {"StretchHorizontal to the largest integer", "StretchHorizontal", source,
         {Value::Int(kMax)}, kMax, 2, 32},
        {"StretchVertical 1-wide 24-bit to the largest integer (8 GiB)", "StretchVertical",
         column, {Value::Int(kMax)}, 1, kMax, 24},
        {"StretchVertical 1-wide 24-bit to 2^28 + 1 rows (one row over)", "StretchVertical",
         column, {Value::Int((1 << 28) + 1)}, 1, (1 << 28) + 1, 24},
    };
    for (const Case &c : cases) {
        Expected refused{c.dW, c.dH, c.depth, false};
        Expect(c.what, c.method, c.src, c.arguments, refused, {});
    }
    ReleaseSource(column);
    ReleaseSource(source);
}

// ---- Turns ----------------------------------------------------------------------

// The exact turns of a one-pixel-wide and a one-pixel-high source of 64 MiB,
// every result pixel against its rule (a whole copy of a source pixel).
TEST_F(EdgesTest, ExactTurnsOfNarrowSourcesOfHundredsOfMiBAreRightOrNil) {
    const int32_t n = 16 << 20;
    struct Shape {
        const char *what;
        int32_t width, height;
    } shapes[] = {{"1 x 16M", 1, n}, {"16M x 1", n, 1}};
    for (const Shape &shape : shapes) {
        VokPicture source = NewSource(shape.width, shape.height, 32);
        const int32_t W = shape.width, H_ = shape.height;
        for (const double angle : {90.0, 180.0, 270.0}) {
            const bool half = angle == 180.0;
            const int32_t dW = half ? W : H_, dH = half ? H_ : W;
            Expect(std::string("RotatePicture ") + std::to_string(static_cast<int>(angle)) + " of " +
                       shape.what + " (64 MiB)",
                   "RotatePicture", source,
                   {Value::Dbl(angle), Value::Colour(0x123456), Value::Int(0)}, {dW, dH, 32},
                   [&](const PictureInfo &, const PictureRows &rows) {
                       H().ReadRows(source, [&](const PictureInfo &, const PictureRows &from) {
                           for (int32_t i = 0; i < dH; ++i) {
                               const uint8_t *row = rows.Row(i);
                               for (int64_t j = 0; j < dW; ++j) {
                                   // R(i, j) = P(i, H-1-j), P(W-1-j, H-1-i) or P(W-1-i, j).
                                   const int64_t x = angle == 90.0    ? i
                                                     : angle == 180.0 ? W - 1 - j
                                                                      : W - 1 - i;
                                   const int64_t y = angle == 90.0    ? H_ - 1 - j
                                                     : angle == 180.0 ? H_ - 1 - i
                                                                      : j;
                                   const uint8_t *want = PixelIn(from, 4, x, static_cast<int32_t>(y));
                                   if (std::memcmp(row + j * 4, want, 4) != 0)
                                       FAIL() << "pixel " << j << " of row " << i;
                               }
                           }
                       });
                   });
        }
        ReleaseSource(source);
    }
}

// The source width whose turn by `degrees` is the largest result of at
// most `limit` bytes (a one-row source), found with the turn's own plan.
int32_t WidestTurnWithin(double degrees, int64_t limit) {
    int32_t low = 1, high = 1 << 20;
    while (low < high) {
        const int32_t middle = low + (high - low + 1) / 2;
        rotation::GeneralTurn turn;
        const bool fits = rotation::PlanGeneralTurn(middle, 1, degrees, &turn) &&
                          int64_t{turn.width} * turn.height * 4 <= limit;
        if (fits)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// General turns of a one-row source: results of 256 MiB and of exactly the
// largest size the host makes, which the turn fills mostly with the
// background; its first, middle and last rows against the plain routines.
// One pixel more and the host refuses; far more and the size overflows 32
// bits.
TEST_F(EdgesTest, GeneralTurnsAtTheHostsLimitAreRightOrNil) {
    const double degrees = 45.0;
    const int32_t widest = WidestTurnWithin(degrees, kHostLimitBytes);
    const int32_t quarterGiB = WidestTurnWithin(degrees, kHostLimitBytes / 4);
    struct Case {
        std::string what;
        int32_t width;
        int32_t method;
        bool fits;
    } cases[] = {
        {"RotatePicture 45 nearest, result of at most 256 MiB", quarterGiB, 0, true},
        {"RotatePicture 45 bilinear, result of at most 256 MiB", quarterGiB, 1, true},
        {"RotatePicture 45 nearest, the largest result within 1 GiB", widest, 0, true},
        {"RotatePicture 45 bilinear, one source pixel more than that", widest + 1, 1, false},
        {"RotatePicture 45 nearest of 46341 x 1 (about 2^32 bytes)", 46341, 0, false},
        {"RotatePicture 45 bilinear of 300000 x 1 (about 2^37 bytes)", 300000, 1, false},
    };
    for (const Case &c : cases) {
        rotation::GeneralTurn turn;
        ASSERT_TRUE(rotation::PlanGeneralTurn(c.width, 1, degrees, &turn));
        const int64_t bytes = int64_t{turn.width} * turn.height * 4;
        ASSERT_EQ(bytes <= kHostLimitBytes, c.fits) << c.what << ": " << bytes << " bytes";
        VokPicture source = NewSource(c.width, 1, 32);
        const uint32_t backColor = 0x00A1B2C3;
        Expected expected{turn.width, turn.height, 32, c.fits};
        Expect(c.what + " (" + std::to_string(c.width) + " x 1)", "RotatePicture", source,
               {Value::Dbl(degrees), Value::Colour(backColor), Value::Int(c.method)}, expected,
               [&](const PictureInfo &, const PictureRows &rows) {
                   H().ReadRows(source, [&](const PictureInfo &, const PictureRows &from) {
                       const rotation::SourcePixels pixels{from.base,
                                                           static_cast<size_t>(from.stride),
                                                           c.width, 1};
                       const rotation::FillPixel fill = rotation::FillPixelFromColor(backColor);
                       std::vector<uint8_t> want(static_cast<size_t>(turn.width) * 4);
                       for (int64_t y : Spots(turn.height)) {
                           const int32_t row = static_cast<int32_t>(y);
                           if (c.method == 1)
                               rotation::BilinearTurnRowPlain(pixels, turn, fill, row, want.data());
                           else
                               rotation::NearestTurnRowPlain(pixels, turn, fill, row, want.data());
                           ASSERT_EQ(0, std::memcmp(rows.Row(row), want.data(), want.size()))
                               << "row " << row;
                       }
                   });
               });
        ReleaseSource(source);
    }
}

// ---- Blurs ----------------------------------------------------------------------

// The linear, spin and zoom rules for one pixel (r, c) of a W x H pattern
// source stored bottom-up: the sums of the samples taken until the first
// outside, as written.
struct Sums {
    int64_t blue = 0, green = 0, red = 0, n = 0;
};
Sums BlurRule(int32_t blurType, int32_t repetitions, double angle, int32_t distance, int32_t W,
              int32_t H, int32_t r, int32_t c) {
    if (blurType == 1 && distance % 2 != 0) distance -= 1;
    // Bottom-up: -(angle + 180), then into [0, 360].
    angle = -(angle + 180.0);
    while (angle < 0.0) angle += 360.0;
    while (angle > 360.0) angle -= 360.0;
    const double a = angle * 0.017453292519943295;
    const double dx = std::sin(a) * distance, dy = std::cos(a) * distance;
    const int32_t cx = W / 2, cy = H / 2, half = repetitions / 2;
    const int32_t ox = c - cx, oy = r - cy;
    const double rad = std::sqrt(static_cast<double>(int64_t{ox} * ox + int64_t{oy} * oy));
    const double th = std::atan2(static_cast<double>(oy), static_cast<double>(ox));
    Sums sums;
    for (int32_t k = 1; k < repetitions; ++k) {
        double sc, sr;
        if (blurType == 1) {
            const double t = th + static_cast<double>(int64_t{k - half} * distance) / 0.314159265359;
            sc = std::trunc(std::cos(t) * rad + cx);
            sr = std::trunc(std::sin(t) * rad + cy);
        } else if (blurType == 2) {
            const double s = 1.0 - k * (distance / 100.0);
            sc = std::trunc(ox * s + cx);
            sr = std::trunc(oy * s + cy);
        } else {
            sc = std::trunc(k * dx + c);
            sr = std::trunc(k * dy + r);
        }
        if (!(sc >= 0.0 && sc < W && sr >= 0.0 && sr < H)) break;
        sums.blue += PatternByte(static_cast<int64_t>(sc), static_cast<int64_t>(sr), 0);
        sums.green += PatternByte(static_cast<int64_t>(sc), static_cast<int64_t>(sr), 1);
        sums.red += PatternByte(static_cast<int64_t>(sc), static_cast<int64_t>(sr), 2);
        ++sums.n;
    }
    return sums;
}

struct Blur {
    const char *kind;
    int32_t blurType, repetitions;
    double angle;
    int32_t distance;
};

// Checks a blurred W x H pattern source: at every pixel when `everywhere`
// (cheap for paths without steps), else at the spots of both axes.
Check BlurChecks(VokPicture source, const Blur &blur, int32_t W, int32_t H, bool everywhere) {
    return [=](const PictureInfo &, const PictureRows &rows) {
        auto check = [&](int64_t x, int32_t y) {
            const uint8_t *got = PixelIn(rows, 4, x, y);
            const Sums s = BlurRule(blur.blurType, blur.repetitions, blur.angle, blur.distance, W,
                                    H, y, static_cast<int32_t>(x));
            const uint8_t want[3] = {
                static_cast<uint8_t>(s.n ? s.blue / s.n : PatternByte(x, y, 0)),
                static_cast<uint8_t>(s.n ? s.green / s.n : PatternByte(x, y, 1)),
                static_cast<uint8_t>(s.n ? s.red / s.n : PatternByte(x, y, 2))};
            for (int k = 0; k < 3; ++k)
                if (got[k] != want[k]) return false;
            return got[3] == 0;
        };
        if (everywhere) {
            // The colour bytes of the source, the fourth byte newPicture's 0.
            host::Host::Current()->ReadRows(source, [&](const PictureInfo &, const PictureRows &from) {
                for (int32_t y = 0; y < H; ++y) {
                    const uint8_t *got = rows.Row(y), *want = from.Row(y);
                    for (int64_t x = 0; x < W; ++x, got += 4, want += 4)
                        if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2] ||
                            got[3] != 0)
                            FAIL() << "pixel " << x << ", " << y;
                }
            });
            return;
        }
        for (int64_t y : Spots(H))
            for (int64_t x : Spots(W))
                ASSERT_TRUE(check(x, static_cast<int32_t>(y))) << "pixel " << x << ", " << y;
    };
}

// A one-row source of just over 2^32 / 20 bytes (twenty such rows are
// 2^32 + 64 bytes, which a 32-bit size wraps to 64), a long row and a tall
// one-column source: the blurs without steps copy every pixel, those with a
// few steps follow their rules, and no kind takes working memory of many
// times the picture.
TEST_F(EdgesTest, BlursOfNarrowSourcesOfHundredsOfMiBAreRightOrNil) {
    struct Shape {
        const char *what;
        int32_t width, height;
        std::vector<Blur> blurs;
    } shapes[] = {
        {"53687092 x 1 (205 MiB)",
         53687092,
         1,
         {{"spin", 1, 1, 0.0, 2}}},
        {"3M x 1 (12 MiB)",
         3 << 20,
         1,
         {{"linear", 0, 1, 90.0, 3},
          {"zoom", 2, 0, 0.0, 50},
          {"linear", 0, 3, 90.0, 1},
          {"zoom", 2, 3, 0.0, 30}}},
        {"1 x 2M (8 MiB)",
         1,
         2 << 20,
         {{"linear", 0, 1, 0.0, 1},
          {"spin", 1, 1, 0.0, 4},
          {"linear", 0, 4, 0.0, 2},
          {"zoom", 2, 3, 0.0, 50}}},
    };
    for (const Shape &shape : shapes) {
        VokPicture source = NewSource(shape.width, shape.height, 32);
        for (const Blur &blur : shape.blurs) {
            const std::string what = std::string("MotionBlur ") + blur.kind + " repetitions " +
                                     std::to_string(blur.repetitions) + " distance " +
                                     std::to_string(blur.distance) + " of " + shape.what;
            Expect(what, "MotionBlur", source,
                   {Value::Int(blur.repetitions), Value::Dbl(blur.angle),
                    Value::Int(blur.distance), Value::Int(blur.blurType), Value::Object(nullptr)},
                   {shape.width, shape.height, 32},
                   BlurChecks(source, blur, shape.width, shape.height, blur.repetitions <= 1));
        }
        ReleaseSource(source);
    }
}

}  // namespace
}  // namespace vok::test
