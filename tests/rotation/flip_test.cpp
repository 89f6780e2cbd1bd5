// FlipHorizontal and FlipVertical through the host: whole pixels and rows,
// 1-bit rows of any width with the bits behind the last pixel left alone,
// both row orders, and progress.
#include <gtest/gtest.h>

#include <random>

#include "rotation_fixture.h"

namespace vok::test {
namespace {

// A 1-bit picture whose stored rows are `rows` (stride bytes each).
host::PictureRecipe Picture1(int32_t width, const std::vector<std::vector<uint8_t>> &rows,
                             bool bottomUp = true) {
    host::PictureRecipe s;
    s.width = width;
    s.height = static_cast<int32_t>(rows.size());
    s.depth = 1;
    s.bottomUp = bottomUp;
    // The first row sets the stride for all of them, so every row must have the same length, and
    // an empty list makes at() throw.
    s.stride = static_cast<int32_t>(rows.at(0).size());
    for (const auto &row : rows) s.pixels.insert(s.pixels.end(), row.begin(), row.end());
    // A colour table of the source's own, which the result must not copy.
    const uint8_t table[8] = {0, 0, 255, 0, 0, 255, 0, 0};
    std::copy(table, table + 8, s.colorTable);
    return s;
}

// Cuts the pixel buffer into rows of stride bytes, in memory order whatever the picture's row
// order. The fill bytes stay in, so a comparison also covers what lies behind the last pixel.
std::vector<std::vector<uint8_t>> StoredBytes(const host::PictureInfo &info) {
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t r = 0; r < info.height; ++r)
        rows.emplace_back(info.pixels.begin() + r * info.stride,
                          info.pixels.begin() + (r + 1) * info.stride);
    return rows;
}

TEST_F(RotationTest, FlipHorizontalMirrorsEveryColumnOfEveryRow) {
    host::HostConfig config = Config();
    config.newPictures.extraRowBytes = 3;
    Start(config);
    VokPicture src = Source(Picture32(ThreeByTwo(), true, 1));
    VokPicture result = FlipHorizontal(src);
    ASSERT_NE(result, nullptr);
    const host::PictureInfo info = H().Inspect(result);
    EXPECT_EQ(StoredWords(info), (WordRows{{kC, kB, kA}, {kF, kE, kD}}));
    // Two rows with three extra bytes each make six padding bytes, which must still read 0xCD
    // after the flip.
    EXPECT_EQ(PaddingBytes(info), std::vector<uint8_t>(6, 0xCD));
    Release({result, src});
}

TEST_F(RotationTest, FlipVerticalReversesTheStoredRows) {
    host::HostConfig config = Config();
    config.newPictures.extraRowBytes = 3;
    Start(config);
    const WordRows rows = {
        {0x11111101, 0x22222202}, {0x33333303, 0x44444404}, {0x55555505, 0x66666606}};
    VokPicture src = Source(Picture32(rows, true, 2));
    VokPicture result = FlipVertical(src);
    ASSERT_NE(result, nullptr);
    const host::PictureInfo info = H().Inspect(result);
    // Whole rows change places while the pixels inside each row keep their order; the values
    // differ in every byte position, so a mix-up shows.
    EXPECT_EQ(StoredWords(info), WordRows(rows.rbegin(), rows.rend()));
    EXPECT_EQ(PaddingBytes(info), std::vector<uint8_t>(9, 0xCD));
    Release({result, src});
}

// Pixels 0, 1 and 9 of a 10-pixel row give pixels 0, 8 and 9; the six bits
// behind pixel 9, the row's fill bytes and the colour table keep what the
// new picture holds.
TEST_F(RotationTest, FlipHorizontalOfTenOneBitPixels) {
    host::HostConfig config = Config();
    config.newPictures.fill = 0xA5;
    Start(config);
    VokPicture src =
        Source(Picture1(10, {{0b11000000, 0b01000000, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}}));
    VokPicture result = FlipHorizontal(src);
    ASSERT_NE(result, nullptr);
    const host::PictureInfo info = H().Inspect(result);
    EXPECT_EQ(info.depth, 1);
    // Byte 1 holds pixels 8 and 9 in its top two bits and keeps the low six of the fill: 0xA5 &
    // 0x3F is 0x25, so both rows expect 0xE5 there. The second source row is all ones, so source
    // bits carried past pixel 9 would show as 0xFF.
    EXPECT_EQ(StoredBytes(info), (std::vector<std::vector<uint8_t>>{
                                     {0b10000000, 0b11000000 | (0xA5 & 0x3F), 0xA5, 0xA5},
                                     {0xFF, 0xC0 | (0xA5 & 0x3F), 0xA5, 0xA5}}));
    // An untouched picture of the same size and depth supplies the reference colour table, so the
    // test need not know its values. The source's table was set by Picture1, and a copied one
    // would differ.
    VokPicture fresh = H().NewPicture([] {
        host::PictureRecipe s;
        s.width = 10, s.height = 2, s.depth = 1;
        return s;
    }());
    EXPECT_TRUE(std::equal(info.colorTable, info.colorTable + 8, H().Inspect(fresh).colorTable));
    Release({fresh, result, src});
}

// Random 1-bit rows of widths 1 to 40: each result bit is its mirror, every
// bit behind the last pixel is the new picture's.
TEST_F(RotationTest, FlipHorizontalOfOneBitRowsOfEveryWidth) {
    host::HostConfig config = Config();
    config.newPictures.fill = 0x5A;
    Start(config);
    // The fixed seed gives the same rows on every run, so a failure can be repeated.
    std::mt19937 random(8);
    for (int32_t width = 1; width <= 40; ++width) {
        // Rows are rounded up to whole 32-bit units: width 10 gives 41 / 32 = 1 unit or 4 bytes,
        // width 33 gives 2 units or 8 bytes.
        const size_t stride = ((static_cast<size_t>(width) + 31) / 32) * 4;
        std::vector<std::vector<uint8_t>> rows(3, std::vector<uint8_t>(stride));
        // The bits behind the last pixel are random in the source too, so a flip that carried them
        // over would be caught.
        for (auto &row : rows)
            for (auto &v : row) v = static_cast<uint8_t>(random());
        VokPicture src = Source(Picture1(width, rows));
        VokPicture result = FlipHorizontal(src);
        ASSERT_NE(result, nullptr);
        const host::PictureInfo info = H().Inspect(result);
        ASSERT_EQ(static_cast<size_t>(info.stride), stride);
        for (int32_t r = 0; r < 3; ++r) {
            // Runs over the whole stride and not just the width, so the unused bits of the last
            // pixel byte and the fill bytes are checked as well.
            for (size_t bit = 0; bit < stride * 8; ++bit) {
                const int x = static_cast<int>(bit);
                const uint8_t got = (info.pixels[r * stride + bit / 8] >> (7 - bit % 8)) & 1;
                // Bit 7 of a byte is its leftmost pixel. At width 10, x = 0 expects source pixel
                // 9, which is byte 1 shifted right by 7 - 1 = 6. From x = 10 on, the expected bit
                // is the one at the same place in the fill byte 0x5A.
                const uint8_t expected =
                    x < width ? (rows[r][(width - 1 - x) / 8] >> (7 - (width - 1 - x) % 8)) & 1
                              : (0x5A >> (7 - bit % 8)) & 1;
                ASSERT_EQ(got, expected) << "width " << width << " row " << r << " bit " << bit;
            }
        }
        Release({result, src});
    }
}

TEST_F(RotationTest, FlippingTwiceGivesTheSourcePixels) {
    Start();
    std::mt19937 random(9);
    WordRows rows(5, std::vector<Word>(7));
    for (auto &row : rows)
        for (auto &v : row) v = static_cast<Word>(random());
    VokPicture src = Source(Picture32(rows));
    // Both flips share one signature, so one loop can run them through a member pointer. Default
    // arguments do not apply through a pointer, hence the explicit nullptr for the progress
    // handler.
    for (auto flip : {&RotationTest::FlipHorizontal, &RotationTest::FlipVertical}) {
        VokPicture once = (this->*flip)(src, nullptr);
        VokPicture twice = (this->*flip)(once, nullptr);
        EXPECT_EQ(StoredWords(H().Inspect(twice)), rows);
        Release({once, twice});
    }
    // Thirteen pixels take byte 0 and the top five bits of byte 1. The low three bits of 0xAD and
    // 0xEF are no pixels and do not survive the flips, so the check below goes pixel by pixel
    // instead of comparing bytes.
    std::vector<std::vector<uint8_t>> bits = {{0xDE, 0xAD, 0x00, 0x00}, {0xBE, 0xEF, 0x00, 0x00}};
    VokPicture src1 = Source(Picture1(13, bits));
    VokPicture once = FlipHorizontal(src1);
    VokPicture twice = FlipHorizontal(once);
    const host::PictureInfo info = H().Inspect(twice);
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t x = 0; x < 13; ++x)
            EXPECT_EQ(info.At(r, x), (bits[r][x / 8] >> (7 - x % 8)) & 1) << r << "," << x;
    Release({once, twice, src1, src});
}

