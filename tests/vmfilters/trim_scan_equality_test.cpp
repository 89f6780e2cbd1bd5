// The fast scan of TrimPicture against the plain one that looks at every
// pixel: the same box after every row, on random pictures of both depths,
// widths around the 16-pixel blocks, differing pixels placed anywhere
// (single colour bytes among them, and the fourth byte alone, which must not
// count), and every trim colour byte value.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "trim_scan.h"

namespace vok::vmfilters {
namespace {

bool SameBox(const ContentBox &a, const ContentBox &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A picture in the trim colour (random fourth bytes), with `changes` pixels
// changed in one random colour byte, or in the fourth byte only.
std::vector<uint8_t> RandomRows(std::mt19937 &random, int32_t width, int32_t height, size_t bpp,
                                size_t stride, TrimColor trim, int changes) {
    std::vector<uint8_t> bytes(stride * static_cast<size_t>(height));
    for (uint8_t &b : bytes) b = static_cast<uint8_t>(random());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t *p =
                bytes.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bpp;
            p[0] = trim.blue, p[1] = trim.green, p[2] = trim.red;
        }
    for (int k = 0; k < changes && width > 0; ++k) {
        const int32_t x = static_cast<int32_t>(random() % static_cast<uint32_t>(width));
        const int32_t y = static_cast<int32_t>(random() % static_cast<uint32_t>(height));
        const size_t channel = random() % bpp;
        bytes[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bpp + channel] ^=
            static_cast<uint8_t>(1u << (random() % 8));
    }
    return bytes;
}

TEST(TrimScan, FastScanGivesThePlainBoxAfterEveryRow) {
    std::mt19937 random(6262);
    static const int32_t kWidths[] = {1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 49, 64, 100, 257};
    for (int trial = 0; trial < 3000; ++trial) {
        const size_t bpp = trial % 2 == 0 ? 4 : 3;
        const int32_t width = trial % 3 == 0
                                  ? kWidths[random() % (sizeof kWidths / sizeof kWidths[0])]
                                  : std::uniform_int_distribution<int32_t>(1, 300)(random);
        const int32_t height = std::uniform_int_distribution<int32_t>(1, 12)(random);
        const size_t stride = static_cast<size_t>(width) * bpp + random() % 8;
        const TrimColor trim{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                             static_cast<uint8_t>(random())};
        const int changes = static_cast<int>(random() % 6);
        const std::vector<uint8_t> bytes =
            RandomRows(random, width, height, bpp, stride, trim, changes);
        ContentBox plain{width, height, 0, 0}, fast = plain;
        const RowScanner scanner(bpp, trim);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t *row = bytes.data() + static_cast<size_t>(y) * stride;
            AddRowPlain(row, width, bpp, trim, y, &plain);
            scanner.AddRow(row, width, y, &fast);
            ASSERT_TRUE(SameBox(plain, fast))
                << bpp * 8 << " bits, " << width << " x " << height << ", row " << y << ": plain "
                << plain.left << " " << plain.top << " " << plain.right << " " << plain.bottom
                << ", fast " << fast.left << " " << fast.top << " " << fast.right << " "
                << fast.bottom;
        }
    }
}

// Every value of each colour byte, in each column of a block and of the tail:
// a pixel differs exactly when one of its three colour bytes does.
TEST(TrimScan, EveryByteValueInEveryChannelIsComparedExactly) {
    for (size_t bpp : {size_t{3}, size_t{4}}) {
        const TrimColor trim{0x5A, 0xA5, 0x3C};
        const int32_t width = 19;  // one block of 16 and a tail of 3
        for (int32_t column : {0, 7, 15, 16, 18}) {
            for (size_t channel = 0; channel < bpp; ++channel) {
                for (int value = 0; value < 256; ++value) {
                    std::vector<uint8_t> row(static_cast<size_t>(width) * bpp, 0x77);
                    for (int32_t x = 0; x < width; ++x) {
                        uint8_t *p = row.data() + static_cast<size_t>(x) * bpp;
                        p[0] = trim.blue, p[1] = trim.green, p[2] = trim.red;
                    }
                    row[static_cast<size_t>(column) * bpp + channel] = static_cast<uint8_t>(value);
                    ContentBox plain{width, 1, 0, 0}, fast = plain;
                    AddRowPlain(row.data(), width, bpp, trim, 0, &plain);
                    RowScanner(bpp, trim).AddRow(row.data(), width, 0, &fast);
                    ASSERT_TRUE(SameBox(plain, fast))
                        << bpp << " " << column << " " << channel << " " << value;
                    const bool differs = plain.right > plain.left;
                    ASSERT_EQ(differs,
                              channel < 3 && row[static_cast<size_t>(column) * bpp + channel] !=
                                                 (channel == 0   ? trim.blue
                                                  : channel == 1 ? trim.green
                                                                 : trim.red));
                }
            }
        }
    }
}

}  // namespace
}  // namespace vok::vmfilters
