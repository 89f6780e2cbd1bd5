// The whole VokEffects registration on the real library, for every version
// gate: the interface below 5.5, then all eight methods once each in their
// table order; the result variant chosen by the 5.0 gate; the Point data
// offset chosen by the 5.0 < version < 5.5 gate.
#include <gtest/gtest.h>

#include <cstring>

#include "effect_fixture.h"

namespace vok::test {
namespace {

// The host's log is compared with these texts character by character, so the lone space before
// "blue" matters. Adjacent literals join into one declaration.
const std::vector<std::string> kMethodDeclarations = {
    "InvertPicture(p as Picture,mask as Picture,progress as IProgressHandler) as Picture",
    "GrayScale(src as Picture,grayscaleTypeValue as Integer,mask as Picture,progress as "
    "IProgressHandler) as Picture",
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

// What one host version must lead to: registers covers the whole registration, interface only
// IProgressHandler, building whether a GrayScale result passes through REALBuildPictureFromDIB,
// and objectDataOffset where the host keeps an object's data.
struct GateCase {
    const char *name;
    double version;
    bool registers;
    bool interface;
    bool building;
    int32_t objectDataOffset;
};

class EffectsRegistration : public EffectTest, public ::testing::WithParamInterface<GateCase> {};

// Checks the registration log as a whole first, then calls GrayScale and Blend, because the result
// variant and the data offset show only in what a call does.
TEST_P(EffectsRegistration, WhatEachVersionGets) {
    const GateCase &c = GetParam();
    Start(Config(c.version));
    // The plug-in announces 5 even to a host that is too old to receive any method.
    EXPECT_EQ(H().plugins().at(0).announcedVersion, 5);

    std::vector<std::string> expected;
    // For a refused version the expected list stays empty, so a single stray entry fails the
    // comparison.
    if (c.registers) {
        if (c.interface) expected.push_back("interface IProgressHandler");
        for (const std::string &declaration : kMethodDeclarations)
            expected.push_back("method " + declaration);
    }
    std::vector<std::string> log;
    for (const host::RegistrationEntry &entry : H().registrationLog())
        log.push_back(entry.kind + " " + entry.text);
    EXPECT_EQ(log, expected);
    // The eager slots are filled by registration only when it gets that far.
    const int eager = c.registers ? 1 : 0;
    EXPECT_EQ(H().LookupCount("REALLockObject"), eager);
    EXPECT_EQ(H().LookupCount("REALUnlockObject"), eager);
    EXPECT_EQ(H().LookupCount("REALLockPictureDescription"), eager);
    // Below 4.0 there are no methods to call, so the remaining checks would have nothing to work
    // on.
    if (!c.registers) return;

    for (const host::RegisteredMethod &method : H().methods()) {
        EXPECT_NE(method.function, nullptr) << method.declarationText;
        EXPECT_EQ(method.setter, nullptr) << method.declarationText;
        EXPECT_FALSE(method.longForm) << method.declarationText;
    }

    // The result variant: a tone filter's result is rebuilt below 5.0.
    VokPicture src = Source(Recipe(2, 2, 24, 40));
    // Making the source may call services too; clearing here leaves only the GrayScale call in the
    // count below.
    H().ClearServiceCalls();
    VokPicture grey = CallPicture("GrayScale", {Obj(src), Int(2), Obj(nullptr), Obj(nullptr)});
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(CallsNamed(H(), {"REALBuildPictureFromDIB"}).size(), c.building ? 1u : 0u);

    // The Point data offset: read at the other offset, the location (1, 0)
    // would come back as (0, 1) or (0, 0), and the fill would land elsewhere.
    std::vector<uint8_t> data(8, 0);
    const int32_t one = 1;
    // The first four bytes hold 1 and the last four stay 0, which makes the Point (1, 0).
    std::memcpy(data.data(), &one, 4);
    VokObject at = H().NewPlainObject(data);
    // Confirms that the host really uses the offset in the table; otherwise the pixel checks would
    // prove nothing about this gate.
    ASSERT_EQ(H().ObjectDataOffset(), c.objectDataOffset);
    // A single pixel of 200 at opacity 1.0 replaces exactly one pixel of 40, so its place can be
    // read from the result.
    VokPicture fill = Source(Recipe(1, 1, 24, 200));
    VokPicture blended = CallPicture("Blend", {Obj(src), Obj(fill), Dbl(1.0), Obj(nullptr), Obj(at),
                                               Obj(nullptr), Obj(nullptr)});
    ASSERT_NE(blended, nullptr);
    const host::PictureInfo out = H().Inspect(blended);
    EXPECT_EQ(out.At(0, 0, 0), 40);
    // The indices are stored row, column and byte: column 1 of row 0 has changed, while its left
    // neighbour and the same column in row 1 have not.
    EXPECT_EQ(out.At(0, 1, 0), 200);
    EXPECT_EQ(out.At(1, 1, 0), 40);
    Release({blended, fill, at, grey, src});
}

// The versions sit on both sides of each gate: 3.9 and 4.0, 4.99 and 5.0, 5.49 and 5.5. The offset
// gate excludes 5.0 itself, which still has 24, while 5.2 and 5.49 have 28.
INSTANTIATE_TEST_SUITE_P(Versions, EffectsRegistration,
                         ::testing::Values(GateCase{"V3_9", 3.9, false, false, false, 24},
                                           GateCase{"V4_0", 4.0, true, true, true, 24},
                                           GateCase{"V4_99", 4.99, true, true, true, 24},
                                           GateCase{"V5_0", 5.0, true, true, false, 24},
                                           GateCase{"V5_2", 5.2, true, true, false, 28},
                                           GateCase{"V5_49", 5.49, true, true, false, 28},
                                           GateCase{"V5_5", 5.5, true, false, false, 24},
                                           GateCase{"V6_0", 6.0, true, false, false, 24}),
                         [](const auto &info) { return std::string(info.param.name); });

// A host that cannot tell its version is treated like one below 4.0.
TEST_F(EffectTest, HostWithoutAVersionGetsNothing) {
    host::HostConfig config = Config();
    config.offersGetRBVersion = false;
    Start(config);
    EXPECT_TRUE(H().registrationLog().empty());
}

// Version 5.0 lies in the range where the interface is registered. With the method service gone
// that one entry must remain, so neither registration may depend on the other.
TEST_F(EffectTest, HostWithoutMethodRegistrationStillGetsTheInterface) {
    host::HostConfig config = Config(5.0);
    config.missingServices = {"PluginRegisterMethod"};
    Start(config);
    std::vector<std::string> log;
    for (const host::RegistrationEntry &entry : H().registrationLog())
        log.push_back(entry.kind + " " + entry.text);
    EXPECT_EQ(log, (std::vector<std::string>{"interface IProgressHandler"}));
}

// A mixed-up entry point would receive the wrong arguments or give the wrong pixel. The grey
// source keeps the numbers simple: inverting gives 255 - 100 = 155, and Contrast 100 gives (100 -
// 128) * 4 + 128 = 16.
TEST_F(EffectTest, EachDeclarationCallsItsOwnEntryPoint) {
    Start();
    VokPicture src = Source(Recipe(1, 1, 24, 100));
    const std::vector<std::pair<std::string, std::vector<host::Value>>> calls = {
        {"InvertPicture", {Obj(src), Obj(nullptr), Obj(nullptr)}},
        {"GrayScale", {Obj(src), Int(2), Obj(nullptr), Obj(nullptr)}},
        {"Brightness", {Obj(src), Int(10), Obj(nullptr), Obj(nullptr)}},
        {"Contrast", {Obj(src), Int(100), Obj(nullptr), Obj(nullptr)}},
        {"ColorFilter", {Obj(src), Int(1), Int(2), Int(3), Obj(nullptr), Obj(nullptr)}},
        {"Blend",
         {Obj(src), Obj(src), Dbl(0.5), Obj(nullptr), Obj(nullptr), Obj(nullptr), Obj(nullptr)}},
        {"EnsurePictureBits", {Obj(src), Int(32)}},
        {"EnsurePictureCompatible", {Obj(src)}},
    };
    // (blue, green, red) of the one result pixel; the source is 100, 100, 100.
    const std::vector<std::vector<int>> expected = {
        {155, 155, 155}, {100, 100, 100}, {110, 110, 110}, {16, 16, 16},
        {103, 102, 101}, {100, 100, 100}, {100, 100, 100}, {100, 100, 100}};
    for (size_t i = 0; i < calls.size(); ++i) {
        VokPicture result = CallPicture(calls[i].first, calls[i].second);
        ASSERT_NE(result, nullptr) << calls[i].first;
        const host::PictureInfo out = H().Inspect(result);
        EXPECT_EQ((std::vector<int>{out.At(0, 0, 0), out.At(0, 0, 1), out.At(0, 0, 2)}),
                  expected[i])
            << calls[i].first;
        // Only EnsurePictureBits is asked for another depth; the other results keep the source's
        // 24 bits.
        EXPECT_EQ(out.depth, calls[i].first == "EnsurePictureBits" ? 32 : 24) << calls[i].first;
        Release({result});
    }
    Release({src});
}

}  // namespace
}  // namespace vok::test
