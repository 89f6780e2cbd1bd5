// VokVMFilters' registration on the built library under every host version
// gate, and the result variant that each gate chooses for both methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "vmfilters_test_support.h"

namespace vok::test {
namespace {

using host::HostConfig;

// The three texts below are compared character for character with what the plug-in hands over, so
// a changed space or parameter name in a declaration fails the tests.
const char kProgressInterface[] = "IProgressHandler";
const char kNTSCDeclaration[] =
    "NTSCColorFilter(p as Picture,mask as Picture,progress as IProgressHandler) as Picture";
const char kTrimDeclaration[] =
    "TrimPicture(src as Picture,trimColor as Color,edgePixelCount as Integer,progress as "
    "IProgressHandler) as "
    "Picture";

// Rows are filled by position and end in four bools in a line, so a reordered field would still
// compile and quietly change the expectations.
struct VersionCase {
    const char *label;
    double version;
    bool offersVersion;
    bool registers;           // anything at all
    // Narrower than registers: the 5.5 and 6.0 rows expect both methods but no interface.
    bool registersInterface;  // IProgressHandler
    // Read only by the result test, so its value in rows that register nothing has no effect.
    bool buildsResults;       // REALBuildPictureFromDIB variants
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VersionCase; failures then show the label instead of raw bytes.
void PrintTo(const VersionCase &c, std::ostream *os) { *os << c.label; }

class VMFiltersRegistration : public HostTest {
protected:
    // Each test calls this before its first use of H(), because the version settings have to be in
    // the config when the host starts.
    void StartAt(const VersionCase &c) {
        HostConfig config;
        config.version = c.version;
        config.offersGetRBVersion = c.offersVersion;
        StartHost(config, {"VokVMFilters"});
    }
};

class VMFiltersEveryVersion : public VMFiltersRegistration,
                              public ::testing::WithParamInterface<VersionCase> {};
// A fixture of its own, so that tests which call the methods can be instantiated with just the
// versions that register them.
class VMFiltersRegisteringVersions : public VMFiltersEveryVersion {};

TEST_P(VMFiltersEveryVersion, GatesInterfaceAndMethodsInOrder) {
    const VersionCase &c = GetParam();
    StartAt(c);
    ASSERT_EQ(H().plugins().size(), 1u);
    EXPECT_EQ(H().plugins()[0].announcedVersion, 5);

    // Flattening the log to (kind, text) pairs lets one comparison check content, count and order:
    // 4.0 expects the interface and then two methods, 5.5 the two methods, 3.9 nothing.
    std::vector<std::pair<std::string, std::string>> log;
    for (const auto &e : H().registrationLog()) log.emplace_back(e.kind, e.text);
    std::vector<std::pair<std::string, std::string>> expected;
    if (c.registersInterface) expected.emplace_back("interface", kProgressInterface);
    if (c.registers) {
        expected.emplace_back("method", kNTSCDeclaration);
        expected.emplace_back("method", kTrimDeclaration);
    }
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(H().classes().empty());

    // The eager slots are filled by one lookup each, and only when the plug-in
    // registers anything.
    const int eagerLookups = c.registers ? 1 : 0;
    for (const char *service : {"REALLockObject", "REALUnlockObject", "REALLockPictureDescription"})
        EXPECT_EQ(H().LookupCount(service), eagerLookups) << service;
    EXPECT_TRUE(H().violations().empty());
}

TEST_F(VMFiltersRegistration, InterfaceRecordHasOneMethodWithoutEntryPoint) {
    StartAt({"V4_0", 4.0, true, true, true, true});
    ASSERT_EQ(H().interfaces().size(), 1u);
    const InterfaceDefinition &d = *H().interfaces()[0].definition;
    EXPECT_EQ(d.version, 5);
    EXPECT_STREQ(d.name, kProgressInterface);
    ASSERT_EQ(d.methodCount, 1);
    EXPECT_EQ(d.methods[0].function, nullptr);
    EXPECT_EQ(d.methods[0].setter, nullptr);
    EXPECT_STREQ(d.methods[0].declaration, "OnProgress(value as Integer,total as Integer)");
}

TEST_F(VMFiltersRegistration, MethodRecordsAreShortFormWithoutSetter) {
    StartAt({"V6_0", 6.0, true, true, false, false});
    ASSERT_EQ(H().methods().size(), 2u);
    for (const host::RegisteredMethod &m : H().methods()) {
        SCOPED_TRACE(m.declarationText);
        EXPECT_FALSE(m.longForm);
        EXPECT_NE(m.function, nullptr);
        EXPECT_EQ(m.setter, nullptr);
    }
}

// True if the service appears at least once since the log was last cleared, so callers clear it
// before the call they examine.
bool Called(const host::Host &h, const std::string &service) {
    const auto &calls = h.serviceCalls();
    return std::any_of(calls.begin(), calls.end(),
                       [&](const host::ServiceCall &c) { return c.service == service; });
}

// Both methods finish by the same gate: below 5.0 the result is a picture
// rebuilt from the written bitmap and the working picture is released; from
// 5.0 on the working picture itself is returned. Either way the caller gets
// one reference to a picture holding the written pixels.
TEST_P(VMFiltersRegisteringVersions, ResultVariantFollowsTheFiveGate) {
    const VersionCase &c = GetParam();
    StartAt(c);
    // One row of two pixels, in blue, green, red order, serves both methods. The filter is
    // expected to turn 0 into 16 and 255 into 235 and to keep 100; trimming white with an edge
    // count of 0 drops the second pixel, leaving width 1.
    VokPicture src = H().NewPicture(RecipeFromRows({{{0, 100, 255}, {255, 255, 255}}}, 24));
    H().WatchUnchanged(src);

    struct Call {
        const char *method;
        std::vector<Value> arguments;
        // Pixels from left to right; the length is also the expected width.
        std::vector<std::vector<uint8_t>> expectedRow;
    };
    const std::vector<Call> calls = {
        {"NTSCColorFilter",
         {Value::Object(src), Value::Object(nullptr), Value::Object(nullptr)},
         {{16, 100, 235}, {235, 235, 235}}},
        {"TrimPicture",
         {Value::Object(src), Value::Colour(0xFFFFFF), Value::Int(0), Value::Object(nullptr)},
         {{0, 100, 255}}},
    };
    for (const Call &call : calls) {
        SCOPED_TRACE(call.method);
        H().ClearServiceCalls();
        // Counted after src exists and again on each pass, so the one extra object is the result
        // alone; a working picture left behind would make it two.
        const size_t liveBefore = H().LiveObjectCount();
        VokPicture result = H().Call(call.method, call.arguments).object;
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(Called(H(), "REALBuildPictureFromDIB"), c.buildsResults);
        EXPECT_EQ(Called(H(), "REALUnlockObject"), c.buildsResults);
        EXPECT_EQ(H().LiveObjectCount(),
                  liveBefore + 1);  // the working picture is gone when rebuilt
        EXPECT_EQ(H().RefCount(result), 1);
        PictureInfo info = H().Inspect(result);
        // Must stop the test on a mismatch, since the loop below indexes expectedRow by the
        // picture's width.
        ASSERT_EQ(info.width, static_cast<int32_t>(call.expectedRow.size()));
        ASSERT_EQ(info.height, 1);
        for (int32_t x = 0; x < info.width; ++x)
            EXPECT_EQ(PixelAt(info, 0, x), call.expectedRow[x]) << x;
        // Gives up the single reference checked above before the next pass takes its count.
        H().Release(result);
    }
    H().Release(src);
}

// A host without the version service is expected to behave like one below 4.0.
const VersionCase kNoVersionService{"NoVersionService", 0.0, false, false, false, true};
const VersionCase kV3_9{"V3_9", 3.9, true, false, false, true};
const VersionCase kV4_0{"V4_0", 4.0, true, true, true, true};
const VersionCase kV4_9{"V4_9", 4.9, true, true, true, true};
const VersionCase kV5_0{"V5_0", 5.0, true, true, true, false};
const VersionCase kV5_2{"V5_2", 5.2, true, true, true, false};
const VersionCase kV5_5{"V5_5", 5.5, true, true, false, false};
const VersionCase kV6_0{"V6_0", 6.0, true, true, false, false};

// GoogleTest appends this to the test name, so labels must be unique and use only letters, digits
// and underscores, hence V5_0 for 5.0.
auto VersionLabel = [](const auto &info) { return std::string(info.param.label); };

INSTANTIATE_TEST_SUITE_P(Hosts, VMFiltersEveryVersion,
                         ::testing::Values(kNoVersionService, kV3_9, kV4_0, kV4_9, kV5_0, kV5_2,
                                           kV5_5, kV6_0),
                         VersionLabel);
// Leaves out the two rows with registers false, where there would be no method to call.
INSTANTIATE_TEST_SUITE_P(Hosts, VMFiltersRegisteringVersions,
                         ::testing::Values(kV4_0, kV4_9, kV5_0, kV5_2, kV5_5, kV6_0), VersionLabel);

}  // namespace
}  // namespace vok::test
