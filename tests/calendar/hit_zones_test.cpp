// Where a click lands: the day cells and the pixel rows between them, the
// header band, the month arrows, the year arrows and the year field, each at
// its exact edges, with the frame's inset of one pixel and without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

// May 2005 begins on a Sunday: with Sunday first day d is cell d, and cells
// 32 to 42 hold 1 to 11 June.
class HitZones : public CalendarTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { StartCalendar(Today(2005, 5, 10)); }

    bool Frame() const { return GetParam(); }
    int32_t Inset() const { return Frame() ? 1 : 0; }

    // A control at (20, 10) in its window, every event handled, days of the
    // neighbouring months drawn and clickable, and a DayClicked that cancels
    // so a day's click leaves the selection alone.
    VokObject Control(bool hideYearArrows = false) {
        VokObject control = HandledControl();
        CancelIn(control, "DayClicked");
        SetBool(control, "DrawFrame", Frame());
        SetBool(control, "DrawOutOfBounds", true);
        SetBool(control, "HideYearArrows", hideYearArrows);
        H().SetControlBounds(control, 20, 10, 135, 143);
        EXPECT_EQ(OriginX(control), Inset());
        EXPECT_EQ(OriginY(control), Inset());
        return control;
    }

    // What a click at (ox + dx, oy + dy) on a fresh control does: the events
    // after MouseDown, then the month and year shown.
    std::string ClickAt(int32_t dx, int32_t dy, bool hideYearArrows = false) {
        VokObject control = Control(hideYearArrows);
        H().ClearRaisedEvents();
        const int32_t x = Inset() + dx, y = Inset() + dy;
        H().ClickControl(control, x, y);
        std::vector<std::string> events = TakeEvents();
        std::string outcome;
        if (events.empty() ||
            events[0] != "MouseDown " + std::to_string(x) + " " + std::to_string(y))
            outcome = "no MouseDown first! ";
        for (size_t i = 1; i < events.size(); ++i) outcome += events[i] + ", ";
        outcome +=
            "-> " + std::to_string(ShownMonth(control)) + "/" + std::to_string(ShownYear(control));
        return outcome;
    }

    // The year field's left edge, ox + 67 - tw/2 + mw, less ox: the title and
    // the month's name measured at the drawing's text size.
    int32_t YearFieldStart() { return 67 - TextWidth("May 2005", 10) / 2 + TextWidth("May", 10); }
};

// A day of May clicked: asked, then announced (and cancelled).
std::string May(int32_t day, int32_t weekday) {
    const std::string d = std::to_string(day);
    return "QueryDayEnabled " + d + " 5 2005, DayClicked " + d + " 5 2005 " +
           std::to_string(weekday) + ", -> 5/2005";
}
const std::string kNothing = "-> 5/2005";
const std::string kPreviousMonth = "SelectedChanged, -> 4/2005";
const std::string kNextMonth = "SelectedChanged, -> 6/2005";
const std::string kNextYear = "SelectedChanged, -> 5/2006";
const std::string kPreviousYear = "SelectedChanged, -> 5/2004";
const std::string kYearField = "YearFieldClicked, SelectedChanged, -> 5/2006";

TEST_P(HitZones, DayCellsAndTheGapsBetweenThem) {
    EXPECT_EQ(ClickAt(6, 40), May(1, 0));      // first column's left edge
    EXPECT_EQ(ClickAt(5, 40), kNothing);       // one pixel left of it
    EXPECT_EQ(ClickAt(22, 40), May(1, 0));     // first column's right edge
    EXPECT_EQ(ClickAt(23, 40), May(2, 1));     // second column
    EXPECT_EQ(ClickAt(124, 40), May(7, 6));    // last column's right edge
    EXPECT_EQ(ClickAt(125, 40), kNothing);     // beyond the grid
    EXPECT_EQ(ClickAt(10, 31), kNothing);      // above the first band
    EXPECT_EQ(ClickAt(10, 32), May(1, 0));     // first band's top
    EXPECT_EQ(ClickAt(10, 48), May(1, 0));     // its bottom
    EXPECT_EQ(ClickAt(10, 49), kNothing);      // the row between two bands
    EXPECT_EQ(ClickAt(10, 50), May(8, 0));     // second band's top
    EXPECT_EQ(ClickAt(124, 102), May(28, 6));  // fourth band's bottom
    EXPECT_EQ(ClickAt(10, 103), kNothing);
    EXPECT_EQ(ClickAt(10, 104), May(29, 0));  // fifth band
    EXPECT_EQ(ClickAt(10, 120), May(29, 0));
    EXPECT_EQ(ClickAt(10, 121), kNothing);
    // The sixth band holds June: taken without asking.
    EXPECT_EQ(ClickAt(10, 122), "DayClicked 5 6 2005 0, -> 5/2005");
    EXPECT_EQ(ClickAt(10, 138), "DayClicked 5 6 2005 0, -> 5/2005");
    EXPECT_EQ(ClickAt(10, 139), kNothing);
}

