// A fixture for the plug-in logic compiled into the test: a fresh host, to
// which the test's own copy of the frame resolves.
//
// The frame copy's lazy slots keep what they first found for the whole run,
// so these tests use hosts with every service; missing services are tested
// on the built library, which each host loads afresh.
#pragma once

#include <string>

#include "support.h"
#include "vok/frame/resolver.h"

namespace vok::test {

class InProcessHost : public HostTest {
protected:
    void SetUp() override {
        StartHost(host::HostConfig{}, {});
        frame::StoreResolver(&host::Host::Resolve);
    }

    // The bytes and encoding of a string result, which is then released.
    struct Text {
        bool nil = true;
        std::string bytes;
        uint32_t encoding = 0;
    };
    Text Take(VokString s) {
        Text t;
        if (s == nullptr) return t;
        t.nil = false;
        t.bytes = H().StringBytes(s);
        t.encoding = H().StringEncoding(s);
        EXPECT_EQ(H().RefCount(s), 1);
        H().Release(s);
        return t;
    }
};

}  // namespace vok::test
