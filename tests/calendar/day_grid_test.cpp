// The day grid as painted: each cell's number centred in its cell, the
// selection oval, the colour of each kind of day, marked days, and the
// QueryDayEnabled question the paint asks for every day of the shown month.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

constexpr VokColor kBlack = 0x000000;
constexpr VokColor kWhite = 0xFFFFFF;
constexpr VokColor kOval = 0x4169E1;
constexpr VokColor kRed = 0xFF0000;
constexpr VokColor kPale = 0xC87272;  // special but not selectable

// March 2005 with Sunday first: cells 1 and 2 hold 27 and 28 February, day d
// of March is cell d + 2, cells 34 to 42 hold 1 to 9 April.
constexpr int32_t kCellOfMarch1 = 3;

class DayGrid : public CalendarTest {
protected:
    // 10 March 2005 is a Thursday.
    void SetUp() override { StartCalendar(Today(2005, 3, 10)); }

    // The colour of each day number drawn, by cell: the cell from the text's
    // place (centred in its 17-pixel column, baseline 14 or less into its row).
    std::map<int32_t, VokColor> NumberColours(const PaintLog &log) {
        std::map<int32_t, VokColor> colours;
        for (const Drawn &d : Only(Drawing(log.grid), "Text")) {
            const int32_t cell = d.args[1] / 18 * 7 + d.args[0] / 17 + 1;
            EXPECT_EQ(colours.count(cell), 0u) << "two numbers in cell " << cell;
            colours[cell] = d.colour;
        }
        return colours;
    }

    VokObject Table(VokObject control, const char *property) {
        return Own(H().GetProperty(control, property).object);
    }
};

// ---- Places and order ---------------------------------------------------------------------

struct GridCase {
    const char *label;
    bool frame;
    bool outOfBounds;
};

class GridOrder : public DayGrid, public ::testing::WithParamInterface<GridCase> {};

