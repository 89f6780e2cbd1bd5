// VokRotation's registration under every version gate: what the host
// receives, in which order, and how results are finished.
#include <gtest/gtest.h>

#include "rotation_fixture.h"

namespace vok::test {
namespace {

// The tests compare these declarations as whole strings with the text the host logged, so
// spelling, spacing and argument order all count. The adjacent literals join into one string with
// no break between them.
const char *const kRotateDeclaration =
    "RotatePicture(src as Picture,angle as Double,backColor as Color,method as Integer,"
    "progress as IProgressHandler) as Picture";
const char *const kFlipHorizontalDeclaration =
    "FlipHorizontal(src as Picture,progress as IProgressHandler) as Picture";
const char *const kFlipVerticalDeclaration =
    "FlipVertical(src as Picture,progress as IProgressHandler) as Picture";

// One host version and what it must lead to. The flags do not move together: 4.0 sets all three,
// 5.0 drops only `building`, and 5.5 drops `interface` as well while the methods are still
// registered.
struct GateCase {
    double version;
    bool registers;
    bool interface;
    bool building;  // results rebuilt with REALBuildPictureFromDIB
};

class RotationGates : public RotationTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(RotationGates, RegisterWhatTheVersionAllows) {
    const GateCase gate = GetParam();
    Start(Config(gate.version));
    // The announced version is 5 under every gate, even for the 3.9 host that gets no registration
    // at all.
    EXPECT_EQ(H().plugins().at(0).announcedVersion, 5);
    std::vector<std::pair<std::string, std::string>> expected;
    // The lists are compared in order, so the interface has to be the first entry, ahead of the
    // three methods.
    if (gate.interface) expected.push_back({"interface", "IProgressHandler"});
    if (gate.registers) {
        expected.push_back({"method", kRotateDeclaration});
        expected.push_back({"method", kFlipHorizontalDeclaration});
        expected.push_back({"method", kFlipVerticalDeclaration});
    }
    std::vector<std::pair<std::string, std::string>> log;
    for (const auto &entry : H().registrationLog()) log.push_back({entry.kind, entry.text});
    EXPECT_EQ(log, expected);
    // These services are looked up exactly once when the methods are registered, and not at all on
    // a host that is too old.
    for (const char *eager : {"REALLockObject", "REALUnlockObject", "REALLockPictureDescription"})
        EXPECT_EQ(H().LookupCount(eager), gate.registers ? 1 : 0) << eager;
    if (gate.interface) {
        // This has to be an ASSERT: with an empty list the index below would read past the end.
        ASSERT_EQ(H().interfaces().size(), 1u);
        EXPECT_EQ(H().interfaces()[0].methodDeclarations,
                  std::vector<std::string>{"OnProgress(value as Integer,total as Integer)"});
    }
}

// Both finishers follow the 5.0 gate: the turns' (locked form) and the
// flips' (direct form).
TEST_P(RotationGates, ResultsAreFinishedByTheChosenVariant) {
    const GateCase gate = GetParam();
    Start(Config(gate.version));
    VokPicture src = Source(Picture32(ThreeByTwo()));
    // Without registration the host has no method to call, so the call itself throws. The source
    // is still released before the early return.
    if (!gate.registers) {
        EXPECT_THROW(Rotate(src, 90.0), host::HostError);
        Release({src});
        return;
    }
    // Calls 0 and 1 reach the exact and the general turn, 2 and 3 the two flips. The service calls
    // are cleared on each pass, so the counts below belong to one call only.
    for (int call = 0; call < 4; ++call) {
        H().ClearServiceCalls();
        VokPicture result = nullptr;
        if (call == 0) result = Rotate(src, 90.0);
        if (call == 1) result = Rotate(src, 30.0, 0, 1);
        if (call == 2) result = FlipHorizontal(src);
        if (call == 3) result = FlipVertical(src);
        ASSERT_NE(result, nullptr) << call;
        EXPECT_EQ(CountCalls(H(), "REALBuildPictureFromDIB"), gate.building ? 1 : 0) << call;
        // Building releases the working picture: one REALUnlockObject.
        EXPECT_EQ(CountCalls(H(), "REALUnlockObject"), gate.building ? 1 : 0) << call;
        // Whichever way the result was finished, the caller ends up holding its only reference.
        EXPECT_EQ(H().RefCount(result), 1) << call;
        Release({result});
    }
    // The eager slots were filled once at registration and never looked up again.
    EXPECT_EQ(H().LookupCount("REALLockObject"), 1);
    EXPECT_EQ(H().LookupCount("REALUnlockObject"), 1);
    Release({src});
}

// The versions sit on both sides of each change: 3.9 and 4.0 for registration, 4.0 and 5.0 for
// building, 5.2 and 5.5 for the interface.
INSTANTIATE_TEST_SUITE_P(
    Versions, RotationGates,
    ::testing::Values(GateCase{3.9, false, false, false}, GateCase{4.0, true, true, true},
                      GateCase{5.0, true, true, false}, GateCase{5.2, true, true, false},
                      GateCase{5.5, true, false, false}, GateCase{6.0, true, false, false}),
    [](const auto &info) {
        // Test names may not contain a dot. 3.9 becomes "3.900000", from which the part before the
        // dot and one digit after it give "V3_9".
        std::string n = std::to_string(info.param.version);
        return "V" + n.substr(0, n.find('.')) + "_" + n.substr(n.find('.') + 1, 1);
    });

// A host that cannot tell its version is treated like one that is too old: nothing is registered,
// but the plug-in still announces itself.
TEST_F(RotationTest, HostWithoutVersionServiceGetsNothing) {
    host::HostConfig config = Config();
    config.offersGetRBVersion = false;
    Start(config);
    EXPECT_TRUE(H().registrationLog().empty());
    EXPECT_EQ(H().plugins().at(0).announcedVersion, 5);
}

}  // namespace
}  // namespace vok::test
