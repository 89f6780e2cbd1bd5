// RotatePicture by 0, 90, 180 and 270 degrees (after reduction): the source
// itself for no turn, whole-pixel permutations for the quarter turns, the
// same turn on screen for both row orders, and the progress of exact turns.
#include <gtest/gtest.h>

#include "rotation_fixture.h"

namespace vok::test {
namespace {

using host::PictureStorage;

struct ExactCase {
    double angle;
    WordRows stored;  // the 3 x 2 example's stored result rows
};

const WordRows kQuarter = {{kD, kA}, {kE, kB}, {kF, kC}};
const WordRows kHalf = {{kF, kE, kD}, {kC, kB, kA}};
const WordRows kThreeQuarter = {{kC, kF}, {kB, kE}, {kA, kD}};

// Angles that reduce to 90, 180 and 270 take the same routines; the fourth
// byte of every pixel travels with it and the result's row padding is left
// as newPicture made it.
TEST_F(RotationTest, ThreeByTwoExampleForEveryExactTurn) {
    host::HostConfig config = Config();
    config.newPictures.extraRowBytes = 3;
    Start(config);
    VokPicture src = Source(Picture32(ThreeByTwo(), true, 2));
    const ExactCase cases[] = {
        {90.0, kQuarter},       {450.0, kQuarter},      {-270.0, kQuarter},
        {180.0, kHalf},         {-180.0, kHalf},        {540.0, kHalf},
        {270.0, kThreeQuarter}, {-90.0, kThreeQuarter}, {630.0, kThreeQuarter},
    };
    for (const ExactCase &t : cases) {
        for (int32_t method : {0, 1}) {
            VokPicture result = Rotate(src, t.angle, 0x00FF00FF, method);
            ASSERT_NE(result, nullptr) << t.angle;
            const host::PictureInfo info = H().Inspect(result);
            EXPECT_EQ(info.depth, 32);
            EXPECT_EQ(StoredWords(info), t.stored) << t.angle << " method " << method;
            EXPECT_EQ(PaddingBytes(info), std::vector<uint8_t>(info.height * 3, 0xCD)) << t.angle;
            Release({result});
        }
    }
    Release({src});
}

TEST_F(RotationTest, NoTurnAnswersTheSourceWithOneMoreReference) {
    Start();
    VokPicture src = Source(Picture32(ThreeByTwo()));
    VokObject handler = H().NewProgressHandler();
    int expectedReferences = 1;
    for (double angle : {0.0, 360.0, 720.0, -360.0, -0.0, 3600.0}) {
        for (const auto &[method, color] :
             {std::pair{0, 0x000000u}, std::pair{1, 0xFF8040u}, std::pair{-1, 0x123456u}}) {
            H().ClearServiceCalls();
            EXPECT_EQ(Rotate(src, angle, color, method, handler), src) << angle;
            ++expectedReferences;
            EXPECT_EQ(H().RefCount(src), expectedReferences) << angle;
            EXPECT_EQ(CountCalls(H(), "REALLockObject"), 1) << angle;
            EXPECT_EQ(CountCalls(H(), "newPicture"), 0) << angle;
        }
    }
    EXPECT_TRUE(H().ProgressReports(handler).empty());
    while (expectedReferences-- > 0) H().Release(src);
    Release({handler});
}

// The same picture stored bottom-up and top-down, turned into results of
// either row order: on screen every result is the same, because the angle is
// negated for top-down rows and rows are placed by the result's own order.
TEST_F(RotationTest, BothRowOrdersTurnTheSameWayOnScreen) {
    for (bool resultsBottomUp : {true, false}) {
        host::HostConfig config = Config();
        config.newPictures.bottomUp = resultsBottomUp;
        Start(config);
        const WordRows stored = ThreeByTwo();
        VokPicture bottomUp = Source(Picture32(stored, true));
        VokPicture topDown = Source(Picture32(WordRows(stored.rbegin(), stored.rend()), false));
        ASSERT_EQ(ScreenWords(H().Inspect(bottomUp)), ScreenWords(H().Inspect(topDown)));
        for (double angle : {90.0, 180.0, 270.0, -90.0}) {
            VokPicture fromBottomUp = Rotate(bottomUp, angle);
            VokPicture fromTopDown = Rotate(topDown, angle);
            ASSERT_NE(fromBottomUp, nullptr);
            ASSERT_NE(fromTopDown, nullptr);
            EXPECT_EQ(ScreenWords(H().Inspect(fromTopDown)), ScreenWords(H().Inspect(fromBottomUp)))
                << angle << (resultsBottomUp ? " bottom-up results" : " top-down results");
            Release({fromBottomUp, fromTopDown});
        }
        // Counter-clockwise on screen: the quarter turn puts the top row [d e f]
        // of the bottom-up source into the left column, read upwards.
        VokPicture quarter = Rotate(bottomUp, 90.0);
        EXPECT_EQ(ScreenWords(H().Inspect(quarter)), (WordRows{{kF, kC}, {kE, kB}, {kD, kA}}));
        Release({quarter, bottomUp, topDown});
        TearDown();
    }
}

// In storage coordinates a top-down source turned by 90 degrees takes the
// three-quarter routine (into a result of its own row order).
TEST_F(RotationTest, TopDownQuarterTurnUsesTheThreeQuarterRoutineInStorage) {
    host::HostConfig config = Config();
    config.newPictures.bottomUp = false;
    Start(config);
    VokPicture src = Source(Picture32(ThreeByTwo(), false));
    VokPicture result = Rotate(src, 90.0);
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(H().Inspect(result).bottomUp);
    EXPECT_EQ(StoredWords(H().Inspect(result)), kThreeQuarter);
    Release({result, src});
}

// DIB sections as sources and as results are locked as sections and turned
// like packed pictures.
TEST_F(RotationTest, SectionsTurnLikePackedPictures) {
    for (PictureStorage results : {PictureStorage::PackedDib, PictureStorage::DibSection}) {
        host::HostConfig config = Config();
        config.newPictures.storage = results;
        Start(config);
        host::PictureRecipe picture = Picture32(ThreeByTwo());
        picture.storage = PictureStorage::DibSection;
        VokPicture src = Source(picture);
        VokPicture quarter = Rotate(src, 90.0);
        ASSERT_NE(quarter, nullptr);
        EXPECT_EQ(H().Inspect(quarter).storage, results);
        EXPECT_EQ(StoredWords(H().Inspect(quarter)), kQuarter);
        VokPicture general = Rotate(src, 30.0, 0, 1);
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(H().Inspect(general).width, 4);
        Release({quarter, general, src});
        TearDown();
    }
}

TEST_F(RotationTest, ExactTurnsReportEveryTwentiethResultRow) {
    Start();
    struct Case {
        int32_t width, height;
        double angle;
        Reports reports;
    };
    const Case cases[] = {
        {45, 3, 90.0, {{0, 45}, {20, 45}, {40, 45}, {45, 45}}},
        {45, 3, 270.0, {{0, 45}, {20, 45}, {40, 45}, {45, 45}}},
        {3, 41, 180.0, {{0, 41}, {20, 41}, {40, 41}, {41, 41}}},
        {1, 1, 90.0, {{0, 1}, {1, 1}}},
    };
    for (const Case &t : cases) {
        host::PictureRecipe picture;
        picture.width = t.width;
        picture.height = t.height;
        picture.fill = 0x42;
        VokPicture src = Source(picture);
        VokObject handler = H().NewProgressHandler();
        VokPicture result = Rotate(src, t.angle, 0, 0, handler);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(H().ProgressReports(handler), t.reports)
            << t.width << " x " << t.height << " by " << t.angle;
        Release({result, handler, src});
    }
}

}  // namespace
}  // namespace vok::test
