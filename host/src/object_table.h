// The storage behind the host's object table: records kept in a pool (no
// allocation per object once the pool has grown), an index from handle to
// record that is a flat hash table, and the set of live records with removal
// in constant time. Header-only: the table is a template over the record, so
// that the tests can drive it with a record of their own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace vok::host {

// Records of type Record, made in place in chunks of kChunkRecords. A record
// given back is destroyed at once and its slot handed out again only after
// more than kQuarantineRecords slots have been given back after it, so that
// a slot is not another object's record soon after its own died. (Poisoning
// the slots for the address sanitizer, as the object arena does the blocks
// plug-ins see, cost a tenth of making an object; records are the host's own
// and never reach a plug-in.) The pool destroys the records still in use
// when it ends.
template <typename Record>
class RecordPool {
public:
    static constexpr size_t kChunkRecords = 256;
    static constexpr size_t kQuarantineRecords = 1024;

    RecordPool() = default;
    RecordPool(const RecordPool &) = delete;
    RecordPool &operator=(const RecordPool &) = delete;
    ~RecordPool() {
        for (auto &chunk : chunks_)
            for (size_t i = 0; i < kChunkRecords; ++i) {
                Slot &slot = chunk[i];
                if (slot.inUse) Of(slot)->~Record();
            }
    }

    // A record made in place from `arguments` (by its constructor alone,
    // nothing zeroed beforehand), owned by the pool until Give. The
    // arguments are taken by value: a reference would give every caller an
    // address-sanitizer frame to hold them in.
    template <typename... Arguments>
    Record *Take(Arguments... arguments) {
        Slot *slot;
        if (freeCount_ > kQuarantineRecords) {
            slot = free_[freeOldest_];
            freeOldest_ = (freeOldest_ + 1) & (freeCapacity_ - 1);
            --freeCount_;
        } else {
            if (chunks_.empty() || used_ == kChunkRecords) NewChunk();
            slot = &chunks_.back()[used_++];
        }
        Record *record = new (slot->bytes) Record(arguments...);
        slot->inUse = true;
        return record;
    }

    // Destroys a record of this pool; nothing may use it afterwards.
    void Give(Record *record) {
        Slot *slot = reinterpret_cast<Slot *>(reinterpret_cast<unsigned char *>(record) -
                                              offsetof(Slot, bytes));
        record->~Record();
        slot->inUse = false;
        if (freeCount_ == freeCapacity_) GrowFree();
        free_[(freeOldest_ + freeCount_++) & (freeCapacity_ - 1)] = slot;
    }

    // Records in use.
    size_t InUse() const {
        return chunks_.empty() ? 0 : (chunks_.size() - 1) * kChunkRecords + used_ - freeCount_;
    }

private:
    struct Slot {
        alignas(Record) unsigned char bytes[sizeof(Record)];
        bool inUse = false;
    };
    static Record *Of(Slot &slot) { return std::launder(reinterpret_cast<Record *>(slot.bytes)); }

    // Growth, out of line: what Take and Give do on every call then keeps
    // nothing on their stacks (see FlatList).
    [[gnu::noinline]] void NewChunk() {
        // Default-initialised: the record bytes are left as they are.
        chunks_.push_back(std::unique_ptr<Slot[]>(new Slot[kChunkRecords]));
        used_ = 0;
    }
    [[gnu::noinline]] void GrowFree() {
        const size_t capacity = freeCapacity_ == 0 ? 2 * kQuarantineRecords : 2 * freeCapacity_;
        std::unique_ptr<Slot *[]> bigger(new Slot *[capacity]);
        for (size_t i = 0; i < freeCount_; ++i)
            bigger[i] = free_[(freeOldest_ + i) & (freeCapacity_ - 1)];
        free_ = std::move(bigger);
        freeCapacity_ = capacity;
        freeOldest_ = 0;
    }

    std::vector<std::unique_ptr<Slot[]>> chunks_;
    size_t used_ = 0;  // slots handed out of the last chunk
    // Given back, oldest first: a ring of freeCapacity_ (a power of two)
    // slots from freeOldest_ on.
    std::unique_ptr<Slot *[]> free_;
    size_t freeCapacity_ = 0;
    size_t freeOldest_ = 0;
    size_t freeCount_ = 0;
};

// Handle to value, for handles other than 0 (which is never found): open
// addressing with linear probing, at most half full, and an erased entry's
// followers shifted back into its place, so that no marker lengthens a probe
// and a churn of short-lived handles never makes the table grow or rehash.
// Finding costs a hash and a few probes, whatever the number of entries; the
// last handle found is remembered with its value (until it is erased), as a
// plug-in passes one handle to several services in a row (a scratch Date set
// and read field by field). Finding writes that memo, so even lookups take
// the host's one thread at a time (the serve command holds its host mutex
// for every use of the host).
template <typename Value>
class HandleIndex {
public:
    // The value of `handle`, or null.
    Value *Find(uintptr_t handle) const {
        if (handle == last_.handle && handle != kEmpty) return last_.value;
        if (handle == kEmpty || slots_.empty()) return nullptr;
        for (size_t i = Home(handle);; i = (i + 1) & mask_) {
            const Entry &e = slots_[i];
            if (e.handle == handle) {
                last_ = e;
                return e.value;
            }
            if (e.handle == kEmpty) return nullptr;
        }
    }

