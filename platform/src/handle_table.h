/* A table of live objects keyed by handle, one per kind of handle (global
 * memory, DIB sections). Handle values are drawn from one counter shared by
 * every table, so a handle of one kind is never a handle of another, and a
 * freed handle is never given out again. Internal to the platform library. */
#ifndef VOK_PLATFORM_HANDLE_TABLE_H
#define VOK_PLATFORM_HANDLE_TABLE_H

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

typedef struct HandleEntry {
    uint64_t id;
    void *object; /* null once removed; the table never owns the object */
} HandleEntry;

typedef struct HandleTable {
    pthread_mutex_t mutex;
    HandleEntry *entries; /* ascending ids: new ids are always the largest */
    size_t count;         /* entries in use, live or removed */
    size_t capacity;
    size_t removed; /* entries whose object is null, dropped by compaction */
} HandleTable;

#define HANDLE_TABLE_INIT \
    { PTHREAD_MUTEX_INITIALIZER, NULL, 0, 0, 0 }

/* The mutex guards the entries and everything reachable from the objects:
 * callers hold it around every find, insert and remove, and while they read
 * or change an object they found. */
void handle_table_lock(HandleTable *table);
void handle_table_unlock(HandleTable *table);

/* Files `object` (not null) under a new handle and answers it; null when the
 * table cannot grow or the handle space is spent. REQUIRES: lock held. */
void *handle_table_insert(HandleTable *table, void *object);
/* The object filed under `handle`, or null for an unknown or removed one.
 * REQUIRES: lock held. */
void *handle_table_find(HandleTable *table, const void *handle);
/* Takes the object out and answers it (the caller frees it); null when the
 * handle is unknown. REQUIRES: lock held. */
void *handle_table_remove(HandleTable *table, const void *handle);

#endif
