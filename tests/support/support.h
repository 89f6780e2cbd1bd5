// Test helpers shared by every test group: where the built plug-ins are, and
// a fixture that runs each test in a fresh host and audits it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vok/host/host.h"
#include "vok/win32.h"

namespace vok::test {

// The folder of the built plug-in libraries (../plugins beside the test
// executable's folder).
std::string PluginFolder();
// Full path of a built plug-in, e.g. PluginPath("VokEffects").
std::string PluginPath(const std::string &name);
// Full path of a plug-in built only for the tests (test-plugins/ beside plugins/).
std::string TestPluginPath(const std::string &name);

// The current host's entry point of a service, as a plug-in would get it.
template <typename Fn>
Fn Service(const char *name) {
    return reinterpret_cast<Fn>(host::Host::Resolve(name));
}

// `count` random bytes drawn from `random`.
inline std::vector<uint8_t> RandomBytes(std::mt19937 &random, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t &b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// A global-memory handle that GlobalLock refuses: a block freed again.
inline HGLOBAL FreedHandle() {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
    GlobalFree(h);
    return h;
}

// Names of the service calls logged so far, in order, kept to `names`.
inline std::vector<std::string> CallsNamed(const host::Host &h,
                                           const std::vector<std::string> &names) {
    std::vector<std::string> out;
    for (const auto &c : h.serviceCalls())
        for (const auto &n : names)
            if (c.service == n) out.push_back(c.service);
    return out;
}

// Each test gets its own host; TearDown releases nothing on the test's behalf
// and fails the test if the host's audit finds anything (leaked objects,
// unbalanced locks, changed sources, protocol errors), unless the test said
// it expects problems.
class HostTest : public ::testing::Test {
protected:
    // Starts a host with `config` and loads the named plug-ins.
    void StartHost(const host::HostConfig &config, const std::vector<std::string> &plugins);
    void StartHost(const std::vector<std::string> &plugins) {
        StartHost(host::HostConfig{}, plugins);
    }
    void TearDown() override;

    // The test asserts on the audit itself; TearDown does not check it.
    void ExpectAuditProblems() { auditChecked_ = true; }

    host::Host &H() { return *host_; }
    std::unique_ptr<host::Host> host_;

private:
    bool auditChecked_ = false;
};

}  // namespace vok::test
