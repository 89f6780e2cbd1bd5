// System queries: user and host names with their capacity rules, the kernel's
// version, and memory figures, each against the system's own answer.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "vok/win32.h"

namespace {

// Compares Win32-style system queries with what the same machine reports through POSIX and Linux
// calls, so most expected values are worked out at run time. The name tests get their reference
// strings from two small helpers and follow one capacity variable, which carries the buffer size
// in and a length out. The version and memory tests fill most records with a byte pattern first,
// so a field left unset, or one written by a refused call, shows up. One memory test forks,
// because an address-space limit applies to the whole process.
static_assert(sizeof(OSVERSIONINFOA) == 148, "the version record is 148 bytes");

// Looks the name up by effective uid, not from the environment or the login session. A uid without
// a passwd entry gives the empty string, which the first test rejects before comparing.
std::string RealUserName() {
    const passwd *entry = getpwuid(geteuid());
    return entry != nullptr ? entry->pw_name : "";
}

std::string RealHostName() {
    char name[256] = {};
    // The size is one short of the zeroed array, so a name cut at the limit still ends in a NUL. A
    // failed call leaves the empty string.
    gethostname(name, sizeof name - 1);
    return name;
}

TEST(UserName, IsTheEffectiveUsersNameWithItsNulCounted) {
    const std::string expected = RealUserName();
    ASSERT_FALSE(expected.empty());
    char buffer[256];
    DWORD capacity = sizeof buffer;
    ASSERT_NE(GetUserNameA(buffer, &capacity), FALSE);
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(capacity, expected.size() + 1);
}

TEST(UserName, CapacityMustHoldTheNul) {
    const std::string expected = RealUserName();
    const DWORD needed = static_cast<DWORD>(expected.size() + 1);
    char buffer[256];

    std::memset(buffer, '#', sizeof buffer);
    // For a five-letter name, needed is 6: a capacity of 5 must fail, hand back 6 and leave the
    // buffer as it was.
    DWORD capacity = needed - 1;
    EXPECT_EQ(GetUserNameA(buffer, &capacity), FALSE);
    EXPECT_EQ(capacity, needed);
    EXPECT_EQ(buffer[0], '#');

    // No buffer and no capacity is the way to ask for the size: the call fails, yet the needed
    // count comes back.
    capacity = 0;
    EXPECT_EQ(GetUserNameA(nullptr, &capacity), FALSE);
    EXPECT_EQ(capacity, needed);

    capacity = needed;
    ASSERT_NE(GetUserNameA(buffer, &capacity), FALSE);
    EXPECT_EQ(capacity, needed);
    EXPECT_EQ(std::string(buffer), expected);
    // The name and its NUL fill indexes 0 to needed - 1, so this is the first byte that must keep
    // the '#'.
    EXPECT_EQ(buffer[needed], '#');

    EXPECT_EQ(GetUserNameA(buffer, nullptr), FALSE);
}

TEST(ComputerName, IsTheHostNameWithoutItsNulCounted) {
    const std::string expected = RealHostName();
    ASSERT_FALSE(expected.empty());
    char buffer[64] = {};
    DWORD capacity = 63;  // as the system-information plug-in asks
    // A name of 62 characters just fits, 62 + 1 being 63. Linux allows host names of up to 64, so
    // a longer one skips the test instead of failing it.
    if (expected.size() + 1 > capacity) {
        GTEST_SKIP() << "host name longer than the plug-in's buffer";
    }
    ASSERT_NE(GetComputerNameA(buffer, &capacity), FALSE);
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(capacity, expected.size());
}

TEST(ComputerName, CapacityMustHoldTheNul) {
    const std::string expected = RealHostName();
    const DWORD length = static_cast<DWORD>(expected.size());
    char buffer[256];

    std::memset(buffer, '#', sizeof buffer);
    DWORD capacity = length;  // no room for the NUL
    EXPECT_EQ(GetComputerNameA(buffer, &capacity), FALSE);
    EXPECT_EQ(capacity, length + 1);
    EXPECT_EQ(buffer[0], '#');

    capacity = length + 1;
    ASSERT_NE(GetComputerNameA(buffer, &capacity), FALSE);
    // The count means two things: a refused call reports the length with the NUL, a successful one
    // the length without it. GetUserNameA counts the NUL in both cases.
    EXPECT_EQ(capacity, length);
    EXPECT_EQ(std::string(buffer), expected);

    EXPECT_EQ(GetComputerNameA(buffer, nullptr), FALSE);
}

TEST(Version, ReportsTheKernelNeverWindows) {
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    unsigned major = 0, minor = 0, build = 0;
    // Two numbers are enough: a release such as "6.1-rc3" stops the scan at the dash and leaves
    // build at 0.
    ASSERT_GE(std::sscanf(system.release, "%u.%u.%u", &major, &minor, &build), 2);

    OSVERSIONINFOA info;
    std::memset(&info, 0xAB, sizeof info);
    // The size is an input, so it has to be set after the fill has overwritten it.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_NE(GetVersionExA(&info), FALSE);
    EXPECT_EQ(info.dwOSVersionInfoSize, sizeof info);
    EXPECT_EQ(info.dwMajorVersion, major);
    EXPECT_EQ(info.dwMinorVersion, minor);
    EXPECT_EQ(info.dwBuildNumber, build);
    EXPECT_EQ(info.dwPlatformId, VOK_PLATFORM_ID_NATIVE);
    // Windows itself uses the platform numbers 0 to 2, so a larger one cannot be mistaken for any
    // of them.
    EXPECT_GT(info.dwPlatformId, 2u);
    EXPECT_STREQ(info.szCSDVersion, system.sysname);
    // For "Linux" this covers index 5 to the end of the array. A copy that stopped at the NUL
    // would leave 0xAB behind it.
    for (size_t i = std::strlen(system.sysname); i < sizeof info.szCSDVersion; ++i) {
        ASSERT_EQ(info.szCSDVersion[i], 0) << "byte " << i;
    }
}

TEST(Version, RecordSizeMustBeExact) {
    // 147 and 149 lie on either side of the right size, and 156 is the size of the longer
    // OSVERSIONINFOEXA record.
    for (DWORD size : {0u, 147u, 149u, 156u}) {
        OSVERSIONINFOA info;
        std::memset(&info, 0xAB, sizeof info);
        info.dwOSVersionInfoSize = size;
        EXPECT_EQ(GetVersionExA(&info), FALSE) << size;
        EXPECT_EQ(info.dwMajorVersion, 0xABABABABu);
    }
    EXPECT_EQ(GetVersionExA(nullptr), FALSE);
}

// The kernel counts memory in units of mem_unit bytes. The count is widened before the
// multiplication so the product cannot overflow 32 bits, and a unit of 0 is taken as 1.
std::uint64_t Scaled(unsigned long count, unsigned unit) {
    return static_cast<std::uint64_t>(count) * (unit != 0 ? unit : 1);
}

TEST(MemoryStatus, FiguresAreTheSystems) {
    struct sysinfo system {};
    ASSERT_EQ(sysinfo(&system), 0);
    MEMORYSTATUS status;
    std::memset(&status, 0xAB, sizeof status);
    // Here the length is purely an output: the call must fill it in even from 0, unlike the
    // extended form, which checks it.
    status.dwLength = 0;
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
    const std::uint64_t total = Scaled(system.totalram, system.mem_unit);
    const std::uint64_t swap = Scaled(system.totalswap, system.mem_unit);
    EXPECT_EQ(status.dwTotalPhys, total);
    EXPECT_EQ(status.dwTotalPageFile, total + swap);
    EXPECT_GT(status.dwAvailPhys, 0u);
    // Available memory changes from moment to moment, so it is only bounded, while the totals are
    // compared exactly.
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_LE(status.dwAvailPageFile, status.dwTotalPageFile);
    EXPECT_LE(status.dwMemoryLoad, 100u);

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    if (limit.rlim_cur == RLIM_INFINITY) {
#if defined(__x86_64__) && !defined(__ILP32__)
        EXPECT_EQ(status.dwTotalVirtual, SIZE_T{1} << 47);  // 128 TiB
#endif
    } else {
        EXPECT_EQ(status.dwTotalVirtual, static_cast<SIZE_T>(limit.rlim_cur));
    }
    EXPECT_GT(status.dwAvailVirtual, 0u);
    EXPECT_LT(status.dwAvailVirtual, status.dwTotalVirtual);
    GlobalMemoryStatus(nullptr);  // ignored, not a crash
}

TEST(MemoryStatus, AddressSpaceLimitIsTheTotalVirtual) {
    // In a child, so the limit does not reach the test process. The child
    // makes no allocation after setting it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // 3 TiB is also well below the 128 TiB expected without a limit and does not fit in 32
        // bits, so neither an ignored limit nor a truncated one can pass.
        const rlim_t wanted = rlim_t{3} << 40;  // far above what the child maps
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) {
            // _exit skips the exit handlers and stdio buffers inherited from the parent. Status 3
            // means the limit could not be set, 1 a wrong total and 0 a match.
            _exit(3);
        }
        limit.rlim_cur = wanted;
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(3);
        }
        MEMORYSTATUS status{};
        GlobalMemoryStatus(&status);
        _exit(status.dwTotalVirtual == static_cast<SIZE_T>(wanted) ? 0 : 1);
    }
    int outcome = 0;
    ASSERT_EQ(waitpid(child, &outcome, 0), child);
    ASSERT_TRUE(WIFEXITED(outcome));
    if (WEXITSTATUS(outcome) == 3) {
        GTEST_SKIP() << "cannot set an address-space limit here";
    }
    EXPECT_EQ(WEXITSTATUS(outcome), 0);
}

TEST(MemoryStatus, ExtendedFormNeedsItsOwnLength) {
    MEMORYSTATUSEX status{};
    // The shorter record's length must be refused, and the zeroed total shows that nothing was
    // filled in.
    status.dwLength = sizeof(MEMORYSTATUS);
    EXPECT_EQ(GlobalMemoryStatusEx(&status), FALSE);
    EXPECT_EQ(status.ullTotalPhys, 0u);
    EXPECT_EQ(GlobalMemoryStatusEx(nullptr), FALSE);

    status.dwLength = sizeof status;
    ASSERT_NE(GlobalMemoryStatusEx(&status), FALSE);
    MEMORYSTATUS plain{};
    GlobalMemoryStatus(&plain);
    EXPECT_EQ(status.dwLength, sizeof status);
    EXPECT_EQ(status.ullTotalPhys, plain.dwTotalPhys);
    EXPECT_EQ(status.ullTotalPageFile, plain.dwTotalPageFile);
    EXPECT_EQ(status.ullTotalVirtual, plain.dwTotalVirtual);
    EXPECT_EQ(status.ullAvailExtendedVirtual, 0u);
}

}  // namespace
