// QelUsernamePlugin's registration on the built library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace vok::test {
namespace {

using host::HostConfig;

// The order matters: the test compares this list with the registration log entry by entry.
const std::vector<std::string> kDeclarations = {
    "PhysicalRAMQel as double",  "LogicalRAMQel as double",   "UsernameQel as string",
    "ComputernameQel as string", "OSVersionStrQel as string", "OSNameQel as string",
};

// With offersVersion false the host lacks the version service, and version is then just a filler
// of 0.0.
struct VersionCase {
    const char *label;
    double version;
    bool offersVersion;
};

class SysinfoRegistration : public HostTest, public ::testing::WithParamInterface<VersionCase> {};

// Six long-form records, flags 4, in table order, and nothing else, whatever
// the host version; the version is never asked for.
TEST_P(SysinfoRegistration, RegistersTheSixFunctionsInTableOrder) {
    HostConfig config;
    // The version settings must be in config before StartHost, because the plug-in is loaded there
    // and its registrations are read from the log straight afterwards.
    config.version = GetParam().version;
    config.offersGetRBVersion = GetParam().offersVersion;
    StartHost(config, {"QelUsernamePlugin"});
    EXPECT_EQ(H().plugins().at(0).announcedVersion, 8);
    std::vector<std::string> log;
    // An entry becomes kind, blank, text, for example "method PhysicalRAMQel as double". Comparing
    // whole lists catches missing, extra and reordered registrations at once.
    for (const auto &e : H().registrationLog()) log.push_back(e.kind + " " + e.text);
    std::vector<std::string> expected;
    for (const auto &d : kDeclarations) expected.push_back("method " + d);
    EXPECT_EQ(log, expected);
    ASSERT_EQ(H().methods().size(), kDeclarations.size());
    // The log only proves the declaration texts, so the records themselves are checked too: each
    // has a function, no setter and no parameters.
    for (const auto &m : H().methods()) {
        SCOPED_TRACE(m.declarationText);
        EXPECT_TRUE(m.longForm);
        EXPECT_EQ(m.flags, 4u);
        EXPECT_NE(m.function, nullptr);
        EXPECT_EQ(m.setter, nullptr);
        EXPECT_TRUE(m.declaration.parameters.empty());
    }
    EXPECT_TRUE(H().classes().empty());
    EXPECT_TRUE(H().interfaces().empty());
    EXPECT_EQ(H().LookupCount("REALGetRBVersion"), 0);
    EXPECT_TRUE(H().violations().empty());
}

// GoogleTest allows only letters, digits and underscores in these names, hence "V3_9" for 3.9.
INSTANTIATE_TEST_SUITE_P(Hosts, SysinfoRegistration,
                         ::testing::Values(VersionCase{"NoVersionService", 0.0, false},
                                           VersionCase{"V3_9", 3.9, true},
                                           VersionCase{"V5_2", 5.2, true},
                                           VersionCase{"V6_0", 6.0, true}),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vok::test