// A picture of kStreamedMirrorBytes (32 MiB) or more is mirrored past the
// cache: each result row, padded by 3 bytes so its alignment moves from row
// to row, holds the source row's words in reverse, and no padding byte is
// written.
TEST_F(RotationTest, FlipHorizontalOfALargePictureMirrorsEveryRow) {
    host::HostConfig config = Config();
    config.newPictures.extraRowBytes = 3;
    Start(config);
    std::mt19937 random(10);
    // 2900 rows of 2901 four-byte pixels make 33,651,600 bytes, just over the 33,554,432 of 32
    // MiB. A smaller picture would no longer reach the streamed path. With the padding a result
    // row takes 11,607 bytes, so its start moves by 3 modulo 4 each time.
    WordRows rows(2900, std::vector<Word>(2901));
    for (auto &row : rows)
        for (auto &v : row) v = static_cast<Word>(random());
    VokPicture src = Source(Picture32(rows));
    VokPicture result = FlipHorizontal(src);
    ASSERT_NE(result, nullptr);
    const host::PictureInfo info = H().Inspect(result);
    const WordRows words = StoredWords(info);
    ASSERT_EQ(words.size(), rows.size());
    // Rows are compared inside ASSERT_TRUE so that a failure prints the row number and not
    // thousands of words.
    for (size_t r = 0; r < rows.size(); ++r)
        ASSERT_TRUE(words[r] == WordRows::value_type(rows[r].rbegin(), rows[r].rend())) << r;
    EXPECT_EQ(PaddingBytes(info), std::vector<uint8_t>(3 * rows.size(), 0xCD));
    Release({result, src});
}

