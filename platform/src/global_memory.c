/* Global memory handles: GlobalAlloc, GlobalFree, GlobalSize, GlobalLock,
 * GlobalUnlock, GlobalFlags.
 *
 * Every block is reached through its handle: GMEM_FIXED and GMEM_MOVEABLE
 * both give a handle that must be locked (fixed-pointer semantics, where the
 * handle is the address, are not emulated). Blocks never move, so the address
 * that GlobalLock answers is the same for every lock of one block. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include "handle_table.h"
#include "vok/address_sanitizer.h"
#include "vok/win32.h"

typedef struct GlobalBlock {
    void *memory; /* at least one byte, so even a 0-byte block has an address */
    size_t bytes;
    size_t mapped; /* bytes of the block's own mapping at `memory`; 0: from the C heap */
    uint32_t lock_count;
} GlobalBlock;

/* Asks the system to back the whole 2 MiB spans of a block of at least
 * kAdvisedFrom bytes with huge pages before its first write: a block the
 * system maps afresh then takes a page fault per 2 MiB instead of one per
 * 4 KiB, which is most of what a large new picture costs (64 MiB: about 3 ms
 * against 40 to 150 ms on a virtual machine whose 4 KiB faults are slow).
 * Heap blocks of that size get the hint too: glibc maps a block afresh when
 * it is at least its mapping threshold, which it raises only to the size of
 * a larger mapped block freed (up to 32 MiB), so a block of the same size
 * as the last can come fresh from the system each time (measured: without
 * the hint, a 2048 turn by 30 degrees, a 31 MB result, took 39 ms a call
 * against its kernel's 17). A hint only; nothing changes where the system
 * has no such pages. */
enum { kAdvisedFrom = 8u << 20, kLargePage = 2u << 20, kSmallPage = 4096 };

static void advise_large_pages(void *memory, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    if (bytes < kAdvisedFrom) {
        return;
    }
    uintptr_t start = (uintptr_t)memory;
    uintptr_t first = (start + kLargePage - 1) & ~(uintptr_t)(kLargePage - 1);
    uintptr_t end = (start + bytes) & ~(uintptr_t)(kLargePage - 1);
    if (end > first) {
        madvise((void *)first, end - first, MADV_HUGEPAGE);
    }
#else
    (void)memory;
    (void)bytes;
#endif
}

/* Blocks from 32 MiB up (large pictures) have a mapping of their own, made
 * afresh and unmapped when freed: zero already (the system clears each page
 * when it is first written), back to the system at once, and placed on a
 * 2 MiB boundary with a request for huge pages, so that the block takes one
 * fault per 2 MiB instead of one per 4 KiB and none of it is left out of a
 * huge page. The C heap maps such blocks afresh too, but where a 2 MiB span
 * may not start, and gives each one its own huge-page-less head.
 * Smaller blocks stay on the C heap, which hands a block freed a moment ago
 * out again (glibc raises its mapping threshold to the size of a large block
 * once one is freed, up to 32 MiB): clearing memory it already holds costs
 * less than the system's clearing of fresh pages and their faults. The
 * smallest of them are kept here for their next use (keep, below).
 *
 * A zero-filled block comes with every page written: a caller that reads a
 * row before writing it (the fourth bytes of 32-bit pixels) would otherwise
 * fault once for the system's shared zero page and again for its own copy.
 * A mapped block has one byte of each page written; a heap block is cleared
 * here rather than by calloc, which leaves memory fresh from the system
 * unwritten, so that no caller has to go over the pages again. */
enum { kMappedFrom = 32u << 20 };

static void *map_block(size_t bytes, size_t *mapped) {
    size_t length = (bytes + kSmallPage - 1) & ~(size_t)(kSmallPage - 1);
    if (length < bytes || length > SIZE_MAX - kLargePage) {
        return NULL;
    }
    /* Over-reserve by one large page, then give back the head before the
     * first boundary and the tail after the block. */
    size_t reserved = length + kLargePage;
    uint8_t *start =
        mmap(NULL, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) {
        return NULL;
    }
    uint8_t *aligned =
        (uint8_t *)(((uintptr_t)start + kLargePage - 1) & ~(uintptr_t)(kLargePage - 1));
    size_t head = (size_t)(aligned - start);
    size_t tail = reserved - head - length;
    if (head > 0) {
        munmap(start, head);
    }
    if (tail > 0) {
        munmap(aligned + length, tail);
    }
    advise_large_pages(aligned, length);
    *mapped = length;
    return aligned;
}

