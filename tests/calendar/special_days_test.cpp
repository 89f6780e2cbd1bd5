// The control's SpecialDays and MarkedDays: DateDictionary instances that
// share the control's own tables, and dictionaries given to controls.
#include <gtest/gtest.h>

#include <string>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

using host::Value;

// Each test runs once for every property name given at the instantiation, so both properties must
// obey the same rules. Read hands the dictionary to Own for its release; tests about lifetimes
// take the raw object instead and release it themselves at a chosen moment.
class ControlTables : public CalendarTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override { StartCalendar(Today(2005, 3, 15)); }
    const char *Property() const { return GetParam(); }
    // The property's dictionary, owned by the test.
    VokObject Read(VokObject control) { return Own(H().GetProperty(control, Property()).object); }
};

TEST_P(ControlTables, NilBeforeOpeningAndAfterClosing) {
    VokObject control = NewControl();
    EXPECT_EQ(H().GetProperty(control, Property()).object, nullptr);
    H().OpenControl(control);
    VokObject d = Read(control);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(H().KindOf(d), "DateDictionary");
    // A count of 1 shows that the instance belongs to the caller alone: the control holds on to
    // the table, not to the dictionary object it returned.
    EXPECT_EQ(H().RefCount(d), 1);
    EXPECT_EQ(Count(d), 0);
    // The control closes while the test still holds d, so an outstanding dictionary must not keep
    // the property from turning nil.
    H().CloseControl(control);
    EXPECT_EQ(H().GetProperty(control, Property()).object, nullptr);
}

TEST_P(ControlTables, ReadingTwiceGivesTwoInstancesOfOneTable) {
    VokObject control = OpenedControl();
    // These two are not passed to Own, because they have to be released before the table is read
    // again through a third instance.
    VokObject a = H().GetProperty(control, Property()).object;
    VokObject b = H().GetProperty(control, Property()).object;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    VokObject v = Variant(1), w = Variant(2);
    Add(a, v, 25, 12, 0);
    Add(b, w, 1, 1, 2005);
    EXPECT_EQ(Count(a), 2);
    EXPECT_EQ(Count(b), 2);
    // Each entry is looked up through the instance that did not add it, which proves one shared
    // table rather than two equal copies.
    EXPECT_EQ(Item(b, 25, 12, 0), v);
    EXPECT_EQ(Item(a, 1, 1, 2005), w);
    // The control's table keeps what was added after both instances die.
    H().Release(a);
    H().Release(b);
    VokObject c = H().GetProperty(control, Property()).object;
    EXPECT_EQ(Count(c), 2);
    EXPECT_EQ(Item(c, 25, 12, 0), v);
    H().Release(c);
}

TEST_P(ControlTables, OneDictionaryServesTwoControls) {
    VokObject first = OpenedControl();
    VokObject second = OpenedControl();
    VokObject d = H().Construct("DateDictionary", {});
    // v starts with the test's one reference, and the table adds a second. The counts below
    // therefore tell whether the table is alive: 2 while it exists, 1 once it is gone.
    VokObject v = H().NewVariant(Value::Int(7));
    Add(d, v, 24, 12, 2005);
    H().SetProperty(first, Property(), Value::Object(d));
    H().SetProperty(second, Property(), Value::Object(d));
    H().Release(d);
    // With d released and the first control closed, the second control is the table's last holder,
    // and the entry must survive.
    H().CloseControl(first);
    EXPECT_EQ(H().RefCount(v), 2);
    VokObject seen = H().GetProperty(second, Property()).object;
    EXPECT_EQ(Count(seen), 1);
    EXPECT_EQ(Item(seen, 24, 12, 2005), v);
    Add(seen, Variant(8), 25, 12, 2005);
    H().Release(seen);
    H().CloseControl(second);  // the last reference on the table
    EXPECT_EQ(H().RefCount(v), 1);
    // v came straight from NewVariant and was not passed to Own, so its remaining reference is
    // given back here.
    H().Release(v);
}

