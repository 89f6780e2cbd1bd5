// NTSCColorFilter on the built library: the channel limits, the masked pass
// and its row order, the unusable-mask outcome, progress, and every failure
// path with its locks and references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmfilters_test_support.h"

namespace vok::test {
namespace {

using host::HostConfig;

// The tests build source and mask pictures from recipes, run them through Filter, and compare the
// bytes of the returned picture with values worked out by hand. SetUp makes the host fill new
// pictures with 0xAB, which is how the tests tell bytes the filter wrote from bytes it left alone:
// the fourth byte of a 32-bit pixel, row padding, or a whole picture when the mask is unusable.
// Tests that need another host call Restart before making any object. Pictures, handlers and
// results are released by the test that obtained them.
class NTSCColorFilterTest : public HostTest {
protected:
    void SetUp() override {
        HostConfig config;
        config.newPictures.fill = 0xAB;  // shows every byte the filter leaves alone
        Restart(config);
    }

    // A fresh host with `config` and the plug-in loaded.
    void Restart(const HostConfig &config) {
        // The running host is destroyed before the next one starts, so nothing obtained from it
        // may be used after this call.
        host_.reset();
        StartHost(config, {"VokVMFilters"});
    }

    // A nil mask asks for the unmasked pass and a nil progress object for no reports. The result
    // is a reference the caller must release, or nil on failure.
    VokPicture Filter(VokPicture p, VokPicture mask = nullptr, VokObject progress = nullptr) {
        return H()
            .Call("NTSCColorFilter",
                  {Value::Object(p), Value::Object(mask), Value::Object(progress)})
            .object;
    }
};

// Channel values 0, 15, 16, 100, 235, 236, 255 become 16, 16, 16, 100, 235,
// 235, 235, in every channel on its own and at both depths.
TEST_F(NTSCColorFilterTest, LimitsEachChannelToStudioRange) {
    const std::vector<uint8_t> in = {0, 15, 16, 100, 235, 236, 255};
    const std::vector<uint8_t> out = {16, 16, 16, 100, 235, 235, 235};
    const size_t n = in.size();
    for (int32_t depth : {24, 32}) {
        SCOPED_TRACE(depth);
        // Pixel i carries in[i], in[i+1], in[i+2] (cyclically) as blue, green,
        // red, so each value meets each channel.
        std::vector<std::vector<uint8_t>> row;
        // Pixel 5, for example, carries 236, 255, 0 and must come out as 235, 235, 16. The 0x5A
        // differs from the 0xAB fill, so a fourth byte copied from the source would show.
        for (size_t i = 0; i < n; ++i)
            row.push_back({in[i], in[(i + 1) % n], in[(i + 2) % n], 0x5A});
        VokPicture src = H().NewPicture(RecipeFromRows({row}, depth));
        H().WatchUnchanged(src);
        VokPicture result = Filter(src);
        ASSERT_NE(result, nullptr);
        PictureInfo info = H().Inspect(result);
        // The size is asserted first because the pixel loop below relies on it to stay inside the
        // picture.
        ASSERT_EQ(info.width, static_cast<int32_t>(n));
        ASSERT_EQ(info.height, 1);
        ASSERT_EQ(info.depth, depth);
        for (size_t i = 0; i < n; ++i) {
            std::vector<uint8_t> want = {out[i], out[(i + 1) % n], out[(i + 2) % n]};
            // At 32 bits a pixel is compared as four bytes, at 24 bits as three.
            if (depth == 32) want.push_back(0xAB);  // the fourth byte keeps newPicture's value
            EXPECT_EQ(PixelAt(info, 0, static_cast<int32_t>(i)), want) << "pixel " << i;
        }
        H().Release(result);
        H().Release(src);
    }
}

TEST_F(NTSCColorFilterTest, ChannelsAreLimitedIndependently) {
    // One channel below the range, one inside it and one above: 128 must survive although both its
    // neighbours are moved.
    VokPicture src = H().NewPicture(RecipeFromRows({{{10, 128, 250}}}, 24));
    VokPicture result = Filter(src);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(PixelAt(H().Inspect(result), 0, 0), (std::vector<uint8_t>{16, 128, 235}));
    H().Release(result);
    H().Release(src);
}

// Each picture walks its own stride: the source's padding is never read into
// a pixel, and the result's padding keeps newPicture's fill.
TEST_F(NTSCColorFilterTest, RowsFollowEachPicturesOwnStride) {
    // Applies to pictures made from now on. The source gets a different surplus from its recipe,
    // so the two strides differ (19 and 20) and one cannot stand for the other.
    H().mutableConfig().newPictures.extraRowBytes = 4;
    // 5 pixels of 3 bytes: 15 bytes, stride 16 + 3 extra in the source.
    std::vector<std::vector<std::vector<uint8_t>>> rows;
    // Blue tells the rows apart (0 to 4, 100 to 104, 200 to 204), green (246 to 250) is always
    // above the range and red (0 to 12) always below it.
    for (uint8_t r = 0; r < 3; ++r) {
        std::vector<std::vector<uint8_t>> row;
        for (uint8_t x = 0; x < 5; ++x)
            row.push_back({uint8_t(r * 100 + x), uint8_t(250 - x), uint8_t(x * 3)});
        rows.push_back(row);
    }
    VokPicture src = H().NewPicture(RecipeFromRows(rows, 24, true, 3, 0x00));
    VokPicture result = Filter(src);
    ASSERT_NE(result, nullptr);
    PictureInfo info = H().Inspect(result);
    // 15 pixel bytes round up to 16 for 4-byte alignment, plus the 4 set above.
    ASSERT_EQ(info.stride, 16 + 4);
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t x = 0; x < 5; ++x)
            for (int k = 0; k < 3; ++k) {
                const uint8_t v = rows[r][x][k];
                EXPECT_EQ(info.At(r, x, k), v < 16    ? 16
                                            : v > 235 ? 235
                                                      : v)
                    << r << "," << x << "," << k;
            }
        // Bytes 15 to 19 of each row: one of alignment and four of surplus.
        for (int32_t b = 15; b < info.stride; ++b)
            EXPECT_EQ(info.pixels[static_cast<size_t>(r * info.stride + b)], 0xAB)
                << "padding " << r << "," << b;
    }
    H().Release(result);
    H().Release(src);
}

