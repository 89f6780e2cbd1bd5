// TrimPicture on the built library: the content box in stored coordinates,
// the margin and its clamping, the copied pixels, progress, and every
// failure path with its locks and references.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "vmfilters_test_support.h"

namespace vok::test {
namespace {

using host::HostConfig;

const std::vector<uint8_t> kWhite = {255, 255, 255, 0};

class TrimPictureTest : public HostTest {
protected:
    void SetUp() override { Restart(HostConfig{}); }

    void Restart(const HostConfig &config) {
        host_.reset();
        StartHost(config, {"VokVMFilters"});
    }

    VokPicture Trim(VokPicture src, uint32_t trimColor, int32_t margin,
                    VokObject progress = nullptr) {
        return H()
            .Call("TrimPicture", {Value::Object(src), Value::Colour(trimColor), Value::Int(margin),
                                  Value::Object(progress)})
            .object;
    }

    // Every pixel of `result` equals the source pixel at (left + x, top + r),
    // all bytes including the fourth.
    void ExpectCutOut(VokPicture src, VokPicture result, int32_t left, int32_t top, int32_t width,
                      int32_t height) {
        ASSERT_NE(result, nullptr);
        PictureInfo in = H().Inspect(src);
        PictureInfo out = H().Inspect(result);
        ASSERT_EQ(out.width, width);
        ASSERT_EQ(out.height, height);
        ASSERT_EQ(out.depth, in.depth);
        for (int32_t r = 0; r < height; ++r)
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(PixelAt(out, r, x), PixelAt(in, top + r, left + x))
                    << "row " << r << ", column " << x;
    }
};

// A 10 x 10 white picture, one pixel at column 3, stored row 5 differing.
PictureRecipe OneDifferingPixel(int32_t depth, bool bottomUp) {
    std::vector<std::vector<std::vector<uint8_t>>> rows(
        10, std::vector<std::vector<uint8_t>>(10, kWhite));
    for (int32_t r = 0; r < 10; ++r)
        for (int32_t x = 0; x < 10; ++x)
            rows[r][x][3] = static_cast<uint8_t>(r * 10 + x);  // fourth bytes vary
    rows[5][3] = {1, 2, 3, 99};
    return RecipeFromRows(rows, depth, bottomUp, 0);
}

struct MarginCase {
    int32_t margin;
    int32_t left, top, width, height;
};

TEST_F(TrimPictureTest, OneDifferingPixelWithMargins) {
    const std::vector<MarginCase> cases = {
        {0, 3, 5, 1, 1},      // the pixel alone
        {2, 1, 3, 5, 5},      // columns 1 to 5, stored rows 3 to 7
        {4, 0, 1, 8, 9},      // clamped on the left only: columns 0 to 7, rows 1 to 9
        {100, 0, 0, 10, 10},  // the whole picture
        {INT_MAX, 0, 0, 10, 10},
    };
    for (int32_t depth : {24, 32})
        for (bool bottomUp : {true, false})
            for (const MarginCase &c : cases) {
                SCOPED_TRACE(std::to_string(depth) + " bits, " +
                             (bottomUp ? "bottom-up" : "top-down") + ", margin " +
                             std::to_string(c.margin));
                VokPicture src = H().NewPicture(OneDifferingPixel(depth, bottomUp));
                H().WatchUnchanged(src);
                VokPicture result = Trim(src, 0xFFFFFF, c.margin);
                ExpectCutOut(src, result, c.left, c.top, c.width, c.height);
                if (result) H().Release(result);
                H().Release(src);
            }
}

TEST_F(TrimPictureTest, NegativeMarginShrinksTheBox) {
    // Content in columns 1 to 6 and stored rows 2 to 5 of an 8 x 7 picture.
    std::vector<std::vector<std::vector<uint8_t>>> rows(
        7, std::vector<std::vector<uint8_t>>(8, {9, 9, 9}));
    for (int32_t r = 2; r <= 5; ++r)
        for (int32_t x = 1; x <= 6; ++x) rows[r][x] = {uint8_t(r), uint8_t(x), 0};
    const std::vector<MarginCase> cases = {
        {-1, 2, 3, 4, 2},  // columns 2 to 5, rows 3 to 4
        {-2, 0, 0, 0, 0},  // rows 4 to 3: empty
        {-3, 0, 0, 0, 0},
        {INT_MIN, 0, 0, 0, 0},
    };
    for (const MarginCase &c : cases) {
        SCOPED_TRACE(c.margin);
        VokPicture src = H().NewPicture(RecipeFromRows(rows, 24));
        VokPicture result = Trim(src, 0x090909, c.margin);
        if (c.width == 0)
            EXPECT_EQ(result, nullptr);
        else
            ExpectCutOut(src, result, c.left, c.top, c.width, c.height);
        if (result) H().Release(result);
        H().Release(src);
    }
}

// With no differing pixel the box starts as (W, H, 0, 0): empty with margin
// 0, a cut-out of trim colour for a margin above half the width and height.
TEST_F(TrimPictureTest, PictureAllInTheTrimColour) {
    const std::vector<MarginCase> cases = {
        {0, 0, 0, 0, 0},         {4, 0, 0, 0, 0},  // 10 - 4 >= 4: still empty
        {5, 0, 0, 0, 0},                           // columns 5 to 4: empty
        {6, 4, 4, 2, 2},                           // columns and rows 4 to 5
        {7, 3, 3, 4, 4},                           // columns and rows 3 to 6
        {100, 0, 0, 10, 10},                       // the whole picture
        {INT_MAX, 0, 0, 10, 10},
    };
    for (const MarginCase &c : cases) {
        SCOPED_TRACE(c.margin);
        std::vector<std::vector<std::vector<uint8_t>>> rows(
            10, std::vector<std::vector<uint8_t>>(10, kWhite));
        for (int32_t r = 0; r < 10; ++r)
            for (int32_t x = 0; x < 10; ++x) rows[r][x][3] = static_cast<uint8_t>(r * 10 + x);
        VokPicture src = H().NewPicture(RecipeFromRows(rows, 32));
        VokObject handler = H().NewProgressHandler();
        VokPicture result = Trim(src, 0xFFFFFF, c.margin, handler);
        if (c.width == 0) {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(H().ProgressReports(handler),
                      (ProgressLog{{0, 10}}));  // the scan's row 0 only
        } else {
            ExpectCutOut(src, result, c.left, c.top, c.width, c.height);
        }
        if (result) H().Release(result);
        H().Release(handler);
        H().Release(src);
    }
}

TEST_F(TrimPictureTest, TrimColourMatchingNothingReturnsTheWholePicture) {
    for (int32_t margin : {0, 1, 5, 1000, INT_MAX}) {
        SCOPED_TRACE(margin);
        // 3 x 2, every pixel (0, 0, 0) but the trim colour is white; fourth bytes white too.
        VokPicture src =
            H().NewPicture(RecipeFromRows({{{0, 0, 0, 255}, {0, 1, 0, 255}, {0, 0, 2, 255}},
                                           {{3, 0, 0, 255}, {0, 0, 0, 0}, {5, 5, 5, 5}}},
                                          32, false));
        VokPicture result = Trim(src, 0xFFFFFF, margin);
        ExpectCutOut(src, result, 0, 0, 3, 2);
        if (result) H().Release(result);
        H().Release(src);
    }
}

// The fourth byte plays no part in the comparison: pixels that match the trim
// colour in red, green and blue are border whatever their fourth byte.
TEST_F(TrimPictureTest, FourthByteIsCopiedButNeverCompared) {
    std::vector<std::vector<std::vector<uint8_t>>> rows(
        4, std::vector<std::vector<uint8_t>>(4, {0x30, 0x20, 0x10, 0}));
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t x = 0; x < 4; ++x) rows[r][x][3] = static_cast<uint8_t>(0xF0 + r * 4 + x);
    rows[1][2] = {0x31, 0x20, 0x10, 0x77};  // differs in blue only
    VokPicture src = H().NewPicture(RecipeFromRows(rows, 32));
    VokPicture result = Trim(src, 0x102030, 1);
    ExpectCutOut(src, result, 1, 0, 3, 3);
    if (result) {
        PictureInfo info = H().Inspect(result);
        EXPECT_EQ(info.At(1, 1, 3), 0x77);
        EXPECT_EQ(info.At(0, 0, 3), 0xF1);
        H().Release(result);
    }
    H().Release(src);
}

// Each colour byte of the trim colour is compared with its own channel.
TEST_F(TrimPictureTest, TrimColourChannelsMatchTheirOwnBytes) {
    // (blue 0x11, green 0x22, red 0x33) is the border; the content pixels each
    // differ from it in one channel, or carry the channels swapped.
    struct Case {
        std::vector<uint8_t> content;
        bool differs;
    };
    const std::vector<Case> cases = {
        {{0x11, 0x22, 0x33}, false}, {{0x12, 0x22, 0x33}, true}, {{0x11, 0x23, 0x33}, true},
        {{0x11, 0x22, 0x34}, true},  {{0x33, 0x22, 0x11}, true},
    };
    for (const Case &c : cases) {
        std::vector<std::vector<std::vector<uint8_t>>> rows(
            3, std::vector<std::vector<uint8_t>>(3, {0x11, 0x22, 0x33}));
        rows[1][1] = c.content;
        VokPicture src = H().NewPicture(RecipeFromRows(rows, 24));
        VokPicture result = Trim(src, 0x332211, 0);
        if (c.differs)
            ExpectCutOut(src, result, 1, 1, 1, 1);
        else
            EXPECT_EQ(result, nullptr);
        if (result) H().Release(result);
        H().Release(src);
    }
}

// The copy reaches rows through each picture's own stride: source padding
// never enters the result, and the result's padding keeps newPicture's fill.
TEST_F(TrimPictureTest, CopiesThroughEachPicturesOwnStride) {
    HostConfig config;
    config.newPictures.extraRowBytes = 5;
    config.newPictures.fill = 0xAB;
    Restart(config);
    std::vector<std::vector<std::vector<uint8_t>>> rows(
        5, std::vector<std::vector<uint8_t>>(7, {0, 0, 0}));
    for (int32_t r = 1; r <= 3; ++r)
        for (int32_t x = 2; x <= 4; ++x) rows[r][x] = {uint8_t(r), uint8_t(x), 200};
    VokPicture src = H().NewPicture(RecipeFromRows(rows, 24, true, 6, 0x5C));
    VokPicture result = Trim(src, 0x000000, 0);
    ExpectCutOut(src, result, 2, 1, 3, 3);
    if (result) {
        PictureInfo info = H().Inspect(result);
        ASSERT_EQ(info.stride, 12 + 5);
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t b = 9; b < info.stride; ++b)
                EXPECT_EQ(info.pixels[static_cast<size_t>(r * info.stride + b)], 0xAB)
                    << r << "," << b;
        H().Release(result);
    }
    H().Release(src);
}

