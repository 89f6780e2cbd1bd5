// EnsurePictureBits and EnsurePictureCompatible through the host: the source
// returned with one added reference when it qualifies, otherwise a new
// picture drawn by the host at full size; depth read from either kind of
// description; the 16-bit drawing rectangle; every failure with everything
// given back.
#include <gtest/gtest.h>

#include <set>

#include "effect_fixture.h"

namespace vok::test {
namespace {

using host::PictureInfo;
using host::PictureRecipe;
using host::PictureStorage;

// Each test starts a host, makes a picture with Source, calls the plug-in through these helpers
// and judges the answer by handle, reference count, pixels or the host's call log. Start has to
// come before Source, and a test that checks calls clears the log after Source, so that only the
// tested call is in it.
class DepthTest : public EffectTest {
protected:
    VokPicture Bits(VokPicture src, int32_t depth) {
        return CallPicture("EnsurePictureBits", {Obj(src), Int(depth)});
    }
    VokPicture Compatible(VokPicture src) {
        return CallPicture("EnsurePictureCompatible", {Obj(src)});
    }
};

// Blue, green, red of the pixel at screen row y, column x; a 1-bit pixel
// through the picture's colour table.
std::vector<uint8_t> ScreenColour(const PictureInfo &p, int32_t y, int32_t x) {
    // Bottom-up pictures store the lowest screen row first: at height 4, screen row 0 is stored
    // row 3.
    const int32_t r = p.bottomUp ? p.height - 1 - y : y;
    if (p.depth == 1) {
        // A 1-bit pixel is an index of 0 or 1 into entries of four bytes, so pixel 1 reads bytes
        // 4, 5 and 6.
        const uint8_t *entry = p.colorTable + 4 * p.At(r, x);
        return {entry[0], entry[1], entry[2]};
    }
    return {p.At(r, x, 0), p.At(r, x, 1), p.At(r, x, 2)};
}

// Compares what is seen, not what is stored, so depth, row order, padding and the fourth byte of a
// 32-bit pixel may differ. A failed size assertion leaves only this helper; the calling test goes
// on.
void ExpectSameColours(const PictureInfo &out, const PictureInfo &in) {
    ASSERT_EQ(out.width, in.width);
    ASSERT_EQ(out.height, in.height);
    for (int32_t y = 0; y < in.height; ++y)
        for (int32_t x = 0; x < in.width; ++x)
            EXPECT_EQ(ScreenColour(out, y, x), ScreenColour(in, y, x)) << y << "," << x;
}

// Fills every stored byte, row padding included, with i * 37 + 11 modulo 256: 11, 48, 85 and so
// on, wrapping at i = 7 from 270 to 14. Since 37 is odd, 256 bytes in a row all differ, so at 24
// and 32 bits a shifted pixel shows as a wrong colour.
PictureRecipe Colourful(int32_t width, int32_t height, int32_t depth, bool bottomUp = true,
                        PictureStorage storage = PictureStorage::PackedDib) {
    PictureRecipe s = Recipe(width, height, depth);
    s.bottomUp = bottomUp;
    s.storage = storage;
    s.pixels.resize(static_cast<size_t>(StrideOf(s)) * static_cast<size_t>(height));
    for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    return s;
}

// A call that needs nothing new answers the source with one more reference.
struct ReturnedCase {
    const char *name;
    int32_t depth;
    PictureStorage storage;
    int32_t requested;  // EnsurePictureBits' depth; 0: EnsurePictureCompatible
    std::set<std::string> missingServices;
};

class DepthReturnsTheSource : public DepthTest,
                              public ::testing::WithParamInterface<ReturnedCase> {};

// The second reference belongs to the caller, so result and src are both released at the end
// although they are one picture.
TEST_P(DepthReturnsTheSource, SameHandleWithOneAddedReference) {
    const ReturnedCase &c = GetParam();
    host::HostConfig config = Config();
    config.missingServices = c.missingServices;
    Start(config);
    VokPicture src = Source(Colourful(5, 3, c.depth, true, c.storage));
    ASSERT_EQ(H().RefCount(src), 1);
    H().ClearServiceCalls();
    VokPicture result = c.requested != 0 ? Bits(src, c.requested) : Compatible(src);
    EXPECT_EQ(result, src);
    EXPECT_EQ(H().RefCount(src), 2);
    EXPECT_TRUE(CallsNamed(H(), {"newPicture", "drawPicturePrimitive"}).empty());
    EXPECT_EQ(CallsNamed(H(), {"REALLockObject"}), (std::vector<std::string>{"REALLockObject"}));
    Release({result, src});
}

// EnsurePictureCompatible accepts 24 and 32 bits, while EnsurePictureBits wants the requested
// depth itself, so 1-bit sources appear only with a request for 1. One case takes
// REALLockPictureDescription away, and the section still has to qualify.
INSTANTIATE_TEST_SUITE_P(
    Qualifying, DepthReturnsTheSource,
    ::testing::Values(ReturnedCase{"Compatible24", 24, PictureStorage::PackedDib, 0, {}},
                      ReturnedCase{"Compatible32", 32, PictureStorage::PackedDib, 0, {}},
                      ReturnedCase{"Compatible24Section", 24, PictureStorage::DibSection, 0, {}},
                      ReturnedCase{"Compatible32Section", 32, PictureStorage::DibSection, 0, {}},
                      ReturnedCase{"SectionDescribedAsPacked",
                                   32,
                                   PictureStorage::DibSection,
                                   0,
                                   {"REALLockPictureDescription"}},
                      ReturnedCase{"Bits24To24", 24, PictureStorage::PackedDib, 24, {}},
                      ReturnedCase{"Bits32To32", 32, PictureStorage::PackedDib, 32, {}},
                      ReturnedCase{"Bits1To1", 1, PictureStorage::PackedDib, 1, {}},
                      ReturnedCase{"Bits1To1Section", 1, PictureStorage::DibSection, 1, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A call that needs another depth answers a new picture drawn from the source.
struct RedrawnCase {
    const char *name;
    int32_t depth;
    PictureStorage storage;
    bool bottomUp;
    int32_t requested;  // 0: EnsurePictureCompatible
    int32_t resultDepth;
};

class DepthRedraws : public DepthTest, public ::testing::WithParamInterface<RedrawnCase> {};

TEST_P(DepthRedraws, NewPictureOfTheSameSizeWithTheSourceDrawnAtTheOrigin) {
    const RedrawnCase &c = GetParam();
    Start();
    PictureRecipe recipe = Colourful(11, 4, c.depth, c.bottomUp, c.storage);
    // A distinctive colour in entry 0 (blue 10, green 20, red 30) makes a 1-bit source pass the
    // colour comparison only if it is drawn through its own table.
    recipe.colorTable[0] = 10, recipe.colorTable[1] = 20, recipe.colorTable[2] = 30;
    VokPicture src = Source(recipe);
    H().ClearServiceCalls();
    VokPicture result = c.requested != 0 ? Bits(src, c.requested) : Compatible(src);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, src);
    // Redrawing leaves no reference on the source and hands over the new picture with exactly one,
    // the caller's.
    EXPECT_EQ(H().RefCount(src), 1);
    EXPECT_EQ(H().RefCount(result), 1);
    const PictureInfo out = H().Inspect(result);
    EXPECT_EQ(out.depth, c.resultDepth);
    // Going down to 1 bit loses colours, so that case rests on the depth, the calls and their
    // arguments.
    if (c.resultDepth != 1) ExpectSameColours(out, H().Inspect(src));

    // The source's description is given back before anything is made; the
    // graphics is released after drawing.
    const std::vector<std::string> sequence =
        CallsNamed(H(), {"lockPictureDescription", "unlockPictureDescription", "newPicture",
                         "pluginPictureGraphicsGetter", "REALGraphicsDC", "drawPicturePrimitive",
                         "REALUnlockObject"});
    // A section is not described through lockPictureDescription, yet one unlockPictureDescription
    // is still expected for it.
    const std::vector<std::string> described =
        c.storage == PictureStorage::DibSection
            ? std::vector<std::string>{}
            : std::vector<std::string>{"lockPictureDescription"};
    std::vector<std::string> expected = described;
    for (const char *call :
         {"unlockPictureDescription", "newPicture", "pluginPictureGraphicsGetter", "REALGraphicsDC",
          "drawPicturePrimitive", "REALUnlockObject"})
        expected.push_back(call);
    // The whole filtered list is compared, so an additional call or another order fails too. The
    // single REALUnlockObject at the end is for the graphics; the new picture keeps its reference.
    EXPECT_EQ(sequence, expected);
    for (const host::ServiceCall &call : H().serviceCalls()) {
        if (call.service == "newPicture") {
            EXPECT_EQ(call.arguments, (std::vector<int64_t>{11, 4, c.resultDepth}));
        }
        if (call.service == "drawPicturePrimitive") {
            // After the source and the origin 0, 0 the height, 4, comes before the width, 11. The
            // unequal sides make a swap visible.
            EXPECT_EQ(call.arguments, (std::vector<int64_t>{H().IdOf(src), 0, 0, 4, 11, 0}));
        }
    }
    Release({result, src});
}

INSTANTIATE_TEST_SUITE_P(
    Converting, DepthRedraws,
    ::testing::Values(
        RedrawnCase{"CompatibleFromOneBit", 1, PictureStorage::PackedDib, true, 0, 32},
        RedrawnCase{"CompatibleFromOneBitTopDown", 1, PictureStorage::PackedDib, false, 0, 32},
        RedrawnCase{"CompatibleFromOneBitSection", 1, PictureStorage::DibSection, true, 0, 32},
        RedrawnCase{"Bits24To32", 24, PictureStorage::PackedDib, true, 32, 32},
        RedrawnCase{"Bits32To24", 32, PictureStorage::PackedDib, false, 24, 24},
        RedrawnCase{"Bits32To24Section", 32, PictureStorage::DibSection, true, 24, 24},
        RedrawnCase{"Bits1To24", 1, PictureStorage::PackedDib, true, 24, 24},
        RedrawnCase{"Bits32To1", 32, PictureStorage::PackedDib, true, 1, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The override changes what the host reports, not the pixels, which can still be drawn. Depth 32
// would qualify for both methods, so the type alone forces the new picture.
TEST_F(DepthTest, TypeZeroDescriptionIsAlwaysRedrawn) {
    Start();
    VokPicture src = Source(Colourful(3, 2, 32));
    H().OverrideDescription(
        src, [](PictureDescription &d) { d.pictureType = VOK_PICTURE_TYPE_UNREADABLE; });
    for (int32_t requested : {0, 32}) {
        VokPicture result = requested != 0 ? Bits(src, requested) : Compatible(src);
        ASSERT_NE(result, nullptr);
        EXPECT_NE(result, src);
        EXPECT_EQ(H().RefCount(src), 1);
        const PictureInfo out = H().Inspect(result);
        EXPECT_EQ(out.depth, 32);
        ExpectSameColours(out, H().Inspect(src));
        Release({result});
    }
    Release({src});
}

// A section without a pictureData pointer falls back to drawing, even at 24 bits, which would
// otherwise qualify. A packed picture with the same null pointer gives nil instead, as in
// PackedMemoryNotLockable below.
TEST_F(DepthTest, SectionThatGetObjectCannotDescribeIsRedrawn) {
    Start();
    VokPicture src = Source(Colourful(3, 2, 24, true, PictureStorage::DibSection));
    H().OverrideDescription(src, [](PictureDescription &d) { d.pictureData = nullptr; });
    VokPicture result = Compatible(src);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, src);
    ExpectSameColours(H().Inspect(result), H().Inspect(src));
    Release({result, src});
}

// 32767 is the largest signed 16-bit value, so it is the longest side the drawing rectangle can
// hold. The source has 1 bit because a 24- or 32-bit one would be returned without any drawing.
TEST_F(DepthTest, SidesUpTo32767AreDrawnAtFullSize) {
    Start();
    // 0xAA is 10101010 with the highest bit leftmost, so even columns are 1 and odd columns are 0.
    VokPicture src = Source(Recipe(32767, 1, 1, 0xAA));
    VokPicture result = Compatible(src);
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    EXPECT_EQ(out.width, 32767);
    EXPECT_EQ(out.height, 1);
    // Both ends are checked: column 32766 is even and must be 255, column 32765 is odd and must be
    // 0, so a drawing cut short at the right edge is noticed.
    for (int32_t x : {0, 1, 32765, 32766})
        EXPECT_EQ(ScreenColour(out, 0, x)[0], x % 2 == 0 ? 255 : 0) << x;
    Release({result, src});
}

// The size limit belongs to drawing, not to the source: a 24-bit picture is returned as it is,
// even with a reported width of 40000.
TEST_F(DepthTest, QualifyingSourceWiderThan32767IsStillReturned) {
    Start();
    VokPicture src = Source(Recipe(4, 2, 24));
    H().OverrideDescription(src, [](PictureDescription &d) { d.width = 40000; });
    VokPicture result = Compatible(src);
    EXPECT_EQ(result, src);
    Release({result, src});
}

// Failures: nil, and every description lock, picture and graphics given back.
struct DepthFailure {
    const char *name;
    int32_t depth;
    int32_t requested;  // 0: EnsurePictureCompatible
    // Runs after the source is made and before the log is cleared; null when nothing needs
    // changing. As a plain function pointer it takes only lambdas without captures.
    void (*prepare)(host::Host &host, VokPicture src);
    std::set<std::string> missingServices;
    bool makesPicture;  // newPicture is reached
};

class DepthFailures : public DepthTest, public ::testing::WithParamInterface<DepthFailure> {};

TEST_P(DepthFailures, NilAndEverythingGivenBack) {
    const DepthFailure &c = GetParam();
    host::HostConfig config = Config();
    config.missingServices = c.missingServices;
    Start(config);
    VokPicture src = Source(Recipe(6, 3, c.depth, 0x0F));
    if (c.prepare) c.prepare(H(), src);
    H().ClearServiceCalls();
    EXPECT_EQ(c.requested != 0 ? Bits(src, c.requested) : Compatible(src), nullptr);
    EXPECT_EQ(H().RefCount(src), 1);
    // A refused newPicture counts as well, and a count of one means that the method does not try
    // again with another depth.
    EXPECT_EQ(CallsNamed(H(), {"newPicture"}).size(), c.makesPicture ? 1u : 0u);
    EXPECT_TRUE(CallsNamed(H(), {"REALLockObject"}).empty());
    Release({src});
}

void Override(host::Host &h, VokPicture p, void (*edit)(PictureDescription &)) {
    h.OverrideDescription(p, edit);
}

// The cases fix the order of the checks. An unreadable description, a side out of range or a
// missing drawPicturePrimitive ends the call before newPicture, while a missing graphics getter or
// REALGraphicsDC and an impossible depth show only once newPicture has been called.
INSTANTIATE_TEST_SUITE_P(
    Pictures, DepthFailures,
    ::testing::Values(
        DepthFailure{"PackedMemoryNotLockable",
                     24,
                     0,
                     [](host::Host &h, VokPicture p) {
                         Override(h, p, [](PictureDescription &d) { d.pictureData = nullptr; });
                     },
                     {},
                     false},
        DepthFailure{"PackedMemoryNotLockableForBits",
                     24,
                     24,
                     [](host::Host &h, VokPicture p) {
                         Override(h, p, [](PictureDescription &d) { d.pictureData = nullptr; });
                     },
                     {},
                     false},
        DepthFailure{"WiderThan32767",
                     1,
                     0,
                     [](host::Host &h, VokPicture p) {
                         // 32768 is the first width beyond the signed 16-bit range, and the 1-bit
                         // source makes drawing necessary, so the limit applies.
                         Override(h, p, [](PictureDescription &d) { d.width = 32768; });
                     },
                     {},
                     false},
        DepthFailure{"TallerThan32767",
                     24,
                     32,
                     [](host::Host &h, VokPicture p) {
                         Override(h, p, [](PictureDescription &d) { d.height = 40000; });
                     },
                     {},
                     false},
        DepthFailure{"ZeroWidth",
                     1,
                     0,
                     [](host::Host &h, VokPicture p) {
                         Override(h, p, [](PictureDescription &d) { d.width = 0; });
                     },
                     {},
                     false},
        DepthFailure{"NegativeHeight",
                     1,
                     0,
                     [](host::Host &h, VokPicture p) {
                         // A negative height is a failure here, not a sign of top-down rows.
                         Override(h, p, [](PictureDescription &d) { d.height = -3; });
                     },
                     {},
                     false},
        DepthFailure{"DepthTheHostCannotMake", 24, 8, nullptr, {}, true},
        DepthFailure{"NegativeDepth", 24, -24, nullptr, {}, true},
        DepthFailure{"NewPictureRefused",
                     1,
                     0,
                     [](host::Host &h, VokPicture) {
                         h.SetNewPictureFilter([](int32_t, int32_t, int32_t) { return false; });
                     },
                     {},
                     true},
        DepthFailure{"HostWithoutNewPicture", 1, 0, nullptr, {"newPicture"}, false},
        DepthFailure{
            "HostWithoutPictureGraphics", 1, 0, nullptr, {"pluginPictureGraphicsGetter"}, true},
        DepthFailure{"HostWithoutGraphicsDC", 1, 0, nullptr, {"REALGraphicsDC"}, true},
        DepthFailure{
            "HostWithoutDrawPicturePrimitive", 1, 0, nullptr, {"drawPicturePrimitive"}, false},
        DepthFailure{"HostWithoutDescriptions",
                     24,
                     0,
                     nullptr,
                     {"lockPictureDescription", "REALLockPictureDescription"},
                     false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DepthTest, NilSourceIsNil) {
    Start();
    H().ClearServiceCalls();
    // Nil is answered before any service is called, so the log stays empty.
    EXPECT_EQ(Compatible(nullptr), nullptr);
    EXPECT_EQ(Bits(nullptr, 32), nullptr);
    EXPECT_TRUE(H().serviceCalls().empty());
}

// The 1-bit source forces a drawing on a host of version 4.0, and the drawn picture is the answer
// without passing through REALBuildPictureFromDIB.
TEST_F(DepthTest, BuildingHostsGetTheDrawnPictureItself) {
    Start(Config(4.0));
    VokPicture src = Source(Colourful(4, 3, 1));
    H().ClearServiceCalls();
    VokPicture result = Compatible(src);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(CallsNamed(H(), {"REALBuildPictureFromDIB"}).empty());
    ExpectSameColours(H().Inspect(result), H().Inspect(src));
    Release({result, src});
}

}  // namespace
}  // namespace vok::test
