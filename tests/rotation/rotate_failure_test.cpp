// Pictures and hosts for which the three methods answer nil: every lock
// given back, every picture made released, nothing reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "rotation_fixture.h"
#include "vok/win32.h"

namespace vok::test {
namespace {

using Call = std::function<VokPicture(RotationTest &, VokPicture, VokObject)>;

// The name is more than a label for messages: the tests below skip calls by it ("no turn",
// "FlipHorizontal"), so renaming an entry also means changing those lists.
struct MethodCall {
    const char *name;
    Call call;
};

// Each method in the forms that reach its different paths.
std::vector<MethodCall> MethodCalls() {
    // The lambdas receive the fixture as an argument because the table is built outside any test.
    // The 90, 0 and 30 degree angles select the exact, the unturned and the general path, and the
    // method value 0 or 1 selects the sampling of the general one.
    return {
        {"quarter turn", [](RotationTest &t, VokPicture p,
                            VokObject h) { return t.Rotate(p, 90.0, 0x00FFFFFF, 0, h); }},
        {"no turn", [](RotationTest &t, VokPicture p,
                       VokObject h) { return t.Rotate(p, 0.0, 0x00FFFFFF, 0, h); }},
        {"nearest", [](RotationTest &t, VokPicture p,
                       VokObject h) { return t.Rotate(p, 30.0, 0x00FFFFFF, 0, h); }},
        {"bilinear", [](RotationTest &t, VokPicture p,
                        VokObject h) { return t.Rotate(p, 30.0, 0x00FFFFFF, 1, h); }},
        {"FlipHorizontal",
         [](RotationTest &t, VokPicture p, VokObject h) { return t.FlipHorizontal(p, h); }},
        {"FlipVertical",
         [](RotationTest &t, VokPicture p, VokObject h) { return t.FlipVertical(p, h); }},
    };
}

class RotationFailure : public RotationTest {
protected:
    // Runs every method on a source made from `picture`, after `prepare` has
    // spoiled it (or the host); each must answer nil, report nothing and
    // leave only the source and the handler alive. `except` names the calls
    // that legitimately succeed for this source.
    void ExpectNilFromEveryMethod(const host::PictureRecipe &picture,
                                  const std::function<void(host::Host &, VokPicture)> &prepare,
                                  std::initializer_list<std::string> except = {}) {
        // Every method gets a fresh host, because `prepare` may leave the source or the host's
        // settings spoiled for whatever runs next.
        for (const MethodCall &m : MethodCalls()) {
            if (std::find(except.begin(), except.end(), m.name) != except.end()) continue;
            Start();
            VokPicture src = Source(picture);
            VokObject handler = H().NewProgressHandler();
            // This runs after the source and the handler exist, so both are made under sound
            // settings and only the method under test meets the damage.
            prepare(H(), src);
            EXPECT_EQ(m.call(*this, src, handler), nullptr) << m.name;
            EXPECT_TRUE(H().ProgressReports(handler).empty()) << m.name;
            // The two live objects are the source and the handler. A result that was made but not
            // released would raise the count to 3, and a reference kept on the source would show
            // in the next check.
            EXPECT_EQ(H().LiveObjectCount(), 2u) << m.name;
            EXPECT_EQ(H().RefCount(src), 1) << m.name;
            Release({handler, src});
            // The audit is read after the last two objects are released, so what it reports is not
            // merely the test's own objects still being alive.
            const auto problems = H().AuditProblems();
            EXPECT_TRUE(problems.empty())
                << m.name << ": " << (problems.empty() ? "" : problems[0]);
            ExpectAuditProblems();
            // The host goes before the next pass starts its own.
            host_.reset();
        }
    }
};

// Three pixels wide and two rows high, which is what makes the edited sizes below wrong.
host::PictureRecipe Small32() { return Picture32(ThreeByTwo()); }

TEST_F(RotationFailure, NilSourceGivesNil) {
    Start();
    VokObject handler = H().NewProgressHandler();
    // Even the call without a turn has to answer nil here, although it normally hands back its
    // source.
    for (const MethodCall &m : MethodCalls())
        EXPECT_EQ(m.call(*this, nullptr, handler), nullptr) << m.name;
    EXPECT_TRUE(H().ProgressReports(handler).empty());
    Release({handler});
}

TEST_F(RotationFailure, SpoiledSourcesGiveNil) {
    using Edit = std::function<void(PictureDescription &)>;
    // `makeEdit` is a factory, not the edit itself, so that a case can prepare something new each
    // time it is applied. The first case needs this: it obtains a freed handle for every method
    // call instead of sharing one made when the table was built.
    struct Case {
        const char *name;
        std::function<Edit()> makeEdit;
    };
    // Wraps a fixed edit as a factory that returns the same edit each time, for the cases that
    // need no preparation.
    auto edit = [](Edit e) { return [e] { return e; }; };
    const Case cases[] = {
        {"memory not lockable",
         [] {
             HGLOBAL freed = FreedHandle();
             return Edit([freed](PictureDescription &d) { d.pictureData = freed; });
         }},
        {"no memory handle", edit([](PictureDescription &d) { d.pictureData = nullptr; })},
        {"height 0", edit([](PictureDescription &d) { d.height = 0; })},
        {"width 0", edit([](PictureDescription &d) { d.width = 0; })},
        {"negative height", edit([](PictureDescription &d) { d.height = -2; })},
        {"taller than the memory", edit([](PictureDescription &d) { d.height = 4000; })},
        {"wider than the stride", edit([](PictureDescription &d) { d.width = 4; })},
    };
    // The sizes are wrong against 3 x 2 pixels of 4 bytes: 4000 rows of 12 bytes would need 48000
    // bytes where the pixels fill 24, and a width of 4 is one pixel more than a row holds.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNilFromEveryMethod(Small32(), [&](host::Host &h, VokPicture p) {
            h.OverrideDescription(p, c.makeEdit());
        });
    }
}

