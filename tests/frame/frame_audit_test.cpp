// The host's audit catches what a faulty plug-in does: a leaked object, a
// release it did not own, an unbalanced description lock, a wrongly typed handle.
#include <gtest/gtest.h>

#include <algorithm>

#include "support.h"
#include "vok/win32.h"

namespace vok::test {
namespace {

using host::Value;

// True if at least one message contains the text, so an empty list gives false. The tests drive
// the fixture's entry points through a new host and then search one of two lists: violations(),
// noted as a bad call happens, or AuditProblems(), worked out when asked.
bool Mentions(const std::vector<std::string> &problems, const std::string &text) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string &p) { return p.find(text) != std::string::npos; });
}

class FrameAudit : public HostTest {
protected:
    // A new host for each test keeps counts and handle numbers independent, which the checks for
    // "#1" rely on.
    void SetUp() override {
        host_ = std::make_unique<host::Host>();
        H().LoadPlugin(TestPluginPath("VokFixture"));
    }
};

TEST_F(FrameAudit, CleanCallLeavesNothing) {
    VokPicture p = H().Call("FixtureNewPicture", {Value::Int(1), Value::Int(1)}).object;
    H().Release(p);
    EXPECT_TRUE(H().AuditProblems().empty());
}

TEST_F(FrameAudit, ReportsLeakedObject) {
    ExpectAuditProblems();
    // The result 1 proves that a picture was really made, so there is something to leak.
    EXPECT_EQ(H().Call("FixtureLeak", {Value::Int(4)}).integer, 1);
    auto problems = H().AuditProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(Mentions(problems, "Picture #")) << problems[0];
    EXPECT_TRUE(Mentions(problems, "still alive with 1 references"));
}

TEST_F(FrameAudit, ReportsReleaseBelowZero) {
    ExpectAuditProblems();
    VokPicture p = H().NewPicture({});
    H().Call("FixtureDoubleRelease", {Value::Object(p)});
    EXPECT_FALSE(H().IsAlive(p));
    // Exactly one violation, because the first of the two releases was legitimate.
    ASSERT_EQ(H().violations().size(), 1u);
    EXPECT_TRUE(Mentions(H().violations(), "REALUnlockObject: release below zero"));
}

TEST_F(FrameAudit, ReportsUnbalancedDescriptionLock) {
    ExpectAuditProblems();
    host::PictureRecipe recipe;
    recipe.width = 6;
    VokPicture p = H().NewPicture(recipe);
    EXPECT_EQ(H().Call("FixtureLockOnly", {Value::Object(p)}).integer, 6);
    // Passing false leaves out objects that are still alive, since the test itself still holds p.
    auto problems = H().AuditProblems(false);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(Mentions(problems, "description locked 1 times"));
    // Releasing while locked is a separate offence, recorded in violations() at that moment.
    H().Release(p);
    EXPECT_TRUE(Mentions(H().violations(), "released while its description is locked"));
}

TEST_F(FrameAudit, ReportsWronglyTypedAndDeadHandles) {
    ExpectAuditProblems();
    VokString s = H().NewString("text");
    H().Call("FixtureLockOnly", {Value::Object(s)});
    EXPECT_TRUE(
        Mentions(H().violations(), "lockPictureDescription: handle #1 is a String, not a Picture"));
    // The variable keeps its handle value after the release, so the next call passes a dead
    // handle.
    H().Release(s);
    H().ClearViolations();
    H().Call("FixtureLockOnly", {Value::Object(s)});
    EXPECT_TRUE(Mentions(H().violations(), "dead handle #1"));
}

TEST_F(FrameAudit, ReportsChangedWatchedPicture) {
    ExpectAuditProblems();
    VokPicture p = H().NewPicture({});
    H().WatchUnchanged(p);
    // A baseline: the watch alone reports nothing, so the later problem must come from the write.
    EXPECT_TRUE(H().AuditProblems(false).empty());
    // Write one pixel byte through the services, as a faulty effect would into its source.
    auto lock =
        reinterpret_cast<lockPictureDescriptionFn>(host::Host::Resolve("lockPictureDescription"));
    auto unlock = reinterpret_cast<unlockPictureDescriptionFn>(
        host::Host::Resolve("unlockPictureDescription"));
    PictureDescription d{};
    lock(p, &d);
    auto *memory = static_cast<uint8_t *>(GlobalLock(d.pictureData));
    ASSERT_NE(memory, nullptr);
    // Flipping all the bits changes the byte whatever it held, which storing a constant would not
    // guarantee.
    memory[40] ^= 0xFF;
    GlobalUnlock(d.pictureData);
    // Both locks are undone before the audit, so the changed picture is the only problem left to
    // report.
    unlock(p);
    auto problems = H().AuditProblems(false);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(Mentions(problems, "watched picture changed"));
    H().Release(p);
}

}  // namespace
}  // namespace vok::test
