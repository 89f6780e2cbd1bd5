/* Global memory handles: GlobalAlloc, GlobalFree, GlobalSize, GlobalLock,
 * GlobalUnlock, GlobalFlags.
 *
 * Every block is reached through its handle: GMEM_FIXED and GMEM_MOVEABLE
 * both give a handle that must be locked (fixed-pointer semantics, where the
 * handle is the address, are not emulated). Blocks never move, so the address
 * that GlobalLock answers is the same for every lock of one block. */
#include <stdint.h>
#include <stdlib.h>

#include "handle_table.h"
#include "vok/win32.h"

typedef struct GlobalBlock {
    void *memory; /* at least one byte, so even a 0-byte block has an address */
    size_t bytes;
    uint32_t lock_count;
} GlobalBlock;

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
    size_t reserved = bytes > 0 ? bytes : 1;
    block->memory = (flags & GMEM_ZEROINIT) != 0 ? calloc(1, reserved) : malloc(reserved);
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
        free(block->memory);
        free(block);
    }
    return handle;
}

/* A locked block is freed all the same, as Win32 does. */
HGLOBAL WINAPI GlobalFree(HGLOBAL memory) {
    handle_table_lock(&global_handles);
    GlobalBlock *block = handle_table_remove(&global_handles, memory);
    if (block != NULL) {
        live_blocks--;
        live_bytes -= block->bytes;
    }
    handle_table_unlock(&global_handles);
    if (block == NULL) {
        return memory;
    }
    free(block->memory);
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
