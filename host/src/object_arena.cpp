#include "object_arena.h"

#include <cstdlib>

#if defined(__linux__) && defined(__x86_64__)
#include <sys/mman.h>
#define VOK_LOW_ADDRESSES 1
#endif

namespace vok::host {

namespace {
constexpr size_t kChunkBytes = size_t{16} << 20;
constexpr size_t kAlignment = 16;
}  // namespace

ObjectArena::~ObjectArena() {
    for (const Chunk &c : chunks_) {
#ifdef VOK_LOW_ADDRESSES
        if (c.mapped) {
            munmap(c.base, c.size);
            continue;
        }
#endif
        std::free(c.base);
    }
}

uint8_t *ObjectArena::Allocate(size_t bytes) {
    bytes = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    if (chunks_.empty() || used_ + bytes > chunks_.back().size) {
        size_t size = bytes > kChunkBytes ? bytes : kChunkBytes;
        Chunk chunk{nullptr, size, false};
#ifdef VOK_LOW_ADDRESSES
        void *low = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        if (low != MAP_FAILED) {
            chunk.base = static_cast<uint8_t *>(low);
            chunk.mapped = true;
        }
#endif
        if (chunk.base == nullptr) chunk.base = static_cast<uint8_t *>(std::calloc(1, size));
        if (chunk.base == nullptr) return nullptr;
        chunks_.push_back(chunk);
        used_ = 0;
    }
    uint8_t *block = chunks_.back().base + used_;
    used_ += bytes;
    return block;
}

}  // namespace vok::host
