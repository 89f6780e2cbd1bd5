/* Whether this translation unit is built with the address sanitizer, for C
 * and C++ alike: VOK_ADDRESS_SANITIZER is defined to 1 under gcc's and
 * clang's sanitizer, and the sanitizer's interface (poisoning, its
 * allocator's queries) is then included. Code that keeps memory of its own
 * poisons what it holds back, so that a stale pointer into it is reported. */
#ifndef VOK_ADDRESS_SANITIZER_H
#define VOK_ADDRESS_SANITIZER_H

#if defined(__SANITIZE_ADDRESS__)
#define VOK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOK_ADDRESS_SANITIZER 1
#endif
#endif

#include <stddef.h>

#ifdef VOK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

/* Marks `bytes` at `memory` unusable (poisoned) or usable again under the
 * sanitizer; nothing otherwise. */
static inline void vok_poison_memory(void *memory, size_t bytes) {
#ifdef VOK_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(memory, bytes);
#else
    (void)memory;
    (void)bytes;
#endif
}

static inline void vok_unpoison_memory(void *memory, size_t bytes) {
#ifdef VOK_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
#else
    (void)memory;
    (void)bytes;
#endif
}

#endif