TEST_F(TrimPictureTest, TrimsADibSectionSource) {
    PictureRecipe recipe = OneDifferingPixel(32, true);
    recipe.storage = PictureStorage::DibSection;
    VokPicture src = H().NewPicture(recipe);
    H().WatchUnchanged(src);
    VokPicture result = Trim(src, 0xFFFFFF, 2);
    ExpectCutOut(src, result, 1, 3, 5, 5);
    if (result) H().Release(result);
    H().Release(src);
}

TEST_F(TrimPictureTest, SectionResultsAreWrittenInTheirOwnSection) {
    HostConfig config;
    config.newPictures.storage = PictureStorage::DibSection;
    for (double version : {4.0, 6.0}) {
        SCOPED_TRACE(version);
        config.version = version;
        Restart(config);
        VokPicture src = H().NewPicture(OneDifferingPixel(24, false));
        VokPicture result = Trim(src, 0xFFFFFF, 1);
        ExpectCutOut(src, result, 2, 4, 3, 3);
        if (result) H().Release(result);
        H().Release(src);
        for (const std::string &problem : H().AuditProblems())
            ADD_FAILURE() << "host audit: " << problem;
    }
}

// A 250-row source cut to 120 rows: the scan reports y div 2 every 100 rows,
// the copy continues from H div 2, the finisher closes with (H, H).
TEST_F(TrimPictureTest, ProgressRunsOverOneScaleForScanAndCopy) {
    std::vector<std::vector<std::vector<uint8_t>>> rows(
        250, std::vector<std::vector<uint8_t>>(2, {7, 7, 7}));
    for (int32_t r = 50; r < 170; ++r) rows[r][1] = {0, 0, 0};
    VokPicture src = H().NewPicture(RecipeFromRows(rows, 24));
    VokObject handler = H().NewProgressHandler();
    VokPicture result = Trim(src, 0x070707, 0, handler);
    ExpectCutOut(src, result, 1, 50, 1, 120);
    EXPECT_EQ(H().ProgressReports(handler),
              (ProgressLog{{0, 250}, {50, 250}, {100, 250}, {125, 250}, {175, 250}, {250, 250}}));
    if (result) H().Release(result);
    H().Release(handler);
    H().Release(src);
}

