// DateDictionary: adding, finding and removing by date and by position, the
// walk order its buckets give, the references it holds on its values, and
// keys outside the usual range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

using host::Value;

class DateDictionaryTest : public CalendarTest {
protected:
    void SetUp() override { StartCalendar(); }
};

TEST_F(DateDictionaryTest, NewDictionaryIsEmpty) {
    VokObject d = NewDictionary();
    EXPECT_EQ(H().KindOf(d), "DateDictionary");
    EXPECT_EQ(Count(d), 0);
    EXPECT_EQ(ItemAt(d, 0), nullptr);
    EXPECT_EQ(ItemAt(d, -1), nullptr);
    EXPECT_EQ(Item(d, 25, 12, 2005), nullptr);
    EXPECT_EQ(ItemOn(d, Date(2005, 12, 25)), nullptr);
    Remove(d, 25, 12, 2005);
    EXPECT_EQ(Count(d), 0);
}

TEST_F(DateDictionaryTest, AddingAKeyTwiceKeepsTheFirstValue) {
    VokObject d = NewDictionary();
    VokObject x = Variant(1), y = Variant(2);
    Add(d, x, 25, 12, 2005);
    EXPECT_EQ(Item(d, 25, 12, 2005), x);
    EXPECT_EQ(ItemOn(d, Date(2005, 12, 25)), x);
    EXPECT_EQ(Count(d), 1);
    AddOn(d, y, Date(2005, 12, 25));
    Add(d, y, 25, 12, 2005);
    EXPECT_EQ(Item(d, 25, 12, 2005), x);
    EXPECT_EQ(Count(d), 1);
    EXPECT_EQ(H().RefCount(x), 2);
    EXPECT_EQ(H().RefCount(y), 1);  // no reference taken on the refused value
}

TEST_F(DateDictionaryTest, DatesOfOneDayNumberFollowEachOtherInAddingOrder) {
    VokObject d = NewDictionary();
    VokObject z = Variant(1), w = Variant(2), again = Variant(3);
    Add(d, z, 1, 1, 2005);
    Add(d, w, 1, 2, 2005);
    EXPECT_EQ(Item(d, 1, 1, 2005), z);
    EXPECT_EQ(Item(d, 1, 2, 2005), w);
    EXPECT_EQ(Walk(d), (std::vector<VokObject>{z, w}));
    Remove(d, 1, 1, 2005);
    EXPECT_EQ(Count(d), 1);
    EXPECT_EQ(ItemAt(d, 0), w);
    EXPECT_EQ(ItemAt(d, 1), nullptr);
    EXPECT_EQ(Item(d, 1, 1, 2005), nullptr);
    EXPECT_EQ(Item(d, 1, 2, 2005), w);
    // Re-added, the key goes to the end of its day's chain.
    Add(d, again, 1, 1, 2005);
    EXPECT_EQ(Count(d), 2);
    EXPECT_EQ(Walk(d), (std::vector<VokObject>{w, again}));
    EXPECT_EQ(Item(d, 1, 1, 2005), again);
}

TEST_F(DateDictionaryTest, ItemAddsAReferenceForTheCaller) {
    VokObject d = NewDictionary();
    VokObject v = Variant(5);
    Add(d, v, 3, 4, 2005);
    EXPECT_EQ(H().RefCount(v), 2);
    const std::vector<std::pair<std::string, std::vector<Value>>> calls = {
        {"Item(day as Integer,month as Integer,year as Integer) as Variant",
         {Value::Int(3), Value::Int(4), Value::Int(2005)}},
        {"Item(index as Integer) as Variant", {Value::Int(0)}},
        {"Item(day as Date) as Variant", {Value::Object(Date(2005, 4, 3))}},
    };
    for (const auto &[declaration, arguments] : calls) {
        Value got = CallDeclared(d, declaration, arguments);
        EXPECT_EQ(got.object, v) << declaration;
        EXPECT_EQ(H().RefCount(v), 3) << declaration;
        H().Release(got.object);
    }
    EXPECT_EQ(H().RefCount(v), 2);
}