TEST_P(ControlTables, AssigningReleasesTheControlsFormerTable) {
    VokObject control = OpenedControl();
    VokObject former = H().GetProperty(control, Property()).object;
    VokObject v = Variant(1);
    Add(former, v, 2, 2, 2005);
    // The test's instance shares the table and would keep it alive, so it has to go before the
    // assignment can release the entry.
    H().Release(former);
    EXPECT_EQ(H().RefCount(v), 2);
    H().SetProperty(control, Property(), Value::Object(NewDictionary()));
    EXPECT_EQ(H().RefCount(v), 1);
    VokObject now = Read(control);
    EXPECT_EQ(Count(now), 0);
}

TEST_P(ControlTables, AssigningTheControlsOwnTableKeepsIt) {
    VokObject control = OpenedControl();
    VokObject own = H().GetProperty(control, Property()).object;
    VokObject v = Variant(1);
    Add(own, v, 3, 3, 2005);
    H().SetProperty(control, Property(), Value::Object(own));
    // From here the control is the only holder. Had the assignment dropped a reference without
    // taking one, the table would die now and the reads below would fail.
    H().Release(own);
    VokObject again = Read(control);
    EXPECT_EQ(Count(again), 1);
    EXPECT_EQ(Item(again, 3, 3, 2005), v);
}

TEST_P(ControlTables, NilOrATablelessDictionaryLeavesTheTable) {
    VokObject control = OpenedControl();
    VokObject own = Read(control);
    VokObject v = Variant(1);
    Add(own, v, 4, 4, 2005);
    H().SetProperty(control, Property(), Value::Object(nullptr));
    // NewInstance gives a dictionary without a table, unlike one made by Construct. It still
    // answers Count with 0, but the control must not take it in place of its own table.
    VokObject tableless = Own(H().NewInstance("DateDictionary"));
    H().SetProperty(control, Property(), Value::Object(tableless));
    EXPECT_EQ(Count(tableless), 0);
    VokObject after = Read(control);
    EXPECT_EQ(Count(after), 1);
    EXPECT_EQ(Item(after, 4, 4, 2005), v);
    // One reference is the test's and one the table's, so the two refused assignments neither
    // released the entry nor held it again.
    EXPECT_EQ(H().RefCount(v), 2);
}

// A dictionary given before the control opens is kept when it opens.
TEST_P(ControlTables, DictionaryGivenBeforeOpeningIsKept) {
    VokObject control = NewControl();
    VokObject d = NewDictionary();
    VokObject v = Variant(1);
    Add(d, v, 5, 5, 2005);
    H().SetProperty(control, Property(), Value::Object(d));
    // Opening gives a control its tables, but it must not replace one that was assigned earlier.
    H().OpenControl(control);
    VokObject seen = Read(control);
    EXPECT_EQ(Count(seen), 1);
    EXPECT_EQ(Item(seen, 5, 5, 2005), v);
}

INSTANTIATE_TEST_SUITE_P(Properties, ControlTables, ::testing::Values("SpecialDays", "MarkedDays"),
                         [](const auto &info) { return std::string(info.param); });

class TwoTables : public CalendarTest {
protected:
    void SetUp() override { StartCalendar(); }
};

TEST_F(TwoTables, SpecialAndMarkedDaysAreSeparateTables) {
    VokObject control = OpenedControl();
    VokObject special = Own(H().GetProperty(control, "SpecialDays").object);
    VokObject marked = Own(H().GetProperty(control, "MarkedDays").object);
    Add(special, Variant(1), 6, 6, 2005);
    EXPECT_EQ(Count(special), 1);
    EXPECT_EQ(Count(marked), 0);
    // A date missing from the table is answered with nullptr, not with an error.
    EXPECT_EQ(Item(marked, 6, 6, 2005), nullptr);
}

}  // namespace
}  // namespace vok::test