// The rows hold many values outside 16 to 235, such as 0, 7 and 255, which would change if a clear
// mask bit still let the limits apply.
TEST_F(NTSCColorFilterTest, AllClearMaskReturnsTheSourceColourBytes) {
    const std::vector<std::vector<std::vector<uint8_t>>> rows = {
        {{0, 255, 7, 1}, {16, 235, 236, 2}, {15, 100, 200, 3}},
        {{255, 255, 255, 4}, {0, 0, 0, 5}, {120, 14, 240, 6}},
    };
    VokPicture src = H().NewPicture(RecipeFromRows(rows, 32));
    VokPicture mask = H().NewPicture(MaskRecipe(3, {{0x00}, {0x00}}));
    H().WatchUnchanged(src);
    H().WatchUnchanged(mask);
    VokPicture result = Filter(src, mask);
    ASSERT_NE(result, nullptr);
    PictureInfo info = H().Inspect(result);
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t x = 0; x < 3; ++x) {
            // Only blue, green and red are carried over; the source's fourth bytes, 1 to 6, must
            // not appear in the result.
            std::vector<uint8_t> want(rows[r][x].begin(), rows[r][x].begin() + 3);
            want.push_back(0xAB);
            EXPECT_EQ(PixelAt(info, r, x), want) << r << "," << x;
        }
    H().Release(result);
    H().Release(mask);
    H().Release(src);
}

// Mask byte 0b10100000: only columns 0 and 2 are limited; the others keep the
// source's colour bytes.
TEST_F(NTSCColorFilterTest, MaskBitsSelectColumnsMostSignificantFirst) {
    // Ten columns make each mask row use a second byte. Read least significant bit first, 0xA0
    // would pick columns 5 and 7 instead of 0 and 2.
    std::vector<std::vector<uint8_t>> row(10, std::vector<uint8_t>{0, 255, 5});
    VokPicture src = H().NewPicture(RecipeFromRows({row}, 24));
    VokPicture mask = H().NewPicture(MaskRecipe(10, {{0xA0, 0x00}}));
    VokPicture result = Filter(src, mask);
    ASSERT_NE(result, nullptr);
    PictureInfo info = H().Inspect(result);
    for (int32_t x = 0; x < 10; ++x) {
        const bool set = x == 0 || x == 2;
        const std::vector<uint8_t> want =
            set ? std::vector<uint8_t>{16, 235, 16} : std::vector<uint8_t>{0, 255, 5};
        EXPECT_EQ(PixelAt(info, 0, x), want) << x;
    }
    H().Release(result);
    H().Release(mask);
    H().Release(src);
}

