// VokEffects' registration on hosts of every version: what is registered and
// in which order, the IProgressHandler record, and the eager service slots.
#include <gtest/gtest.h>

#include "invert_fixture.h"

namespace vok::test {
namespace {

constexpr const char *kInvertDeclaration =
    "InvertPicture(p as Picture,mask as Picture,progress as IProgressHandler) as Picture";

struct GateCase {
    const char *name;
    double version;
    std::vector<std::string> kinds;
};

class RegistrationGates : public InvertTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(RegistrationGates, RegisterWhatTheVersionAllows) {
    const GateCase &c = GetParam();
    Start(Config(c.version));
    EXPECT_EQ(H().plugins().at(0).announcedVersion, 5);
    std::vector<std::string> kinds;
    for (const auto &entry : H().registrationLog()) kinds.push_back(entry.kind + " " + entry.text);
    EXPECT_EQ(kinds, c.kinds);
    // The eager slots are filled by registration only when it gets that far.
    const int eager = c.kinds.empty() ? 0 : 1;
    EXPECT_EQ(H().LookupCount("REALLockObject"), eager);
    EXPECT_EQ(H().LookupCount("REALUnlockObject"), eager);
    EXPECT_EQ(H().LookupCount("REALLockPictureDescription"), eager);
}

const std::string kInterface = "interface IProgressHandler";
const std::string kInvert = std::string("method ") + kInvertDeclaration;

INSTANTIATE_TEST_SUITE_P(Versions, RegistrationGates,
                         ::testing::Values(GateCase{"V3_9", 3.9, {}}, GateCase{"V4_0", 4.0, {kInterface, kInvert}},
                                           GateCase{"V5_0", 5.0, {kInterface, kInvert}},
                                           GateCase{"V5_2", 5.2, {kInterface, kInvert}},
                                           GateCase{"V5_49", 5.49, {kInterface, kInvert}},
                                           GateCase{"V5_5", 5.5, {kInvert}}, GateCase{"V6_0", 6.0, {kInvert}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(InvertTest, HostWithoutVersionGetsNothing) {
    host::HostConfig config = Config();
    config.offersGetRBVersion = false;
    Start(config);
    EXPECT_TRUE(H().registrationLog().empty());
    EXPECT_EQ(H().plugins().at(0).announcedVersion, 5);
}

TEST_F(InvertTest, InterfaceRecordDeclaresOnProgressWithoutEntryPoint) {
    Start(Config(4.0));
    ASSERT_EQ(H().interfaces().size(), 1u);
    const host::RegisteredInterface &i = H().interfaces()[0];
    EXPECT_EQ(i.name, "IProgressHandler");
    EXPECT_EQ(i.methodDeclarations, (std::vector<std::string>{"OnProgress(value as Integer,total as Integer)"}));
    ASSERT_NE(i.definition, nullptr);
    EXPECT_EQ(i.definition->version, 5);
    EXPECT_EQ(i.definition->methodCount, 1);
    EXPECT_EQ(i.definition->methods[0].function, nullptr);
    EXPECT_EQ(i.definition->methods[0].setter, nullptr);
}

TEST_F(InvertTest, MethodRecordsAreShortFormWithoutSetters) {
    Start();
    ASSERT_EQ(H().methods().size(), 1u);
    const host::RegisteredMethod &m = H().methods()[0];
    EXPECT_EQ(m.declarationText, kInvertDeclaration);
    EXPECT_FALSE(m.longForm);
    EXPECT_NE(m.function, nullptr);
    EXPECT_EQ(m.setter, nullptr);
}

TEST_F(InvertTest, HostWithoutInterfaceRegistrationStillGetsTheMethods) {
    host::HostConfig config = Config(5.0);
    config.missingServices = {"PluginRegisterInterface"};
    Start(config);
    ASSERT_EQ(H().methods().size(), 1u);
    EXPECT_TRUE(H().interfaces().empty());
}

TEST_F(InvertTest, EagerSlotsAreNotLookedUpAgainByCalls) {
    Start(Config(4.0));
    VokPicture p = Source(Spec(2, 2, 24));
    for (int k = 0; k < 3; ++k) Release({Invert(p)});
    EXPECT_EQ(H().LookupCount("REALUnlockObject"), 1);
    EXPECT_EQ(H().LookupCount("REALLockObject"), 1);
    EXPECT_EQ(H().LookupCount("REALLockPictureDescription"), 1);
    Release({p});
}

}  // namespace
}  // namespace vok::test
