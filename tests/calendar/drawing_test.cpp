// How a paint reaches the control: the header and the day grid composed in
// two pictures of their own and copied onto the control's graphics, the
// frame, the header's drawing in order (title bar, month arrows, separator,
// title, year arrows under the pointer, day names) and its colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

using host::Value;

constexpr VokColor kBlack = 0x000000;
// Colour of the two pixels beside each month arrow's point while that arrow is free. A blocked or
// disabled arrow has them in the grey-text colour instead.
constexpr VokColor kTipShade = 0x636363;

// Fixture for the cases below: the clock is set first, so each control opens on March 2005, and
// the title "Mar 2005" can be expected without selecting a date.
class CalendarDrawing : public CalendarTest {
protected:
    // 10 March 2005 is a Thursday; the 1st is a Tuesday.
    void SetUp() override { StartCalendar(Today(2005, 3, 10)); }

    // The service calls named `names`, each as its name and arguments.
    std::vector<std::string> ServiceLines(const std::vector<std::string> &names) {
        // The lines come out in call order, whatever the order of `names`, so comparing the result
        // with a list also checks how calls to different services interleave.
        std::vector<std::string> lines;
        for (const auto &c : H().serviceCalls()) {
            bool wanted = false;
            for (const auto &n : names) wanted = wanted || c.service == n;
            if (!wanted) continue;
            std::string line = c.service;
            // Arguments are joined by single spaces, as in "newPicture 133 31 32". Line() below
            // builds its strings the same way, and the two formats must stay in step or the
            // comparisons fail.
            for (int64_t a : c.arguments) line += " " + std::to_string(a);
            lines.push_back(line);
        }
        return lines;
    }

    // A control with the pointer over the year field: the year arrows show.
    void Hover(VokObject control) {
        // The point is given from the control's origin and lies in the year field, columns 94 to
        // 100 being those of the year arrows. A failed ASSERT leaves only this helper: the failure
        // is recorded, but the calling test runs on.
        H().MouseMoveControl(control, OriginX(control) + 95, OriginY(control) + 5);
        ASSERT_EQ(Byte(control, at::kYearHover), 1);
    }
};

// Builds one expected entry in the format of ServiceLines, so that picture and graphics handles
// known only at run time can be put into the expected list.
std::string Line(const std::string &service, const std::vector<int64_t> &arguments) {
    std::string line = service;
    for (int64_t a : arguments) line += " " + std::to_string(a);
    return line;
}

// ---- The two pictures and the frame ------------------------------------------------------

class PaintComposition : public CalendarDrawing, public ::testing::WithParamInterface<bool> {};