// The background, then cell by cell its number (after the oval for the
// selected cell), neighbouring months' days only when drawn.
TEST_P(GridOrder, BackgroundThenEveryCellInOrder) {
    const GridCase &c = GetParam();
    VokObject control = OpenedControl();
    SetBool(control, "DrawFrame", c.frame);
    SetBool(control, "DrawOutOfBounds", c.outOfBounds);
    const PaintLog log = Paint(control);

    const int32_t height = c.frame ? 110 : 111;
    const int32_t ascent = TextAscent(0);
    const MonthCells cells = ExpectedCells(2005, 3, 0);
    ASSERT_EQ(Cells(control), cells);
    std::vector<Drawn> expected{FillOp(0, 0, 133, height, kWhite)};
    for (int32_t k = 1; k <= 42; ++k) {
        const int32_t d = cells[k - 1], y0 = (k - 1) / 7 * 18, cx = (k - 1) % 7 * 17;
        if (d < 0 && !c.outOfBounds) continue;
        const std::string text = std::to_string(d < 0 ? -d : d);
        VokColor colour = d < 0 ? GrayText() : kBlack;
        if (d == 10) {
            expected.push_back(OvalOp(cx + 6, y0, 18, 17, kOval));
            colour = kWhite;
        }
        expected.push_back(TextOp(text, cx + 15 - TextWidth(text, 0) / 2, y0 + 2 + ascent, colour));
    }
    EXPECT_EQ(Drawing(log.grid), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridOrder,
                         ::testing::Values(GridCase{"Frame", true, false},
                                           GridCase{"FrameOutOfBounds", true, true},
                                           GridCase{"NoFrameOutOfBounds", false, true}),
                         [](const auto &info) { return std::string(info.param.label); });

// The grid's own graphics keeps its font and size: nothing is set on it.
TEST_F(DayGrid, GridDrawsInItsPicturesOwnFontAndSize) {
    VokObject control = OpenedControl();
    const PaintLog log = Paint(control);
    for (const auto &c : log.grid) {
        EXPECT_NE(c.operation, "graphicsTextSizeSetter");
        EXPECT_NE(c.operation, "graphicsTextFontSetter");
    }
}

// ---- Colours of the kinds of days ------------------------------------------------------------

constexpr VokColor kGray = 1;  // stands for the grey-text colour in the tables

// A setup and the colours expected in some cells (kGray for the grey-text
// colour); the setters add to the setup.
struct ColourCase {
    ColourCase(const char *l, std::map<int32_t, VokColor> e) : label(l), expected(std::move(e)) {}
    ColourCase &Min(int32_t day) { return minDay = day, *this; }
    ColourCase &Special(std::vector<host::CalendarDate> days) { return special = days, *this; }
    ColourCase &SundayDisabled() { return sundayDisabled = true, *this; }
    ColourCase &SundaySpecial(int32_t style) {
        return sundaySpecial = true, specialStyle = style, *this;
    }
    ColourCase &Refuse(int32_t day) { return refusedDay = day, *this; }
    ColourCase &DisabledControl() { return disabledControl = true, oval = false, *this; }

    const char *label;
    std::map<int32_t, VokColor> expected;
    int32_t minDay = 0;                       // MinDate on this day of March 2005; 0: none
    std::vector<host::CalendarDate> special;  // SpecialDays entries (year 0: every year)
    bool sundayDisabled = false;
    bool sundaySpecial = false;
    int32_t specialStyle = 0;
    int32_t refusedDay = 0;  // QueryDayEnabled answers false for this day of March
    bool disabledControl = false;
    bool oval = true;
};

class DayColours : public DayGrid, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(DayColours, NumberColourByKindOfDay) {
    const ColourCase &c = GetParam();
    VokObject control = HandledControl();
    SetBool(control, "DrawOutOfBounds", true);
    if (c.minDay) SetObject(control, "MinDate", Date(2005, 3, c.minDay));
    if (!c.special.empty()) {
        VokObject table = Table(control, "SpecialDays");
        for (const auto &d : c.special) Add(table, Variant(1), d.day, d.month, d.year);
    }
    if (c.sundayDisabled) SetBool(control, "SundayEnabled", false);
    if (c.sundaySpecial) SetBool(control, "SundaySpecial", true);
    H().SetProperty(control, "SpecialWDayStyle", host::Value::Int(c.specialStyle));
    const int32_t refused = c.refusedDay;
    H().SetEventHandler(
        control, "QueryDayEnabled",
        [refused](VokObject, const std::vector<int32_t> &a) { return a[0] == refused ? 0 : 1; });
    if (c.disabledControl) H().SetControlEnabled(control, false);
    ASSERT_EQ(SelectedDay(control), 10);
    const PaintLog log = Paint(control);

    const std::map<int32_t, VokColor> colours = NumberColours(log);
    EXPECT_EQ(colours.size(), 42u);
    for (const auto &[cell, colour] : c.expected) {
        ASSERT_EQ(colours.count(cell), 1u) << "cell " << cell;
        EXPECT_EQ(colours.at(cell), colour == kGray ? GrayText() : colour) << "cell " << cell;
    }
    EXPECT_EQ(Only(Drawing(log.grid), "Oval").size(), c.oval ? 1u : 0u);
}

// Cells: 1 = 27 February, 3 = 1 March (Tuesday), 8 = 6 March (Sunday),
// 12 = the selected 10 March, 17 = 15 March, 22 = 20 March, 34 = 1 April.
INSTANTIATE_TEST_SUITE_P(
    Cases, DayColours,
    ::testing::Values(
        ColourCase("Ordinary", {{17, kBlack}, {12, kWhite}, {1, kGray}, {34, kGray}}),
        ColourCase("SpecialDates", {{17, kRed}, {12, kRed}, {1, kPale}, {18, kBlack}})
            .Special({{2005, 3, 15}, {2005, 3, 10}, {0, 2, 27}, {2004, 3, 16}}),
        ColourCase("BeforeMinDate", {{3, kGray}, {4, kPale}, {6, kGray}, {7, kBlack}})
            .Min(5)
            .Special({{2005, 3, 2}}),
        ColourCase("DisabledWeekday", {{8, kGray}, {15, kPale}, {9, kBlack}})
            .Special({{2005, 3, 13}})
            .SundayDisabled(),
        ColourCase("DisabledSpecialWeekday", {{8, kPale}, {1, kPale}, {9, kBlack}})
            .SundayDisabled()
            .SundaySpecial(0),
        ColourCase("SpecialWeekdayInDays", {{8, kRed}, {15, kRed}, {1, kPale}, {9, kBlack}})
            .SundaySpecial(0),
        ColourCase("SpecialWeekdayInBoth", {{8, kRed}, {1, kPale}}).SundaySpecial(2),
        ColourCase("SpecialWeekdayInDayHeadersOnly", {{8, kBlack}, {1, kGray}}).SundaySpecial(1),
        ColourCase("RefusedByTheProgram", {{22, kGray}, {23, kRed}})
            .Special({{2005, 3, 21}})
            .Refuse(20),
        ColourCase("DisabledControl", {{17, kPale}, {12, kGray}, {18, kGray}, {1, kGray}})
            .Special({{2005, 3, 15}})
            .DisabledControl()),
    [](const auto &info) { return std::string(info.param.label); });

// ---- Marked days -------------------------------------------------------------------------------

struct MarkCase {
    const char *label;
    int32_t markStyle;
    host::CalendarDate marked;  // year 0: every year
};

class MarkedDays : public DayGrid, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkedDays, RedLinesUnderOrBoldNumber) {
    const MarkCase &c = GetParam();
    VokObject control = OpenedControl();
    H().SetProperty(control, "MarkStyle", host::Value::Int(c.markStyle));
    Add(Table(control, "MarkedDays"), Variant(1), c.marked.day, c.marked.month, c.marked.year);
    const std::vector<Drawn> grid = Drawing(Paint(control).grid);

