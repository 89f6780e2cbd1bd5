// The invoker: arguments of every declared kind reach the entry point in
// order, results come back by declared kind; classes by their declarations.
#include <gtest/gtest.h>

#include <cstring>

#include "support.h"

namespace vok::test {
namespace {

using host::Value;

class FrameInvoke : public HostTest {
protected:
    void SetUp() override {
        host_ = std::make_unique<host::Host>();
        H().LoadPlugin(TestPluginPath("VokFixture"));
    }
};

TEST_F(FrameInvoke, PassesEveryKindInOrder) {
    EXPECT_EQ(H().Call("FixtureAdd", {Value::Int(-7), Value::Int(12)}).integer, 5);
    // Each argument has its own share of the sum: 1 gives 1, 0.5 gives 5, 2 gives 200 and 0.25
    // gives 250, together 456. An argument swapped or misread changes the total.
    EXPECT_EQ(
        H().Call("FixtureMix", {Value::Int(1), Value::Dbl(0.5), Value::Int(2), Value::Dbl(0.25)})
            .number,
        1 + 5 + 200 + 250);
    EXPECT_TRUE(H().Call("FixtureIsPositive", {Value::Int(3)}).boolean);
    EXPECT_FALSE(H().Call("FixtureIsPositive", {Value::Int(-3)}).boolean);
    EXPECT_EQ(H().Call("FixtureSwapColor", {Value::Colour(0x123456)}).color(), 0x563412u);
}

TEST_F(FrameInvoke, RefusesWrongArguments) {
    EXPECT_THROW(H().Call("FixtureAdd", {Value::Int(1)}), host::HostError);
    // A double is refused for a declared Integer even when its value is whole; nothing is
    // converted.
    EXPECT_THROW(H().Call("FixtureAdd", {Value::Int(1), Value::Dbl(2)}), host::HostError);
    EXPECT_THROW(H().Call("NoSuchMethod", {}), host::HostError);
}

TEST_F(FrameInvoke, ConstructsAndReadsProperties) {
    VokObject c = H().Construct("FixtureCounter", {Value::Int(5)});
    EXPECT_EQ(H().KindOf(c), "FixtureCounter");
    EXPECT_EQ(H().GetProperty(c, "Count").integer, 5);  // read by the host at its offset
    EXPECT_EQ(H().GetProperty(c, "Step").integer, 1);   // set by the class constructor
    EXPECT_EQ(H().GetProperty(c, "Doubled").integer, 10);
    // Writing Doubled stores half of it in Count, so 40 leaves 20 there.
    H().SetProperty(c, "Doubled", Value::Int(40));
    EXPECT_EQ(H().GetProperty(c, "Count").integer, 20);
    H().SetProperty(c, "Count", Value::Int(3));
    EXPECT_EQ(H().CallInstanceMethod(c, "Advance", {Value::Int(4)}).integer, 7);
    EXPECT_THROW(H().SetProperty(c, "Step", Value::Int(2)), host::HostError);
    // Reads the raw bytes to show that Count is the first field of the instance data: 3 was set,
    // and Advance added 4.
    int32_t count;
    std::memcpy(&count, H().InstanceData(c), 4);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(H().InstanceData(c) - reinterpret_cast<uint8_t *>(c), 24);
    H().Release(c);
    EXPECT_EQ(H().Call("FixtureDestroyedCount", {}).integer, 1);
}

TEST_F(FrameInvoke, InstancesStartWithTheConfiguredFill) {
    // Set before the instance is made, since the fill is applied at creation. NewInstance passes
    // no starting count, so Count keeps the fill bytes, while Step is still set to 1.
    H().mutableConfig().instanceFill = 0xAB;
    VokObject c = H().NewInstance("FixtureCounter");
    EXPECT_EQ(H().GetProperty(c, "Count").integer, static_cast<int32_t>(0xABABABAB));
    EXPECT_EQ(H().GetProperty(c, "Step").integer, 1);
    H().Release(c);
}

}  // namespace
}  // namespace vok::test
