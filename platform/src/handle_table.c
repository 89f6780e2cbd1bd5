#include "handle_table.h"

#include <stdlib.h>

/* Handles are tagged ids. On 64-bit builds the tag makes the value a
 * non-canonical address, so a caller that treats a handle as a pointer faults
 * at once instead of scribbling over memory. The low bits stay clear so the
 * value looks like an ordinary aligned handle. */
#if UINTPTR_MAX > 0xFFFFFFFFu
#define HANDLE_TAG ((uintptr_t)0x7E00000000000000u)
#define HANDLE_ID_LIMIT ((uint64_t)1 << 52)
#else
#define HANDLE_TAG ((uintptr_t)0)
#define HANDLE_ID_LIMIT ((uint64_t)1 << 27)
#endif
#define HANDLE_SHIFT 4

/* Shared by every table so that handle values are unique across kinds. */
static uint64_t next_id = 1;

static uint64_t take_id(void) {
    uint64_t id = __atomic_fetch_add(&next_id, 1, __ATOMIC_RELAXED);
    return id < HANDLE_ID_LIMIT ? id : 0;
}

static void *id_to_handle(uint64_t id) {
    return (void *)(HANDLE_TAG | ((uintptr_t)id << HANDLE_SHIFT));
}

/* 0 for a value that no table could have given out. */
static uint64_t handle_to_id(const void *handle) {
    uintptr_t value = (uintptr_t)handle;
    if ((value & ~(((uintptr_t)HANDLE_ID_LIMIT - 1) << HANDLE_SHIFT)) != HANDLE_TAG) {
        return 0;
    }
    return (uint64_t)((value & ~HANDLE_TAG) >> HANDLE_SHIFT);
}

void handle_table_lock(HandleTable *table) { pthread_mutex_lock(&table->mutex); }

void handle_table_unlock(HandleTable *table) { pthread_mutex_unlock(&table->mutex); }

/* Drops the removed entries, keeping the ids in order. */
static void compact(HandleTable *table) {
    size_t kept = 0;
    for (size_t i = 0; i < table->count; ++i) {
        if (table->entries[i].object != NULL) {
            table->entries[kept++] = table->entries[i];
        }
    }
    table->count = kept;
    table->removed = 0;
}

void *handle_table_insert(HandleTable *table, void *object) {
    if (object == NULL) {
        return NULL;
    }
    if (table->removed > 0 && table->removed >= table->count / 2) {
        compact(table);
    }
    if (table->count == table->capacity) {
        size_t grown = table->capacity == 0 ? 64 : table->capacity * 2;
        if (grown < table->capacity || grown > SIZE_MAX / sizeof(HandleEntry)) {
            return NULL;
        }
        HandleEntry *entries = realloc(table->entries, grown * sizeof(HandleEntry));
        if (entries == NULL) {
            return NULL;
        }
        table->entries = entries;
        table->capacity = grown;
    }
    /* Ids come from a counter shared with other tables and are taken under
     * this table's lock, so within one table they still arrive in order. */
    uint64_t id = take_id();
    if (id == 0) {
        return NULL;
    }
    table->entries[table->count].id = id;
    table->entries[table->count].object = object;
    table->count++;
    return id_to_handle(id);
}

static HandleEntry *find_entry(HandleTable *table, const void *handle) {
    uint64_t id = handle_to_id(handle);
    if (id == 0) {
        return NULL;
    }
    size_t low = 0;
    size_t high = table->count;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        uint64_t here = table->entries[middle].id;
        if (here == id) {
            return table->entries[middle].object != NULL ? &table->entries[middle] : NULL;
        }
        if (here < id) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return NULL;
}

void *handle_table_find(HandleTable *table, const void *handle) {
    HandleEntry *entry = find_entry(table, handle);
    return entry != NULL ? entry->object : NULL;
}

void *handle_table_remove(HandleTable *table, const void *handle) {
    HandleEntry *entry = find_entry(table, handle);
    if (entry == NULL) {
        return NULL;
    }
    void *object = entry->object;
    entry->object = NULL;
    table->removed++;
    return object;
}
