// Global memory handles: lock counts, zero fill, unknown and freed handles,
// handles never reused.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "vok/address_sanitizer.h"
#include "vok/win32.h"

// Drives the global memory calls through a handle's whole life: allocate, lock to get the address,
// unlock, free, then try the dead handle again. A handle is a token apart from the address it
// stands for, so contents are reached through GlobalLock, and GlobalFlags shows the lock count
// that the lock and unlock calls change. The totals from VokGlobalMemoryInUse cover the whole
// process, so tests compare them with a reading taken beforehand. Tests of reused memory depend on
// the order of their frees and allocations. The last test calls a C function that makes the same
// trip through the header compiled as C.
extern "C" int vok_platform_header_round_trip_in_c(void);

namespace {

TEST(GlobalMemory, LockCountsRiseAndFallPerLock) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 100);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(GlobalSize(memory), 100u);
    EXPECT_EQ(GlobalFlags(memory), 0u);

    void *first = GlobalLock(memory);
    ASSERT_NE(first, nullptr);
    // The mask picks out the lock count. The unmasked comparisons in this test also require every
    // other flag bit to be clear.
    EXPECT_EQ(GlobalFlags(memory) & GMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(GlobalLock(memory), first);  // blocks never move
    EXPECT_EQ(GlobalFlags(memory), 2u);

    EXPECT_NE(GlobalUnlock(memory), FALSE);  // one lock remains
    EXPECT_EQ(GlobalFlags(memory), 1u);
    EXPECT_EQ(GlobalUnlock(memory), FALSE);  // now unlocked
    EXPECT_EQ(GlobalFlags(memory), 0u);
    EXPECT_EQ(GlobalFree(memory), nullptr);
}

TEST(GlobalMemory, UnlockingAnUnlockedBlockFailsAndKeepsTheCountAtZero) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(memory, nullptr);
    // FALSE comes back both from the unlock that reaches zero and from one that had nothing to
    // release, so the flags are read afterwards to show that the count did not go below zero.
    EXPECT_EQ(GlobalUnlock(memory), FALSE);
    EXPECT_EQ(GlobalUnlock(memory), FALSE);
    EXPECT_EQ(GlobalFlags(memory), 0u);
    ASSERT_NE(GlobalLock(memory), nullptr);
    EXPECT_EQ(GlobalFlags(memory), 1u);  // not -1 + 1
    EXPECT_EQ(GlobalUnlock(memory), FALSE);
    EXPECT_EQ(GlobalFree(memory), nullptr);
}

TEST(GlobalMemory, LockCountsBelongToEachHandle) {
    HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 4);
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both blocks have the same size and are live together, so handles and addresses must differ
    // even where the requests are identical.
    EXPECT_NE(a, b);
    void *pa = GlobalLock(a);
    EXPECT_EQ(GlobalLock(a), pa);
    void *pb = GlobalLock(b);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(GlobalFlags(a), 2u);
    EXPECT_EQ(GlobalFlags(b), 1u);
    EXPECT_EQ(GlobalUnlock(b), FALSE);
    // Taking b from 1 to 0 must leave a at 2. The block a is then freed with both locks still
    // held, which the free accepts.
    EXPECT_EQ(GlobalFlags(a), 2u);
    EXPECT_EQ(GlobalFree(a), nullptr);
    EXPECT_EQ(GlobalFree(b), nullptr);
}

TEST(GlobalMemory, LockCountReadsAsAtMost255InTheFlags) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 1);
    ASSERT_NE(memory, nullptr);
    for (int i = 0; i < 300; ++i) {
        ASSERT_NE(GlobalLock(memory), nullptr);
    }
    // 300 locks are held, but the reported count stops at 255. A count merely cut to eight bits
    // would read 300 - 256 = 44.
    EXPECT_EQ(GlobalFlags(memory), 255u);
    // The true count must go on past 255: 300 - 299 leaves 1, and each of these unlocks still
    // reports a remaining lock. Had the stored count stopped at 255, the 255th unlock would
    // already return FALSE.
    for (int i = 0; i < 299; ++i) {
        ASSERT_NE(GlobalUnlock(memory), FALSE);
    }
    EXPECT_EQ(GlobalFlags(memory), 1u);
    EXPECT_EQ(GlobalUnlock(memory), FALSE);
    EXPECT_EQ(GlobalFree(memory), nullptr);
}

