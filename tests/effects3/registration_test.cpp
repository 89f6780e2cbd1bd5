// VokEffects3's registration under every version gate, and the way its
// results are finished on each side of the 5.0 gate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_fixture.h"

namespace vok::test {
namespace {

// Compared as whole strings and in this order, so a changed space, parameter name or position
// fails the registration test.
const std::vector<std::string> kMethodDeclarations = {
    "MotionBlur(src as Picture,repetitions as Integer,angle as Double,distance as Integer,"
    "blurType as Integer,mask as Picture,progress as IProgressHandler) as Picture",
    "BilinearScale(src as Picture,dstWidth as Integer,dstHeight as Integer,"
    "progress as IProgressHandler) as Picture",
    "StretchHorizontal(src as Picture,dstWidth as Integer,progress as IProgressHandler) as Picture",
    "StretchVertical(src as Picture,dstHeight as Integer,progress as IProgressHandler) as Picture",
};

// One host and what is expected of it: `registers` covers the methods, `interface` the progress
// interface, and `building` whether a result is rebuilt from a bitmap. The label becomes part of
// the test name.
struct GateCase {
    const char *label;
    double version;
    bool offersVersion;
    bool registers;
    bool interface;
    bool building;
};

class Effects3Registration : public Effects3Test, public ::testing::WithParamInterface<GateCase> {
protected:
    // The plug-in is started here, so each test body begins with registration already over and can
    // read the host's logs at once.
    void SetUp() override {
        host::HostConfig config;
        config.version = GetParam().version;
        config.offersGetRBVersion = GetParam().offersVersion;
        StartEffects3(config);
    }
};

TEST_P(Effects3Registration, RegistersInterfaceAndFourMethodsInOrder) {
    const GateCase &gate = GetParam();
    // Expected of every host in the list, including those where nothing gets registered.
    EXPECT_EQ(H().plugins().at(0).announcedVersion, 5);
    std::vector<std::string> log;
    for (const auto &e : H().registrationLog()) log.push_back(e.kind + " " + e.text);
    std::vector<std::string> expected;
    // The interface has to come before the methods, whose declarations name it as a parameter
    // type. At 5.5 and 6.0 the methods are expected without it.
    if (gate.registers && gate.interface) expected.push_back("interface IProgressHandler");
    if (gate.registers)
        for (const auto &d : kMethodDeclarations) expected.push_back("method " + d);
    EXPECT_EQ(log, expected);

    // An empty list passes this loop unnoticed; the log comparison above is what proves that the
    // methods are there.
    for (const auto &m : H().methods()) {
        SCOPED_TRACE(m.declarationText);
        EXPECT_NE(m.function, nullptr);
        EXPECT_EQ(m.setter, nullptr);
        EXPECT_FALSE(m.longForm);
    }
    if (gate.registers && gate.interface) {
        // Fatal on a wrong count, because the next check reads element 0.
        ASSERT_EQ(H().interfaces().size(), 1u);
        EXPECT_EQ(H().interfaces()[0].methodDeclarations,
                  std::vector<std::string>{"OnProgress(value as Integer,total as Integer)"});
    }
    // The eager slots are looked up once each at registration, and only then.
    const int eager = gate.registers ? 1 : 0;
    EXPECT_EQ(H().LookupCount("REALLockObject"), eager);
    EXPECT_EQ(H().LookupCount("REALUnlockObject"), eager);
    EXPECT_EQ(H().LookupCount("REALLockPictureDescription"), eager);
    EXPECT_TRUE(H().classes().empty());
    EXPECT_TRUE(H().violations().empty());
}

// The versions sit on and around the gates: 3.9 and 4.0 for registering, 5.2 and 5.5 for the
// interface. Labels use an underscore because gtest does not accept a dot in a test name.
INSTANTIATE_TEST_SUITE_P(Hosts, Effects3Registration,
                         ::testing::Values(GateCase{"NoVersionService", 0.0, false, false, false,
                                                    false},
                                           GateCase{"V3_9", 3.9, true, false, false, false},
                                           GateCase{"V4_0", 4.0, true, true, true, true},
                                           GateCase{"V5_0", 5.0, true, true, true, false},
                                           GateCase{"V5_2", 5.2, true, true, true, false},
                                           GateCase{"V5_5", 5.5, true, true, false, false},
                                           GateCase{"V6_0", 6.0, true, true, false, false}),
                         [](const auto &info) { return std::string(info.param.label); });

// A suite of its own, so that it can be given a shorter list of hosts while sharing the start-up.
class Effects3Finishing : public Effects3Registration {};

// Below 5.0 the result is a picture rebuilt from the written bitmap and the
// working picture is released; from 5.0 the working picture is the result.
TEST_P(Effects3Finishing, FinishesResultsByTheVersionGate) {
    const GateCase &gate = GetParam();
    Image image = BlankImage(2, 1, 24, true);
    // Different values in different channels of the two pixels, so that swapped pixels or swapped
    // blue and red would show.
    image.At(0, 0, 0) = 10;
    image.At(0, 1, 2) = 200;
    VokPicture src = MakePicture(image);
    // Making the source may call services too, so the log is emptied to leave just the calls of
    // the stretch for the counts below.
    H().ClearServiceCalls();
    // The width equals the source's, so the colours must come back unchanged and the test is about
    // how the result is finished, not about scaling.
    VokPicture out = StretchHorizontal(src, 2);
    ExpectResult(out, 24, SourceColors(image));
    EXPECT_EQ(CountCalls("REALBuildPictureFromDIB"), gate.building ? 1 : 0);
    EXPECT_EQ(CountCalls("REALUnlockObject"), gate.building ? 1 : 0);
    // One reference, which belongs to the caller and is given back by the release below.
    EXPECT_EQ(H().RefCount(out), 1);
    EXPECT_EQ(H().LiveObjectCount(), 2u);  // the source and the result, nothing else
    H().Release(out);
    H().Release(src);
}

// Hosts on which nothing registers are left out, since this test has to call a method. 4.0 takes
// the rebuilding path, and 5.0 is the first version that does not.
INSTANTIATE_TEST_SUITE_P(Hosts, Effects3Finishing,
                         ::testing::Values(GateCase{"V4_0", 4.0, true, true, true, true},
                                           GateCase{"V5_0", 5.0, true, true, true, false},
                                           GateCase{"V5_2", 5.2, true, true, true, false},
                                           GateCase{"V6_0", 6.0, true, true, false, false}),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vok::test