    // 15 March: cell 17, row 3, column 3.
    const int32_t cx = 34, y0 = 36;
    size_t at = 0;
    while (at < grid.size() && grid[at].text != "15") ++at;
    ASSERT_GT(at, 0u);
    ASSERT_LT(at + 3, grid.size());
    if (c.markStyle == 0) {
        EXPECT_EQ(grid[at + 1], LineOp(cx + 9, y0 + 14, cx + 22, y0 + 14, kRed));
        EXPECT_EQ(grid[at + 2], LineOp(cx + 8, y0 + 15, cx + 23, y0 + 15, kRed));
        EXPECT_TRUE(Only(grid, "Bold").empty());
    } else {
        EXPECT_EQ(grid[at - 1], BoldOp(true));
        EXPECT_EQ(grid[at + 1], BoldOp(false));
        EXPECT_EQ(Only(grid, "Bold").size(), 2u);
        EXPECT_TRUE(Only(grid, "Line").empty());
    }
    EXPECT_EQ(grid[c.markStyle == 0 ? at + 3 : at + 2].text, "16");
    EXPECT_EQ(grid[at].colour, kBlack);
    EXPECT_EQ(Only(grid, "Line").size(), c.markStyle == 0 ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkedDays,
                         ::testing::Values(MarkCase{"RedUnderMark", 0, {2005, 3, 15}},
                                           MarkCase{"EveryYearRedUnderMark", 0, {0, 3, 15}},
                                           MarkCase{"Bold", 1, {2005, 3, 15}},
                                           MarkCase{"AnyOtherStyleIsBold", 7, {0, 3, 15}}),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- QueryDayEnabled during a paint ------------------------------------------------------------

TEST_F(DayGrid, PaintAsksOncePerDayOfTheShownMonth) {
    VokObject control = HandledControl();
    SetBool(control, "DrawOutOfBounds", true);
    Select(control, 2004, 2, 10);  // 29 days, neighbours on both sides
    H().ClearRaisedEvents();
    Paint(control);
    std::vector<std::string> expected;
    for (int32_t d = 1; d <= 29; ++d)
        expected.push_back("QueryDayEnabled " + std::to_string(d) + " 2 2004");
    EXPECT_EQ(Events(), expected);
}

// A day the program refuses is grey and a click on it selects nothing.
TEST_F(DayGrid, RefusedDayIsGreyAndCannotBeSelected) {
    VokObject control = HandledControl();
    H().SetEventHandler(control, "QueryDayEnabled", [](VokObject, const std::vector<int32_t> &a) {
        return a[0] == 20 ? 0 : 1;
    });
    const int32_t cell = kCellOfMarch1 + 19;
    EXPECT_EQ(NumberColours(Paint(control)).at(cell), GrayText());
    H().ClearRaisedEvents();
    ClickCell(control, cell);
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"MouseDown " + std::to_string(CellX(control, cell)) + " " +
                                            std::to_string(CellY(control, cell)),
                                        "QueryDayEnabled 20 3 2005"}));
    EXPECT_EQ(SelectedDay(control), 10);
}

}  // namespace
}  // namespace vok::test