TEST(GlobalMemory, ZeroInitZeroesEveryByte) {
    // Dirty the heap first so that a fresh block is unlikely to be zero by luck.
    for (int round = 0; round < 4; ++round) {
        // The same 4096 bytes are asked for as in the checks below, so the memory dirtied here is
        // a likely candidate to be handed out again.
        HGLOBAL dirty = GlobalAlloc(GMEM_MOVEABLE, 4096);
        std::memset(GlobalLock(dirty), 0xA5, 4096);
        GlobalUnlock(dirty);
        GlobalFree(dirty);
    }
    // Zero fill is a flag of its own and has to work with both kinds of memory: GHND is moveable
    // plus zero fill, the other value is fixed plus zero fill.
    for (UINT flags : {UINT(GHND), UINT(GMEM_FIXED | GMEM_ZEROINIT)}) {
        HGLOBAL memory = GlobalAlloc(flags, 4096);
        ASSERT_NE(memory, nullptr);
        const auto *bytes = static_cast<const unsigned char *>(GlobalLock(memory));
        ASSERT_NE(bytes, nullptr);
        std::vector<unsigned char> zeros(4096, 0);
        EXPECT_EQ(std::memcmp(bytes, zeros.data(), zeros.size()), 0) << "flags " << flags;
        GlobalUnlock(memory);
        GlobalFree(memory);
    }
}

// Blocks from 32 MiB up have a mapping of their own: whatever size, every
// byte is there and writable, a zero fill holds even where a freed block of
// the same size was dirtied just before, and the counts follow.
TEST(GlobalMemory, LargeBlocksAreWholeZeroAndCounted) {
    constexpr SIZE_T kMiB = SIZE_T{1} << 20;
    // The first three sizes straddle the 32 MiB limit by one byte on each side. The last two do
    // not end on a page boundary, so the final page is only partly used by the block.
    const SIZE_T sizes[] = {32 * kMiB - 1, 32 * kMiB, 32 * kMiB + 1, 34 * kMiB + 4093,
                            65 * kMiB + 40};
    for (SIZE_T bytes : sizes) {
        SCOPED_TRACE(bytes);
        // Rounds 0 and 2 use GHND and round 1 uses fixed memory. Each round frees a fully dirtied
        // block of the size that the next one requests, so rounds 1 and 2 are the ones that can
        // meet old contents.
        for (int round = 0; round < 3; ++round) {
            SIZE_T blocksBefore = 0;
            const SIZE_T bytesBefore = VokGlobalMemoryInUse(&blocksBefore);
            HGLOBAL memory =
                GlobalAlloc(round == 1 ? UINT(GMEM_FIXED | GMEM_ZEROINIT) : GHND, bytes);
            ASSERT_NE(memory, nullptr);
            SIZE_T blocks = 0;
            // The total grows by the bytes requested, not by a rounded mapping size: a block of 32
            // MiB + 1 adds exactly 33554433.
            EXPECT_EQ(VokGlobalMemoryInUse(&blocks), bytesBefore + bytes);
            EXPECT_EQ(blocks, blocksBefore + 1);
            EXPECT_EQ(GlobalSize(memory), bytes);
            auto *first = static_cast<unsigned char *>(GlobalLock(memory));
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(GlobalLock(memory), first);
            EXPECT_EQ(GlobalFlags(memory), 2u);
            const std::vector<unsigned char> zeros(bytes, 0);
            EXPECT_EQ(std::memcmp(first, zeros.data(), bytes), 0) << "round " << round;
            std::memset(first, 0xC3, bytes);  // dirty it all for the next round
            EXPECT_EQ(first[0], 0xC3);
            // The first and last bytes are read back because a mapping that was too short would
            // show at its end.
            EXPECT_EQ(first[bytes - 1], 0xC3);
            EXPECT_NE(GlobalUnlock(memory), FALSE);
            EXPECT_EQ(GlobalUnlock(memory), FALSE);
            EXPECT_EQ(GlobalFree(memory), nullptr);
            EXPECT_EQ(VokGlobalMemoryInUse(&blocks), bytesBefore);
            EXPECT_EQ(blocks, blocksBefore);
            EXPECT_EQ(GlobalLock(memory), nullptr);
        }
    }
    // Without a zero fill a large block is whole and writable all the same.
    HGLOBAL plain = GlobalAlloc(GMEM_MOVEABLE, 33 * kMiB + 3);
    ASSERT_NE(plain, nullptr);
    auto *bytes = static_cast<unsigned char *>(GlobalLock(plain));
    ASSERT_NE(bytes, nullptr);
    std::memset(bytes, 0x5A, 33 * kMiB + 3);
    // Offset 33 MiB + 2 is the last byte of a block of 33 MiB + 3.
    EXPECT_EQ(bytes[33 * kMiB + 2], 0x5A);
    GlobalUnlock(plain);
    EXPECT_EQ(GlobalFree(plain), nullptr);
}

