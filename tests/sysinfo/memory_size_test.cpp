// Memory totals from memory queries written here: the 64-bit query first,
// the 32-bit rule where only that one answers.
#include "memory_size.h"

#include <gtest/gtest.h>

namespace vok::sysinfo {
namespace {

// The answers are set by the test, the counters by the stubs. lengthsSet starts true and is only
// ever cleared by the stubs, so a single call with a wrong dwLength is enough to leave it false.
struct MemoryScript {
    BOOL exResult = TRUE;
    DWORDLONG exPhysical = 0;
    DWORDLONG exVirtual = 0;
    SIZE_T physical = 0;
    SIZE_T virtualSpace = 0;
    int exCalls = 0;
    int calls = 0;
    bool lengthsSet = true;
};
MemoryScript g_memory;

// The totals are stored even when the result is FALSE, so code that ignored the result would
// return exPhysical and be caught by the fallback test.
BOOL WINAPI ScriptedStatusEx(MEMORYSTATUSEX *status) {
    ++g_memory.exCalls;
    if (status->dwLength != sizeof(MEMORYSTATUSEX)) g_memory.lengthsSet = false;
    status->ullTotalPhys = g_memory.exPhysical;
    status->ullTotalVirtual = g_memory.exVirtual;
    return g_memory.exResult;
}

void WINAPI ScriptedStatus(MEMORYSTATUS *status) {
    ++g_memory.calls;
    if (status->dwLength != sizeof(MEMORYSTATUS)) g_memory.lengthsSet = false;
    status->dwTotalPhys = g_memory.physical;
    status->dwTotalVirtual = g_memory.virtualSpace;
}

class MemorySize : public ::testing::Test {
protected:
    // The stubs get no context argument and share one global script, so it is reset before each
    // test to keep answers and counts from carrying over.
    void SetUp() override { g_memory = MemoryScript{}; }
};

TEST_F(MemorySize, TheSixtyFourBitQueryGivesTotalsPastFourGibibytes) {
    // 24 * 2^30 is 25769803776 and 2^47 is 140737488355328. A double holds both exactly, so plain
    // equality is enough.
    g_memory.exPhysical = 24ull << 30;
    g_memory.exVirtual = 1ull << 47;
    MemoryQueries queries{&ScriptedStatusEx, &ScriptedStatus};
    EXPECT_EQ(PhysicalMemoryBytes(queries), 25769803776.0);
    EXPECT_EQ(VirtualMemoryBytes(queries), 140737488355328.0);
    EXPECT_EQ(g_memory.exCalls, 2);  // one query per function
    EXPECT_EQ(g_memory.calls, 0);
    EXPECT_TRUE(g_memory.lengthsSet);
}

// With only the 32-bit query, all 32 bits set read as 2^32 - 1, not -1.
TEST_F(MemorySize, TheThirtyTwoBitCountIsZeroExtended) {
    g_memory.physical = static_cast<SIZE_T>(0xFFFFFFFFu);
    // Only the top bit is set: read as signed this would be -2147483648 instead of 2147483648.
    g_memory.virtualSpace = static_cast<SIZE_T>(0x80000000u);
    MemoryQueries only32{nullptr, &ScriptedStatus};
    EXPECT_EQ(PhysicalMemoryBytes(only32), 4294967295.0);
    EXPECT_EQ(VirtualMemoryBytes(only32), 2147483648.0);
    EXPECT_EQ(g_memory.calls, 2);
    EXPECT_TRUE(g_memory.lengthsSet);

    // The two conversions are also checked on a record filled by hand, with no query involved.
    MEMORYSTATUS status{};
    status.dwTotalPhys = static_cast<SIZE_T>(0xFFFFFFFFu);
    status.dwTotalVirtual = static_cast<SIZE_T>(0xFFFFFFFFu);
    EXPECT_EQ(TotalPhysicalBytes(status), 4294967295.0);
    EXPECT_EQ(TotalVirtualBytes(status), 4294967295.0);
}

TEST_F(MemorySize, AFailingSixtyFourBitQueryFallsBackToTheThirtyTwoBitOne) {
    g_memory.exResult = FALSE;
    // The failing query still offers 24 GiB, which must be ignored in favour of 0x40000000, that
    // is 1073741824 bytes.
    g_memory.exPhysical = 24ull << 30;
    g_memory.physical = static_cast<SIZE_T>(0x40000000u);
    MemoryQueries queries{&ScriptedStatusEx, &ScriptedStatus};
    EXPECT_EQ(PhysicalMemoryBytes(queries), 1073741824.0);
    EXPECT_EQ(g_memory.exCalls, 1);
    EXPECT_EQ(g_memory.calls, 1);
}

TEST_F(MemorySize, TheSystemOffersTheSixtyFourBitQuery) {
    MemoryQueries system = SystemMemoryQueries();
    EXPECT_NE(system.statusEx, nullptr);
    EXPECT_NE(system.status, nullptr);
}

}  // namespace
}  // namespace vok::sysinfo