// Checks one paint from two sides: the service calls that make, copy and release the pictures, and
// the operations that arrive on the control's own graphics.
TEST_P(PaintComposition, TwoPicturesCopiedAtTheOriginThenTheFrame) {
    const bool frame = GetParam();
    VokObject control = OpenedControl();
    SetBool(control, "DrawFrame", frame);
    // The frame takes one pixel at the top and left, and the grid gives up one row for it. Both
    // layouts end at the same row: 32 + 110 = 142 with the frame, 31 + 111 = 142 without.
    const int32_t ox = frame ? 1 : 0, gridTop = frame ? 32 : 31, gridHeight = frame ? 110 : 111;
    H().ControlSurface(control);  // made before counting
    // Compared with the count after the paint, this shows that the paint leaves no picture or
    // graphics object alive.
    const size_t objectsBefore = H().LiveObjectCount();
    // Drops the calls made while opening the control and setting the property, so that the list
    // below holds those of the paint alone.
    H().ClearServiceCalls();
    const PaintLog log = Paint(control);

    // Both logs must hold an entry before their first one is read for its graphics handle.
    ASSERT_FALSE(log.header.empty());
    ASSERT_FALSE(log.grid.empty());
    const int64_t header = log.headerPicture, grid = log.gridPicture;
    const int64_t headerGraphics = log.header[0].graphics, gridGraphics = log.grid[0].graphics;
    const int64_t controlGraphics = log.control[0].graphics;
    // Each log must stay on a single graphics object. These handles are then looked for in the
    // copy and unlock calls, which ties the drawing to the picture it was made in.
    for (const auto &c : log.header) EXPECT_EQ(c.graphics, headerGraphics) << c.operation;
    for (const auto &c : log.grid) EXPECT_EQ(c.graphics, gridGraphics) << c.operation;
    for (const auto &c : log.control) EXPECT_EQ(c.graphics, controlGraphics) << c.operation;

    // The header picture is made, copied and released before the grid picture is made, and each
    // graphics is unlocked before its picture. In a copy, the place and size on the control come
    // first, then the part of the picture taken: the sizes are equal, so nothing is scaled.
    EXPECT_EQ(ServiceLines({"newPicture", "pluginPictureGraphicsGetter",
                            "RuntimeGraphicsDrawPicture", "REALUnlockObject"}),
              (std::vector<std::string>{
                  Line("newPicture", {133, 31, 32}),
                  Line("pluginPictureGraphicsGetter", {header}),
                  Line("RuntimeGraphicsDrawPicture",
                       {controlGraphics, header, ox, ox, 133, 31, 0, 0, 133, 31}),
                  Line("REALUnlockObject", {headerGraphics}),
                  Line("REALUnlockObject", {header}),
                  Line("newPicture", {133, gridHeight, 32}),
                  Line("pluginPictureGraphicsGetter", {grid}),
                  Line("RuntimeGraphicsDrawPicture", {controlGraphics, grid, ox, gridTop, 133,
                                                      gridHeight, 0, 0, 133, gridHeight}),
                  Line("REALUnlockObject", {gridGraphics}),
                  Line("REALUnlockObject", {grid}),
              }));

    // The same two copies as operations on the control, the frame coming after them so that the
    // pictures cannot cover it.
    std::vector<Drawn> expected{PictureOp(ox, ox, 133, 31),
                                PictureOp(ox, gridTop, 133, gridHeight)};
    if (frame) {
        // The light and dark rectangles have the same size but lie one pixel apart. The order
        // counts: the dark one comes last and wins where the two outlines cross.
        expected.push_back(RectOp(1, 1, 135, 143, HostColour("getLightBevelColor")));
        expected.push_back(RectOp(0, 0, 135, 143, HostColour("getDarkBevelColor")));
    }
    EXPECT_EQ(Drawing(log.control), expected);
    // The control's graphics gets text size 10 before anything is drawn.
    EXPECT_EQ(log.control[0].operation, "graphicsTextSizeSetter");
    EXPECT_EQ(log.control[0].arguments, (std::vector<int32_t>{0, 10}));
    EXPECT_EQ(Byte(control, at::kPainted), 1);
    EXPECT_EQ(H().LiveObjectCount(), objectsBefore);
}

