// Argument conversion by declared type, in a host with the fixture plug-in:
// every object made is released, and bad words are usage errors.
#include "arguments.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cli_error.h"
#include "cli_test_files.h"
#include "support.h"

namespace vok::test {
namespace {

using host::Value;

// Each test gets a fresh host with the fixture plug-in and an argument context built on it. Words
// go through ConvertArguments with a registered method's declared types, objects made on the way
// are collected in OwnedObjects, and the results are often passed to the plug-in itself to see
// what arrives there.
class Arguments : public HostTest {
protected:
    void SetUp() override {
        host_ = std::make_unique<host::Host>();
        H().LoadPlugin(TestPluginPath("VokFixture"));
        context_ = std::make_unique<cli::ArgumentContext>(H());
    }
    void TearDown() override {
        // The context was built on the host, so it is destroyed before the base class takes the
        // host down.
        context_.reset();
        HostTest::TearDown();
    }
    const host::RegisteredMethod &Method(const std::string &name) {
        const host::RegisteredMethod *m = H().FindMethod(name);
        EXPECT_NE(m, nullptr) << name;
        return *m;
    }
    // Returns the text of the usage error, or "(accepted)" if nothing was thrown, so that a
    // wrongly accepted word shows up as a plain mismatch. Objects made before the failing word are
    // released when owned goes out of scope.
    std::string UsageMessage(const std::string &method, const std::vector<std::string> &words) {
        cli::OwnedObjects owned(H());
        try {
            cli::ConvertArguments(*context_, Method(method), words, owned);
        } catch (const cli::CliError &error) {
            EXPECT_EQ(error.exitCode(), 2);
            return error.what();
        }
        return "(accepted)";
    }
    std::unique_ptr<cli::ArgumentContext> context_;
};

TEST_F(Arguments, NumbersAndColoursReachThePlugIn) {
    cli::OwnedObjects owned(H());
    // Both signs are accepted in front of a whole number: -7 + 12 gives 5.
    auto add = cli::ConvertArguments(*context_, Method("FixtureAdd"), {"-7", "+12"}, owned);
    EXPECT_EQ(H().CallMethod(Method("FixtureAdd"), add).integer, 5);
    // 0.5 and 0.25 are exact in binary, so converting these words brings no rounding into the
    // comparison.
    auto mix =
        cli::ConvertArguments(*context_, Method("FixtureMix"), {"1", "0.5", "2", "0.25"}, owned);
    EXPECT_EQ(H().CallMethod(Method("FixtureMix"), mix).number, 456.0);
    // Both prefixes must give the same value. The plug-in exchanges the outer two bytes, so
    // 0x123456 comes back as 0x563412.
    for (const char *word : {"0x123456", "&h123456"}) {
        auto swap = cli::ConvertArguments(*context_, Method("FixtureSwapColor"), {word}, owned);
        EXPECT_EQ(H().CallMethod(Method("FixtureSwapColor"), swap).color(), 0x563412u) << word;
    }
}

TEST_F(Arguments, APointWithoutVokTypesIsAPlainObjectHoldingXAndY) {
    cli::OwnedObjects owned(H());
    auto point = cli::ConvertArguments(*context_, Method("FixtureReadPoint"), {"3,4"}, owned);
    // The lines below read the object's memory, so the test has to stop here if there is none.
    ASSERT_NE(point[0].object, nullptr);
    EXPECT_EQ(H().CallMethod(Method("FixtureReadPoint"), point).integer, 3004);
    int32_t xy[2];
    // The 8 bytes are two 32-bit integers, x first and then y, at the start of the instance data.
    // The plug-in reads the same layout and returns 3 * 1000 + 4.
    std::memcpy(xy, H().InstanceData(point[0].object), 8);
    EXPECT_EQ(xy[0], 3);
    EXPECT_EQ(xy[1], 4);
    auto nil = cli::ConvertArguments(*context_, Method("FixtureReadPoint"), {"nil"}, owned);
    EXPECT_EQ(nil[0].object, nullptr);
}

TEST_F(Arguments, WithVokTypesAPointIsAPointInstance) {
    // The context already exists when this plug-in is loaded, so the choice between a Point and a
    // plain object has to be made when the word is converted.
    H().LoadPlugin(PluginPath("VokTypes"));
    cli::OwnedObjects owned(H());
    auto point = cli::ConvertArguments(*context_, Method("FixtureReadPoint"), {"-3,40"}, owned);
    ASSERT_NE(point[0].object, nullptr);
    EXPECT_EQ(H().KindOf(point[0].object), "Point");
    EXPECT_EQ(H().GetProperty(point[0].object, "x").integer, -3);
    EXPECT_EQ(H().GetProperty(point[0].object, "y").integer, 40);
    // The plug-in reads a real Point just as it reads the plain object: -3 * 1000 + 40 is -2960.
    EXPECT_EQ(H().CallMethod(Method("FixtureReadPoint"), point).integer, -3 * 1000 + 40);
}

TEST_F(Arguments, OwnedObjectsAreReleased) {
    {
        // The inner block ends the life of owned before the last check. The two live objects are
        // the point and the string.
        cli::OwnedObjects owned(H());
        cli::ConvertArguments(*context_, Method("FixtureReadPoint"), {"1,2"}, owned);
        // The parameter is written by hand, so the word is converted as a String whatever type the
        // method itself declares.
        cli::ConvertArgument(*context_, Method("FixtureSame"), {"s", "String"}, "bytes", owned);
        EXPECT_EQ(H().LiveObjectCount(), 2u);
    }
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

TEST_F(Arguments, PicturesComeFromFilesInTheAskedStorage) {
    TempFolder folder;
    WriteBytes(folder.File("in.bmp"), HandMadeBmp(3, 2, 24, false));
    // This asks for a DIB section, and the storage check below shows that the setting reached the
    // picture.
    context_->section = true;
    cli::OwnedObjects owned(H());
    host::Value picture = cli::ConvertArgument(*context_, Method("FixtureLockOnly"),
                                               {"p", "Picture"}, folder.File("in.bmp"), owned);
    host::PictureInfo info = H().Inspect(picture.object);
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.depth, 24);
    EXPECT_FALSE(info.bottomUp);
    EXPECT_EQ(info.storage, host::PictureStorage::DibSection);
    std::vector<uint8_t> file = HandMadeBmp(3, 2, 24, false);
    // The pixels follow the 14-byte file header and the 40-byte info header, hence 54. Comparing
    // to the end of the file includes the row padding: 3 pixels of 3 bytes fill 9 bytes of a
    // 12-byte row.
    EXPECT_EQ(info.pixels, std::vector<uint8_t>(file.begin() + 54, file.end()));
}

TEST_F(Arguments, RelativeFilesAreReadFromTheFileFolder) {
    TempFolder folder;
    WriteBytes(folder.File("in.bmp"), HandMadeBmp(1, 1, 32, true));
    // The word is a bare file name, so the picture can be found only by joining it to this folder.
    context_->fileFolder = folder.path();
    cli::OwnedObjects owned(H());
    host::Value picture = cli::ConvertArgument(*context_, Method("FixtureLockOnly"),
                                               {"p", "Picture"}, "in.bmp", owned);
    EXPECT_EQ(H().Inspect(picture.object).depth, 32);
}

TEST_F(Arguments, BadWordsAreUsageErrors) {
    // Each message names the method, the parameter with its declared type, what was expected and
    // the word itself. Here the first word is good, so the error must name b rather than a.
    EXPECT_EQ(UsageMessage("FixtureAdd", {"2", "x3"}),
              "FixtureAdd: b as Integer: expected a whole number, not 'x3'");
    EXPECT_EQ(UsageMessage("FixtureAdd", {"2.5", "3"}),
              "FixtureAdd: a as Integer: expected a whole number, not '2.5'");
    EXPECT_EQ(UsageMessage("FixtureMix", {"1", "half", "2", "3"}),
              "FixtureMix: x as Double: expected a number, not 'half'");
    EXPECT_EQ(
        UsageMessage("FixtureSwapColor", {"#FF0000"}),
        "FixtureSwapColor: c as Color: expected a colour 0xRRGGBB or &hRRGGBB, not '#FF0000'");
    EXPECT_EQ(UsageMessage("FixtureReadPoint", {"3;4"}),
              "FixtureReadPoint: p as Point: expected X,Y or nil, not '3;4'");
    EXPECT_EQ(UsageMessage("FixtureSame", {"something"}),
              "FixtureSame: o as Object: only nil can be given for this type, not 'something'");
    // A wrong number of words is reported with the whole signature, as no single parameter is at
    // fault.
    EXPECT_EQ(
        UsageMessage("FixtureAdd", {"1"}),
        "FixtureAdd takes 2 arguments, 1 given: FixtureAdd(a as Integer,b as Integer) as Integer");
}

TEST_F(Arguments, ProgressHandlersAreNilBarOrLog) {
    cli::OwnedObjects owned(H());
    // The conversion goes by this parameter and not by the Object that FixtureSame declares; the
    // method lends only its name to the message.
    host::Parameter progress{"progress", "IProgressHandler"};
    EXPECT_EQ(cli::ConvertArgument(*context_, Method("FixtureSame"), progress, "nil", owned).object,
              nullptr);
    // The two words give objects of the same class, so the kind alone does not tell a bar from a
    // log. The context's bar pointer is checked separately.
    EXPECT_EQ(
        H().KindOf(
            cli::ConvertArgument(*context_, Method("FixtureSame"), progress, "log", owned).object),
        H().KindOf(
            cli::ConvertArgument(*context_, Method("FixtureSame"), progress, "bar", owned).object));
    EXPECT_NE(context_->bar, nullptr);
    try {
        cli::ConvertArgument(*context_, Method("FixtureSame"), progress, "loud", owned);
        // Reached only if no exception was thrown; without it an accepted word would let the test
        // pass.
        ADD_FAILURE() << "accepted";
    } catch (const cli::CliError &error) {
        EXPECT_EQ(
            std::string(error.what()),
            "FixtureSame: progress as IProgressHandler: expected nil, bar or log, not 'loud'");
    }
}

}  // namespace
}  // namespace vok::test
