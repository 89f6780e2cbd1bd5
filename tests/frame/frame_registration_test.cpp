// The frame against the host: version gates, registration order, and hosts
// that lack the version or registration services.
#include <gtest/gtest.h>

#include "support.h"

namespace vok::test {
namespace {

using host::HostConfig;

class FrameRegistration : public HostTest {
protected:
    // Takes the place of a SetUp: registration happens while the plug-in loads, so each test must
    // settle its configuration before this call.
    void Start(HostConfig config) {
        host_ = std::make_unique<host::Host>(config);
        H().LoadPlugin(TestPluginPath("VokFixture"));
    }
    std::vector<std::string> Kinds() {
        std::vector<std::string> kinds;
        for (const auto &e : H().registrationLog()) kinds.push_back(e.kind);
        return kinds;
    }
};

// What one host version should lead to. When registers is false the test returns early, and
// interface and dataOffset are not looked at.
struct GateCase {
    double version;
    bool registers;
    bool interface;
    int32_t dataOffset;
};

// Only the parameter interface is added here, because FrameRegistration already brings in the
// gtest fixture base.
class VersionGates : public FrameRegistration, public ::testing::WithParamInterface<GateCase> {};

TEST_P(VersionGates, RegisterWhatTheVersionAllows) {
    const GateCase c = GetParam();
    HostConfig config;
    config.version = c.version;
    Start(config);
    // The announcement does not depend on the gates: it arrives even at 3.9, where nothing is
    // registered.
    EXPECT_EQ(H().plugins().at(0).announcedVersion, 5);
    if (!c.registers) {
        EXPECT_TRUE(H().registrationLog().empty());
        return;
    }
    std::vector<std::string> expected;
    if (c.interface) expected.push_back("interface");
    // One entry for each name listed in MethodsArriveInTableOrderOnceEach. A method added to the
    // fixture changes this count, that list and the size checked in
    // HostWithoutRegisterPluginVersionStillGetsRecords.
    expected.insert(expected.end(), 12, "method");
    expected.push_back("class");
    expected.push_back("control");
    EXPECT_EQ(Kinds(), expected);
    // Asks both sides: the offset the plug-in works with and the one the host recorded must agree,
    // or instance data would be read from the wrong place.
    EXPECT_EQ(H().Call("FixtureDataOffset", {}).integer, c.dataOffset);
    EXPECT_EQ(H().FindClass("FixtureCounter")->dataOffset, c.dataOffset);
}

// The cases sit on both sides of each change: registration begins at 4.0, the interface is gone by
// 5.5, and the offset is 28 at 5.2 but 24 at the other versions.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionGates,
    ::testing::Values(GateCase{3.9, false, false, 24}, GateCase{4.0, true, true, 24},
                      GateCase{5.0, true, true, 24}, GateCase{5.2, true, true, 28},
                      GateCase{5.5, true, false, 24}, GateCase{6.0, true, false, 24}),
    [](const auto &info) {
        // gtest allows no dot in a test name, so 5.5, printed as 5.500000, becomes V5_5: the whole
        // part, then the first decimal only.
        std::string n = std::to_string(info.param.version);
        return "V" + n.substr(0, n.find('.')) + "_" + n.substr(n.find('.') + 1, 1);
    });

TEST_F(FrameRegistration, MethodsArriveInTableOrderOnceEach) {
    Start({});
    std::vector<std::string> names;
    for (const auto &m : H().methods()) names.push_back(m.declaration.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "FixtureAdd", "FixtureMix", "FixtureIsPositive", "FixtureSwapColor",
                         "FixtureNewPicture", "FixtureLeak", "FixtureDoubleRelease",
                         "FixtureLockOnly", "FixtureSame", "FixtureDataOffset", "FixtureReadPoint",
                         "FixtureDestroyedCount"}));
    EXPECT_EQ(H().methods()[1].declarationText,
              "FixtureMix(a as Integer,x as Double,b as Integer,y as Double) as Double");
    EXPECT_FALSE(H().methods()[0].longForm);
}

TEST_F(FrameRegistration, HostFillsDataOffsetAndEventTokens) {
    Start({});
    const host::RegisteredClass *counter = H().FindClass("FixtureCounter");
    ASSERT_NE(counter, nullptr);
    // The host writes the offset into the definition the plug-in registered, not just into its own
    // record.
    EXPECT_EQ(counter->classDefinition->dataOffset, 24);
    ASSERT_EQ(counter->properties.size(), 3u);
    EXPECT_EQ(counter->properties[2].name, "Doubled");
    const host::RegisteredClass *control = H().FindClass("FixtureControl");
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isControl);
    ASSERT_EQ(control->events.size(), 2u);
    // A token must be non-zero and differ between events, since the plug-in passes it back to name
    // the event it wants to raise.
    EXPECT_NE(control->events[0].token, 0);
    EXPECT_NE(control->events[0].token, control->events[1].token);
    EXPECT_EQ(control->controlDefinition->events[1].eventToken, control->events[1].token);
}

TEST_F(FrameRegistration, HostWithoutVersionServiceGetsNothing) {
    HostConfig config;
    // Without this service the plug-in registers nothing, just as with a version below 4.0.
    config.offersGetRBVersion = false;
    Start(config);
    EXPECT_TRUE(H().registrationLog().empty());
}

TEST_F(FrameRegistration, HostWithoutRegisterPluginVersionStillGetsRecords) {
    HostConfig config;
    config.missingServices = {"RegisterPluginVersion"};
    Start(config);
    // -1 means that no version was announced.
    EXPECT_EQ(H().plugins().at(0).announcedVersion, -1);
    EXPECT_EQ(H().methods().size(), 12u);
}

TEST_F(FrameRegistration, MissingRegistrationServicesAreSkipped) {
    HostConfig config;
    config.missingServices = {"PluginRegisterMethod", "PluginRegisterInterface"};
    // At 5.0 the interface would otherwise be registered, so its absence below comes from the
    // missing service and not from the version gate.
    config.version = 5.0;
    Start(config);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"class", "control"}));
}

}  // namespace
}  // namespace vok::test
