// A control on hosts that lack a service it needs: without a way to make or
// read dates there is no grid, without strings no names; its life goes on
// without a crash and without a stray reference.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

using host::Value;

// One row per host: the services taken away and what must still hold without them. The flags are
// separate because one gap rarely breaks everything: without PluginNewInstance no scratch date can
// be made, so datesWork is false, yet a Date handed in can still be read, so fieldsReadable stays
// true.
struct MissingCase {
    const char *label;
    std::set<std::string> missing;
    bool datesWork;       // scratch dates can be made and read: the grid is built
    bool fieldsReadable;  // a given Date's fields can be read
    bool namesBuilt;
    bool lockObject;    // the control can take references on objects
    bool sharesTables;  // SpecialDays can be wrapped into a new instance
    bool raisesEvents;
};

class MissingService : public CalendarTest, public ::testing::WithParamInterface<MissingCase> {
protected:
    void SetUp() override {
        // Today is fixed at 15 March 2005, which is where the 3, 2005 and 15 expected of a new
        // control come from.
        host::HostConfig config = Today(2005, 3, 15);
        config.missingServices = GetParam().missing;
        StartCalendar(config);
    }
    // On hosts without working dates the expected grid is a value-initialised MonthCells, whatever
    // month or first day is asked for.
    MonthCells Grid(int32_t year, int32_t month, int32_t firstDay) const {
        return GetParam().datesWork ? ExpectedCells(year, month, firstDay) : MonthCells{};
    }
    // Keeps the length of the list and turns each entry into "<nil>", so a control that cannot
    // build names must still answer for every index.
    std::vector<std::string> Names(std::vector<std::string> english) const {
        if (!GetParam().namesBuilt) english.assign(english.size(), "<nil>");
        return english;
    }
};

const std::vector<std::string> kDays = {"S", "M", "T", "W", "T", "F", "S"};
const std::vector<std::string> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One control goes through creation, property changes, selection, limits, special days, closing
// and release. The steps build on each other: the first day set to 1 shapes the later April grid,
// and the selected 10 April is what MinDate later moves.
TEST_P(MissingService, ControlLivesItsWholeLifeWithStableValues) {
    const MissingCase &c = GetParam();
    VokObject control = H().NewInstance("CalendarControl");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ShownMonth(control), c.datesWork ? 3 : 0);
    EXPECT_EQ(ShownYear(control), c.datesWork ? 2005 : 0);
    EXPECT_EQ(Cells(control), Grid(2005, 3, 0));
    EXPECT_EQ(SelectedDay(control), c.datesWork ? 15 : 0);
    EXPECT_EQ(DayNames(control), Names(kDays));
    EXPECT_EQ(MonthNames(control), Names(kMonths));

    HandleSelectedChanged(control);
    H().OpenControl(control);
    SetInt(control, "FirstDayOfWeek", 1);
    // The property is stored even where no grid can be built from it.
    EXPECT_EQ(Word(control, at::kFirstDayOfWeek), 1);
    EXPECT_EQ(Cells(control), Grid(2005, 3, 1));
    SetBool(control, "DrawFrame", false);
    EXPECT_EQ(Word(control, at::kOriginX), 0);
    SetBool(control, "AutoLocalize", true);
    SetBool(control, "AutoLocalize", false);
    EXPECT_EQ(DayNames(control), Names(kDays));
    AssignName(control, "DayName", 2, Own(H().NewString("Mo")));
    // Holds in the NoBuildString row too, where the built-in names are "<nil>": this string is
    // made by the test, not by the control.
    EXPECT_EQ(Name(control, "DayName", 2), "Mo");

    Select(control, 2005, 4, 10);
    // The shown month needs only the given Date's fields, while the grid and the selected day need
    // scratch dates. In the NoNewInstance row the month therefore becomes 4 although the cells
    // stay empty and the day reads 0.
    EXPECT_EQ(ShownMonth(control), c.fieldsReadable ? 4 : c.datesWork ? 3 : 0);
    EXPECT_EQ(Cells(control), Grid(2005, 4, 1));
    const host::CalendarDate selected = SelectedDate(control);
    EXPECT_EQ(selected.day, c.datesWork ? 10 : 0);
    EXPECT_EQ(SelectedChangedCount(), c.fieldsReadable && c.raisesEvents ? 1 : 0);

    if (c.lockObject) {
        VokDate low = Date(2005, 4, 12);
        SetObject(control, "MinDate", low);
        // One reference is the test's, the other the control's.
        EXPECT_EQ(H().RefCount(low), 2);
        Value got = H().GetProperty(control, "MinDate");
        EXPECT_EQ(got.object, low);
        // GetProperty hands its caller a reference, which has to be given back or the count stays
        // too high.
        H().Release(got.object);
        // The selected 10 April lies before the new minimum, so the selection moves up to 12
        // April.
        EXPECT_EQ(SelectedDay(control), c.datesWork ? 12 : 0);
        SetObject(control, "MaxDate", Date(2005, 4, 20));

        VokObject given = NewDictionary();
        Add(given, Variant(1), 1, 4, 2005);
        SetObject(control, "SpecialDays", given);
    }
    VokObject special = H().GetProperty(control, "SpecialDays").object;
    EXPECT_EQ(special != nullptr, c.sharesTables);
    if (special != nullptr) {
        // In the NoLockObject row nothing was assigned above, yet the property still yields a
        // table, an empty one.
        EXPECT_EQ(Count(special), c.lockObject ? 1 : 0);
        H().Release(special);
    }
    H().CloseControl(control);
    H().Release(control);
    // The test's reference was the last, so one surplus reference to the control left by any step
    // above would keep it alive.
    EXPECT_FALSE(H().IsAlive(control));
}

