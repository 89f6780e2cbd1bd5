// Painting. All drawing goes through the host's graphics services; the
// control never touches pixels itself.
//
// When the host makes no picture, or no graphics for one, that part (header
// or grid) is left out of this paint and everything taken for it is given
// back, so nothing half-drawn is copied and nothing stays locked.
#include "drawing.h"

#include <utility>

#include "calendar_services.h"
#include "control.h"
#include "date_table.h"
#include "dates.h"
#include "events.h"
#include "month_grid.h"

namespace vok::calendar {

namespace {

constexpr int32_t kPictureWidth = 133;
constexpr int32_t kHeaderHeight = 31;

constexpr VokColor kBlack = 0x000000;
constexpr VokColor kWhite = 0xFFFFFF;
constexpr VokColor kArrowTipShade = 0x636363;
constexpr VokColor kYearArrowShade = 0x808080;
constexpr VokColor kSelectionOval = 0x4169E1;
constexpr VokColor kSpecialDay = 0xFF0000;
constexpr VokColor kSpecialUnselectable = 0xC87272;
constexpr VokColor kMarkLine = 0xFF0000;

VokColor Background(const CalendarState &s) { return s.useBackColor ? s.backColor : kWhite; }

void Point(VokGraphics p, int32_t x, int32_t y) { DrawLine(p, x, y, x, y); }

// A picture of depth 32 and its graphics, both released at the end of the
// scope; usable() is false when the host gave either as nil.
class Canvas {
public:
    Canvas(int32_t width, int32_t height) : picture_(NewPicture(width, height, 32)) {
        if (picture_ != nullptr) graphics_ = PictureGraphics(picture_);
    }
    ~Canvas() {
        UnlockObject(graphics_);
        UnlockObject(picture_);
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    bool usable() const { return picture_ != nullptr && graphics_ != nullptr; }
    VokPicture picture() const { return picture_; }
    VokGraphics graphics() const { return graphics_; }

private:
    VokPicture picture_ = nullptr;
    VokGraphics graphics_ = nullptr;
};

// Text centred on x: its width halved with the remainder dropped.
void DrawCentred(VokGraphics p, VokString text, int32_t centre, int32_t y) {
    DrawString(p, text, centre - StringWidth(p, text) / 2, y);
}

void DrawMonthArrows(const CalendarState &s, VokGraphics p, bool enabled) {
    const VokColor gray = g_grayTextColor;
    const bool leftGray = s.prevMonthBlocked || !enabled;
    const bool rightGray = s.nextMonthBlocked || !enabled;

    SetForeColor(p, leftGray ? gray : kBlack);
    DrawLine(p, 7, 4, 8, 4);
    DrawLine(p, 5, 5, 8, 5);
    DrawLine(p, 4, 6, 8, 6);
    DrawLine(p, 2, 7, 8, 7);
    DrawLine(p, 4, 8, 8, 8);
    DrawLine(p, 5, 9, 8, 9);
    DrawLine(p, 7, 10, 8, 10);
    SetForeColor(p, leftGray ? gray : kArrowTipShade);
    Point(p, 3, 6);
    Point(p, 3, 8);

    SetForeColor(p, rightGray ? gray : kBlack);
    DrawLine(p, 125, 4, 126, 4);
    DrawLine(p, 125, 5, 128, 5);
    DrawLine(p, 125, 6, 129, 6);
    DrawLine(p, 125, 7, 131, 7);
    DrawLine(p, 125, 8, 129, 8);
    DrawLine(p, 125, 9, 128, 9);
    DrawLine(p, 125, 10, 126, 10);

    SetForeColor(p, 0x858585);
    Point(p, 6, 4);
    Point(p, 6, 10);
    Point(p, 125, 3);
    Point(p, 125, 11);
    SetForeColor(p, 0xAEAEAE);
    Point(p, 8, 3);
    Point(p, 8, 11);
    Point(p, 127, 4);
    Point(p, 127, 10);
    SetForeColor(p, 0xC1C1C1);
    Point(p, 4, 5);
    Point(p, 4, 9);
    Point(p, 129, 5);
    Point(p, 129, 9);
    SetForeColor(p, rightGray ? gray : kArrowTipShade);
    Point(p, 130, 6);
    Point(p, 130, 8);
}

void DrawYearArrows(const CalendarState &s, VokGraphics p, bool enabled) {
    const VokColor gray = g_grayTextColor;
    SetForeColor(p, s.nextYearBlocked || !enabled ? gray : kBlack);
    DrawLine(p, 97, 3, 97, 3);
    DrawLine(p, 96, 4, 98, 4);
    DrawLine(p, 96, 5, 98, 5);
    DrawLine(p, 95, 6, 99, 6);
    SetForeColor(p, s.prevYearBlocked || !enabled ? gray : kBlack);
    DrawLine(p, 95, 9, 99, 9);
    DrawLine(p, 96, 10, 98, 10);
    DrawLine(p, 96, 11, 98, 11);
    DrawLine(p, 97, 12, 97, 12);
    SetForeColor(p, kYearArrowShade);
    for (const auto &[x, y] :
         {std::pair{94, 6}, {100, 6}, {95, 5}, {99, 5}, {94, 9}, {100, 9}, {95, 10}, {99, 10}})
        Point(p, x, y);
}

void DrawHeader(const CalendarState &s, VokGraphics g, bool enabled) {
    Canvas canvas(kPictureWidth, kHeaderHeight);
    if (!canvas.usable()) return;
    VokGraphics p = canvas.graphics();
    const VokColor bg = Background(s);

    SetForeColor(p, bg);
    const int32_t right = s.drawFrame ? 134 : 132;
    DrawLine(p, 0, 0, right, 0);
    DrawLine(p, 0, 0, 0, 16);
    DrawLine(p, right, 0, right, 16);

    SetForeColor(p, FillColor());
    FillRect(p, 1, 1, 131, 16);
    SetForeColor(p, bg);
    if (s.drawFrame)
        FillRect(p, 4, 18, 133, 14);
    else
        FillRect(p, 0, 17, 133, 14);

    DrawMonthArrows(s, p, enabled);

    SetForeColor(p, enabled ? kBlack : g_grayTextColor);
    DrawLine(p, 2, 29, 131, 29);

    VokString font = TextFont(g);
    SetTextFont(p, font);
    UnlockString(font);
    SetTextSize(p, TextSize(g));

    VokString title = MonthYearTitle(s);
    DrawCentred(p, title, 67, TextAscent(p) + 2);
    UnlockString(title);

    if (s.yearHover) DrawYearArrows(s, p, enabled);

    SetForeColor(p, g_grayTextColor);
    for (int32_t i = 1; i <= 7; ++i)
        DrawCentred(p, s.dayHeaders[ColumnWeekday(s, i - 1)], (i - 1) * 17 + 15,
                    TextAscent(p) + 17);

    DrawPicture(g, canvas.picture(), s.originX, s.originY, kPictureWidth, kHeaderHeight, 0, 0,
                kPictureWidth, kHeaderHeight);
}

bool TableHas(const DateTable *table, int32_t key) {
    return table != nullptr && table->Contains(key);
}

// IsSpecialDay: in SpecialDays for that year or every year, or a special
// weekday drawn in the day numbers (styles "Days" and "Both").
bool IsSpecialDay(const CalendarState &s, int w, int32_t y, int32_t m, int32_t d) {
    return TableHas(s.specialDays, DateKey(y, m, d)) ||
           TableHas(s.specialDays, YearlessKey(m, d)) ||
           (s.daySpecial[w] && (s.specialWDayStyle == 0 || s.specialWDayStyle == 2));
}

bool IsMarkedDay(const CalendarState &s, int32_t y, int32_t m, int32_t d) {
    return TableHas(s.markedDays, DateKey(y, m, d)) || TableHas(s.markedDays, YearlessKey(m, d));
}

void DrawDayCell(VokControl instance, VokGraphics p, int32_t column, int32_t row, bool enabled) {
    const CalendarState &s = StateOf(instance);
    const int32_t y0 = (row - 1) * 18, cx = (column - 1) * 17;
    const int32_t k = (row - 1) * 7 + column;
    const int32_t d = CellDay(s, k);
    const int w = CellWeekday(s, k);
    // A grid never built (the host gave no dates) has no day to draw.
    if (d == 0) return;

    VokColor textColour = kBlack;
    if (k == s.selectedCell && enabled) {
        SetForeColor(p, kSelectionOval);
        FillOval(p, cx + 6, y0, 18, s.rowHeight + 2);
        textColour = kWhite;
    }

    int32_t n, y, m;
    if (d < 0) {
        n = -d;
        NeighbourMonth(s, k > 16, y, m);
        SetForeColor(p, IsSpecialDay(s, w, y, m, n) ? kSpecialUnselectable : g_grayTextColor);
        if (!s.drawOutOfBounds) return;
    } else {
        n = d;
        y = s.shownYear;
        m = s.shownMonth;
        // The handler may change the control; s is read again after it.
        const bool answer = RaiseQueryDayEnabled(instance, n, m, y);
        const bool selectable = !IsBeforeDate(y, m, n, s.minDate) &&
                                !IsAfterDate(y, m, n, s.maxDate) && s.dayEnabled[w] && answer;
        const bool special = IsSpecialDay(s, w, y, m, n);
        if (selectable && enabled)
            SetForeColor(p, special ? kSpecialDay : textColour);
        else
            SetForeColor(p, special ? kSpecialUnselectable : g_grayTextColor);
    }

    const bool marked = IsMarkedDay(s, y, m, n);
    if (marked && s.markStyle != 0) SetBold(p, true);
    VokString number = NumberString(static_cast<double>(n));
    DrawCentred(p, number, cx + 15, y0 + 2 + TextAscent(p));
    UnlockString(number);
    if (marked) {
        if (s.markStyle == 0) {
            SetForeColor(p, kMarkLine);
            DrawLine(p, cx + 9, y0 + 14, cx + 22, y0 + 14);
            DrawLine(p, cx + 8, y0 + 15, cx + 23, y0 + 15);
        } else {
            SetBold(p, false);
        }
    }
}

void DrawDayGrid(VokControl instance, VokGraphics g, bool enabled) {
    const CalendarState &s = StateOf(instance);
    const int32_t height = s.drawFrame ? 110 : 111;
    Canvas canvas(kPictureWidth, height);
    if (!canvas.usable()) return;
    VokGraphics p = canvas.graphics();
    SetForeColor(p, Background(s));
    FillRect(p, 0, 0, kPictureWidth, height);
    for (int32_t row = 1; row <= 6; ++row)
        for (int32_t column = 1; column <= 7; ++column)
            DrawDayCell(instance, p, column, row, enabled);
    DrawPicture(g, canvas.picture(), s.originX, s.drawFrame ? 32 : 31, kPictureWidth, height, 0, 0,
                kPictureWidth, height);
}

}  // namespace

VokString MonthYearTitle(const CalendarState &s) {
    VokString space = CharacterString(32);
    // A month outside 1 to 12 has no name; the title then shows the year only.
    VokString month =
        (s.shownMonth >= 1 && s.shownMonth <= 12) ? s.monthNames[s.shownMonth - 1] : nullptr;
    VokString a = AddStrings(month, space);
    VokString b = NumberString(static_cast<double>(s.shownYear));
    VokString title = AddStrings(a, b);
    UnlockString(b);
    UnlockString(a);
    UnlockString(space);
    return title;
}

void DrawCalendar(VokControl instance, VokGraphics g) {
    const bool enabled = ControlEnabled(instance) != 0;
    SetTextSize(g, 10);
    DrawHeader(StateOf(instance), g, enabled);
    DrawDayGrid(instance, g, enabled);
}

void CalendarPaint(VokControl instance, VokGraphics g) {
    CalendarState &s = StateOf(instance);
    s.painted = 1;
    if (!InRuntime()) ApplyInitialSettings(s);
    DrawCalendar(instance, g);
    if (StateOf(instance).drawFrame) {
        SetForeColor(g, LightBevelColor());
        DrawRect(g, 1, 1, 135, 143);
        SetForeColor(g, DarkBevelColor());
        DrawRect(g, 0, 0, 135, 143);
    }
}

void CalendarPaintOffscreen(VokControl instance, VokGraphics g) {
    VokHostRect bounds;
    ControlBounds(instance, bounds);
    if (!InRuntime()) ApplyInitialSettings(StateOf(instance));
    int32_t x, y;
    GetOrigin(g, x, y);
    SetOrigin(g, -bounds.left, -bounds.top);
    DrawCalendar(instance, g);
    SetOrigin(g, x, y);
}

void RedrawNow(VokControl instance) {
    if (StateOf(instance).painted == 0) return;
    VokGraphics g = ControlGraphics(instance);
    if (g == nullptr) return;
    DrawCalendar(instance, g);
    UnlockObject(g);
}

}  // namespace vok::calendar