// How many of the pages that hold [memory, memory + bytes) are resident.
size_t ResidentPages(const void *memory, size_t bytes, size_t *pages) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // mincore accepts only a page-aligned start, so the address is rounded down. The mask works
    // because the page size is a power of two.
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(memory) + bytes;
    // One entry per page, rounded up and counting the bytes before the block on its first page.
    // With 4096-byte pages, a block of 5000 bytes that starts 16 bytes into a page spans 5016
    // bytes, which gives (5016 + 4095) / 4096 = 2 entries.
    std::vector<unsigned char> in((end - start + page - 1) / page);
    *pages = in.size();
    // The page count is already stored when this fails, so a caller expecting full residency sees
    // 0 against a larger number and its check fails.
    if (mincore(reinterpret_cast<void *>(start), end - start, in.data()) != 0) return 0;
    size_t resident = 0;
    // Only the lowest bit of each mincore entry tells whether the page is resident; the other bits
    // must be left out of the sum.
    for (unsigned char v : in) resident += v & 1;
    return resident;
}

// A zero-filled block is handed out with every page written, from the heap
// (fresh from the system or freed a moment ago) and mapped alike, so that a
// caller reading before it writes takes no fault for the system's zero page;
// without a zero fill nothing is written.
TEST(GlobalMemory, ZeroFilledBlocksComeWithEveryPageWritten) {
    constexpr SIZE_T kMiB = SIZE_T{1} << 20;
    // The last size lies above the 32 MiB limit and gets its own mapping, while the others come
    // from the heap. Round 1 asks again for the size that round 0 has just freed.
    for (SIZE_T bytes : {SIZE_T{300} * 1024 + 5, 3 * kMiB + 5, 16 * kMiB + 48, 40 * kMiB + 40}) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes, round " << round);
            HGLOBAL memory = GlobalAlloc(GHND, bytes);
            ASSERT_NE(memory, nullptr);
            const auto *first = static_cast<const unsigned char *>(GlobalLock(memory));
            ASSERT_NE(first, nullptr);
            size_t pages = 0;
            // This must come before the block is read, since a read would itself bring in the
            // pages being counted. EXPECT_EQ takes its arguments by reference, so pages is
            // compared after the call has filled it in.
            EXPECT_EQ(ResidentPages(first, bytes, &pages), pages);
            EXPECT_EQ(first[0], 0);
            EXPECT_EQ(first[bytes - 1], 0);
            GlobalUnlock(memory);
            GlobalFree(memory);
        }
    }
    // 40 MiB is large enough for a mapping of its own. A heap block could lie on pages that
    // earlier use had already made resident.
    HGLOBAL plain = GlobalAlloc(GMEM_MOVEABLE, 40 * kMiB);
    ASSERT_NE(plain, nullptr);
    size_t pages = 0;
    EXPECT_EQ(ResidentPages(GlobalLock(plain), 40 * kMiB, &pages), 0u);
    GlobalUnlock(plain);
    GlobalFree(plain);
}

