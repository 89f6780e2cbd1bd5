// Point and Rect on the built library: constructors, accessors, Clone and
// IntPtr, checked against the instance data the host holds.
#include <gtest/gtest.h>

#include <climits>

#include "types_test_support.h"

namespace vok::test {
namespace {

using host::HostConfig;
using host::Value;

// Each test here builds objects through the plug-in's constructors, reads them through its
// property entry points, and compares the answers with the raw words in the host's instance data,
// so an accessor pair that agreed on a wrong position would still show. SetUp has a default host
// with VokTypes running before the test body starts. The two plain tests at the end need other
// host settings, so they make their own host and must check its audit themselves, after the last
// release. Objects from Construct and Clone are references the test gives back.
class PointRect : public TypesTest {
protected:
    void SetUp() override { StartHost({"VokTypes"}); }
};

TEST_F(PointRect, PointFromThreeAndFourStoresXThenY) {
    VokObject p = H().Construct("Point", {Value::Int(3), Value::Int(4)});
    EXPECT_EQ(Int(p, "x"), 3);
    EXPECT_EQ(Int(p, "y"), 4);
    EXPECT_EQ(DataWords(p, 2), (std::vector<int32_t>{3, 4}));
    H().Release(p);
}

TEST_F(PointRect, RectStoresItsWordsUnchanged) {
    // Right (5) is less than Left (10) and Bottom (1) less than Top (20), so a constructor that
    // sorted the corners would fail here.
    VokObject r =
        H().Construct("Rect", {Value::Int(10), Value::Int(20), Value::Int(5), Value::Int(1)});
    EXPECT_EQ(Int(r, "Left"), 10);
    EXPECT_EQ(Int(r, "Top"), 20);
    EXPECT_EQ(Int(r, "Right"), 5);
    EXPECT_EQ(Int(r, "Bottom"), 1);
    EXPECT_EQ(DataWords(r, 4), (std::vector<int32_t>{10, 20, 5, 1}));
    H().Release(r);
}

// Each setter writes its own word and no other, any Integer unchanged.
struct WordCase {
    const char *className;
    const char *property;
    // Index into the data counted in 32-bit words: Bottom is word 3, which is byte 12 of Rect's
    // 16.
    size_t word;
    // Covers the whole of the class's data, so that a write into a neighbouring word is noticed.
    size_t wordCount;
};

class Setters : public PointRect, public ::testing::WithParamInterface<WordCase> {};

TEST_P(Setters, WriteOneWordAsGiven) {
    const WordCase c = GetParam();
    VokObject o = H().Construct(c.className, {});
    // The empty constructor sets nothing, so the starting words are taken as found, not assumed to
    // be 0. The snapshot holds for every pass because only c.word ever changes.
    std::vector<int32_t> before = DataWords(o, c.wordCount);
    for (int32_t value : {INT_MIN, -1, 0, 7, INT_MAX}) {
        H().SetProperty(o, c.property, Value::Int(value));
        std::vector<int32_t> expected = before;
        expected[c.word] = value;
        EXPECT_EQ(DataWords(o, c.wordCount), expected) << c.property << " = " << value;
        EXPECT_EQ(Int(o, c.property), value);
    }
    H().Release(o);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Setters,
    ::testing::Values(WordCase{"Point", "x", 0, 2}, WordCase{"Point", "y", 1, 2},
                      WordCase{"Rect", "Left", 0, 4}, WordCase{"Rect", "Top", 1, 4},
                      WordCase{"Rect", "Right", 2, 4}, WordCase{"Rect", "Bottom", 3, 4}),
    [](const auto &info) { return std::string(info.param.className) + "_" + info.param.property; });

TEST_F(PointRect, CloneOfAPointIsAnIndependentCopy) {
    VokObject p = H().Construct("Point", {Value::Int(3), Value::Int(4)});
    // Clone is read as a property but makes a new object each time, so its result has to be
    // released like a constructed one.
    VokObject copy = Obj(p, "Clone");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, p);
    EXPECT_EQ(H().KindOf(copy), H().KindOf(p));
    EXPECT_EQ(H().RefCount(copy), 1);  // the caller's reference
    EXPECT_EQ(H().RefCount(p), 1);
    EXPECT_EQ(Int(copy, "x"), 3);
    EXPECT_EQ(Int(copy, "y"), 4);
    // Independence is tried in both directions: first a write to the copy, then one to the source,
    // each time reading the same property on the other object.
    H().SetProperty(copy, "x", Value::Int(9));
    EXPECT_EQ(Int(p, "x"), 3);
    EXPECT_EQ(Int(copy, "x"), 9);
    H().SetProperty(p, "y", Value::Int(-8));
    EXPECT_EQ(Int(copy, "y"), 4);
    H().Release(copy);
    H().Release(p);
}

TEST_F(PointRect, CloneOfARectCopiesAllFourWords) {
    VokObject r =
        H().Construct("Rect", {Value::Int(10), Value::Int(20), Value::Int(5), Value::Int(1)});
    VokObject copy = Obj(r, "Clone");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, r);
    EXPECT_EQ(H().RefCount(copy), 1);
    EXPECT_EQ(DataWords(copy, 4), (std::vector<int32_t>{10, 20, 5, 1}));
    H().SetProperty(copy, "Right", Value::Int(50));
    H().SetProperty(copy, "Left", Value::Int(-3));
    EXPECT_EQ(DataWords(r, 4), (std::vector<int32_t>{10, 20, 5, 1}));
    EXPECT_EQ(DataWords(copy, 4), (std::vector<int32_t>{-3, 20, 50, 1}));
    H().Release(copy);
    H().Release(r);
}

