// The pointer over the year field: moving into its hover zone shows the
// year arrows (and redraws a painted control), moving out of it, out of the
// header band, with the arrows hidden, or out of the control takes them
// away; leaving the control raises MouseExit in any case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

class Hover : public CalendarTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { StartCalendar(Today(2005, 3, 10)); }

    int32_t Inset() const { return GetParam() ? 1 : 0; }

    // Opened, MouseExit handled.
    VokObject Control() {
        VokObject control = NewControl();
        Handle(control, "MouseExit");
        H().OpenControl(control);
        SetBool(control, "DrawFrame", GetParam());
        return control;
    }

    // The move to (ox + dx, oy + dy), control coordinates.
    void MoveTo(VokObject control, int32_t dx, int32_t dy) {
        EXPECT_TRUE(H().MouseMoveControl(control, Inset() + dx, Inset() + dy));
    }
    bool Hovering(VokObject control) const { return Byte(control, at::kYearHover) == 1; }

    // The hover zone's left edge, ox + 63 - tw/2 + mw, less ox.
    int32_t ZoneStart() { return 63 - TextWidth("Mar 2005", 10) / 2 + TextWidth("Mar", 10); }

    // How many of the year arrows' 16 lines and points the header holds.
    static int YearArrowLines(const PaintLog &log) {
        int n = 0;
        for (const Drawn &d : Only(Drawing(log.header), "Line"))
            n += d.args[0] >= 94 && d.args[2] <= 100 ? 1 : 0;
        return n;
    }

    // The same for a redraw since the log was last taken (header and grid
    // copied, no frame); -1 when nothing was redrawn.
    int YearArrowsRedrawn(VokObject control) {
        const PaintLog log = TakeLog(control);
        if (Drawing(log.control).empty()) return -1;  // measuring the title draws nothing
        EXPECT_EQ(
            Drawing(log.control),
            (std::vector<Drawn>{PictureOp(Inset(), Inset(), 133, 31),
                                PictureOp(Inset(), Inset() ? 32 : 31, 133, Inset() ? 110 : 111)}));
        return YearArrowLines(log);
    }
};

TEST_P(Hover, ZoneEdges) {
    const int32_t start = ZoneStart();
    struct Probe {
        int32_t dx, dy;
        bool inside;
    };
    for (const Probe &p : {Probe{start, 5, false}, Probe{start + 1, 5, true}, Probe{101, 5, true},
                           Probe{102, 5, false}, Probe{95, 1, false}, Probe{95, 2, true},
                           Probe{95, 16, true}, Probe{95, 17, false}}) {
        for (bool before : {false, true}) {
            VokObject control = Control();
            if (before) MoveTo(control, 95, 5);
            ASSERT_EQ(Hovering(control), before);
            MoveTo(control, p.dx, p.dy);
            EXPECT_EQ(Hovering(control), p.inside) << p.dx << "," << p.dy << " from " << before;
        }
    }
}

TEST_P(Hover, PaintedControlRedrawsWhenTheArrowsComeAndGo) {
    VokObject control = Control();
    H().PaintControl(control);
    H().ClearDrawingCalls();
    MoveTo(control, 95, 5);
    EXPECT_EQ(YearArrowsRedrawn(control), 16);
    MoveTo(control, 97, 10);  // still inside: nothing to redraw
    EXPECT_EQ(YearArrowsRedrawn(control), -1);
    MoveTo(control, 20, 5);  // out of the zone
    EXPECT_FALSE(Hovering(control));
    EXPECT_EQ(YearArrowsRedrawn(control), 0);
    MoveTo(control, 95, 5);
    MoveTo(control, 95, 40);  // out of the header band
    EXPECT_FALSE(Hovering(control));
    TakeLog(control);
    MoveTo(control, 20, 40);  // out already
    EXPECT_EQ(YearArrowsRedrawn(control), -1);
    EXPECT_TRUE(H().RaisedEvents().empty());  // moves raise no events
}

TEST_P(Hover, ControlNeverPaintedDrawsNothing) {
    VokObject control = Control();
    H().ClearDrawingCalls();
    MoveTo(control, 95, 5);
    EXPECT_TRUE(Hovering(control));
    MoveTo(control, 20, 5);
    EXPECT_FALSE(Hovering(control));
    EXPECT_TRUE(Drawing(H().DrawingCalls()).empty());
}

// Hiding the arrows changes nothing by itself: the next paint still shows
// them, the next move takes them away, wherever it goes.
TEST_P(Hover, HiddenArrowsLeaveWithTheNextMove) {
    VokObject control = Control();
    MoveTo(control, 95, 5);
    SetBool(control, "HideYearArrows", true);
    EXPECT_TRUE(Hovering(control));
    EXPECT_EQ(YearArrowLines(Paint(control)), 16);
    MoveTo(control, 95, 5);
    EXPECT_FALSE(Hovering(control));
    EXPECT_EQ(YearArrowsRedrawn(control), 0);
    MoveTo(control, 96, 6);
    EXPECT_FALSE(Hovering(control));
}

TEST_P(Hover, LeavingTheControlTakesTheArrowsAndRaisesMouseExit) {
    VokObject control = Control();
    H().PaintControl(control);
    MoveTo(control, 95, 5);
    H().ClearDrawingCalls();
    H().ClearRaisedEvents();
    EXPECT_TRUE(H().MouseExitControl(control));
    EXPECT_FALSE(Hovering(control));
    EXPECT_EQ(YearArrowsRedrawn(control), 0);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"MouseExit"});
    // Not hovering: nothing to redraw, MouseExit all the same.
    EXPECT_TRUE(H().MouseExitControl(control));
    EXPECT_EQ(YearArrowsRedrawn(control), -1);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"MouseExit"});
}

TEST_P(Hover, DisabledControlKeepsItsHover) {
    VokObject shown = Control(), hidden = Control();
    MoveTo(shown, 95, 5);
    H().SetControlEnabled(shown, false);
    H().SetControlEnabled(hidden, false);
    H().PaintControl(shown);
    H().PaintControl(hidden);
    H().ClearDrawingCalls();
    MoveTo(shown, 20, 40);
    MoveTo(hidden, 95, 5);
    EXPECT_TRUE(Hovering(shown));
    EXPECT_FALSE(Hovering(hidden));
    EXPECT_TRUE(H().DrawingCalls().empty());
}

INSTANTIATE_TEST_SUITE_P(Frame, Hover, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Frame" : "NoFrame"; });

}  // namespace
}  // namespace vok::test