// The flips take stored rows as they come, for every pair of row orders:
// with equal orders that mirrors the picture on screen too.
TEST_F(RotationTest, FlipsTakeStoredRowsWhateverTheRowOrders) {
    const WordRows stored = {
        {0x01, 0x02, 0x03}, {0x04, 0x05, 0x06}, {0x07, 0x08, 0x09}, {0x0A, 0x0B, 0x0C}};
    // The expected horizontal result: {1, 2, 3} becomes {3, 2, 1} in each row, and the rows stay
    // where they are.
    WordRows mirroredRows = stored;
    for (auto &row : mirroredRows) row = std::vector<Word>(row.rbegin(), row.rend());
    for (bool resultsBottomUp : {true, false}) {
        host::HostConfig config = Config();
        config.newPictures.bottomUp = resultsBottomUp;
        Start(config);
        for (bool sourceBottomUp : {true, false}) {
            SCOPED_TRACE(testing::Message() << "source bottom-up " << sourceBottomUp
                                            << ", results bottom-up " << resultsBottomUp);
            VokPicture src = Source(Picture32(stored, sourceBottomUp));
            VokPicture horizontal = FlipHorizontal(src);
            VokPicture vertical = FlipVertical(src);
            EXPECT_EQ(StoredWords(H().Inspect(horizontal)), mirroredRows);
            EXPECT_EQ(StoredWords(H().Inspect(vertical)), WordRows(stored.rbegin(), stored.rend()));
            // With unlike orders the screen shows the result's stored rows the other way up: a
            // vertical flip would look unchanged and a horizontal one like a half turn. The screen
            // comparison therefore holds for equal orders only.
            if (sourceBottomUp == resultsBottomUp) {
                const WordRows screen = ScreenWords(H().Inspect(src));
                WordRows mirroredScreen = screen;
                for (auto &row : mirroredScreen) row = std::vector<Word>(row.rbegin(), row.rend());
                EXPECT_EQ(ScreenWords(H().Inspect(horizontal)), mirroredScreen);
                EXPECT_EQ(ScreenWords(H().Inspect(vertical)),
                          WordRows(screen.rbegin(), screen.rend()));
            }
            Release({horizontal, vertical, src});
        }
        // Ends this pass's host before the next pass starts one with the other row order. The
        // framework calls TearDown again after the body, so it has to cope with a second call in a
        // row.
        TearDown();
    }
}

TEST_F(RotationTest, FlipsReportEveryTwentiethRow) {
    Start();
    host::PictureRecipe picture;
    picture.width = 3;
    picture.height = 45;
    picture.fill = 0x21;
    VokPicture src = Source(picture);
    picture.depth = 1;
    VokPicture src1 = Source(picture);
    // Rows 0, 20 and 40 are reported, then the finished count of 45, although that is no multiple
    // of 20.
    const Reports expected = {{0, 45}, {20, 45}, {40, 45}, {45, 45}};
    for (int call = 0; call < 3; ++call) {
        // Each call gets a handler of its own, so the list read back holds the reports of that
        // flip alone. The third call repeats the horizontal flip on the 1-bit picture, which must
        // report at the same rows.
        VokObject handler = H().NewProgressHandler();
        VokPicture result = call == 0   ? FlipHorizontal(src, handler)
                            : call == 1 ? FlipVertical(src, handler)
                                        : FlipHorizontal(src1, handler);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(H().ProgressReports(handler), expected) << call;
        Release({result, handler});
    }
    Release({src, src1});
}

}  // namespace
}  // namespace vok::test