TEST_F(PointRect, IntPtrNamesTheDataWords) {
    VokObject p = H().Construct("Point", {Value::Int(3), Value::Int(4)});
    VokObject r =
        H().Construct("Rect", {Value::Int(10), Value::Int(20), Value::Int(5), Value::Int(1)});
    int32_t pointAddress = Int(p, "IntPtr");
    int32_t rectAddress = Int(r, "IntPtr");
    // In a 64-bit process the address may not fit in 32 bits; the expected Integer is then 0.
    EXPECT_EQ(pointAddress, ExpectedAddressInteger(H().InstanceData(p)));
    EXPECT_EQ(rectAddress, ExpectedAddressInteger(H().InstanceData(r)));
    if (sizeof(void *) == 4) {
        // The real arithmetic: the Integer is the address of x, y 4 bytes on.
        EXPECT_EQ(Words(AddressFromInteger(pointAddress), 2), (std::vector<int32_t>{3, 4}));
        EXPECT_EQ(Words(AddressFromInteger(rectAddress), 4), (std::vector<int32_t>{10, 20, 5, 1}));
    } else if (pointAddress != 0) {
        // The zero case is skipped because 0 turns into a null pointer, which Words would read
        // through.
        EXPECT_EQ(Words(AddressFromInteger(pointAddress), 2), (std::vector<int32_t>{3, 4}));
    }
    H().Release(r);
    H().Release(p);
}

// The empty constructors leave the data as the host made it.
TEST(PointRectEmpty, EmptyConstructorsKeepTheHostsFill) {
    HostConfig config;
    // A non-zero fill, so that a constructor that cleared its words would be seen. Four such bytes
    // read as the word 0xA5A5A5A5.
    config.instanceFill = 0xA5;
    host::Host h(config);
    h.LoadPlugin(PluginPath("VokTypes"));
    for (auto [name, words] : {std::pair<const char *, size_t>{"Point", 2}, {"Rect", 4}}) {
        VokObject o = h.Construct(name, {});
        EXPECT_EQ(Words(h.InstanceData(o), words),
                  std::vector<int32_t>(words, static_cast<int32_t>(0xA5A5A5A5u)))
            << name;
        h.Release(o);
    }
    EXPECT_TRUE(h.AuditProblems().empty());
}

// A host that cannot make the copy gets nil, and nothing is written.
TEST(PointRectClone, CloneWithoutPluginNewInstanceIsNil) {
    HostConfig config;
    config.missingServices = {"PluginNewInstance"};
    host::Host h(config);
    h.LoadPlugin(PluginPath("VokTypes"));
    VokObject p = h.Construct("Point", {Value::Int(3), Value::Int(4)});
    VokObject r = h.Construct("Rect", {Value::Int(1), Value::Int(2), Value::Int(3), Value::Int(4)});
    // Counted once both sources exist, so the same figure afterwards means that neither Clone left
    // an object behind.
    size_t objects = h.LiveObjectCount();
    Value pointCopy = h.GetProperty(p, "Clone");
    Value rectCopy = h.GetProperty(r, "Clone");
    EXPECT_EQ(pointCopy.kind, host::ValueKind::Object);
    EXPECT_EQ(pointCopy.object, nullptr);
    EXPECT_EQ(rectCopy.object, nullptr);
    EXPECT_EQ(h.LiveObjectCount(), objects);
    EXPECT_EQ(Words(h.InstanceData(p), 2), (std::vector<int32_t>{3, 4}));
    // The 2 is one lookup for Point and one for Rect, so loading the plug-in made none.
    EXPECT_EQ(h.LookupCount("PluginNewInstance"), 2);  // asked again on each call
    h.Release(r);
    h.Release(p);
    EXPECT_TRUE(h.AuditProblems().empty());
}

}  // namespace
}  // namespace vok::test
