// A few pixels of the control's surface after the host's paint: what the
// drawing log promises really reaches the screen at its place.
#include <gtest/gtest.h>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

class RenderedControl : public CalendarTest {
protected:
    // 5 March 2005, a Saturday: cell 7 (row 1, column 7) with Sunday first.
    void SetUp() override { StartCalendar(Today(2005, 3, 5)); }
};

TEST_F(RenderedControl, OvalArrowMarkAndFrameOnTheSurface) {
    VokObject control = OpenedControl();
    H().SetProperty(control, "MarkStyle", host::Value::Int(0));
    VokObject marked = Own(H().GetProperty(control, "MarkedDays").object);
    Add(marked, Variant(1), 15, 3, 2005);  // cell 17: row 3, column 3
    H().PaintControl(control);

    // Grid pixels in control coordinates: grid picture + (1, 32).
    const int32_t ovalX = 1 + 6 * 17 + 6, ovalTop = 32;
    EXPECT_EQ(SurfacePixel(control, ovalX + 9, ovalTop + 1), 0x4169E1u);  // above the number
    EXPECT_EQ(SurfacePixel(control, ovalX + 2, ovalTop + 8), 0x4169E1u);  // left of it
    EXPECT_EQ(SurfacePixel(control, ovalX - 1, ovalTop + 8), 0xFFFFFFu);  // just outside
    // The left arrow's tip: header (2, 7) + (1, 1).
    EXPECT_EQ(SurfacePixel(control, 3, 8), 0x000000u);
    EXPECT_EQ(SurfacePixel(control, 4, 7), 0x636363u);  // the shading beside the tip
    // The mark lines under 15 March: cx = 34, y0 = 36.
    const int32_t cx = 1 + 34, y0 = 32 + 36;
    EXPECT_EQ(SurfacePixel(control, cx + 9, y0 + 14), 0xFF0000u);
    EXPECT_EQ(SurfacePixel(control, cx + 22, y0 + 14), 0xFF0000u);
    EXPECT_EQ(SurfacePixel(control, cx + 8, y0 + 14), 0xFFFFFFu);
    EXPECT_EQ(SurfacePixel(control, cx + 23, y0 + 15), 0xFF0000u);
    // The sunken frame.
    const VokColor dark = HostColour("getDarkBevelColor");
    const VokColor light = HostColour("getLightBevelColor");
    EXPECT_EQ(SurfacePixel(control, 0, 0), dark);
    EXPECT_EQ(SurfacePixel(control, 134, 142), dark);
    EXPECT_EQ(SurfacePixel(control, 1, 1), light);
    EXPECT_EQ(SurfacePixel(control, 1, 141), light);
}

}  // namespace
}  // namespace vok::test