// Stored mask row r serves stored source row r, whatever the row order of
// the source and of the mask.
TEST_F(NTSCColorFilterTest, MaskRowsServeSourceRowsInStoredOrder) {
    const std::vector<std::vector<std::vector<uint8_t>>> rows = {
        {{0, 0, 0}}, {{0, 0, 0}}, {{0, 0, 0}}};
    for (bool sourceBottomUp : {true, false})
        for (bool maskBottomUp : {true, false}) {
            SCOPED_TRACE(std::string(sourceBottomUp ? "bottom-up" : "top-down") + " source, " +
                         (maskBottomUp ? "bottom-up" : "top-down") + " mask");
            VokPicture src = H().NewPicture(RecipeFromRows(rows, 24, sourceBottomUp));
            // Only stored mask row 1 is set.
            VokPicture mask = H().NewPicture(MaskRecipe(1, {{0x00}, {0x80}, {0x00}}, maskBottomUp));
            VokPicture result = Filter(src, mask);
            ASSERT_NE(result, nullptr);
            PictureInfo info = H().Inspect(result);
            // Black stays 0 where the mask is clear and becomes 16 where it is set, so the value
            // alone tells whether the mask bit was applied to that row.
            EXPECT_EQ(PixelAt(info, 0, 0), (std::vector<uint8_t>{0, 0, 0}));
            EXPECT_EQ(PixelAt(info, 1, 0), (std::vector<uint8_t>{16, 16, 16}));
            EXPECT_EQ(PixelAt(info, 2, 0), (std::vector<uint8_t>{0, 0, 0}));
            H().Release(result);
            H().Release(mask);
            H().Release(src);
        }
}

// Mask columns are read at their full index: a picture wider than 32767
// pixels gets the bits of its far columns, not bytes before the mask row.
TEST_F(NTSCColorFilterTest, MaskColumnsBeyond32767AreReadAtTheirOwnByte) {
    // Wide enough that a column index kept in a signed 16-bit number would wrap: 32768 would
    // become -32768, and its mask byte would be looked for 4096 bytes before the row.
    const int32_t width = 40000;
    VokPicture src = H().NewPicture(UniformRecipe(width, 1, 24, {0, 0, 0}));
    std::vector<uint8_t> maskRow(static_cast<size_t>(width) / 8, 0x00);
    // Column 32768 is the first of the eight in byte 4096, hence the highest bit.
    maskRow[32768 / 8] = 0x80;        // column 32768
    // 39999 / 8 is 4999 with remainder 7, so this is the lowest bit of the row's last byte.
    maskRow[(width - 1) / 8] = 0x01;  // column 39999
    VokPicture mask = H().NewPicture(MaskRecipe(width, {maskRow}));
    VokPicture result = Filter(src, mask);
    ASSERT_NE(result, nullptr);
    PictureInfo info = H().Inspect(result);
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t want = x == 32768 || x == width - 1 ? 16 : 0;
        // Asserted, not expected, so that a wrong mask offset stops at its first bad column and
        // does not report thousands.
        ASSERT_EQ(PixelAt(info, 0, x), (std::vector<uint8_t>{want, want, want})) << x;
    }
    H().Release(result);
    H().Release(mask);
    H().Release(src);
}

TEST_F(NTSCColorFilterTest, LargerMaskIsAccepted) {
    VokPicture src = H().NewPicture(UniformRecipe(2, 1, 24, {0, 0, 0}));
    // Nine columns take two bytes per row. The source is 2 by 1, so only the top two bits of the
    // first byte matter; the other columns and the second row have no pixels to serve.
    VokPicture mask = H().NewPicture(MaskRecipe(9, {{0xFF, 0x80}, {0x00, 0x00}}));
    VokPicture result = Filter(src, mask);
    ASSERT_NE(result, nullptr);
    PictureInfo info = H().Inspect(result);
    EXPECT_EQ(PixelAt(info, 0, 0), (std::vector<uint8_t>{16, 16, 16}));
    EXPECT_EQ(PixelAt(info, 0, 1), (std::vector<uint8_t>{16, 16, 16}));
    H().Release(result);
    H().Release(mask);
    H().Release(src);
}

