// The user and computer names from name queries written here: what is
// offered to the query, what is built from its answer, and failures.
#include "account_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "in_process_host.h"

namespace vok::sysinfo {
namespace {

// What the stub query answers, and what it was offered.
struct QueryScript {
    BOOL result = TRUE;
    std::string name;          // copied with its terminator when there is room
    DWORD reported = 0;        // stored into the capacity word
    DWORD bytesToInspect = 0;  // how much of the buffer to check for zeros
    // Offered by the caller:
    DWORD offeredCapacity = 0;
    bool bufferWasZeroed = false;
    int calls = 0;
};
QueryScript g_script;

BOOL WINAPI ScriptedQuery(LPSTR buffer, LPDWORD capacity) {
    ++g_script.calls;
    g_script.offeredCapacity = *capacity;
    g_script.bufferWasZeroed = true;
    for (DWORD k = 0; k < g_script.bytesToInspect; ++k)
        if (buffer[k] != 0) g_script.bufferWasZeroed = false;
    if (g_script.name.size() + 1 <= *capacity)
        std::memcpy(buffer, g_script.name.c_str(), g_script.name.size() + 1);
    *capacity = g_script.reported;
    return g_script.result;
}

class AccountNames : public test::InProcessHost {
protected:
    void SetUp() override {
        InProcessHost::SetUp();
        g_script = QueryScript{};
    }
};

TEST_F(AccountNames, UserNameDropsTheTerminatorTheCountIncludes) {
    g_script.name = "alice";
    g_script.reported = 6;
    Text user = Take(UserNameString(&ScriptedQuery));
    EXPECT_EQ(g_script.calls, 1);
    EXPECT_EQ(g_script.offeredCapacity, 256u);
    ASSERT_FALSE(user.nil);
    EXPECT_EQ(user.bytes, "alice");
    EXPECT_EQ(user.bytes.size(), 5u);
    EXPECT_EQ(user.encoding, 0u);
}

TEST_F(AccountNames, ComputerNameOffersSixtyThreeOfAZeroedBufferAndKeepsAllFifteen) {
    g_script.name = "WORKSTATION-015";
    g_script.reported = 15;
    g_script.bytesToInspect = 64;
    Text computer = Take(ComputerNameString(&ScriptedQuery));
    EXPECT_EQ(g_script.offeredCapacity, 63u);
    EXPECT_TRUE(g_script.bufferWasZeroed);  // all 64 bytes
    ASSERT_FALSE(computer.nil);
    EXPECT_EQ(computer.bytes, "WORKSTATION-015");
    EXPECT_EQ(computer.encoding, 0u);
}

// Every answer that gives no usable name gives nil, and no string is made.
struct NilCase {
    const char *label;
    bool user;  // else the computer name
    BOOL result;
    const char *name;
    DWORD reported;
};

class NamesThatGiveNil : public AccountNames, public ::testing::WithParamInterface<NilCase> {};

TEST_P(NamesThatGiveNil, BuildNoString) {
    const NilCase c = GetParam();
    g_script.result = c.result;
    g_script.name = c.name;
    g_script.reported = c.reported;
    H().ClearServiceCalls();
    VokString s = c.user ? UserNameString(&ScriptedQuery) : ComputerNameString(&ScriptedQuery);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(g_script.calls, 1);
    EXPECT_TRUE(H().serviceCalls().empty());
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NamesThatGiveNil,
    ::testing::Values(NilCase{"UserQueryFails", true, FALSE, "alice", 6},
                      NilCase{"UserCountZero", true, TRUE, "", 0},
                      NilCase{"UserCountBeyondBuffer", true, TRUE, "alice", 257},
                      NilCase{"ComputerQueryFails", false, FALSE, "HOST", 4},
                      NilCase{"ComputerNameEmpty", false, TRUE, "", 0},
                      NilCase{"ComputerLengthBeyondCapacity", false, TRUE, "HOST", 64}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(AccountNames, AUserNameOfOneCharacterAndTheLongestFit) {
    g_script.name = "a";
    g_script.reported = 2;
    EXPECT_EQ(Take(UserNameString(&ScriptedQuery)).bytes, "a");
    g_script.name = std::string(255, 'u');
    g_script.reported = 256;
    EXPECT_EQ(Take(UserNameString(&ScriptedQuery)).bytes, std::string(255, 'u'));
    // 63 bytes offered hold 62 characters and the terminator.
    g_script.name = std::string(62, 'c');
    g_script.reported = 62;
    EXPECT_EQ(Take(ComputerNameString(&ScriptedQuery)).bytes, std::string(62, 'c'));
}

}  // namespace
}  // namespace vok::sysinfo