TEST_F(RotationFailure, DepthsThatAreNotHandledGiveNil) {
    host::PictureRecipe picture24 = Small32();
    // The stride and the pixels were laid out for 32-bit rows, so both are reset together with the
    // depth.
    picture24.depth = 24;
    picture24.stride = 0;
    picture24.pixels.clear();
    ExpectNilFromEveryMethod(picture24, [](host::Host &, VokPicture) {});
    host::PictureRecipe picture1;
    picture1.width = 10;
    picture1.height = 2;
    picture1.depth = 1;
    // FlipHorizontal mirrors 1-bit pictures; nothing else takes them.
    ExpectNilFromEveryMethod(picture1, [](host::Host &, VokPicture) {}, {"FlipHorizontal"});
}

TEST_F(RotationFailure, ResultsTheHostCannotMakeGiveNil) {
    ExpectNilFromEveryMethod(
        Small32(),
        [](host::Host &h, VokPicture) {
            // Refuses every size and depth asked for. The call without a turn is left out because
            // it answers the source and never asks for a new picture.
            h.SetNewPictureFilter([](int32_t, int32_t, int32_t) { return false; });
        },
        {"no turn"});
}

TEST_F(RotationFailure, HostWithoutNewPictureGivesNil) {
    for (const MethodCall &m : MethodCalls()) {
        if (std::string(m.name) == "no turn") continue;
        // A missing service has to be configured before the host starts, so this test cannot use
        // the shared helper, which starts a default host itself.
        host::HostConfig config = Config();
        config.missingServices = {"newPicture"};
        Start(config);
        VokPicture src = Source(Small32());
        EXPECT_EQ(m.call(*this, src, nullptr), nullptr) << m.name;
        // A failed lookup must not be remembered: the second call has to ask the host exactly once
        // more, and again answer nil.
        const int lookups = H().LookupCount("newPicture");
        EXPECT_EQ(m.call(*this, src, nullptr), nullptr) << m.name;
        EXPECT_EQ(H().LookupCount("newPicture"), lookups + 1) << m.name;
        Release({src});
        TearDown();
    }
}

// The result is made, then described as a section whose handle is really a
// global-memory block: neither lock form can read it, so the result is
// released again.
TEST_F(RotationFailure, ResultsThatCannotBeLockedAreReleasedAndGiveNil) {
    ExpectNilFromEveryMethod(Small32(),
                             [](host::Host &h, VokPicture) {
                                 // The type is switched only when a method asks for its result, so
                                 // until then the source is described as usual. Returning true
                                 // lets the result be made, and the helper's count of two live
                                 // objects then shows that it was released again.
                                 h.SetNewPictureFilter([&h](int32_t, int32_t, int32_t) {
                                     h.mutableConfig().packedPictureType = VOK_PICTURE_TYPE_SECTION;
                                     return true;
                                 });
                             },
                             {"no turn"});
}

}  // namespace
}  // namespace vok::test
