/*
 * Maps dates, packed into integer keys, to host values in a hash table whose collisions nest: a
 * bucket holds one entry, and that entry may own a further table for later keys landing in the
 * same bucket. Insert, Find and Erase follow the same path down, taking the bucket from each
 * table's own size. A table's count includes the tables below it, so both changing methods adjust
 * the whole path. EntryAt and the destructor climb back through parent links.
 */
#include "date_table.h"

#include <new>

#include "calendar_services.h"

namespace vok::calendar {

// Packs the fields as decimal digits: 2024, 3, 15 gives 20240315. Unsigned arithmetic makes
// extreme years wrap instead of overflowing. Fields aren't range-checked, so month 1 day 100
// shares a key with month 2 day 0.
int32_t DateKey(int32_t year, int32_t month, int32_t day) {
    const uint32_t key = static_cast<uint32_t>(year) * 10000u +
                         static_cast<uint32_t>(month) * 100u + static_cast<uint32_t>(day);
    return static_cast<int32_t>(key);
}

DateTable *DateTable::Make(int32_t bucketCount) {
    if (bucketCount < 1) return nullptr;
    // The trailing parentheses zero the array; a null bucket means empty.
    DateEntry **buckets = new (std::nothrow) DateEntry *[static_cast<size_t>(bucketCount)]();
    if (buckets == nullptr) return nullptr;
    DateTable *table = new (std::nothrow) DateTable(buckets, bucketCount);
    if (table == nullptr) delete[] buckets;
    return table;
}

DateTable::DateTable(DateEntry **buckets, int32_t bucketCount)
    : buckets_(buckets), bucketCount_(bucketCount) {}

int32_t DateTable::BucketOf(int32_t key) const {
    const int32_t r = key % bucketCount_;
    // The remainder takes the key's sign: with 50 buckets, key -7 gives -7 and becomes bucket 43.
    return r < 0 ? r + bucketCount_ : r;
}

DateTable *DateTable::ChainOf(int32_t key) const {
    const DateEntry *e = buckets_[BucketOf(key)];
    return e != nullptr ? e->chain : nullptr;
}

bool DateTable::Insert(int32_t key, VokObject value) {
    DateTable *t = this;
    for (;;) {
        const int32_t b = t->BucketOf(key);
        DateEntry *e = t->buckets_[b];
        if (e == nullptr) {
            if (value != nullptr && !CanHoldObjects()) return false;
            e = new (std::nothrow) DateEntry;
            if (e == nullptr) return false;
            e->key = key;
            e->value = value;
            LockObject(value);
            t->buckets_[b] = e;
            break;
        }
        // A key already present keeps its old value. A removed entry is passed over, not reused,
        // so its key can be stored again further down.
        if (!e->removed && e->key == key) return false;
        if (e->chain == nullptr) {
            e->chain = Make(kChainBuckets);
            if (e->chain == nullptr) return false;
            e->chain->parent_ = t;
            e->chain->parentBucket_ = b;
        }
        t = e->chain;
    }
    // Stored in t: every table on the way down counts one more entry.
    for (DateTable *u = this; u != t; u = u->ChainOf(key)) ++u->entryCount_;
    ++t->entryCount_;
    return true;
}

const DateEntry *DateTable::Find(int32_t key) const {
    for (const DateTable *t = this; t != nullptr;) {
        const DateEntry *e = t->buckets_[t->BucketOf(key)];
        if (e == nullptr) return nullptr;
        if (!e->removed && e->key == key) return e;
        t = e->chain;
    }
    return nullptr;
}

int32_t DateTable::Erase(int32_t key) {
    DateTable *t = this;
    DateEntry *e = nullptr;
    for (;;) {
        e = t->buckets_[t->BucketOf(key)];
        if (e == nullptr) return 0;
        if (!e->removed && e->key == key) break;
        if (e->chain == nullptr) return 0;
        t = e->chain;
    }
    for (DateTable *u = this; u != t; u = u->ChainOf(key)) --u->entryCount_;
    --t->entryCount_;
    UnlockObject(e->value);
    e->value = nullptr;
    // An entry with a chain must stay as a marker, or the keys below it would be lost. With 50
    // buckets, 20240315 and 20240415 both fall in bucket 15; erasing the first leaves the second
    // reachable.
    if (e->chain == nullptr) {
        t->buckets_[t->BucketOf(key)] = nullptr;
        delete e;
    } else {
        e->removed = true;
    }
    return 1;
}

// Counts live entries in bucket order, each before its chain, so the order isn't by date and an
// index can shift after Insert or Erase.
const DateEntry *DateTable::EntryAt(int32_t index) const {
    if (index < 0 || index >= entryCount_) return nullptr;
    int32_t counter = 0;
    const DateTable *t = this;
    int32_t b = 0;
    for (;;) {
        if (b == t->bucketCount_) {
            if (t == this) return nullptr;
            b = t->parentBucket_ + 1;
            t = t->parent_;
            continue;
        }
        const DateEntry *e = t->buckets_[b];
        if (e == nullptr) {
            ++b;
            continue;
        }
        if (!e->removed) {
            if (counter == index) return e;
            ++counter;
        }
        if (e->chain != nullptr) {
            t = e->chain;
            b = 0;
        } else {
            ++b;
        }
    }
}

// For every bucket in order: release the entry's value, destroy its chain
// (the same way, climbing back through the parent links instead of
// recursing), free the entry; then free the bucket array.
DateTable::~DateTable() {
    if (buckets_ == nullptr) return;
    DateTable *t = this;
    int32_t b = 0;
    for (;;) {
        if (b == t->bucketCount_) {
            delete[] t->buckets_;
            t->buckets_ = nullptr;
            if (t == this) return;
            DateTable *parent = t->parent_;
            // Returns to the same bucket, not the next as EntryAt does, because the chain's owning
            // entry still has to be freed.
            b = t->parentBucket_;
            parent->buckets_[b]->chain = nullptr;
            delete t;  // its buckets are gone: its destructor ends at once
            t = parent;
            continue;
        }
        DateEntry *e = t->buckets_[b];
        if (e == nullptr) {
            ++b;
            continue;
        }
        UnlockObject(e->value);  // a second visit finds nil and releases nothing
        e->value = nullptr;
        if (e->chain != nullptr) {
            t = e->chain;
            b = 0;
            continue;
        }
        delete e;
        t->buckets_[b] = nullptr;
        ++b;
    }
}

}  // namespace vok::calendar