TEST_P(HitZones, HeaderBandAndMonthArrows) {
    EXPECT_EQ(ClickAt(5, 1), kNothing);  // above the band
    EXPECT_EQ(ClickAt(5, 2), kPreviousMonth);
    EXPECT_EQ(ClickAt(5, 12), kPreviousMonth);
    EXPECT_EQ(ClickAt(5, 13), kNothing);  // below the arrows
    EXPECT_EQ(ClickAt(0, 7), kNothing);
    EXPECT_EQ(ClickAt(1, 7), kPreviousMonth);
    EXPECT_EQ(ClickAt(9, 7), kPreviousMonth);
    EXPECT_EQ(ClickAt(10, 7), kNothing);
    EXPECT_EQ(ClickAt(123, 7), kNothing);
    EXPECT_EQ(ClickAt(124, 7), kNextMonth);
    EXPECT_EQ(ClickAt(132, 2), kNextMonth);
    EXPECT_EQ(ClickAt(132, 12), kNextMonth);
    EXPECT_EQ(ClickAt(133, 7), kNothing);
    EXPECT_EQ(ClickAt(128, 13), kNothing);
}

// The year arrows answer whether or not they are shown (the pointer is not
// over the year field here), and not at all when hidden.
TEST_P(HitZones, YearArrows) {
    EXPECT_EQ(ClickAt(91, 8), kNextYear);
    EXPECT_EQ(ClickAt(99, 2), kNextYear);
    EXPECT_EQ(ClickAt(91, 9), kPreviousYear);
    EXPECT_EQ(ClickAt(99, 16), kPreviousYear);  // below the month arrows' rows
    EXPECT_EQ(ClickAt(100, 5), kNothing);
    EXPECT_EQ(ClickAt(95, 1), kNothing);
    EXPECT_EQ(ClickAt(95, 17), kNothing);
    // Shown, with the pointer over the year field: the same zone.
    VokObject hovered = Control();
    H().MouseMoveControl(hovered, Inset() + 95, Inset() + 5);
    ASSERT_EQ(Byte(hovered, at::kYearHover), 1);
    H().ClickControl(hovered, Inset() + 91, Inset() + 9);
    EXPECT_EQ(ShownYear(hovered), 2004);
    EXPECT_EQ(ClickAt(91, 8, true), kNothing);
    EXPECT_EQ(ClickAt(95, 12, true), kNothing);
    EXPECT_EQ(ClickAt(99, 16, true), kNothing);
}

TEST_P(HitZones, YearFieldFromTheMonthNameToTheYearArrows) {
    const int32_t start = YearFieldStart();
    ASSERT_LT(start, 89);
    EXPECT_EQ(ClickAt(start, 5), kNothing);
    EXPECT_EQ(ClickAt(start + 1, 5), kYearField);
    EXPECT_EQ(ClickAt(90, 5), kYearField);
    EXPECT_EQ(ClickAt(start + 1, 2), kYearField);
    EXPECT_EQ(ClickAt(start + 1, 12), kYearField);
    EXPECT_EQ(ClickAt(start + 1, 13), kNothing);
    EXPECT_EQ(ClickAt(90, 5, true), kYearField);  // hidden arrows leave the field
    EXPECT_EQ(ClickAt(91, 5, true), kNothing);
}

// The field lies over the year as drawn: a click in the middle of the drawn
// digits, found from the paint's title, is a click on the year field.
TEST_P(HitZones, ClickOnTheDrawnYearDigitsHitsTheYearField) {
    VokObject control = Control();
    const PaintLog log = Paint(control);
    const std::vector<Drawn> texts = Only(Drawing(log.header), "Text");
    ASSERT_FALSE(texts.empty());
    const Drawn &title = texts[0];
    ASSERT_EQ(title.text, "May 2005");
    const int32_t digitsFrom = title.args[0] + TextWidth("May ", 10);
    const int32_t digitsTo = title.args[0] + TextWidth("May 2005", 10);
    const int32_t x = Inset() + (digitsFrom + digitsTo) / 2, y = Inset() + title.args[1] - 3;
    H().ClearRaisedEvents();
    H().ClickControl(control, x, y);
    // The painted control redraws May 2006 before it announces the change.
    std::vector<std::string> expected{"MouseDown " + std::to_string(x) + " " + std::to_string(y),
                                      "YearFieldClicked"};
    for (int32_t d = 1; d <= 31; ++d)
        expected.push_back("QueryDayEnabled " + std::to_string(d) + " 5 2006");
    expected.push_back("SelectedChanged");
    EXPECT_EQ(TakeEvents(), expected);
    EXPECT_EQ(ShownYear(control), 2006);
}

INSTANTIATE_TEST_SUITE_P(Frame, HitZones, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Frame" : "NoFrame"; });

}  // namespace
}  // namespace vok::test
