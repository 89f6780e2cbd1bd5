// DateTable: a reference-counted hash table from 32-bit date keys to host
// values, shared by the calendar control and any number of DateDictionary
// instances.
//
// Each bucket holds at most one entry; further keys that fall into an
// occupied bucket go into that entry's chain, a 10-bucket table the entry
// alone owns. Tables never shrink: an erased entry that has a chain stays in
// place as a removed marker so the chain stays reachable. Every entry holds
// one reference on its value (REALLockObject when stored, REALUnlockObject
// when erased or destroyed).
#pragma once

#include <cstdint>

#include "vok/plugin_abi.h"

namespace vok::calendar {

constexpr int32_t kDictionaryBuckets = 50;  // a table made by "DateDictionary()"
constexpr int32_t kControlBuckets = 40;     // each of the control's two tables
constexpr int32_t kChainBuckets = 10;

// DateKey: year * 10000 + month * 100 + day in 32-bit arithmetic (wrapping),
// fields unchecked. YearlessKey is DateKey with year 0: that day every year.
int32_t DateKey(int32_t year, int32_t month, int32_t day);
inline int32_t YearlessKey(int32_t month, int32_t day) { return DateKey(0, month, day); }

class DateTable;

struct DateEntry {
    VokObject value = nullptr;  // one reference held, or nil
    int32_t key = 0;
    // A removed entry kept because it has a chain. Kept apart from the key,
    // so that every 32-bit value, -1 included, is a usable key.
    bool removed = false;
    DateTable *chain = nullptr;  // owned; null when no key collided here
};

// The base of the calendar's reference-counted objects: made with one
// reference (the maker's); destroyed when a release drops it below 1.
class SharedObject {
public:
    SharedObject(const SharedObject &) = delete;
    SharedObject &operator=(const SharedObject &) = delete;

    void AddRef() { ++refCount_; }
    void Release() {
        if (--refCount_ < 1) Destroy();
    }
    int32_t refCount() const { return refCount_; }

protected:
    SharedObject() = default;
    virtual ~SharedObject() = default;
    // Runs the object's own cleanup, then the base's, and frees the object.
    virtual void Destroy() { delete this; }

private:
    int32_t refCount_ = 1;
};

class DateTable : public SharedObject {
public:
    // A new empty table with one reference owned by the caller; null when
    // memory for it cannot be had.
    static DateTable *Make(int32_t bucketCount);

    // Stores (key, value) and takes a reference on value; false when the key
    // is present already (the old value stays, no reference is taken) or
    // memory for an entry or a chain cannot be had.
    bool Insert(int32_t key, VokObject value);
    // The live entry of `key`, or null. The entry belongs to the table.
    const DateEntry *Find(int32_t key) const;
    bool Contains(int32_t key) const { return Find(key) != nullptr; }
    // Removes the key's entry and releases its value: 1, or 0 when absent.
    int32_t Erase(int32_t key);
    // The index-th live entry (0-based) in walk order: buckets ascending,
    // each live entry before the entries of its chain. Null outside 0 to
    // entryCount - 1.
    const DateEntry *EntryAt(int32_t index) const;
    // Live entries in this table and every chain below it.
    int32_t entryCount() const { return entryCount_; }
    int32_t bucketCount() const { return bucketCount_; }

protected:
    ~DateTable() override;

private:
    DateTable(DateEntry **buckets, int32_t bucketCount);
    // The bucket of a key: its remainder by the bucket count, taken so that
    // negative keys land inside the table too.
    int32_t BucketOf(int32_t key) const;
    // The chain below the key's bucket, or null.
    DateTable *ChainOf(int32_t key) const;

    DateEntry **buckets_;
    int32_t bucketCount_;
    int32_t entryCount_ = 0;
    // Where a chain hangs: the table and bucket of its entry (null for a
    // table that is no chain). The walks climb back through them, so their
    // depth costs no stack however long a chain grows.
    DateTable *parent_ = nullptr;
    int32_t parentBucket_ = 0;
};

}  // namespace vok::calendar
