// A host with the four picture plug-ins and VokTypes, and how many calls a
// soak makes in this build.
#pragma once

#include <cstdint>
#include <vector>

#include "soak_calls.h"
#include "support.h"
#include "vok/address_sanitizer.h"

namespace vok::soak {

// Calls per picture method: tens of thousands of calls in all within a few
// seconds of an optimised native build (the audit after each call walks only
// the live objects); fewer under the sanitizers and wine, to stay within a
// few seconds there too.
#if defined(VOK_ADDRESS_SANITIZER)
constexpr int64_t kCallsPerMethod = 600;
#elif defined(_WIN32)
constexpr int64_t kCallsPerMethod = 600;
#else
constexpr int64_t kCallsPerMethod = 2400;
#endif

// The bytes and blocks of live global memory, where the platform layer can
// say (not on Windows).
struct GlobalMemory {
    size_t bytes = 0;
    size_t blocks = 0;
    bool operator==(const GlobalMemory &o) const { return bytes == o.bytes && blocks == o.blocks; }
};

inline bool GlobalMemoryInUse(GlobalMemory &memory) {
#ifdef _WIN32
    (void)memory;
    return false;
#else
    memory.bytes = VokGlobalMemoryInUse(&memory.blocks);
    return true;
#endif
}

class SoakTest : public test::HostTest {
protected:
    void StartSoakHost() {
        StartHost({"VokEffects", "VokEffects3", "VokRotation", "VokVMFilters", "VokTypes"});
        startObjects_ = H().LiveObjectCount();
        hasMemory_ = GlobalMemoryInUse(startMemory_);
    }
    // Every object released: the host's live count and the global memory in
    // use are back where they started.
    void ExpectEverythingReturned() {
        EXPECT_EQ(H().LiveObjectCount(), startObjects_);
        EXPECT_TRUE(H().AuditProblems(false).empty());
        GlobalMemory memory;
        if (hasMemory_ && GlobalMemoryInUse(memory)) {
            EXPECT_EQ(memory.bytes, startMemory_.bytes);
            EXPECT_EQ(memory.blocks, startMemory_.blocks);
        }
    }
    size_t startObjects_ = 0;

private:
    GlobalMemory startMemory_;
    bool hasMemory_ = false;
};

}  // namespace vok::soak