// A small block freed is kept for the next block of its exact size: the same
// memory comes back under a new handle, cleared by a zero fill however it was
// written, while the old handle stays refused by every call. The oldest kept
// block of the size goes first; other sizes never get it.
TEST(GlobalMemory, FreedSmallBlocksComeBackUnderNewHandlesCleared) {
    // This is 53240 bytes, a size that no other test here requests, so blocks kept by those tests
    // cannot be mistaken for the two freed below.
    constexpr SIZE_T kBytes = 133 * 4 * 100 + 40;
    HGLOBAL first = GlobalAlloc(GHND, kBytes);
    HGLOBAL second = GlobalAlloc(GHND, kBytes);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    void *firstAddress = GlobalLock(first);
    void *secondAddress = GlobalLock(second);
    std::memset(firstAddress, 0xA5, kBytes);
    std::memset(secondAddress, 0x5A, kBytes);
    GlobalUnlock(first);
    GlobalUnlock(second);
    // The order of these two frees decides the order of reuse checked below: first is the older
    // kept block and must come back before second.
    ASSERT_EQ(GlobalFree(first), nullptr);
    ASSERT_EQ(GlobalFree(second), nullptr);

    // Requested while both freed blocks are waiting. One byte more is already a different size, so
    // neither of them may be used for it.
    HGLOBAL other = GlobalAlloc(GHND, kBytes + 1);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(GlobalLock(other), firstAddress);
    EXPECT_NE(GlobalLock(other), secondAddress);

    const std::vector<unsigned char> zeros(kBytes, 0);
    // A braced list is evaluated from left to right, so the GHND request comes first and gets the
    // older block, and the request without zero fill gets the other.
    HGLOBAL again[2] = {GlobalAlloc(GHND, kBytes), GlobalAlloc(GMEM_MOVEABLE, kBytes)};
    void *expected[2] = {firstAddress, secondAddress};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(again[i], nullptr);
        EXPECT_NE(again[i], first);
        EXPECT_NE(again[i], second);
        EXPECT_EQ(GlobalSize(again[i]), kBytes);
        void *address = GlobalLock(again[i]);
        EXPECT_EQ(address, expected[i]) << i;
        // Only the first request asked for zero fill. Nothing is promised about the contents of
        // the second block, so they are not checked.
        if (i == 0) {
            EXPECT_EQ(std::memcmp(address, zeros.data(), kBytes), 0);
        }
        std::memset(address, 0x11, kBytes);
        // The new handle starts with a count of its own at zero, whatever locks the memory saw
        // under its old handle.
        EXPECT_EQ(GlobalFlags(again[i]), 1u);
        GlobalUnlock(again[i]);
    }
    // The old handles are tried while new ones own the same memory, so a live block at that
    // address must not revive them. GlobalFree signals refusal by returning the handle it was
    // given.
    for (HGLOBAL stale : {first, second}) {
        EXPECT_EQ(GlobalLock(stale), nullptr);
        EXPECT_EQ(GlobalSize(stale), 0u);
        EXPECT_EQ(GlobalFlags(stale), UINT(GMEM_INVALID_HANDLE));
        EXPECT_EQ(GlobalUnlock(stale), FALSE);
        EXPECT_EQ(GlobalFree(stale), stale);
    }
    for (HGLOBAL h : {again[0], again[1], other}) EXPECT_EQ(GlobalFree(h), nullptr);
}

#ifdef VOK_ADDRESS_SANITIZER
// What is kept is bounded: of forty 200 KiB blocks freed together, at most
// 4 MiB come back, and none of a block above 1 MiB. Seen only under the
// address sanitizer, whose quarantine keeps the C heap from handing a freed
// block out again.
TEST(GlobalMemory, KeptBlocksAreBoundedAndSmall) {
    for (SIZE_T bytes : {SIZE_T{200} * 1024, SIZE_T{1} << 20, (SIZE_T{1} << 20) + 1}) {
        SCOPED_TRACE(testing::Message() << bytes << " bytes");
        constexpr int kBlocks = 40;
        // All forty blocks are live together, so this set holds forty distinct addresses to
        // recognise returning memory by.
        std::set<void *> freed;
        std::vector<HGLOBAL> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(GlobalAlloc(GHND, bytes));
            ASSERT_NE(blocks.back(), nullptr);
            freed.insert(GlobalLock(blocks.back()));
            GlobalUnlock(blocks.back());
        }
        for (HGLOBAL h : blocks) ASSERT_EQ(GlobalFree(h), nullptr);
        size_t back = 0;
        std::vector<HGLOBAL> again;
        // These blocks are also held until the counting is done. Freeing them inside the loop
        // would let one kept block come back and be counted several times.
        for (int i = 0; i < kBlocks; ++i) {
            again.push_back(GlobalAlloc(GHND, bytes));
            ASSERT_NE(again.back(), nullptr);
            back += freed.count(GlobalLock(again.back()));
            GlobalUnlock(again.back());
        }
        for (HGLOBAL h : again) ASSERT_EQ(GlobalFree(h), nullptr);
        // 4 MiB / 204800 allows 20 blocks of 200 KiB, and 4 MiB / 1 MiB allows 4. One byte above 1
        // MiB the bound is 0, so no address may return.
        const size_t bound = bytes > (SIZE_T{1} << 20) ? 0 : (SIZE_T{4} << 20) / bytes;
        EXPECT_LE(back, bound);
        // The upper bound alone would also hold if nothing were ever kept, so at least one block
        // has to come back where keeping is allowed.
        if (bound > 0) {
            EXPECT_GE(back, 1u);
        }
    }
}

