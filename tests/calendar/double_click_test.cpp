// Double clicks: a second click on the selected day within the system's
// double-click time raises DayDoubleClicked alone, measured on the 32-bit
// tick count as it wraps; contextual-menu clicks never count and leave the
// last click's time alone. On Windows the host cannot steer GetTickCount, so
// the cases that need a chosen clock are skipped there and the others rely
// on two clicks in immediate succession lying within the double-click time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

using EventList = std::vector<std::string>;

constexpr int32_t kCell15 = 17;  // 15 March 2005, a Tuesday
constexpr int32_t kCell16 = 18;

class DoubleClicks : public CalendarTest {
protected:
    void SetUp() override {
        StartCalendar(Today(2005, 3, 10));
        if (host::Host::CanSteerTickCount()) H().SetTickCount(3600000);
    }

    // The events of a click on `cell` after MouseDown.
    EventList ClickOn(VokObject control, int32_t cell, bool contextual = false) {
        H().ClearRaisedEvents();
        ClickCell(control, cell, contextual);
        EventList events = TakeEvents();
        EXPECT_FALSE(events.empty());
        if (!events.empty()) events.erase(events.begin());  // MouseDown
        return events;
    }

    static EventList Single(int32_t day, int32_t weekday, bool changed) {
        const std::string d = std::to_string(day);
        EventList events{"QueryDayEnabled " + d + " 3 2005",
                         "DayClicked " + d + " 3 2005 " + std::to_string(weekday)};
        if (changed) events.push_back("SelectedChanged");
        return events;
    }
    static EventList Double(int32_t day, int32_t weekday) {
        const std::string d = std::to_string(day);
        return {"QueryDayEnabled " + d + " 3 2005",
                "DayDoubleClicked " + d + " 3 2005 " + std::to_string(weekday)};
    }
};

#define REQUIRE_STEERED_CLOCK()                                                         \
    if (!host::Host::CanSteerTickCount())                                               \
    GTEST_SKIP() << "the host cannot steer GetTickCount on Windows; this case needs a " \
                    "chosen clock"

// ---- With the real clock: clicks in immediate succession ---------------------------------------

TEST_F(DoubleClicks, SecondQuickClickOnTheSelectedDayIsADoubleClick) {
    VokObject control = HandledControl();
    EXPECT_EQ(ClickOn(control, kCell15), Single(15, 2, true));
    EXPECT_EQ(ClickOn(control, kCell15), Double(15, 2));
    EXPECT_EQ(SelectedDay(control), 15);
}

TEST_F(DoubleClicks, WithoutADoubleClickHandlerTheSecondClickIsAnotherClick) {
    VokObject control = HandledControl({"DayDoubleClicked"});
    EXPECT_EQ(ClickOn(control, kCell15), Single(15, 2, true));
    EXPECT_EQ(ClickOn(control, kCell15), Single(15, 2, false));
}

TEST_F(DoubleClicks, QuickClicksOnTwoDaysAreTwoClicks) {
    VokObject control = HandledControl();
    EXPECT_EQ(ClickOn(control, kCell15), Single(15, 2, true));
    EXPECT_EQ(ClickOn(control, kCell16), Single(16, 3, true));
    EXPECT_EQ(SelectedDay(control), 16);
}

// A contextual-menu click is never the second of a double click, and the
// next normal click still pairs with the one before it.
TEST_F(DoubleClicks, ContextualClickIsNeverADoubleClick) {
    VokObject control = HandledControl();
    EXPECT_EQ(ClickOn(control, kCell15), Single(15, 2, true));
    EXPECT_EQ(ClickOn(control, kCell15, true), Single(15, 2, false));
    EXPECT_EQ(ClickOn(control, kCell15), Double(15, 2));
}

// ---- With a chosen clock ---------------------------------------------------------------------

struct TimingCase {
    const char *label;
    uint32_t first;           // the tick count of the first click
    int32_t afterDoubleTime;  // the second click this many ms after DoubleClickTime
    bool isDouble;
};

class DoubleClickTiming : public DoubleClicks, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(DoubleClickTiming, SecondClickWithinTheDoubleClickTime) {
    REQUIRE_STEERED_CLOCK();
    const TimingCase &c = GetParam();
    VokObject control = HandledControl();
    H().SetTickCount(c.first);
    EXPECT_EQ(ClickOn(control, kCell15), Single(15, 2, true));
    H().AdvanceTicks(GetDoubleClickTime() + c.afterDoubleTime);
    EXPECT_EQ(ClickOn(control, kCell15), c.isDouble ? Double(15, 2) : Single(15, 2, false));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleClickTiming,
    ::testing::Values(TimingCase{"WellWithin", 3600000, -400, true},
                      TimingCase{"ExactlyTheDoubleClickTime", 3600000, 0, true},
                      TimingCase{"OneMillisecondLater", 3600000, 1, false},
                      TimingCase{"AcrossTheWrapWithin", 0xFFFFFF00u, -200, true},
                      TimingCase{"AcrossTheWrapExactly", 0xFFFFFFFFu, 0, true},
                      TimingCase{"AcrossTheWrapTooLate", 0xFFFFFFF0u, 1, false}),
    [](const auto &info) { return std::string(info.param.label); });

// The contextual click in between neither pairs nor restarts the time.
TEST_F(DoubleClicks, ContextualClickLeavesTheLastClickTime) {
    REQUIRE_STEERED_CLOCK();
    VokObject control = HandledControl();
    const uint32_t dct = GetDoubleClickTime();
    EXPECT_EQ(ClickOn(control, kCell15), Single(15, 2, true));
    H().AdvanceTicks(dct - 100);
    EXPECT_EQ(ClickOn(control, kCell15, true), Single(15, 2, false));
    H().AdvanceTicks(200);  // within the time of the contextual click, not of the first
    EXPECT_EQ(ClickOn(control, kCell15), Single(15, 2, false));
}

// Every normal click on a cell restarts the time, accepted or not.
TEST_F(DoubleClicks, RefusedDayRestartsTheLastClickTime) {
    REQUIRE_STEERED_CLOCK();
    VokObject control = HandledControl();
    H().SetEventHandler(control, "QueryDayEnabled", [](VokObject, const std::vector<int32_t> &a) {
        return a[0] == 20 ? 0 : 1;
    });
    const uint32_t dct = GetDoubleClickTime();
    EXPECT_EQ(ClickOn(control, kCell15), Single(15, 2, true));
    H().AdvanceTicks(dct - 100);
    EXPECT_EQ(ClickOn(control, kCell15 + 5), (EventList{"QueryDayEnabled 20 3 2005"}));
    H().AdvanceTicks(200);
    EXPECT_EQ(ClickOn(control, kCell15), Double(15, 2));
}

}  // namespace
}  // namespace vok::test