TEST_F(DateDictionaryTest, RemoveGivesBackTheValuesReferenceAtOnce) {
    VokObject d = NewDictionary();
    VokObject a = Variant(1), b = Variant(2), c = Variant(3);
    Add(d, a, 9, 9, 2009);
    Add(d, b, 9, 10, 2009);  // chained below a
    Add(d, c, 10, 9, 2009);
    Remove(d, 9, 9, 2009);  // a keeps its place as a marker for b's chain
    EXPECT_EQ(H().RefCount(a), 1);
    RemoveOn(d, Date(2009, 10, 9));
    EXPECT_EQ(H().RefCount(b), 1);
    Remove(d, 9, 9, 2009);   // gone already
    Remove(d, 11, 9, 2009);  // never there
    EXPECT_EQ(Count(d), 1);
    EXPECT_EQ(Walk(d), (std::vector<VokObject>{c}));
    EXPECT_EQ(H().RefCount(c), 2);
}

TEST_F(DateDictionaryTest, ReleasingTheDictionaryReleasesEveryValue) {
    VokObject d = H().Construct("DateDictionary", {});
    std::vector<VokObject> values;
    for (int32_t i = 0; i < 60; ++i) {
        values.push_back(Variant(i));
        // Ten days, each with a chain of six dates.
        Add(d, values.back(), 1 + i % 10, 1 + i / 10, 2000 + i % 3);
    }
    Remove(d, 1, 1, 2000);   // a marker holding a chain
    Remove(d, 10, 6, 2002);  // the end of a chain
    EXPECT_EQ(Count(d), 58);
    for (VokObject v : values)
        EXPECT_EQ(H().RefCount(v), v == values[0] || v == values[59] ? 1 : 2);
    H().Release(d);
    for (VokObject v : values) EXPECT_EQ(H().RefCount(v), 1);
}

// A small generator of the test's own, so every build sees the same cases.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    uint32_t Below(uint32_t n) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % n;
    }

private:
    uint32_t state_;
};

struct ModelEntry {
    int32_t year, month, day;
    VokObject value;
};

// Entries come grouped by day of the month, 1st to 31st, and within one day
// in the order they were added, removed ones skipped.
TEST_F(DateDictionaryTest, WalkGroupsByDayOfMonthInAddingOrder) {
    VokObject d = NewDictionary();
    std::vector<ModelEntry> model;  // live entries in adding order
    Lcg random(20051225u);
    for (int step = 0; step < 600; ++step) {
        if (model.empty() || random.Below(10) < 7) {
            const int32_t year = 1995 + static_cast<int32_t>(random.Below(16));
            const int32_t month = 1 + static_cast<int32_t>(random.Below(12));
            const int32_t day = 1 + static_cast<int32_t>(random.Below(DaysInMonth(year, month)));
            VokObject v = Variant(step);
            const bool present = std::any_of(model.begin(), model.end(), [&](const ModelEntry &e) {
                return e.year == year && e.month == month && e.day == day;
            });
            if (random.Below(2) == 0)
                Add(d, v, day, month, year);
            else
                AddOn(d, v, Date(year, month, day));
            if (!present) model.push_back({year, month, day, v});
        } else {
            const size_t k = random.Below(static_cast<uint32_t>(model.size()));
            Remove(d, model[k].day, model[k].month, model[k].year);
            EXPECT_EQ(H().RefCount(model[k].value), 1);
            model.erase(model.begin() + static_cast<long>(k));
        }
    }
    std::vector<ModelEntry> ordered = model;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ModelEntry &a, const ModelEntry &b) { return a.day < b.day; });
    std::vector<VokObject> expected;
    for (const auto &e : ordered) expected.push_back(e.value);
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(Count(d), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(Walk(d), expected);
    EXPECT_EQ(ItemAt(d, Count(d)), nullptr);
    for (const auto &e : model) {
        EXPECT_EQ(Item(d, e.day, e.month, e.year), e.value);
        EXPECT_EQ(ItemOn(d, Date(e.year, e.month, e.day)), e.value);
        EXPECT_EQ(H().RefCount(e.value), 2);
    }
}