// Under the address sanitizer a kept block is poisoned until it is handed
// out again, so a write through a freed block's address is reported.
TEST(GlobalMemory, KeptBlocksArePoisonedUntilHandedOut) {
    constexpr SIZE_T kBytes = 4096 + 40;
    HGLOBAL memory = GlobalAlloc(GHND, kBytes);
    ASSERT_NE(memory, nullptr);
    auto *address = static_cast<unsigned char *>(GlobalLock(memory));
    GlobalUnlock(memory);
    EXPECT_EQ(__asan_region_is_poisoned(address, kBytes), nullptr);
    ASSERT_EQ(GlobalFree(memory), nullptr);
    // The call returns the first poisoned address in the region, or null if there is none. Getting
    // the block's own address back means that the poison starts at its very first byte; the next
    // check covers the last one.
    EXPECT_EQ(__asan_region_is_poisoned(address, kBytes), address);
    EXPECT_EQ(__asan_address_is_poisoned(address + kBytes - 1), 1);
    HGLOBAL again = GlobalAlloc(GHND, kBytes);
    // The same address shows that the kept block itself was handed out, so the check that follows
    // looks at poison being lifted from it.
    ASSERT_EQ(GlobalLock(again), address);
    EXPECT_EQ(__asan_region_is_poisoned(address, kBytes), nullptr);
    GlobalUnlock(again);
    GlobalFree(again);
}
#endif

TEST(GlobalMemory, FixedMemoryIsAHandleToLockToo) {
    HGLOBAL memory = GlobalAlloc(GMEM_FIXED, 32);
    ASSERT_NE(memory, nullptr);
    void *address = GlobalLock(memory);
    ASSERT_NE(address, nullptr);
    // On Windows a fixed block's handle is its address. Here the two differ, so code using
    // GMEM_FIXED must still call GlobalLock before touching the memory.
    EXPECT_NE(address, memory);
    EXPECT_EQ(GlobalFlags(memory), 1u);
    // The address is not a handle.
    EXPECT_EQ(GlobalLock(address), nullptr);
    GlobalUnlock(memory);
    EXPECT_EQ(GlobalFree(memory), nullptr);
}

TEST(GlobalMemory, FreedHandleIsUnknownToEveryCall) {
    HGLOBAL memory = GlobalAlloc(GHND, 64);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(GlobalLock(memory), nullptr);
    // Freed although locked, as Win32 does.
    EXPECT_EQ(GlobalFree(memory), nullptr);
    EXPECT_EQ(GlobalLock(memory), nullptr);
    EXPECT_EQ(GlobalUnlock(memory), FALSE);
    EXPECT_EQ(GlobalFlags(memory), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(memory), 0u);
    // A refused free returns the handle and a successful one returns null, so the result tells the
    // second free from the first.
    EXPECT_EQ(GlobalFree(memory), memory);
}