    // Adds `handle` (not present, not 0).
    void Insert(uintptr_t handle, Value *value) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        size_t i = Home(handle);
        while (slots_[i].handle != kEmpty) i = (i + 1) & mask_;
        slots_[i] = {handle, value};
        ++size_;
    }

    // Removes `handle`; false when it is not present.
    bool Erase(uintptr_t handle) {
        if (handle == kEmpty || slots_.empty()) return false;
        if (handle == last_.handle) last_ = Entry{};
        size_t hole = Home(handle);
        while (slots_[hole].handle != handle) {
            if (slots_[hole].handle == kEmpty) return false;
            hole = (hole + 1) & mask_;
        }
        // Each follower up to the next empty slot moves into the hole unless
        // its home lies cyclically after the hole, up to where it is.
        for (size_t next = (hole + 1) & mask_; slots_[next].handle != kEmpty;
             next = (next + 1) & mask_) {
            const size_t home = Home(slots_[next].handle);
            const bool stays =
                hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (stays) continue;
            slots_[hole] = slots_[next];
            hole = next;
        }
        slots_[hole] = Entry{};
        --size_;
        return true;
    }

    size_t size() const { return size_; }

    // Calls fn(handle, value) for every entry, in no particular order.
    template <typename Fn>
    void ForEach(Fn fn) const {
        for (const Entry &e : slots_)
            if (e.handle != kEmpty) fn(e.handle, e.value);
    }

    void Clear() {
        slots_.clear();
        last_ = Entry{};
        mask_ = 0;
        shift_ = 58;
        size_ = 0;
    }

private:
    static constexpr uintptr_t kEmpty = 0;
    struct Entry {
        uintptr_t handle = kEmpty;
        Value *value = nullptr;
    };

    // Fibonacci hashing of the handle without its alignment bits.
    size_t Home(uintptr_t handle) const {
        const uint64_t h = (static_cast<uint64_t>(handle) >> 4) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> shift_) & mask_;
    }

    // Twice the slots (64 at first), every entry placed again.
    void Grow() {
        const size_t capacity = slots_.empty() ? 64 : slots_.size() * 2;
        std::vector<Entry> old(capacity);
        old.swap(slots_);
        mask_ = capacity - 1;
        int bits = 0;
        while ((size_t{1} << bits) < capacity) ++bits;
        shift_ = 64 - bits;
        size_ = 0;
        for (const Entry &e : old)
            if (e.handle != kEmpty) Insert(e.handle, e.value);
    }

    std::vector<Entry> slots_;
    mutable Entry last_;  // the last handle found, or empty
    size_t mask_ = 0;
    int shift_ = 58;
    size_t size_ = 0;
};

// A growing array of small copyable values, added at the end, whose growth
// is out of line: std::vector's takes the value added by reference, which
// under the address sanitizer gives every caller a guarded stack frame to
// hold it in, on every call.
template <typename T>
class FlatList {
public:
    void Add(T value) {
        if (size_ == capacity_) Grow();
        data_[size_++] = value;
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    T &operator[](size_t at) { return data_[at]; }
    T &back() { return data_[size_ - 1]; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T *begin() const { return data_.get(); }
    const T *end() const { return data_.get() + size_; }

private:
    [[gnu::noinline]] void Grow() {
        const size_t capacity = capacity_ == 0 ? 64 : capacity_ * 2;
        std::unique_ptr<T[]> bigger(new T[capacity]);
        std::copy(begin(), end(), bigger.get());
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<T[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The live records, as (handle, record) pairs in no particular order; a
// record keeps its position in `livePosition`, so that adding and removing
// cost the same whatever the number of records. Walks that report in handle
// order use Sorted.
template <typename Record>
class LiveRecords {
public:
    using Entry = std::pair<uintptr_t, Record *>;

    void Add(uintptr_t handle, Record *record) {
        record->livePosition = entries_.size();
        entries_.Add(Entry(handle, record));
    }
    // Removes a record that is in the set.
    void Remove(Record *record) {
        const size_t at = record->livePosition;
        if (at + 1 != entries_.size()) {
            entries_[at] = entries_.back();
            entries_[at].second->livePosition = at;
        }
        entries_.pop_back();
    }
    void Clear() { entries_.clear(); }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry *begin() const { return entries_.begin(); }
    const Entry *end() const { return entries_.end(); }

    // The live records in handle order.
    std::vector<Entry> Sorted() const {
        std::vector<Entry> sorted(entries_.begin(), entries_.end());
        std::sort(sorted.begin(), sorted.end(),
                  [](const Entry &a, const Entry &b) { return a.first < b.first; });
        return sorted;
    }

private:
    FlatList<Entry> entries_;
};

}  // namespace vok::host