INSTANTIATE_TEST_SUITE_P(Frame, PaintComposition, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Frame" : "NoFrame"; });

// ---- The header ----------------------------------------------------------------------------

// The month arrows, lines and points in drawing order.
std::vector<Drawn> MonthArrows(bool leftGray, bool rightGray) {
    // Each arrow turns grey on its own, its tip pixels with it. The other shading pixels have
    // fixed colours and take no part in the choice.
    const VokColor gray = GrayText();
    const VokColor left = leftGray ? gray : kBlack, leftTip = leftGray ? gray : kTipShade;
    const VokColor right = rightGray ? gray : kBlack, rightTip = rightGray ? gray : kTipShade;
    // Thirty operations: seven lines and two tip pixels on the left, seven lines on the right,
    // twelve fixed shading pixels, then the right tip pixels. The lines mirror each other (column
    // x on the left is 133 - x on the right), but the shading does not: (6, 4) is 0x858585, its
    // mirror (127, 4) is 0xAEAEAE. Tests slice the header by this count and order.
    return {
        LineOp(7, 4, 8, 4, left),      LineOp(5, 5, 8, 5, left),
        LineOp(4, 6, 8, 6, left),      LineOp(2, 7, 8, 7, left),
        LineOp(4, 8, 8, 8, left),      LineOp(5, 9, 8, 9, left),
        LineOp(7, 10, 8, 10, left),    PointOp(3, 6, leftTip),
        PointOp(3, 8, leftTip),        LineOp(125, 4, 126, 4, right),
        LineOp(125, 5, 128, 5, right), LineOp(125, 6, 129, 6, right),
        LineOp(125, 7, 131, 7, right), LineOp(125, 8, 129, 8, right),
        LineOp(125, 9, 128, 9, right), LineOp(125, 10, 126, 10, right),
        PointOp(6, 4, 0x858585),       PointOp(6, 10, 0x858585),
        PointOp(125, 3, 0x858585),     PointOp(125, 11, 0x858585),
        PointOp(8, 3, 0xAEAEAE),       PointOp(8, 11, 0xAEAEAE),
        PointOp(127, 4, 0xAEAEAE),     PointOp(127, 10, 0xAEAEAE),
        PointOp(4, 5, 0xC1C1C1),       PointOp(4, 9, 0xC1C1C1),
        PointOp(129, 5, 0xC1C1C1),     PointOp(129, 9, 0xC1C1C1),
        PointOp(130, 6, rightTip),     PointOp(130, 8, rightTip),
    };
}

// Sixteen operations around column 97: the up arrow in rows 3 to 6, the down arrow in rows 9 to
// 12, then eight shading pixels that keep their colour even beside a grey arrow.
std::vector<Drawn> YearArrows(bool upGray, bool downGray) {
    const VokColor gray = GrayText();
    const VokColor up = upGray ? gray : kBlack, down = downGray ? gray : kBlack;
    constexpr VokColor shade = 0x808080;
    return {
        PointOp(97, 3, up),           LineOp(96, 4, 98, 4, up),   LineOp(96, 5, 98, 5, up),
        LineOp(95, 6, 99, 6, up),     LineOp(95, 9, 99, 9, down), LineOp(96, 10, 98, 10, down),
        LineOp(96, 11, 98, 11, down), PointOp(97, 12, down),      PointOp(94, 6, shade),
        PointOp(100, 6, shade),       PointOp(95, 5, shade),      PointOp(99, 5, shade),
        PointOp(94, 9, shade),        PointOp(100, 9, shade),     PointOp(95, 10, shade),
        PointOp(99, 10, shade),
    };
}

struct HeaderCase {
    const char *label;
    bool frame;
    bool useBackColor;
};

class HeaderOrder : public CalendarDrawing, public ::testing::WithParamInterface<HeaderCase> {};

// Compares the complete header, so an extra, missing or moved operation fails: 5 for the
// background, 30 for the month arrows, the separator, the title and 7 day names, 44 in all.
TEST_P(HeaderOrder, TitleBarArrowsSeparatorTitleAndDayNames) {
    const HeaderCase &c = GetParam();
    VokObject control = OpenedControl();
    SetBool(control, "DrawFrame", c.frame);
    SetBool(control, "UseBackColor", c.useBackColor);
    // BackColor is set in every case. Where UseBackColor is off, the expected white shows that the
    // colour is ignored.
    H().SetProperty(control, "BackColor", Value::Colour(0x123456));
    const PaintLog log = Paint(control);

    const VokColor bg = c.useBackColor ? 0x123456 : 0xFFFFFF;
    const VokColor gray = GrayText();
    // Only the right-hand line and the lower fill depend on the frame. Arrows, separator, title
    // and day names keep their places in the header picture.
    const int32_t right = c.frame ? 134 : 132;
    std::vector<Drawn> expected{LineOp(0, 0, right, 0, bg), LineOp(0, 0, 0, 16, bg),
                                LineOp(right, 0, right, 16, bg),
                                FillOp(1, 1, 131, 16, HostColour("getFillColor")),
                                c.frame ? FillOp(4, 18, 133, 14, bg) : FillOp(0, 17, 133, 14, bg)};
    for (const Drawn &d : MonthArrows(false, false)) expected.push_back(d);
    expected.push_back(LineOp(2, 29, 131, 29, kBlack));
    const int32_t ascent = TextAscent(10);
    // Centred on column 67 with the half width rounded down: a title 51 pixels wide would start at
    // 67 - 25 = 42.
    expected.push_back(TextOp("Mar 2005", 67 - TextWidth("Mar 2005", 10) / 2, ascent + 2, kBlack));
    const char *names[] = {"S", "M", "T", "W", "T", "F", "S"};
    // Day names are centred on columns 17 pixels apart, from 15 for the first to 6 * 17 + 15 = 117
    // for the last. They are grey even though the control is enabled.
    for (int32_t i = 1; i <= 7; ++i) {
        const std::string name = names[i - 1];
        expected.push_back(
            TextOp(name, (i - 1) * 17 + 15 - TextWidth(name, 10) / 2, ascent + 17, gray));
    }
    EXPECT_EQ(Drawing(log.header), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderOrder,
                         ::testing::Values(HeaderCase{"Frame", true, false},
                                           HeaderCase{"NoFrame", false, false},
                                           HeaderCase{"BackColor", true, true}),
                         [](const auto &info) { return std::string(info.param.label); });

// The header takes the control graphics' font and its text size 10.
TEST_F(CalendarDrawing, HeaderTakesTheControlGraphicsFontAndSize) {
    VokObject control = OpenedControl();
    const PaintLog log = Paint(control);
    std::vector<std::string> setters;
    // Text and last argument are joined without a space, so the font "System" with a last argument
    // of 0 reads "System0". The size setter carries no text and gives just "10".
    for (const auto &c : log.header)
        if (c.operation == "graphicsTextFontSetter" || c.operation == "graphicsTextSizeSetter")
            setters.push_back(c.operation + " " + c.text + std::to_string(c.arguments.back()));
    // Also fixes that each setter is called once, the font before the size.
    EXPECT_EQ(setters, (std::vector<std::string>{"graphicsTextFontSetter System0",
                                                 "graphicsTextSizeSetter 10"}));
}

struct ArrowCase {
    const char *label;
    host::CalendarDate minDate;  // year 0: none
    host::CalendarDate maxDate;
    bool disabled;
    bool leftGray, rightGray;
};

class MonthArrowColours : public CalendarDrawing,
                          public ::testing::WithParamInterface<ArrowCase> {};

// Blocked or disabled: the arrow and its tip pixels in the grey-text colour,
// the other shading pixels unchanged; the separator and title follow the
// control's enabled state only.
TEST_P(MonthArrowColours, GreyWhereBlockedOrDisabled) {
    const ArrowCase &c = GetParam();
    VokObject control = OpenedControl();
    if (c.minDate.year)
        SetObject(control, "MinDate", Date(c.minDate.year, c.minDate.month, c.minDate.day));
    if (c.maxDate.year)
        SetObject(control, "MaxDate", Date(c.maxDate.year, c.maxDate.month, c.maxDate.day));
    // Confirms that the limits of the case really block the month, so that a wrong setup is not
    // taken for a wrong colour. This needs every limit in the table to block its direction.
    ASSERT_EQ(BlockedFlags(control).prevMonth, c.minDate.year != 0);
    ASSERT_EQ(BlockedFlags(control).nextMonth, c.maxDate.year != 0);
    // Disabling comes after the flags are checked: the arrows can be grey without any date being
    // blocked.
    if (c.disabled) H().SetControlEnabled(control, false);
    const std::vector<Drawn> header = Drawing(Paint(control).header);

    // Guards the slice and the two indexes below. Operations 0 to 4 are the background, 5 to 34
    // the month arrows, 35 the separator and 36 the title.
    ASSERT_GE(header.size(), 37u);
    EXPECT_EQ(std::vector<Drawn>(header.begin() + 5, header.begin() + 35),
              MonthArrows(c.leftGray, c.rightGray));
    const VokColor text = c.disabled ? GrayText() : kBlack;
    EXPECT_EQ(header[35], LineOp(2, 29, 131, 29, text));
    EXPECT_EQ(header[36].op, "Text");
    EXPECT_EQ(header[36].text, "Mar 2005");
    EXPECT_EQ(header[36].colour, text);
}

// The limits sit on the edges of the shown month: with 1 March as MinDate all of February is too
// early, with 31 March as MaxDate all of April is too late.
INSTANTIATE_TEST_SUITE_P(
    Cases, MonthArrowColours,
    ::testing::Values(ArrowCase{"Free", {0, 0, 0}, {0, 0, 0}, false, false, false},
                      ArrowCase{"PreviousBlocked", {2005, 3, 1}, {0, 0, 0}, false, true, false},
                      ArrowCase{"NextBlocked", {0, 0, 0}, {2005, 3, 31}, false, false, true},
                      ArrowCase{"BothBlocked", {2005, 3, 1}, {2005, 3, 31}, false, true, true},
                      ArrowCase{"DisabledControl", {0, 0, 0}, {0, 0, 0}, true, true, true}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(CalendarDrawing, NoYearArrowsWithoutThePointerOverTheYear) {
    VokObject control = OpenedControl();
    const std::vector<Drawn> header = Drawing(Paint(control).header);
    for (const Drawn &d : header) {
        if (d.op == "Line") {
            // Columns 94 to 100 hold the year arrows with their shading. The separator and the top
            // line start left of them, and the month arrows lie wholly to either side, so none of
            // these match.
            EXPECT_FALSE(d.args[0] >= 94 && d.args[2] <= 100) << d;
        }
    }
    // Three background lines, the month arrows and the separator. The 30 takes in the arrows'
    // single pixels, so points are expected to be logged as "Line" too.
    EXPECT_EQ(Only(header, "Line").size(), 3u + 30u + 1u);
}

struct YearArrowCase {
    const char *label;
    host::CalendarDate minDate;  // year 0: none
    host::CalendarDate maxDate;
    bool disabled;
    // Up goes with the next year and MaxDate, down with the previous year and MinDate.
    bool upGray, downGray;
};

class YearArrowColours : public CalendarDrawing,
                         public ::testing::WithParamInterface<YearArrowCase> {};

// Drawn after the title and before the day names while the pointer is over
// the year field.
TEST_P(YearArrowColours, DrawnAfterTheTitleWhileHovered) {
    const YearArrowCase &c = GetParam();
    VokObject control = OpenedControl();
    if (c.minDate.year)
        SetObject(control, "MinDate", Date(c.minDate.year, c.minDate.month, c.minDate.day));
    if (c.maxDate.year)
        SetObject(control, "MaxDate", Date(c.maxDate.year, c.maxDate.month, c.maxDate.day));
    ASSERT_EQ(BlockedFlags(control).prevYear, c.minDate.year != 0);
    ASSERT_EQ(BlockedFlags(control).nextYear, c.maxDate.year != 0);
    // The pointer arrives while the control is still enabled. The disabled case then expects the
    // arrows to be drawn all the same, in grey.
    Hover(control);
    if (c.disabled) H().SetControlEnabled(control, false);
    const std::vector<Drawn> header = Drawing(Paint(control).header);

    // 37 operations up to and including the title, 16 for the year arrows and 7 day names. The
    // exact size also makes the slice and index 53 valid.
    ASSERT_EQ(header.size(), 37u + 16u + 7u);
    EXPECT_EQ(header[36].text, "Mar 2005");
    EXPECT_EQ(std::vector<Drawn>(header.begin() + 37, header.begin() + 53),
              YearArrows(c.upGray, c.downGray));
    // The first day name follows directly, so nothing else is drawn between the arrows and the
    // names.
    EXPECT_EQ(header[53].text, "S");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YearArrowColours,
    ::testing::Values(
        YearArrowCase{"Free", {0, 0, 0}, {0, 0, 0}, false, false, false},
        // 1 March 2006 lies after the limit.
        YearArrowCase{"NextYearBlocked", {0, 0, 0}, {2005, 12, 31}, false, true, false},
        // 31 March 2004 lies before the limit.
        YearArrowCase{"PreviousYearBlocked", {2004, 6, 1}, {0, 0, 0}, false, false, true},
        YearArrowCase{"DisabledControl", {0, 0, 0}, {0, 0, 0}, true, true, true}),
    [](const auto &info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vok::test