TEST(GlobalMemory, UnknownHandlesAreRefused) {
    int local = 0;
    HGLOBAL live = GlobalAlloc(GMEM_MOVEABLE, 16);
    // The one lock held here is the marker for the check after the loop: if a bad handle were
    // taken for this block, its count would no longer read 1.
    void *address = GlobalLock(live);
    // The list includes the live block's own address and two values derived from its handle, one
    // off by 1 and one by 16000000. Only the exact handle may be accepted, not one that is merely
    // near it or points at its memory.
    const HGLOBAL unknown[] = {
        nullptr,
        reinterpret_cast<HGLOBAL>(std::uintptr_t{0x1234}),
        &local,
        address,
        reinterpret_cast<HGLOBAL>(reinterpret_cast<std::uintptr_t>(live) + 1),
        reinterpret_cast<HGLOBAL>(reinterpret_cast<std::uintptr_t>(live) + 16 * 1000000),
    };
    for (HGLOBAL handle : unknown) {
        SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(handle));
        EXPECT_EQ(GlobalLock(handle), nullptr);
        EXPECT_EQ(GlobalUnlock(handle), FALSE);
        EXPECT_EQ(GlobalFlags(handle), GMEM_INVALID_HANDLE);
        EXPECT_EQ(GlobalSize(handle), 0u);
        EXPECT_EQ(GlobalFree(handle), handle);
    }
    EXPECT_EQ(GlobalFlags(live), 1u);  // untouched by all of that
    GlobalUnlock(live);
    GlobalFree(live);
}

TEST(GlobalMemory, ImpossibleSizesGiveNull) {
    SIZE_T blocksBefore = 0;
    const SIZE_T bytesBefore = VokGlobalMemoryInUse(&blocksBefore);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_MAX), nullptr);
    EXPECT_EQ(GlobalAlloc(GHND, static_cast<SIZE_T>(PTRDIFF_MAX) + 1), nullptr);
    // Within what a pointer difference spans, but more than any system maps.
    EXPECT_EQ(GlobalAlloc(GHND, static_cast<SIZE_T>(PTRDIFF_MAX)), nullptr);
    // With a 64-bit ptrdiff_t this is 2^63 - 4096, already a multiple of 4096, so rounding up to
    // pages of that size leaves it unchanged and within the pointer range.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(PTRDIFF_MAX) - 4095), nullptr);
    SIZE_T blocks = 0;
    EXPECT_EQ(VokGlobalMemoryInUse(&blocks), bytesBefore);
    EXPECT_EQ(blocks, blocksBefore);
}

TEST(GlobalMemory, ZeroByteBlockHasSizeZeroAndAnAddress) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(memory, nullptr);
    // GlobalSize also returns 0 for an unknown handle, so size alone does not prove the block
    // exists; the successful lock below does.
    EXPECT_EQ(GlobalSize(memory), 0u);
    EXPECT_NE(GlobalLock(memory), nullptr);
    EXPECT_EQ(GlobalUnlock(memory), FALSE);
    EXPECT_EQ(GlobalFree(memory), nullptr);
}

TEST(GlobalMemory, HandlesAreNeverReused) {
    std::set<HGLOBAL> seen;
    for (int i = 0; i < 2000; ++i) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 16);
        ASSERT_NE(memory, nullptr);
        // insert reports false for a value already in the set. Each block is freed before the next
        // request of the same size, so its memory may return but its handle may not.
        EXPECT_TRUE(seen.insert(memory).second) << "handle given out twice at " << i;
        EXPECT_EQ(GlobalFree(memory), nullptr);
    }
    for (HGLOBAL stale : seen) {
        ASSERT_EQ(GlobalLock(stale), nullptr);
    }
}

TEST(GlobalMemory, ManyLiveBlocksKeepTheirOwnContents) {
    // Enough blocks, freed in a scattered order, to make the table compact.
    constexpr int kBlocks = 3000;
    std::vector<HGLOBAL> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        blocks.push_back(GlobalAlloc(GMEM_MOVEABLE, sizeof(int)));
        ASSERT_NE(blocks.back(), nullptr);
        *static_cast<int *>(GlobalLock(blocks.back())) = i;
        GlobalUnlock(blocks.back());
    }
    for (int i = 0; i < kBlocks; i += 3) {
        ASSERT_EQ(GlobalFree(blocks[i]), nullptr);
    }
    // With indices 0, 3, 6 and so on already gone, this pass leaves 1000 of the 3000 blocks live:
    // 2, 5, 8 up to 2999.
    for (int i = 1; i < kBlocks; i += 3) {
        ASSERT_EQ(GlobalFree(blocks[i]), nullptr);
    }
    HGLOBAL later = GlobalAlloc(GMEM_MOVEABLE, 1);  // triggers compaction
    for (int i = 0; i < kBlocks; ++i) {
        // After compaction each surviving handle must still lead to its own number, and each freed
        // one must give null rather than a neighbour's block.
        const int *value = static_cast<const int *>(GlobalLock(blocks[i]));
        if (i % 3 == 2) {
            ASSERT_NE(value, nullptr) << i;
            EXPECT_EQ(*value, i);
            GlobalUnlock(blocks[i]);
            EXPECT_EQ(GlobalFree(blocks[i]), nullptr);
        } else {
            EXPECT_EQ(value, nullptr) << i;
        }
    }
    GlobalFree(later);
}

