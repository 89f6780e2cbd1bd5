// How InvertPicture finishes its result by host version (rebuilt from the
// bitmap before 5.0, the working picture itself from 5.0), the exact call
// sequence of a whole call, and its progress reports.
#include <gtest/gtest.h>

#include "invert_fixture.h"

namespace vok::test {
namespace {

using host::PictureInfo;
using host::ServiceCall;

class InvertFinish : public InvertTest {
protected:
    // Neighbouring bytes differ by 5 and neighbouring rows by 13, so a shifted byte or row shows
    // up. Byte 2 of row 1 is 13 + 10 = 23, for example, and must come out as 232.
    VokPicture Patterned(int32_t width, int32_t height, int32_t depth) {
        host::PictureRecipe recipe = Recipe(width, height, depth);
        recipe.pixels =
            Rows(recipe, [](int32_t r, size_t k) { return 13 * r + 5 * static_cast<int>(k); });
        return Source(recipe);
    }
    // Sizes are asserted first because the loops index the result by the source's dimensions. A
    // failed ASSERT leaves only this helper; the calling test carries on.
    void ExpectInverted(VokPicture p, VokPicture result) {
        const PictureInfo in = H().Inspect(p);
        const PictureInfo out = H().Inspect(result);
        ASSERT_EQ(out.width, in.width);
        ASSERT_EQ(out.height, in.height);
        ASSERT_EQ(out.depth, in.depth);
        for (int32_t r = 0; r < in.height; ++r)
            for (int32_t x = 0; x < in.width; ++x) {
                // At depth 1 a pixel reads as a single bit, so its inverse is 1 minus the value
                // and there are no colour bytes to compare.
                if (in.depth == 1) {
                    ASSERT_EQ(out.At(r, x), 1 - in.At(r, x));
                    continue;
                }
                // Stops after the three colour bytes; the fourth byte of a 32-bit pixel is not
                // compared here.
                for (int k = 0; k < 3; ++k) ASSERT_EQ(out.At(r, x, k), 255 - in.At(r, x, k));
            }
    }
};

// One host version and whether the result is expected to be rebuilt there. The table has 4.99 and
// 5.0 side by side to pin the point where the choice changes.
struct VariantCase {
    const char *name;
    double version;
    bool builds;
};

class FinishVariants : public InvertFinish, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(FinishVariants, ResultIsFinishedAsTheVersionChose) {
    const VariantCase c = GetParam();
    Start(Config(c.version));
    for (int32_t depth : {32, 24, 1}) {
        VokPicture p = Patterned(6, 3, depth);
        // Cleared for each depth, so the counts and the released id below belong to this one call.
        H().ClearServiceCalls();
        VokPicture result = Invert(p);
        ASSERT_NE(result, nullptr);
        ExpectInverted(p, result);
        EXPECT_EQ(CountCalls(H(), "REALBuildPictureFromDIB"), c.builds ? 1 : 0);
        // Keeps the id from the last REALUnlockObject call; 0 means that none was made.
        int64_t released = 0;
        for (const ServiceCall &call : H().serviceCalls())
            if (call.service == "REALUnlockObject") released = call.arguments.at(0);
        if (c.builds) {
            // The working picture is released; a different picture is returned.
            EXPECT_NE(released, 0);
            EXPECT_NE(released, H().IdOf(result));
        } else {
            EXPECT_EQ(released, 0);
        }
        EXPECT_EQ(H().RefCount(result), 1);
        // The source and the returned picture. At the building versions a third would mean that
        // the working picture had leaked.
        EXPECT_EQ(H().LiveObjectCount(), 2u);
        Release({result, p});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, FinishVariants,
    ::testing::Values(VariantCase{"V4_0", 4.0, true}, VariantCase{"V4_99", 4.99, true},
                      VariantCase{"V5_0", 5.0, false}, VariantCase{"V5_2", 5.2, false},
                      VariantCase{"V5_5", 5.5, false}, VariantCase{"V6_0", 6.0, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The whole call, service by service with its arguments (objects by id).
std::vector<ServiceCall> Expected(int64_t source, int64_t handler, int64_t working, int64_t built) {
    // The source stays locked through all the rows and is let go before the result is finished.
    // With 21 rows there are two row reports, at 0 and 20, and the closing one at 21.
    std::vector<ServiceCall> calls = {
        {"GetInterfaceRoutine", {handler}},
        {"lockPictureDescription", {source}},
        {"newPicture", {2, 21, 24}},
        {"lockPictureDescription", {working}},
        {"OnProgress", {handler, 0, 21}},
        {"OnProgress", {handler, 20, 21}},
        {"unlockPictureDescription", {source}},
    };
    // The build comes before the working picture is unlocked, because it reads that picture's
    // bitmap. The working picture is released last of all, and only when a built one takes its
    // place; otherwise it is itself the result and stays with the caller.
    if (built != 0) calls.push_back({"REALBuildPictureFromDIB", {0}});
    calls.push_back({"unlockPictureDescription", {working}});
    calls.push_back({"OnProgress", {handler, 21, 21}});
    if (built != 0) calls.push_back({"REALUnlockObject", {working}});
    return calls;
}

// The lengths are asserted first, since the loop indexes both lists by the same position. Names
// and arguments are compared apart so that a failure tells a wrong call from a wrong argument.
void ExpectCalls(const std::vector<ServiceCall> &actual, const std::vector<ServiceCall> &expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < actual.size(); ++k) {
        EXPECT_EQ(actual[k].service, expected[k].service) << "call " << k;
        EXPECT_EQ(actual[k].arguments, expected[k].arguments)
            << "call " << k << " " << actual[k].service;
    }
}

TEST_F(InvertFinish, ReturningCallSequence) {
    Start(Config(5.0));
    // Two pixels wide and 21 rows high at 24 bits, as the newPicture entry in Expected requires.
    // Twenty-one is the smallest height that produces a row report after the one at row 0.
    VokPicture p = Patterned(2, 21, 24);
    VokObject handler = H().NewProgressHandler();
    H().ClearServiceCalls();
    VokPicture result = Invert(p, nullptr, handler);
    ASSERT_NE(result, nullptr);
    // Here the returned picture is the working picture, so its id is passed as the working one,
    // and 0 says that nothing is built.
    ExpectCalls(H().serviceCalls(), Expected(H().IdOf(p), H().IdOf(handler), H().IdOf(result), 0));
    Release({result, handler, p});
}

TEST_F(InvertFinish, BuildingCallSequence) {
    // Version 4.0 lies in the rebuilding range, which adds the build and the release of the
    // working picture to the sequence.
    Start(Config(4.0));
    VokPicture p = Patterned(2, 21, 24);
    VokObject handler = H().NewProgressHandler();
    H().ClearServiceCalls();
    VokPicture result = Invert(p, nullptr, handler);
    ASSERT_NE(result, nullptr);
    // Ids are given out in order: the working picture comes just before the built one.
    ExpectCalls(H().serviceCalls(),
                Expected(H().IdOf(p), H().IdOf(handler), H().IdOf(result) - 1, H().IdOf(result)));
    Release({result, handler, p});
}

// The failure comes only at the last step, so the rows have been done and both reports sent before
// nil is returned. A caller cannot take the closing report as a sign of success.
TEST_F(InvertFinish, HostThatBuildsNothingGetsNilAfterTheClosingReport) {
    host::HostConfig config = Config(4.0);
    config.missingServices = {"REALBuildPictureFromDIB"};
    Start(config);
    VokPicture p = Patterned(3, 2, 32);
    VokObject handler = H().NewProgressHandler();
    EXPECT_EQ(Invert(p, nullptr, handler), nullptr);
    EXPECT_EQ(H().ProgressReports(handler), (Reports{{0, 2}, {2, 2}}));
    EXPECT_EQ(H().LiveObjectCount(), 2u);  // the working picture was released
    Release({handler, p});
}

struct ProgressCase {
    const char *name;
    int32_t height;
    int32_t depth;
    // The full list of (row, height) pairs in order, with the closing pair included.
    Reports expected;
};

class InvertProgress : public InvertFinish, public ::testing::WithParamInterface<ProgressCase> {};

// The row reports come from inside the row loop and the closing one after it, so the list depends
// on the height alone and must be the same at each depth.
TEST_P(InvertProgress, ReportsEveryTwentiethRowThenTheHeight) {
    const ProgressCase &c = GetParam();
    Start();
    VokPicture p = Patterned(3, c.height, c.depth);
    VokObject handler = H().NewProgressHandler();
    VokPicture result = Invert(p, nullptr, handler);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(H().ProgressReports(handler), c.expected);
    Release({result, handler, p});
}

// Forty-five rows report at 0, 20 and 40, then close with 45. Forty rows run from 0 to 39, so row
// 40 is never reached and the pair 40, 40 is the closing report, sent once. Even a single row
// gives two reports.
INSTANTIATE_TEST_SUITE_P(
    Heights, InvertProgress,
    ::testing::Values(
        ProgressCase{"FortyFiveRows24", 45, 24, {{0, 45}, {20, 45}, {40, 45}, {45, 45}}},
        ProgressCase{"FortyFiveRows32", 45, 32, {{0, 45}, {20, 45}, {40, 45}, {45, 45}}},
        ProgressCase{"FortyFiveRows1", 45, 1, {{0, 45}, {20, 45}, {40, 45}, {45, 45}}},
        ProgressCase{"OneRow", 1, 24, {{0, 1}, {1, 1}}},
        ProgressCase{"FortyRows", 40, 32, {{0, 40}, {20, 40}, {40, 40}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InvertFinish, ObjectsThatAreNoProgressHandlersGetNoReportsAndTheSamePicture) {
    Start();
    // Twenty-five rows would give a real handler reports at 0, 20 and 25, so their absence means
    // something.
    VokPicture p = Patterned(4, 25, 24);
    VokObject plain = H().NewPlainObject({0, 0, 0, 0});
    VokPicture withPlain = Invert(p, nullptr, plain);
    VokPicture withNil = Invert(p, nullptr, nullptr);
    ASSERT_NE(withPlain, nullptr);
    ASSERT_NE(withNil, nullptr);
    EXPECT_EQ(H().Inspect(withPlain).pixels, H().Inspect(withNil).pixels);
    // The log has not been cleared since the start, so this covers both calls, the one with the
    // plain object and the one with nil.
    EXPECT_EQ(CountCalls(H(), "OnProgress"), 0);
    Release({withPlain, withNil, plain, p});
}

}  // namespace
}  // namespace vok::test
