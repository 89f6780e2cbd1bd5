// Memory for host objects. Blocks are never reused while the host lives (a
// stale handle stays recognisable), and on 64-bit Linux they come from the
// low 2 GiB of the address space, as they would in the 32-bit host, so that a
// plug-in's 32-bit Integer view of an object address is the real address.
#pragma once

#include <cstddef>
#include <cstdint>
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

private:
    struct Chunk {
        uint8_t *base;
        size_t size;
        bool mapped;
    };
    std::vector<Chunk> chunks_;
    size_t used_ = 0;  // bytes used in the last chunk
};

}  // namespace vok::host