// The flags are filled in by position, in the order MissingCase declares them; two swapped bools
// would still compile. Labels become test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Hosts, MissingService,
    ::testing::Values(
        MissingCase{"NoNewInstance", {"PluginNewInstance"}, false, true, true, true, false, true},
        MissingCase{"NoDateFieldGetter", {"dateFieldGetter"}, false, false, true, true, true, true},
        MissingCase{"NoDateFieldSetter", {"dateFieldSetter"}, false, false, true, true, true, true},
        MissingCase{"NoBuildString", {"REALBuildString"}, true, true, false, true, true, true},
        MissingCase{"NoLockObject", {"REALLockObject"}, true, true, true, false, true, true},
        MissingCase{"NoEventInstance", {"GetEventInstance"}, true, true, true, true, true, false}),
    [](const auto &info) { return std::string(info.param.label); });

// Without date fields a Date names no key; keys given as numbers still work.
class NoDateFields : public CalendarTest {
protected:
    void SetUp() override {
        host::HostConfig config;
        config.missingServices = {"dateFieldGetter"};
        StartCalendar(config);
    }
};

TEST_F(NoDateFields, DictionaryTakesOnlyKeysGivenAsNumbers) {
    VokObject d = NewDictionary();
    VokObject byDate = Variant(1), byFields = Variant(2);
    AddOn(d, byDate, Date(2005, 1, 1));
    Add(d, byFields, 1, 1, 2005);
    EXPECT_EQ(Count(d), 1);
    // The refused value keeps just the test's reference, so a failed add must not leave one
    // behind.
    EXPECT_EQ(H().RefCount(byDate), 1);
    // The entry for 1 1 2005 exists by now, but a Date for that same day cannot be turned into its
    // key.
    EXPECT_EQ(ItemOn(d, Date(2005, 1, 1)), nullptr);
    EXPECT_EQ(Item(d, 1, 1, 2005), byFields);
}

// Without a way to add references the control holds nothing it was given, so
// it never releases a reference it did not take.
class NoReferences : public CalendarTest {
protected:
    // Called by each test with its own missing services, before anything else uses the host.
    void Start(const std::set<std::string> &missing) {
        host::HostConfig config = Today(2005, 3, 15);
        config.missingServices = missing;
        StartCalendar(config);
    }
};

TEST_F(NoReferences, WithoutLockObjectGivenObjectsAreNotKept) {
    Start({"REALLockObject"});
    VokObject control = OpenedControl();
    VokDate low = Date(2005, 3, 20);
    SetObject(control, "MinDate", low);
    EXPECT_EQ(H().RefCount(low), 1);
    EXPECT_EQ(H().GetProperty(control, "MinDate").object, nullptr);
    // Had the minimum of 20 March been kept, the selection would have moved from 15 to 20.
    EXPECT_EQ(SelectedDay(control), 15);  // no limit was set

    VokObject d = NewDictionary();
    VokObject value = Variant(7);
    Add(d, value, 1, 1, 2005);
    // The entry is dropped altogether rather than stored without a reference to its value.
    EXPECT_EQ(Count(d), 0);
    EXPECT_EQ(H().RefCount(value), 1);
}

TEST_F(NoReferences, WithoutLockStringNamesAreNeitherGivenNorAssigned) {
    Start({"REALLockString"});
    VokObject control = NewControl();
    VokString text = Own(H().NewString("Mo"));
    AssignName(control, "DayName", 2, text);
    EXPECT_EQ(H().RefCount(text), 1);
    // Day 2 was assigned and month 1 never was, so both an assigned and a built-in name read as
    // "<nil>" here.
    EXPECT_EQ(Name(control, "DayName", 2), "<nil>");
    EXPECT_EQ(Name(control, "MonthName", 1), "<nil>");
}

}  // namespace
}  // namespace vok::test