/* Writes one byte of every page of a block that is zero already. */
static void write_every_page(uint8_t *memory, size_t bytes) {
    volatile uint8_t *page = memory;
    for (size_t at = 0; at < bytes; at += kSmallPage) {
        page[at] = 0;
    }
}

/* Freed heap blocks of up to kKeptUpTo bytes (small pictures, a control's
 * surface, made and freed on every paint) are kept, kKeptBytes at most in
 * all, and handed out again for a block of exactly their size: their pages
 * are resident and mostly cached, where the C heap may hand out memory it has
 * never touched (the address sanitizer's quarantine keeps every freed block
 * out of use for 256 MiB of frees, so each new block took a fault a page).
 * A kept block is given a new handle, so a stale handle is refused as ever;
 * the oldest kept block of the size goes out first, and under the address
 * sanitizer a kept block is poisoned until then, so that a caller still
 * writing through the address of a freed block is reported. Larger blocks
 * (whole pictures) go back to the C heap or the system at once, as before:
 * holding them would keep megabytes resident for nothing. */
enum { kKeptUpTo = 1u << 20, kKeptBytes = 4u << 20, kKeptBlocks = 32 };

typedef struct KeptBlock {
    void *memory;
    size_t reserved;
} KeptBlock;

/* Oldest first. Kept under the handle table's lock. */
static KeptBlock kept[kKeptBlocks];
static size_t kept_count = 0;
static size_t kept_bytes = 0;

static void drop_kept(size_t index) {
    KeptBlock dropped = kept[index];
    memmove(&kept[index], &kept[index + 1], (kept_count - index - 1) * sizeof kept[0]);
    kept_count--;
    kept_bytes -= dropped.reserved;
    vok_unpoison_memory(dropped.memory, dropped.reserved);
    free(dropped.memory);
}

/* The oldest kept block of `reserved` bytes, taken out of the keeping; null
 * when none is kept. REQUIRES: the handle table's lock. */
static void *take_kept(size_t reserved) {
    for (size_t i = 0; i < kept_count; ++i) {
        if (kept[i].reserved == reserved) {
            void *memory = kept[i].memory;
            memmove(&kept[i], &kept[i + 1], (kept_count - i - 1) * sizeof kept[0]);
            kept_count--;
            kept_bytes -= reserved;
            vok_unpoison_memory(memory, reserved);
            return memory;
        }
    }
    return NULL;
}

/* Keeps a freed heap block of `reserved` bytes when it is small enough,
 * making room by freeing the oldest ones; false when it is not kept (the
 * caller frees it). REQUIRES: the handle table's lock. */
static int keep(void *memory, size_t reserved) {
    if (reserved > kKeptUpTo) {
        return 0;
    }
    while (kept_count == kKeptBlocks || kept_bytes + reserved > kKeptBytes) {
        drop_kept(0);
    }
    vok_poison_memory(memory, reserved);
    kept[kept_count].memory = memory;
    kept[kept_count].reserved = reserved;
    kept_count++;
    kept_bytes += reserved;
    return 1;
}

/* The bytes a heap block of `bytes` takes: at least one, so that even a
 * 0-byte block has an address. Blocks are kept and handed out again by this
 * size. */
static size_t heap_bytes(size_t bytes) { return bytes > 0 ? bytes : 1; }

static void release_memory(GlobalBlock *block) {
    if (block->mapped != 0) {
        munmap(block->memory, block->mapped);
    } else {
        free(block->memory);
    }
}

/* The clearing of a zero-filled heap block, called through a pointer the
 * compiler cannot see through: it would otherwise turn malloc followed by a
 * clearing memset into calloc, which leaves pages fresh from the system
 * unwritten. */
static void *(*volatile clear_block)(void *, int, size_t) = memset;

