// References, handles the host does not know, and progress handlers.
#include <gtest/gtest.h>

#include "object_arena.h"
#include "support.h"

namespace vok::test {
namespace {

class HostObjects : public HostTest {
protected:
    void SetUp() override { host_ = std::make_unique<host::Host>(); }
};

TEST_F(HostObjects, ReferencesCountUpAndDown) {
    VokPicture p = H().NewPicture({});
    Service<REALLockObjectFn>("REALLockObject")(p);
    EXPECT_EQ(H().RefCount(p), 2);
    Service<REALUnlockObjectFn>("REALUnlockObject")(p);
    Service<REALUnlockObjectFn>("REALUnlockObject")(p);
    EXPECT_FALSE(H().IsAlive(p));
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

TEST_F(HostObjects, UnknownHandleIsReportedNotFollowed) {
    ExpectAuditProblems();
    int local = 0;
    Service<REALUnlockObjectFn>("REALUnlockObject")(reinterpret_cast<VokObject>(&local));
    Service<REALLockObjectFn>("REALLockObject")(reinterpret_cast<VokObject>(&local));
    EXPECT_EQ(H().violations(), (std::vector<std::string>{"REALUnlockObject: unknown handle",
                                                          "REALLockObject: unknown handle"}));
}

TEST_F(HostObjects, ProgressHandlerImplementsTheInterface) {
    std::vector<int32_t> seen;
    VokObject handler =
        H().NewProgressHandler([&](int32_t v, int32_t t) { seen.push_back(v * 100 + t); });
    VokObject other = H().NewString("not a handler");
    auto routine = Service<GetInterfaceRoutineFn>("GetInterfaceRoutine");
    auto onProgress =
        reinterpret_cast<OnProgressFn>(routine(handler, "IProgressHandler", "OnProgress"));
    ASSERT_NE(onProgress, nullptr);
    EXPECT_EQ(routine(other, "IProgressHandler", "OnProgress"), nullptr);
    EXPECT_EQ(routine(handler, "IProgressHandler", "Other"), nullptr);
    onProgress(handler, 20, 45);
    onProgress(handler, 45, 45);
    EXPECT_EQ(seen, (std::vector<int32_t>{2045, 4545}));
    EXPECT_EQ(H().ProgressReports(handler),
              (std::vector<std::pair<int32_t, int32_t>>{{20, 45}, {45, 45}}));
    H().Release(handler);
    H().Release(other);
}

TEST_F(HostObjects, ObjectLayoutFollowsTheVersion) {
    for (double version : {4.0, 5.0, 5.2, 5.5, 6.0}) {
        host_.reset();
        host::HostConfig config;
        config.version = version;
        host_ = std::make_unique<host::Host>(config);
        VokObject o = H().NewPlainObject({1, 2, 3, 4});
        EXPECT_EQ(H().InstanceData(o) - reinterpret_cast<uint8_t *>(o), version == 5.2 ? 28 : 24);
        EXPECT_EQ(H().InstanceData(o)[2], 3);
        H().Release(o);
    }
}

TEST_F(HostObjects, VariantsHoldValuesAndAReferenceOnObjects) {
    VokObject number = H().NewVariant(host::Value::Dbl(2.5));
    EXPECT_EQ(H().KindOf(number), "Variant");
    EXPECT_EQ(H().VariantValue(number).number, 2.5);
    VokString text = H().NewString("day");
    VokObject holder = H().NewVariant(host::Value::Object(text));
    EXPECT_EQ(H().RefCount(text), 2);
    EXPECT_EQ(H().VariantValue(holder).object, text);
    H().Release(holder);
    EXPECT_EQ(H().RefCount(text), 1);
    H().Release(text);
    H().Release(number);
}

// A host serving one independent run after another forgets the dead between
// runs: their handles become unknown, the living stay as they were, and a
// forgotten block is handed out again (zero-filled) only once more than the
// quarantine of blocks of its size has been given back after it.
TEST_F(HostObjects, ForgottenDeadObjectsBecomeUnknownAndTheirBlocksWaitBeforeReuse) {
    ExpectAuditProblems();
    auto lock = Service<REALLockObjectFn>("REALLockObject");
    VokString kept = H().NewString("kept");
    VokObject dead = H().NewPlainObject({1, 2, 3, 4});  // a 32-byte block, as a string's
    const int64_t deadId = H().IdOf(dead);
    H().Release(dead);
    lock(dead);
    H().ForgetDeadObjects();
    lock(dead);
    EXPECT_EQ(H().violations(),
              (std::vector<std::string>{"REALLockObject: dead handle #" + std::to_string(deadId),
                                        "REALLockObject: unknown handle"}));
    EXPECT_EQ(H().KindOf(dead), "");
    EXPECT_EQ(H().IdOf(dead), 0);
    EXPECT_EQ(H().StringBytes(kept), "kept");
    EXPECT_EQ(H().RefCount(kept), 1);
    EXPECT_EQ(H().LiveObjectCount(), 1u);

    // `dead` and then quarantined - 1 more blocks wait: not enough yet.
    const size_t quarantined = host::ObjectArena::kQuarantineBytes / 32;
    for (size_t n = 1; n < quarantined; ++n) H().Release(H().NewPlainObject({}));
    H().ForgetDeadObjects();
    VokObject last = H().NewPlainObject({});
    EXPECT_NE(last, dead);
    EXPECT_GT(H().IdOf(last), deadId);
    H().Release(last);
    H().ForgetDeadObjects();
    VokObject again = H().NewPlainObject({});
    EXPECT_EQ(again, dead);
    EXPECT_EQ(H().KindOf(again), "Object");
    EXPECT_EQ(H().RefCount(again), 1);
    const uint8_t *data = H().InstanceData(again);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    H().Release(again);
    H().Release(kept);
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

}  // namespace
}  // namespace vok::test
