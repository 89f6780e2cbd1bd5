// The six functions on the built library, answered from the real system and
// compared with the system asked here directly; and hosts lacking the
// string services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support.h"
#include "vok/win32.h"

#ifndef _WIN32
#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#endif

namespace vok::test {
namespace {

using host::HostConfig;
using host::Value;
using host::ValueKind;

// ---- The system, asked directly -------------------------------------------

std::string ExpectedUserName() {
#ifdef _WIN32
    char name[256];
    DWORD count = sizeof name;
    // GetUserNameA counts the terminator in the length it returns, so one is taken off: "alice"
    // comes back as 6 and gives 5 bytes.
    return GetUserNameA(name, &count) ? std::string(name, count - 1) : std::string();
#else
    // This looks up the effective user, not the real one. Without a password entry the result is
    // empty, which the names test rejects before comparing.
    const passwd *entry = getpwuid(geteuid());
    return entry != nullptr ? entry->pw_name : "";
#endif
}

std::string ExpectedComputerName() {
#ifdef _WIN32
    char name[64] = {};
    DWORD length = 63;
    // Unlike GetUserNameA, GetComputerNameA returns a length without the terminator, so nothing is
    // taken off here.
    return GetComputerNameA(name, &length) ? std::string(name, length) : std::string();
#else
    char name[256] = {};
    // The last byte is held back and stays zero, so the name is terminated even if gethostname
    // cuts it without adding one.
    if (gethostname(name, sizeof name - 1) != 0) return "";
    std::string text(name);
    // 63 bytes offered hold 62 characters and the terminator; a longer name fails.
    return text.size() <= 62 ? text : "";
#endif
}

struct PlatformFacts {
    std::string name;
    std::string versionText;
};

// A failed system call gives empty facts; the platform test asserts a non-empty name first, so it
// cannot pass by comparing two failures.
PlatformFacts ExpectedPlatform() {
#ifdef _WIN32
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info)) return {};
    const char *names[] = {"Win32s", "Windows", "Windows NT"};
    // Platform ids 0 to 2 index the table. The bound keeps a higher id from reading past it; such
    // an id gives an empty name and a version text that starts with the blank.
    std::string name = info.dwPlatformId <= 2 ? names[info.dwPlatformId] : "";
    return {name, name + " " + std::to_string(static_cast<int32_t>(info.dwMajorVersion)) + "." +
                      std::to_string(static_cast<int32_t>(info.dwMinorVersion))};
#else
    utsname system{};
    if (uname(&system) != 0) return {};
    // The first two numbers of the release, e.g. "6.1" of "6.1.0-18-amd64".
    char *end = nullptr;
    // strtoul leaves end at the first character that is not part of the number. For
    // "6.1.0-18-amd64" that is the first dot, so the second call starts at "1" and stops at the
    // next dot. A release without a dot after the major number gets minor 0.
    unsigned long major = std::strtoul(system.release, &end, 10);
    unsigned long minor = *end == '.' ? std::strtoul(end + 1, nullptr, 10) : 0;
    return {system.sysname, std::string(system.sysname) + " " + std::to_string(major) + "." +
                                std::to_string(minor)};
#endif
}

double ExpectedPhysicalBytes() {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? static_cast<double>(status.ullTotalPhys) : -1.0;
#else
    // The struct keyword is needed because a function of the same name hides the type.
    struct sysinfo system {};
    if (sysinfo(&system) != 0) return -1.0;
    // totalram counts units of mem_unit bytes. It is widened to 64 bits before the multiplication,
    // so the product does not wrap where unsigned long has 32 bits.
    return static_cast<double>(static_cast<uint64_t>(system.totalram) * system.mem_unit);
#endif
}

// The process's user address space as the system's 64-bit query gives it.
double ExpectedVirtualBytes() {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx requires dwLength to be set before the call. The -1.0 for a failure can
    // never pass as a size, since the memory test asserts that the figure is positive.
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? static_cast<double>(status.ullTotalVirtual) : -1.0;
}

// ---- The plug-in, through the host -----------------------------------------

class SysinfoSystem : public HostTest {
protected:
    struct Text {
        bool nil = true;
        std::string bytes;
        uint32_t encoding = 0;
    };
    // A nil string still has kind Object, with a null pointer, so the kind is checked before the
    // early return. Bytes and encoding are copied out before Release. A count of 1 shows that the
    // caller holds the sole reference, and giving it back keeps the audit in TearDown from
    // reporting a leak.
    Text CallText(const char *function) {
        Value v = H().Call(function, {});
        EXPECT_EQ(v.kind, ValueKind::Object);
        Text t;
        if (v.object == nullptr) return t;
        t.nil = false;
        t.bytes = H().StringBytes(v.object);
        t.encoding = H().StringEncoding(v.object);
        EXPECT_EQ(H().RefCount(v.object), 1);
        H().Release(v.object);
        return t;
    }
    double CallNumber(const char *function) {
        Value v = H().Call(function, {});
        EXPECT_EQ(v.kind, ValueKind::Double);
        return v.number;
    }
};

TEST_F(SysinfoSystem, MemoryTotalsAreTheSystemsOwnFigures) {
    StartHost({"QelUsernamePlugin"});
    double physical = ExpectedPhysicalBytes();
    ASSERT_GT(physical, 0.0);
    EXPECT_EQ(CallNumber("PhysicalRAMQel"), physical);
    double address = ExpectedVirtualBytes();
    ASSERT_GT(address, 0.0);
    EXPECT_EQ(CallNumber("LogicalRAMQel"), address);
}

