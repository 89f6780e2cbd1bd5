// Service slots: a missing service yields its default and is looked up again
// on every call; a present one is looked up once.
#include <gtest/gtest.h>

#include "support.h"

namespace vok::test {
namespace {

class FrameServices : public HostTest {
protected:
    void Start(host::HostConfig config) {
        host_ = std::make_unique<host::Host>(config);
        H().LoadPlugin(TestPluginPath("VokFixture"));
    }
};

TEST_F(FrameServices, MissingServiceIsLookedUpAgainOnEveryCall) {
    host::HostConfig config;
    config.missingServices = {"newPicture"};
    Start(config);
    // Counts from 1 so that the number of the call is also the number of lookups expected after
    // it.
    for (int call = 1; call <= 3; ++call) {
        EXPECT_EQ(H().Call("FixtureNewPicture", {host::Value::Int(2), host::Value::Int(2)}).object,
                  nullptr);
        EXPECT_EQ(H().LookupCount("newPicture"), call);
    }
}

TEST_F(FrameServices, PresentServiceIsLookedUpOnce) {
    Start({});
    for (int call = 0; call < 3; ++call) {
        VokPicture p =
            H().Call("FixtureNewPicture", {host::Value::Int(3), host::Value::Int(2)}).object;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(H().Inspect(p).width, 3);
        // The picture arrives with a single reference that now belongs to the test, which must
        // release it.
        EXPECT_EQ(H().RefCount(p), 1);
        H().Release(p);
    }
    EXPECT_EQ(H().LookupCount("newPicture"), 1);
}

TEST_F(FrameServices, EagerSlotsAreFilledOnceAtRegistration) {
    Start({});
    // This lookup took place while the plug-in loaded, before any method was called.
    EXPECT_EQ(H().LookupCount("REALLockObject"), 1);
    VokPicture p = H().NewPicture({});
    for (int k = 0; k < 3; ++k) {
        VokObject same = H().Call("FixtureSame", {host::Value::Object(p)}).object;
        EXPECT_EQ(same, p);
    }
    // One reference from NewPicture and one from each of the three FixtureSame calls, hence the
    // four releases below.
    EXPECT_EQ(H().RefCount(p), 4);
    EXPECT_EQ(H().LookupCount("REALLockObject"), 1);
    for (int k = 0; k < 4; ++k) H().Release(p);
}

TEST_F(FrameServices, MissingEagerServiceIsNeverCalled) {
    host::HostConfig config;
    config.missingServices = {"REALLockObject"};
    Start(config);
    VokPicture p = H().NewPicture({});
    EXPECT_EQ(H().Call("FixtureSame", {host::Value::Object(p)}).object, p);
    // With no lock service FixtureSame hands back the object without adding a reference, so a
    // single release is enough.
    EXPECT_EQ(H().RefCount(p), 1);
    EXPECT_EQ(H().LookupCount("REALLockObject"), 1);
    H().Release(p);
}

TEST_F(FrameServices, ObjectDataOffsetReadsPointData) {
    // The two versions place instance data at different offsets, 24 and 28, so an offset fixed in
    // the plug-in would fail in one of the rounds.
    for (double version : {5.0, 5.2}) {
        host::HostConfig config;
        config.version = version;
        Start(config);
        int32_t xy[2] = {7, 9};
        std::vector<uint8_t> data(reinterpret_cast<uint8_t *>(xy),
                                  reinterpret_cast<uint8_t *>(xy) + 8);
        VokObject point = H().NewPlainObject(data);
        // The answer packs both coordinates: 7 * 1000 + 9 = 7009.
        EXPECT_EQ(H().Call("FixtureReadPoint", {host::Value::Object(point)}).integer, 7009)
            << version;
        EXPECT_EQ(H().Call("FixtureReadPoint", {host::Value::Object(nullptr)}).integer, -1);
        H().Release(point);
        // Checked inside the loop because each round has a host of its own, which is ended on the
        // next line.
        EXPECT_TRUE(H().AuditProblems().empty());
        host_.reset();
    }
}

}  // namespace
}  // namespace vok::test
