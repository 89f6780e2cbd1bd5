// VokEffects' registration: the IProgressHandler record and the eager
// service slots.
#include <gtest/gtest.h>

#include "invert_fixture.h"

namespace vok::test {
namespace {

// The registration order under every version gate is checked for the whole
// table with the other VokEffects methods; these pin the interface record and
// the eager slots.

TEST_F(InvertTest, InterfaceRecordDeclaresOnProgressWithoutEntryPoint) {
    Start(Config(4.0));
    ASSERT_EQ(H().interfaces().size(), 1u);
    const host::RegisteredInterface &i = H().interfaces()[0];
    EXPECT_EQ(i.name, "IProgressHandler");
    EXPECT_EQ(i.methodDeclarations,
              (std::vector<std::string>{"OnProgress(value as Integer,total as Integer)"}));
    ASSERT_NE(i.definition, nullptr);
    EXPECT_EQ(i.definition->version, 5);
    EXPECT_EQ(i.definition->methodCount, 1);
    EXPECT_EQ(i.definition->methods[0].function, nullptr);
    EXPECT_EQ(i.definition->methods[0].setter, nullptr);
}

TEST_F(InvertTest, HostWithoutInterfaceRegistrationStillGetsTheMethods) {
    host::HostConfig config = Config(5.0);
    config.missingServices = {"PluginRegisterInterface"};
    Start(config);
    EXPECT_GE(H().methods().size(), 1u);
    EXPECT_TRUE(H().interfaces().empty());
}

TEST_F(InvertTest, EagerSlotsAreNotLookedUpAgainByCalls) {
    Start(Config(4.0));
    VokPicture p = Source(Recipe(2, 2, 24));
    for (int k = 0; k < 3; ++k) Release({Invert(p)});
    EXPECT_EQ(H().LookupCount("REALUnlockObject"), 1);
    EXPECT_EQ(H().LookupCount("REALLockObject"), 1);
    EXPECT_EQ(H().LookupCount("REALLockPictureDescription"), 1);
    Release({p});
}

}  // namespace
}  // namespace vok::test
