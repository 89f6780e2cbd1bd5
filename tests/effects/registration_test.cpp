// VokEffects' registration on hosts of every version: what is registered and
// in which order, the IProgressHandler record, and the eager service slots.
#include <gtest/gtest.h>

#include "invert_fixture.h"

namespace vok::test {
namespace {

// Shared by the order table and the method record test, so both hold the first method to the same
// text.
constexpr const char *kInvertDeclaration =
    "InvertPicture(p as Picture,mask as Picture,progress as IProgressHandler) as Picture";

// The plug-in's methods in the order the host must receive them. The library
// registers a leading part of this table (InvertPicture at least).
const std::vector<std::string> kMethodOrder = {
    kInvertDeclaration,
    "GrayScale(src as Picture,grayscaleTypeValue as Integer,mask as Picture,progress as "
    "IProgressHandler) as "
    "Picture",
    "Brightness(src as Picture,Value as Integer,mask as Picture,progress as IProgressHandler) as "
    "Picture",
    "Contrast(src as Picture,Value as Integer,mask as Picture,progress as IProgressHandler) as "
    "Picture",
    "ColorFilter(src as Picture,red as Integer,green as Integer, blue as Integer,mask as "
    "Picture,progress as "
    "IProgressHandler) as Picture",
    "Blend(src as Picture,fillPicture as Picture,opacity as Double,fillMask as Picture,location as "
    "Point,size as "
    "Point,progress as IProgressHandler) as Picture",
    "EnsurePictureBits(src as Picture,depth as Integer) as Picture",
    "EnsurePictureCompatible(src as Picture) as Picture",
};

// The unnamed namespace keeps this type apart from others of the same name in vok::test.
struct GateCase {
    const char *name;
    double version;
    bool registers;
    bool interface;
};

class RegistrationGates : public InvertTest, public ::testing::WithParamInterface<GateCase> {};

// Compares the whole log, so that order, stray entries and missing entries are all covered by one
// check.
TEST_P(RegistrationGates, RegisterWhatTheVersionAllows) {
    const GateCase &c = GetParam();
    Start(Config(c.version));
    EXPECT_EQ(H().plugins().at(0).announcedVersion, 5);
    std::vector<std::string> log;
    for (const auto &entry : H().registrationLog()) log.push_back(entry.kind + " " + entry.text);
    std::vector<std::string> expected;
    if (c.registers) {
        if (c.interface) expected.push_back("interface IProgressHandler");
        // The number of methods is taken from the host, because a leading part of the table is
        // accepted. What is fixed is that the methods start at the table's beginning and skip
        // none.
        const size_t methods = H().methods().size();
        ASSERT_GE(methods, 1u);
        // Stops the test before the loop could index past the end of the table.
        ASSERT_LE(methods, kMethodOrder.size());
        for (size_t k = 0; k < methods; ++k) expected.push_back("method " + kMethodOrder[k]);
    }
    EXPECT_EQ(log, expected);
    // The eager slots are filled by registration only when it gets that far.
    const int eager = c.registers ? 1 : 0;
    // No method has been called yet, so these counts come from registration alone.
    EXPECT_EQ(H().LookupCount("REALLockObject"), eager);
    EXPECT_EQ(H().LookupCount("REALUnlockObject"), eager);
    EXPECT_EQ(H().LookupCount("REALLockPictureDescription"), eager);
}

// Two gates matter here: 4.0, below which nothing is registered, and 5.5, from which the interface
// is left out. The names use underscores because GoogleTest allows only letters, digits and
// underscores in them.
INSTANTIATE_TEST_SUITE_P(
    Versions, RegistrationGates,
    ::testing::Values(GateCase{"V3_9", 3.9, false, false}, GateCase{"V4_0", 4.0, true, true},
                      GateCase{"V5_0", 5.0, true, true}, GateCase{"V5_2", 5.2, true, true},
                      GateCase{"V5_49", 5.49, true, true}, GateCase{"V5_5", 5.5, true, false},
                      GateCase{"V6_0", 6.0, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The announced version does not depend on the host's own, so it is still 5 when registration
// stops early.
TEST_F(InvertTest, HostWithoutVersionGetsNothing) {
    host::HostConfig config = Config();
    config.offersGetRBVersion = false;
    Start(config);
    EXPECT_TRUE(H().registrationLog().empty());
    EXPECT_EQ(H().plugins().at(0).announcedVersion, 5);
}

// Needs a version from 4.0 to below 5.5, since outside that range no interface is registered.
TEST_F(InvertTest, InterfaceRecordDeclaresOnProgressWithoutEntryPoint) {
    Start(Config(4.0));
    ASSERT_EQ(H().interfaces().size(), 1u);
    const host::RegisteredInterface &i = H().interfaces()[0];
    EXPECT_EQ(i.name, "IProgressHandler");
    EXPECT_EQ(i.methodDeclarations,
              (std::vector<std::string>{"OnProgress(value as Integer,total as Integer)"}));
    // The definition is dereferenced below, so a null one has to end the test here.
    ASSERT_NE(i.definition, nullptr);
    EXPECT_EQ(i.definition->version, 5);
    EXPECT_EQ(i.definition->methodCount, 1);
    // An interface method is only declared, so it has no function, whereas each registered method
    // must have one.
    EXPECT_EQ(i.definition->methods[0].function, nullptr);
    EXPECT_EQ(i.definition->methods[0].setter, nullptr);
}

TEST_F(InvertTest, MethodRecordsAreShortFormWithoutSetters) {
    Start();
    ASSERT_GE(H().methods().size(), 1u);
    // InvertPicture comes first however many methods follow it.
    EXPECT_EQ(H().methods()[0].declarationText, kInvertDeclaration);
    for (const host::RegisteredMethod &m : H().methods()) {
        EXPECT_FALSE(m.longForm) << m.declarationText;
        EXPECT_NE(m.function, nullptr) << m.declarationText;
        EXPECT_EQ(m.setter, nullptr) << m.declarationText;
    }
}

// At 5.0 the interface would normally be registered before the methods; losing that service must
// not stop the steps after it.
TEST_F(InvertTest, HostWithoutInterfaceRegistrationStillGetsTheMethods) {
    host::HostConfig config = Config(5.0);
    config.missingServices = {"PluginRegisterInterface"};
    Start(config);
    EXPECT_GE(H().methods().size(), 1u);
    EXPECT_TRUE(H().interfaces().empty());
}

// Three calls follow registration, and the counts must stay at 1. If a call looked a filled slot
// up again, they would rise with the calls.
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