// An odd height: H div 2 is rounded down, and so is j div 2.
TEST_F(TrimPictureTest, ProgressOfAnOddHeightRoundsDown) {
    std::vector<std::vector<std::vector<uint8_t>>> rows(
        201, std::vector<std::vector<uint8_t>>(1, {1, 2, 3}));
    VokPicture src = H().NewPicture(RecipeFromRows(rows, 24));
    VokObject handler = H().NewProgressHandler();
    VokPicture result = Trim(src, 0x000000, 0, handler);
    ExpectCutOut(src, result, 0, 0, 1, 201);
    EXPECT_EQ(
        H().ProgressReports(handler),
        (ProgressLog{
            {0, 201}, {50, 201}, {100, 201}, {100, 201}, {150, 201}, {200, 201}, {201, 201}}));
    if (result) H().Release(result);
    H().Release(handler);
    H().Release(src);
}

TEST_F(TrimPictureTest, FailuresReturnNilAndReleaseEverything) {
    struct Case {
        const char *label;
        int32_t depth;
        PictureStorage storage;
        PrepareSource prepare;
        int newPictureCalls;
    };
    const PictureStorage packed = PictureStorage::PackedDib;
    const std::vector<Case> cases = {
        {"1-bit source", 1, packed, nullptr, 0},
        {"8-bit source", 24, packed, EditHeader([](BITMAPINFOHEADER &h) { h.biBitCount = 8; }), 0},
        {"memory not lockable", 24, packed,
         EditDescription([](PictureDescription &d) { d.pictureData = FreedHandle(); }), 0},
        {"description width 0", 24, packed,
         EditDescription([](PictureDescription &d) { d.width = 0; }), 0},
        {"description height 0", 24, packed,
         EditDescription([](PictureDescription &d) { d.height = 0; }), 0},
        {"description negative height", 32, packed,
         EditDescription([](PictureDescription &d) { d.height = -3; }), 0},
        {"description wider than the rows", 32, packed,
         EditDescription([](PictureDescription &d) { d.width = 9; }), 0},
        {"biSizeImage 0", 32, packed, EditHeader([](BITMAPINFOHEADER &h) { h.biSizeImage = 0; }),
         0},
        {"biSizeImage beyond the memory", 32, packed,
         EditHeader([](BITMAPINFOHEADER &h) { h.biSizeImage = 0xFFFFFFF0u; }), 0},
        {"newPicture fails", 24, packed,
         [](host::Host &h, VokPicture) {
             h.SetNewPictureFilter([](int32_t, int32_t, int32_t) { return false; });
         },
         1},
        // The source is a section; the packed result is then described as a
        // section, which GetObjectA refuses: the result must be released again.
        {"result not lockable", 32, PictureStorage::DibSection,
         [](host::Host &h, VokPicture) {
             h.SetNewPictureFilter([&h](int32_t, int32_t, int32_t) {
                 h.mutableConfig().packedPictureType = VOK_PICTURE_TYPE_SECTION;
                 return true;
             });
         },
         1},
    };
    ExpectAuditProblems();  // each case's host is audited below
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Restart(HostConfig{});
        PictureRecipe recipe = UniformRecipe(4, 3, c.depth, {1, 2, 3, 4});
        recipe.storage = c.storage;
        if (c.storage == PictureStorage::DibSection) recipe.stride = 0;
        VokPicture src = H().NewPicture(recipe);
        ASSERT_NE(src, nullptr);
        if (c.prepare) c.prepare(H(), src);
        VokObject handler = H().NewProgressHandler();
        H().ClearServiceCalls();
        EXPECT_EQ(Trim(src, 0xFFFFFF, 0, handler), nullptr);
        int newPictureCalls = 0;
        for (const auto &call : H().serviceCalls()) newPictureCalls += call.service == "newPicture";
        EXPECT_EQ(newPictureCalls, c.newPictureCalls);
        // Only the scan reports; a call that fails before it reports nothing.
        const ProgressLog expectedReports =
            c.newPictureCalls != 0 ? ProgressLog{{0, 3}} : ProgressLog{};
        EXPECT_EQ(H().ProgressReports(handler), expectedReports);
        EXPECT_EQ(H().LiveObjectCount(), 2u);  // the source and the handler only
        H().Release(handler);
        H().Release(src);
        for (const std::string &problem : H().AuditProblems())
            ADD_FAILURE() << "host audit: " << problem;
    }
}

TEST_F(TrimPictureTest, NilSourceReturnsNil) {
    VokObject handler = H().NewProgressHandler();
    EXPECT_EQ(Trim(nullptr, 0, 0, handler), nullptr);
    EXPECT_TRUE(H().ProgressReports(handler).empty());
    H().Release(handler);
}

}  // namespace
}  // namespace vok::test
