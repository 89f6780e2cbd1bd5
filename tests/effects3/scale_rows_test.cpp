// The scaling row routines, compiled in: box sums beyond 32 bits, and layouts
// that do not fit a routine's contract are left unwritten.
#include "scale_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace vok::effects3 {
namespace {

struct Rows {
    std::vector<uint8_t> bytes;
    pixels::RowLayout layout;
};

Rows MakeRows(int32_t width, int32_t height, size_t bytesPerPixel, uint8_t fill) {
    Rows rows;
    rows.layout.width = width;
    rows.layout.height = height;
    rows.layout.bytesPerPixel = bytesPerPixel;
    rows.layout.depth = static_cast<uint32_t>(bytesPerPixel * 8);
    rows.layout.rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    rows.layout.rowStride = rows.layout.rowBytes;
    rows.bytes.assign(rows.layout.rowStride * static_cast<size_t>(height), fill);
    rows.layout.firstRow = rows.bytes.data();
    return rows;
}

// One box of nine million pixels of 255: its sum passes 2^31 and the box
// still averages to 255, across a row and down a column.
TEST(BoxShrink, BoxesOfMillionsOfPixelsDoNotOverflow) {
    const int32_t length = 9000000;
    {
        Rows source = MakeRows(length, 1, 3, 255);
        Rows result = MakeRows(1, 1, 3, 0);
        BoxShrinkHorizontal(source.layout, result.layout, pixels::ProgressSink{});
        EXPECT_EQ(result.bytes, std::vector<uint8_t>(3, 255));
    }
    {
        Rows source = MakeRows(1, length, 3, 255);
        Rows result = MakeRows(1, 1, 3, 0);
        BoxShrinkVertical(source.layout, result.layout, pixels::ProgressSink{});
        EXPECT_EQ(result.bytes, std::vector<uint8_t>(3, 255));
    }
}

// A result wider than the source (horizontal), taller (vertical), of another
// depth, or of a mismatched size along the kept axis is not written.
TEST(BoxShrink, LayoutsOutsideTheContractAreNotWritten) {
    struct LayoutCase {
        const char *what;
        bool horizontal;
        int32_t width, height;
        size_t bytesPerPixel;
    };
    const LayoutCase cases[] = {
        {"wider", true, 5, 3, 3},   {"other height", true, 2, 2, 3}, {"other depth", true, 2, 3, 4},
        {"taller", false, 4, 4, 3}, {"other width", false, 3, 2, 3},
    };
    const Rows source = MakeRows(4, 3, 3, 200);
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.what);
        Rows result = MakeRows(c.width, c.height, c.bytesPerPixel, 7);
        if (c.horizontal)
            BoxShrinkHorizontal(source.layout, result.layout, pixels::ProgressSink{});
        else
            BoxShrinkVertical(source.layout, result.layout, pixels::ProgressSink{});
        EXPECT_EQ(result.bytes, std::vector<uint8_t>(result.bytes.size(), 7));
    }
}

}  // namespace
}  // namespace vok::effects3
