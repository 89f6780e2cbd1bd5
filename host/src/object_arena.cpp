/*
 * Serves a request from the recycled queue of its rounded size when that queue is past its
 * quarantine, and otherwise cuts it off the end of the newest chunk. Both paths and Recycle round
 * the size the same way, so a block returns to the queue it will be looked up in. Chunks go back
 * to the system only in the destructor.
 */
#include "object_arena.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__) && defined(__x86_64__)
#include <sys/mman.h>
#define VOK_LOW_ADDRESSES 1
#endif

#include "vok/address_sanitizer.h"

namespace vok::host {

namespace {
constexpr size_t kChunkBytes = size_t{16} << 20;
constexpr size_t kAlignment = 16;

// Rounds up to a multiple of 16: 40 becomes 48, and 48 stays 48.
size_t Rounded(size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }
}  // namespace

ObjectArena::~ObjectArena() {
    // The link can be read only once its block is unpoisoned, and the poison must be gone before
    // the chunk's memory is released.
    const auto unpoison = [](const Queue &queue, size_t bytes) {
        for (uint8_t *block = queue.oldest; block != nullptr;) {
            vok_unpoison_memory(block, bytes);
            uint8_t *next;
            std::memcpy(&next, block, sizeof next);
            block = next;
        }
    };
    for (size_t i = 0; i < listed_.size(); ++i) unpoison(listed_[i], i * kAlignment);
    for (auto &[bytes, queue] : recycled_) unpoison(queue, bytes);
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

ObjectArena::Queue *ObjectArena::Find(size_t bytes) {
    if (bytes <= kListedBytes) {
        const size_t at = bytes / kAlignment;
        return at < listed_.size() ? &listed_[at] : nullptr;
    }
    auto it = recycled_.find(bytes);
    return it == recycled_.end() ? nullptr : &it->second;
}

ObjectArena::Queue &ObjectArena::QueueOf(size_t bytes) {
    if (bytes > kListedBytes) return recycled_[bytes];
    const size_t at = bytes / kAlignment;
    // Growing the vector can move the queues, so a Queue pointer obtained earlier does not survive
    // this call.
    if (at >= listed_.size()) listed_.resize(at + 1);
    return listed_[at];
}

uint8_t *ObjectArena::Allocate(size_t bytes) {
    bytes = Rounded(bytes);
    // For 48-byte blocks this first holds at 87382 waiting blocks (4194336 bytes against 4194304).
    if (Queue *found = Find(bytes); found != nullptr && found->count * bytes > kQuarantineBytes) {
        Queue &queue = *found;
        uint8_t *block = queue.oldest;
        vok_unpoison_memory(block, bytes);
        // The link must be read before the memset below wipes it.
        std::memcpy(&queue.oldest, block, sizeof queue.oldest);
        if (queue.oldest == nullptr) queue.newest = nullptr;
        --queue.count;
        std::memset(block, 0, bytes);
        return block;
    }
    // The unused tail of the previous chunk is abandoned, since used_ describes only the last one.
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
    // No memset here: fresh bytes are already zero from mmap or calloc.
    uint8_t *block = chunks_.back().base + used_;
    used_ += bytes;
    return block;
}

void ObjectArena::Recycle(uint8_t *block, size_t bytes) {
    bytes = Rounded(bytes);
    Queue &queue = QueueOf(bytes);
    uint8_t *const none = nullptr;
    std::memcpy(block, &none, sizeof none);
    vok_poison_memory(block, bytes);
    if (queue.newest != nullptr) {
        // sizeof block is the size of a pointer, so only the link is opened.
        vok_unpoison_memory(queue.newest, sizeof block);
        std::memcpy(queue.newest, &block, sizeof block);
        vok_poison_memory(queue.newest, sizeof block);
    } else {
        queue.oldest = block;
    }
    queue.newest = block;
    ++queue.count;
}

}  // namespace vok::host