TEST(GlobalMemory, ThreadsMayUseHandlesAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 500;
    std::vector<std::vector<HGLOBAL>> made(kThreads);
    // Each thread writes only its own element, and both vectors have their full size before any
    // thread starts, so no lock is needed. Failures are counted here and asserted on the main
    // thread after the joins.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run. The
        // two vectors are captured by reference and outlive the threads, which are joined below.
        threads.emplace_back([t, &made, &failures] {
            for (int i = 0; i < kRounds; ++i) {
                HGLOBAL memory = GlobalAlloc(GHND, 8);
                auto *bytes = static_cast<unsigned char *>(GlobalLock(memory));
                if (bytes == nullptr || bytes[0] != 0) {
                    ++failures[t];
                    continue;
                }
                bytes[0] = static_cast<unsigned char>(t);
                // The checks run from left to right: one lock is seen, the unlock drops it to
                // zero, and a new lock must find the byte written before. The unlock after this
                // block releases that second lock.
                if (GlobalFlags(memory) != 1u || GlobalUnlock(memory) != FALSE ||
                    *static_cast<unsigned char *>(GlobalLock(memory)) != t) {
                    ++failures[t];
                }
                GlobalUnlock(memory);
                made[t].push_back(memory);
                if (GlobalFree(memory) != nullptr) {
                    ++failures[t];
                }
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    std::set<HGLOBAL> all;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
        all.insert(made[t].begin(), made[t].end());
    }
    // 8 threads with 500 rounds each must yield 4000 different handles. Two threads given the same
    // value, or a round skipped after a failure, would make the set smaller.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kRounds));
}

TEST(GlobalMemory, InUseCountsLiveBlocksAndTheirBytes) {
    SIZE_T blocksBefore = 0;
    const SIZE_T bytesBefore = VokGlobalMemoryInUse(&blocksBefore);
    HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 100);
    // A zero-byte block adds to the number of blocks but not to the bytes, hence 2 more blocks and
    // only 100 more bytes below.
    HGLOBAL b = GlobalAlloc(GHND, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    SIZE_T blocks = 0;
    EXPECT_EQ(VokGlobalMemoryInUse(&blocks), bytesBefore + 100);
    EXPECT_EQ(blocks, blocksBefore + 2);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_MAX), nullptr);  // a refused block counts nothing
    // Null is accepted when the caller wants only the bytes and not the number of blocks.
    EXPECT_EQ(VokGlobalMemoryInUse(nullptr), bytesBefore + 100);

    ASSERT_EQ(GlobalFree(a), nullptr);
    EXPECT_EQ(VokGlobalMemoryInUse(&blocks), bytesBefore);
    // Freeing a removes its 100 bytes and one block; the empty block b still counts until it is
    // freed too.
    EXPECT_EQ(blocks, blocksBefore + 1);
    EXPECT_EQ(GlobalFree(a), a);  // freeing again changes nothing
    EXPECT_EQ(VokGlobalMemoryInUse(&blocks), bytesBefore);
    ASSERT_EQ(GlobalFree(b), nullptr);
    EXPECT_EQ(VokGlobalMemoryInUse(&blocks), bytesBefore);
    EXPECT_EQ(blocks, blocksBefore);
}

// The C function returns 1 only if "abc" written into a 16-byte block reads "ABC" after CharUpperA
// and the free succeeds. A failed lock gives 0.
TEST(GlobalMemory, HeaderWorksFromC) { EXPECT_EQ(vok_platform_header_round_trip_in_c(), 1); }

}  // namespace