static HandleTable global_handles = HANDLE_TABLE_INIT;
/* What VokGlobalMemoryInUse answers; kept under the table's lock. */
static SIZE_T live_blocks = 0;
static SIZE_T live_bytes = 0;

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    /* Sizes a pointer difference cannot span are refused, as malloc would. */
    if (bytes > (SIZE_T)PTRDIFF_MAX) {
        return NULL;
    }
    GlobalBlock *block = malloc(sizeof *block);
    if (block == NULL) {
        return NULL;
    }
    size_t reserved = heap_bytes(bytes);
    block->mapped = 0;
    const int zero = (flags & GMEM_ZEROINIT) != 0;
    if (bytes >= kMappedFrom) {
        block->memory = map_block(bytes, &block->mapped); /* zero either way */
        if (block->memory != NULL && zero) {
            write_every_page(block->memory, bytes);
        }
    } else {
        handle_table_lock(&global_handles);
        block->memory = take_kept(reserved);
        handle_table_unlock(&global_handles);
        if (block->memory == NULL) {
            block->memory = malloc(reserved);
            if (block->memory != NULL) {
                advise_large_pages(block->memory, reserved);
            }
        }
        if (block->memory != NULL && zero) {
            clear_block(block->memory, 0, reserved);
        }
    }
    block->bytes = bytes;
    block->lock_count = 0;
    if (block->memory == NULL) {
        free(block);
        return NULL;
    }
    handle_table_lock(&global_handles);
    HGLOBAL handle = handle_table_insert(&global_handles, block);
    if (handle != NULL) {
        live_blocks++;
        live_bytes += bytes;
    }
    handle_table_unlock(&global_handles);
    if (handle == NULL) {
        release_memory(block);
        free(block);
    }
    return handle;
}

/* A locked block is freed all the same, as Win32 does. */
HGLOBAL WINAPI GlobalFree(HGLOBAL memory) {
    handle_table_lock(&global_handles);
    GlobalBlock *block = handle_table_remove(&global_handles, memory);
    int kept_block = 0;
    if (block != NULL) {
        live_blocks--;
        live_bytes -= block->bytes;
        if (block->mapped == 0) {
            kept_block = keep(block->memory, heap_bytes(block->bytes));
        }
    }
    handle_table_unlock(&global_handles);
    if (block == NULL) {
        return memory;
    }
    if (!kept_block) {
        release_memory(block);
    }
    free(block);
    return NULL;
}

SIZE_T WINAPI GlobalSize(HGLOBAL memory) {
    handle_table_lock(&global_handles);
    GlobalBlock *block = handle_table_find(&global_handles, memory);
    SIZE_T bytes = block != NULL ? block->bytes : 0;
    handle_table_unlock(&global_handles);
    return bytes;
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) {
    handle_table_lock(&global_handles);
    GlobalBlock *block = handle_table_find(&global_handles, memory);
    void *address = NULL;
    /* The count saturates rather than wrap back to "unlocked". */
    if (block != NULL && block->lock_count < UINT32_MAX) {
        block->lock_count++;
        address = block->memory;
    }
    handle_table_unlock(&global_handles);
    return address;
}

BOOL WINAPI GlobalUnlock(HGLOBAL memory) {
    handle_table_lock(&global_handles);
    GlobalBlock *block = handle_table_find(&global_handles, memory);
    BOOL still_locked = FALSE;
    if (block != NULL && block->lock_count > 0) {
        block->lock_count--;
        still_locked = block->lock_count > 0;
    }
    handle_table_unlock(&global_handles);
    return still_locked;
}

/* Only the lock count is reported: blocks are never discarded. A count past
 * 255 reads as 255. */
UINT WINAPI GlobalFlags(HGLOBAL memory) {
    handle_table_lock(&global_handles);
    GlobalBlock *block = handle_table_find(&global_handles, memory);
    UINT flags = GMEM_INVALID_HANDLE;
    if (block != NULL) {
        flags = block->lock_count < GMEM_LOCKCOUNT ? block->lock_count : GMEM_LOCKCOUNT;
    }
    handle_table_unlock(&global_handles);
    return flags;
}

SIZE_T WINAPI VokGlobalMemoryInUse(SIZE_T *blocks) {
    handle_table_lock(&global_handles);
    SIZE_T bytes = live_bytes;
    if (blocks != NULL) {
        *blocks = live_blocks;
    }
    handle_table_unlock(&global_handles);
    return bytes;
}
