// The three ways a drawing starts: the host's paint, the host's off-screen
// paint (origin moved by the control's bounds, no frame, not counted as
// painted), and the control's own redraw after a change, which waits for
// the first paint; and the design environment, which applies the initial
// settings before every paint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

class PaintEntries : public CalendarTest {
protected:
    // 10 March 2005 is a Thursday.
    void SetUp() override { StartCalendar(Today(2005, 3, 10)); }

    // Header and grid copied without frame, with frame on.
    static std::vector<Drawn> Copies() {
        return {PictureOp(1, 1, 133, 31), PictureOp(1, 32, 133, 110)};
    }
};

TEST_F(PaintEntries, OffscreenPaintMovesTheOriginByTheBoundsAndRestoresIt) {
    StartCalendar([] {
        host::HostConfig config = Today(2005, 3, 10);
        config.newPictures.fill = 0x11;  // the surface starts as 0x111111
        return config;
    }());
    VokObject control = OpenedControl();
    H().SetControlBounds(control, 20, 10, 135, 143);
    H().ClearDrawingCalls();
    H().PaintControlOffscreen(control);
    const PaintLog log = TakeLog(control);

    ASSERT_GE(log.control.size(), 5u);
    const auto &first = log.control[0], &second = log.control[1], &last = log.control.back();
    EXPECT_EQ(first.operation, "REALGetGraphicsOrigin");
    EXPECT_EQ(second.operation, "REALSetGraphicsOrigin");
    EXPECT_EQ(second.arguments, (std::vector<int32_t>{-20, -10}));
    EXPECT_EQ(last.operation, "REALSetGraphicsOrigin");
    EXPECT_EQ(last.arguments, (std::vector<int32_t>{0, 0}));
    int origins = 0;
    for (const auto &c : log.control) origins += c.operation == "REALSetGraphicsOrigin" ? 1 : 0;
    EXPECT_EQ(origins, 2);
    EXPECT_EQ(Drawing(log.control), Copies());
    EXPECT_FALSE(log.header.empty());
    EXPECT_FALSE(log.grid.empty());
    EXPECT_EQ(Byte(control, at::kPainted), 0);

    // Drawn in control coordinates: the left arrow's tip at header (2, 7),
    // and no frame at the corner.
    EXPECT_EQ(SurfacePixel(control, 3, 8), 0x000000u);
    EXPECT_EQ(SurfacePixel(control, 0, 0), 0x111111u);
}

TEST_F(PaintEntries, ChangeBeforeTheFirstPaintDrawsNothing) {
    VokObject control = OpenedControl();
    H().PaintControlOffscreen(control);  // does not count as painted
    H().ClearDrawingCalls();
    H().ClearServiceCalls();
    SetInt(control, "FirstDayOfWeek", 1);
    EXPECT_TRUE(H().DrawingCalls().empty());
    for (const auto &c : H().serviceCalls()) EXPECT_NE(c.service, "REALGetControlGraphics");
}

// After a paint a change redraws header and grid at once on a control
// graphics of its own (released after), without frame.
TEST_F(PaintEntries, ChangeAfterAPaintRedrawsHeaderAndGrid) {
    VokObject control = OpenedControl();
    H().PaintControl(control);
    H().ClearDrawingCalls();
    SetInt(control, "FirstDayOfWeek", 1);
    const PaintLog log = TakeLog(control);
    EXPECT_EQ(Drawing(log.control), Copies());
    std::vector<std::string> names;
    for (const Drawn &d : Only(Drawing(log.header), "Text")) names.push_back(d.text);
    EXPECT_EQ(names, (std::vector<std::string>{"Mar 2005", "M", "T", "W", "T", "F", "S", "S"}));
}

class DesignEnvironment : public PaintEntries, public ::testing::WithParamInterface<bool> {
protected:
    bool InRuntime() const { return GetParam(); }
};

// In the design environment every paint, on or off screen, shows the
// initial settings again; a built application paints what it has.
TEST_P(DesignEnvironment, InitialSettingsBeforeEveryPaint) {
    host::HostConfig config = Today(2005, 3, 10);
    config.inRuntime = InRuntime();
    StartCalendar(config);
    VokObject control = OpenedControl();
    SetInt(control, "InitSelectedYear", 2004);
    SetInt(control, "InitSelectedMonth", 2);
    SetInt(control, "InitSelectedDay", 30);
    SetInt(control, "InitMinYear", 2004);
    SetInt(control, "InitMinMonth", 2);
    SetInt(control, "InitMinDay", 3);

    for (bool offscreen : {false, true}) {
        Select(control, 2005, 6, 15);
        H().ClearDrawingCalls();
        offscreen ? H().PaintControlOffscreen(control) : H().PaintControl(control);
        const std::vector<Drawn> texts = Only(Drawing(TakeLog(control).header), "Text");
        ASSERT_FALSE(texts.empty());
        if (InRuntime()) {
            EXPECT_EQ(texts[0].text, "Jun 2005");
            EXPECT_EQ(SelectedDate(control).month, 6);
            EXPECT_EQ(H().GetProperty(control, "MinDate").object, nullptr);
        } else {
            EXPECT_EQ(texts[0].text, "Feb 2004");
            const host::CalendarDate selected = SelectedDate(control);
            EXPECT_EQ(selected.year, 2004);
            EXPECT_EQ(selected.month, 2);
            EXPECT_EQ(selected.day, 29);
            VokDate min = H().GetProperty(control, "MinDate").object;
            ASSERT_NE(min, nullptr);
            EXPECT_EQ(H().DateValue(min).day, 3);
            H().Release(min);
            EXPECT_TRUE(BlockedFlags(control).prevMonth);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, DesignEnvironment, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Runtime" : "Design"; });

}  // namespace
}  // namespace vok::test