// Keys are plain arithmetic on the fields: negative years, -1, and fields
// out of their range are keys like any other.
TEST_F(DateDictionaryTest, KeysOutsideTheUsualRangeWorkAlongsideTheOthers) {
    VokObject d = NewDictionary();
    VokObject minusOne = Variant(1), bc = Variant(2), bucketMate = Variant(3),
              ordinary = Variant(4);
    Add(d, ordinary, 25, 12, 5);
    Add(d, bucketMate, 49, 0, 0);  // key 49, the bucket -1 falls into if counted from the end
    Add(d, minusOne, -1, 0, 0);    // key -1
    AddOn(d, bc, Date(-5, 12, 25));
    EXPECT_EQ(Count(d), 4);
    EXPECT_EQ(Item(d, -1, 0, 0), minusOne);
    EXPECT_EQ(Item(d, 99, -1, 0), minusOne);  // the same key -1
    EXPECT_EQ(Item(d, 49, 0, 0), bucketMate);
    EXPECT_EQ(Item(d, 25, 12, -5), bc);
    EXPECT_EQ(ItemOn(d, Date(-5, 12, 25)), bc);
    EXPECT_EQ(Item(d, 25, 12, 5), ordinary);
    EXPECT_EQ(Item(d, 25, 12, 0), nullptr);
    std::vector<VokObject> walk = Walk(d);
    std::sort(walk.begin(), walk.end());
    std::vector<VokObject> all = {minusOne, bc, bucketMate, ordinary};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(walk, all);

    Remove(d, -1, 0, 0);
    EXPECT_EQ(H().RefCount(minusOne), 1);
    EXPECT_EQ(Item(d, -1, 0, 0), nullptr);
    EXPECT_EQ(Item(d, 49, 0, 0), bucketMate);
    EXPECT_EQ(Item(d, 25, 12, -5), bc);
    EXPECT_EQ(Count(d), 3);
    // 1 January 2005 and day 101 of month 0 of 2005 are one key.
    VokObject newYear = Variant(5);
    Add(d, newYear, 1, 1, 2005);
    EXPECT_EQ(Item(d, 101, 0, 2005), newYear);
    EXPECT_EQ(Item(d, 32, 1, 2005), nullptr);
}

// An instance made without "DateDictionary()" has no table: it reads as
// empty, and its first Add gives it one that keeps the value.
TEST_F(DateDictionaryTest, DictionaryWithoutTableReadsEmptyAndKeepsItsFirstValue) {
    VokObject d = H().NewInstance("DateDictionary");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Count(d), 0);
    EXPECT_EQ(ItemAt(d, 0), nullptr);
    EXPECT_EQ(Item(d, 1, 1, 2005), nullptr);
    Remove(d, 1, 1, 2005);
    VokObject v = H().NewVariant(Value::Int(9));
    Add(d, v, 1, 1, 2005);
    EXPECT_EQ(Count(d), 1);
    EXPECT_EQ(Item(d, 1, 1, 2005), v);
    EXPECT_EQ(H().RefCount(v), 2);
    H().Release(d);
    EXPECT_EQ(H().RefCount(v), 1);
    H().Release(v);
    // Released without ever getting a table.
    H().Release(H().NewInstance("DateDictionary"));
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

TEST_F(DateDictionaryTest, NilDateArgumentsAreIgnored) {
    VokObject d = NewDictionary();
    VokObject kept = Variant(1), refused = Variant(2);
    Add(d, kept, 0, 0, 0);  // key 0, which a nil date must not stand for
    AddOn(d, refused, nullptr);
    EXPECT_EQ(Count(d), 1);
    EXPECT_EQ(H().RefCount(refused), 1);
    EXPECT_EQ(ItemOn(d, nullptr), nullptr);
    RemoveOn(d, nullptr);
    EXPECT_EQ(Count(d), 1);
    EXPECT_EQ(Item(d, 0, 0, 0), kept);
}

}  // namespace
}  // namespace vok::test