TEST_F(SysinfoSystem, NamesAreTheSystemsOwnWithEncodingZero) {
    StartHost({"QelUsernamePlugin"});
    std::string user = ExpectedUserName();
    ASSERT_FALSE(user.empty());
    Text userText = CallText("UsernameQel");
    ASSERT_FALSE(userText.nil);
    EXPECT_EQ(userText.bytes, user);  // no terminating zero
    EXPECT_EQ(userText.encoding, 0u);

    std::string computer = ExpectedComputerName();
    Text computerText = CallText("ComputernameQel");
    // An empty expected name stands for a failed query or a name too long for the plug-in's
    // buffer, and the plug-in must then answer nil.
    if (computer.empty()) {
        EXPECT_TRUE(computerText.nil);
    } else {
        ASSERT_FALSE(computerText.nil);
        EXPECT_EQ(computerText.bytes, computer);
        EXPECT_EQ(computerText.encoding, 0u);
    }
}

TEST_F(SysinfoSystem, PlatformNameAndVersionTextAreTheRunningSystems) {
    StartHost({"QelUsernamePlugin"});
    PlatformFacts facts = ExpectedPlatform();
    ASSERT_FALSE(facts.name.empty());
    Text name = CallText("OSNameQel");
    ASSERT_FALSE(name.nil);
    EXPECT_EQ(name.bytes, facts.name);
    EXPECT_EQ(name.encoding, 0x600u);
    Text version = CallText("OSVersionStrQel");
    ASSERT_FALSE(version.nil);
    EXPECT_EQ(version.bytes, facts.versionText);
    EXPECT_EQ(version.encoding, 0x600u);
#ifndef _WIN32
    EXPECT_EQ(version.bytes.find("Windows"), std::string::npos);  // never claims to be Windows
#endif
}

// Each string is built with its byte count and then marked, nothing more.
TEST_F(SysinfoSystem, StringsAreBuiltThenMarked) {
    StartHost({"QelUsernamePlugin"});
    struct Case {
        const char *function;
        int64_t encoding;
    };
    for (const Case &c :
         {Case{"UsernameQel", 0}, Case{"OSNameQel", 0x600}, Case{"OSVersionStrQel", 0x600}}) {
        SCOPED_TRACE(c.function);
        H().ClearServiceCalls();
        Value v = H().Call(c.function, {});
        ASSERT_NE(v.object, nullptr);
        // The length is taken from the result itself, so the check holds whatever user or system
        // the test runs on.
        int64_t length = static_cast<int64_t>(H().StringBytes(v.object).size());
        const auto &calls = H().serviceCalls();
        // This must be an assertion, as the lines below index both entries; a missing call would
        // otherwise read past the log.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].service, "REALBuildString");
        EXPECT_EQ(calls[0].arguments, (std::vector<int64_t>{length}));
        EXPECT_EQ(calls[1].service, "REALSetStringEncoding");
        // The first argument ties the marking to the very string that was returned. Release comes
        // last because the object is still needed here.
        EXPECT_EQ(calls[1].arguments, (std::vector<int64_t>{H().IdOf(v.object), c.encoding}));
        H().Release(v.object);
    }
}

TEST_F(SysinfoSystem, WithoutREALBuildStringEveryStringIsNil) {
    HostConfig config;
    // The service is removed before the plug-in loads, so the plug-in never sees a host that has
    // it.
    config.missingServices = {"REALBuildString"};
    StartHost(config, {"QelUsernamePlugin"});
    for (const char *function :
         {"UsernameQel", "ComputernameQel", "OSVersionStrQel", "OSNameQel"}) {
        // All four functions look up the same service, so the count is read afresh before each
        // call and only the difference is checked. A remembered failure would leave it unchanged.
        int before = H().LookupCount("REALBuildString");
        EXPECT_TRUE(CallText(function).nil) << function;
        EXPECT_EQ(H().LookupCount("REALBuildString"), before + 1)
            << function;  // asked again each call
    }
    // The memory functions return numbers and need no string service, so they must still work on
    // this host.
    EXPECT_EQ(CallNumber("PhysicalRAMQel"), ExpectedPhysicalBytes());
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

TEST_F(SysinfoSystem, WithoutREALSetStringEncodingStringsComeUnmarked) {
    HostConfig config;
    config.missingServices = {"REALSetStringEncoding"};
    StartHost(config, {"QelUsernamePlugin"});
    H().ClearServiceCalls();
    // Marking is optional where building is not: without the encoding service the text must still
    // arrive complete, not turn into nil.
    Text name = CallText("OSNameQel");
    ASSERT_FALSE(name.nil);
    EXPECT_EQ(name.bytes, ExpectedPlatform().name);
    EXPECT_EQ(name.encoding, 0u);  // the host's unmarked default
    Text user = CallText("UsernameQel");
    ASSERT_FALSE(user.nil);
    EXPECT_EQ(user.bytes, ExpectedUserName());
    for (const auto &call : H().serviceCalls()) EXPECT_NE(call.service, "REALSetStringEncoding");
}

}  // namespace
}  // namespace vok::test
