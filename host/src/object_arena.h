// Memory for host objects. A block is never reused while its object's record
// lives (a stale handle stays recognisable); only blocks given back with
// Recycle, whose records the host has forgotten, are handed out again, and
// only after a quarantine. On 64-bit Linux blocks come from the low 2 GiB of
// the address space, as they would in the 32-bit host, so that a plug-in's
// 32-bit Integer view of an object address is the real address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace vok::host {

class ObjectArena {
public:
    ObjectArena() = default;
    ObjectArena(const ObjectArena &) = delete;
    ObjectArena &operator=(const ObjectArena &) = delete;
    ~ObjectArena();

    // A zero-filled block of `bytes`, 16-byte aligned, valid until the arena
    // ends; null when memory is exhausted.
    uint8_t *Allocate(size_t bytes);
    // Takes back a block of `bytes` (the size it was allocated with) that
    // nothing may use any more. It is handed out again, zero-filled, once
    // more than kQuarantineBytes of blocks of its size have been given back
    // after it, so that a plug-in keeping a handle it gave up touches memory
    // of no other object for a long while; until then it is poisoned for the
    // address sanitizer, which reports any use.
    void Recycle(uint8_t *block, size_t bytes);

    static constexpr size_t kQuarantineBytes = size_t{4} << 20;

private:
    struct Chunk {
        uint8_t *base;
        size_t size;
        bool mapped;
    };
    std::vector<Chunk> chunks_;
    size_t used_ = 0;  // bytes used in the last chunk
    // Recycled blocks of one rounded size, oldest first, linked through their
    // first bytes (read while briefly unpoisoned), so that taking blocks back
    // and handing them out allocates nothing.
    struct Queue {
        uint8_t *oldest = nullptr;
        uint8_t *newest = nullptr;
        size_t count = 0;
    };
    // The queue of blocks of `bytes` (rounded): by size in 16-byte steps up
    // to kListedBytes, found without a search, and in a map beyond.
    Queue *Find(size_t bytes);
    Queue &QueueOf(size_t bytes);
    static constexpr size_t kListedBytes = 4096;
    std::vector<Queue> listed_;
    std::map<size_t, Queue> recycled_;
};

}  // namespace vok::host