// A mask that cannot serve the source leaves the new picture as newPicture
// made it; it is still returned, after the one closing report.
TEST_F(NTSCColorFilterTest, UnusableMaskReturnsTheUnwrittenNewPicture) {
    struct Case {
        const char *label;
        PictureRecipe mask;
        bool unlockable;
    };
    PictureRecipe deepMask = UniformRecipe(3, 2, 24, {0xFF, 0xFF, 0xFF});
    // The source is 3 by 2. The masks have all their bits set, so if one were applied after all,
    // limited pixels would replace the 0xAB fill.
    const std::vector<Case> cases = {
        {"one pixel narrower", MaskRecipe(2, {{0xC0}, {0xC0}}), false},
        {"one pixel shorter", MaskRecipe(3, {{0xE0}}), false},
        {"24 bits deep", deepMask, false},
        {"memory not lockable", MaskRecipe(3, {{0xE0}, {0xE0}}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        VokPicture src = H().NewPicture(UniformRecipe(3, 2, 32, {0, 255, 100, 7}));
        VokPicture mask = H().NewPicture(c.mask);
        // Done after the mask exists: the picture itself is sound, but its description now names a
        // freed handle, so locking its memory fails.
        if (c.unlockable)
            H().OverrideDescription(mask,
                                    [](PictureDescription &d) { d.pictureData = FreedHandle(); });
        VokObject handler = H().NewProgressHandler();
        VokPicture result = Filter(src, mask, handler);
        ASSERT_NE(result, nullptr);
        PictureInfo info = H().Inspect(result);
        ASSERT_EQ(info.width, 3);
        ASSERT_EQ(info.height, 2);
        for (uint8_t b : info.pixels) ASSERT_EQ(b, 0xAB);
        // The single entry is the closing report, 2 of 2 rows. A pass over the rows would have put
        // {0, 2} before it.
        EXPECT_EQ(H().ProgressReports(handler), (ProgressLog{{2, 2}}));
        H().Release(result);
        H().Release(handler);
        H().Release(mask);
        H().Release(src);
    }
}

// With 41 rows, numbered 0 to 40, reports fall on rows 0, 20 and 40. The last row is then itself a
// reporting row, and the total must still follow as an entry of its own. Both passes have to give
// the same log.
TEST_F(NTSCColorFilterTest, ReportsEveryTwentiethRowThenTheTotal) {
    for (bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "masked" : "plain");
        VokPicture src = H().NewPicture(UniformRecipe(1, 41, 24, {1, 2, 3}));
        std::vector<std::vector<uint8_t>> maskRows(41, std::vector<uint8_t>{0x80});
        VokPicture mask = masked ? H().NewPicture(MaskRecipe(1, maskRows)) : nullptr;
        VokObject handler = H().NewProgressHandler();
        VokPicture result = Filter(src, mask, handler);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(H().ProgressReports(handler),
                  (ProgressLog{{0, 41}, {20, 41}, {40, 41}, {41, 41}}));
        H().Release(result);
        H().Release(handler);
        if (mask) H().Release(mask);
        H().Release(src);
    }
}

TEST_F(NTSCColorFilterTest, HandlerWithoutTheInterfaceGetsNoReports) {
    VokPicture src = H().NewPicture(UniformRecipe(2, 2, 24, {0, 0, 0}));
    // An object that does not implement the progress interface must be passed over without
    // spoiling the filtering, hence the pixel check below.
    VokObject notAHandler = H().NewPlainObject({0, 0, 0, 0});
    VokPicture result = Filter(src, nullptr, notAHandler);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(PixelAt(H().Inspect(result), 1, 1), (std::vector<uint8_t>{16, 16, 16}));
    H().Release(result);
    H().Release(notAHandler);
    H().Release(src);
}

// A DIB-section source is read through its packed description like any other.
TEST_F(NTSCColorFilterTest, FiltersADibSectionSource) {
    PictureRecipe recipe = RecipeFromRows({{{0, 128, 255, 1}, {240, 20, 9, 2}}}, 32);
    // Only the source is stored this way. The result still comes from newPicture, so its fourth
    // bytes show the 0xAB fill.
    recipe.storage = PictureStorage::DibSection;
    VokPicture src = H().NewPicture(recipe);
    H().WatchUnchanged(src);
    VokPicture result = Filter(src);
    ASSERT_NE(result, nullptr);
    PictureInfo info = H().Inspect(result);
    EXPECT_EQ(PixelAt(info, 0, 0), (std::vector<uint8_t>{16, 128, 235, 0xAB}));
    EXPECT_EQ(PixelAt(info, 0, 1), (std::vector<uint8_t>{235, 20, 16, 0xAB}));
    H().Release(result);
    H().Release(src);
}

// Every failure answers nil, reports nothing, and gives back every lock and
// reference taken on the way.
TEST_F(NTSCColorFilterTest, FailuresReturnNilAndReleaseEverything) {
    struct Case {
        const char *label;
        int32_t depth;
        // Spoils the picture or the host after the source has been made; null where the depth
        // alone is the fault.
        PrepareSource prepare;
        // Tells how far the filter got: 0 when the source was refused before a result was asked
        // for, 1 when newPicture was reached.
        int newPictureCalls;
    };
    const std::vector<Case> cases = {
        {"1-bit source", 1, nullptr, 0},
        {"8-bit source", 24, EditHeader([](BITMAPINFOHEADER &h) { h.biBitCount = 8; }), 0},
        {"16-bit source", 24, EditHeader([](BITMAPINFOHEADER &h) { h.biBitCount = 16; }), 0},
        {"memory not lockable", 24,
         EditDescription([](PictureDescription &d) { d.pictureData = FreedHandle(); }), 0},
        {"description height 0", 24, EditDescription([](PictureDescription &d) { d.height = 0; }),
         0},
        {"description width 0", 32, EditDescription([](PictureDescription &d) { d.width = 0; }), 0},
        {"description taller than the memory", 32,
         EditDescription([](PictureDescription &d) { d.height = 400; }), 0},
        {"biSizeImage 0", 32, EditHeader([](BITMAPINFOHEADER &h) { h.biSizeImage = 0; }), 0},
        {"biSizeImage beyond the memory", 24,
         EditHeader([](BITMAPINFOHEADER &h) { h.biSizeImage = 0x7FFFFFF0; }), 0},
        {"newPicture fails", 24,
         [](host::Host &h, VokPicture) {
             // Answering false makes the host refuse the new picture.
             h.SetNewPictureFilter([](int32_t, int32_t, int32_t) { return false; });
         },
         1},
        // The result is made, then described as a section, which the direct
        // form refuses to lock: it must be released again.
        {"result not lockable", 32,
         [](host::Host &h, VokPicture) {
             h.SetNewPictureFilter([&h](int32_t, int32_t, int32_t) {
                 // Switched from inside the newPicture call, because the source has passed its
                 // checks by then, as the cases with 0 calls show. Set earlier, it would also
                 // alter how the source is described. Returning true lets the picture be made.
                 h.mutableConfig().packedPictureType = VOK_PICTURE_TYPE_SECTION;
                 return true;
             });
         },
         1},
    };
    ExpectAuditProblems();  // each case's host is audited below
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Filters, overrides and config changes stay with a host, so each case needs a new one.
        // The fill is not needed here, as no result is looked at.
        Restart(HostConfig{});
        VokPicture src = H().NewPicture(UniformRecipe(4, 3, c.depth, {1, 2, 3, 4}));
        if (c.prepare) c.prepare(H(), src);
        VokObject handler = H().NewProgressHandler();
        // Cleared after the set-up, so that only calls made during Filter are counted.
        H().ClearServiceCalls();
        EXPECT_EQ(Filter(src, nullptr, handler), nullptr);
        // Not even the closing report is sent, unlike with an unusable mask, where a picture is
        // returned.
        EXPECT_TRUE(H().ProgressReports(handler).empty());
        int newPictureCalls = 0;
        for (const auto &call : H().serviceCalls()) newPictureCalls += call.service == "newPicture";
        EXPECT_EQ(newPictureCalls, c.newPictureCalls);
        // In the last case a result was made and then could not be locked, so a count of 3 here
        // would mean it was not released.
        EXPECT_EQ(H().LiveObjectCount(), 2u);  // the source and the handler only
        H().Release(handler);
        H().Release(src);
        // Read after the test's own releases and before the next Restart destroys this host, so
        // what remains is due to the filter.
        for (const std::string &problem : H().AuditProblems())
            ADD_FAILURE() << "host audit: " << problem;
    }
}

TEST_F(NTSCColorFilterTest, NilSourceReturnsNilWithoutHostCalls) {
    H().ClearServiceCalls();
    EXPECT_EQ(Filter(nullptr), nullptr);
    // A nil source has to be turned away before any service is used, newPicture included.
    EXPECT_TRUE(H().serviceCalls().empty());
}

TEST_F(NTSCColorFilterTest, HostWithoutNewPictureGivesNilOnEveryCall) {
    HostConfig config;
    config.missingServices = {"newPicture"};
    Restart(config);
    VokPicture src = H().NewPicture(UniformRecipe(2, 2, 24, {0, 0, 0}));
    const int lookupsBefore = H().LookupCount("newPicture");
    EXPECT_EQ(Filter(src), nullptr);
    EXPECT_EQ(Filter(src), nullptr);
    // Each call looks the service up once more: a failed lookup is not remembered.
    EXPECT_EQ(H().LookupCount("newPicture"), lookupsBefore + 2);
    H().Release(src);
}

}  // namespace
}  // namespace vok::test
