// DateDictionary: a table from dates to Variant values. Its instance data is
// one DateTable reference, or none.
//
// An instance without a table (made by the host without its "DateDictionary()"
// method, or whose table could not be allocated) reads as empty, and its first
// Add gives it a table of its own, so no value is dropped silently. A nil Date
// argument, or a host without the date field services, names no date: Add,
// Item and Remove then do nothing and Item answers nil.
#include "date_dictionary.h"

#include <cstring>
#include <iterator>

#include "calendar_services.h"
#include "dates.h"

namespace vok::calendar {

namespace {

DateTable *LoadTable(VokObject dictionary) {
    DateTable *table = nullptr;
    std::memcpy(&table, reinterpret_cast<uint8_t *>(dictionary) + g_dateDictionaryClass.dataOffset,
                sizeof table);
    return table;
}

void StoreTable(VokObject dictionary, DateTable *table) {
    std::memcpy(reinterpret_cast<uint8_t *>(dictionary) + g_dateDictionaryClass.dataOffset, &table,
                sizeof table);
}

// The key of a Date argument; false for nil or when dates cannot be read.
bool KeyOfDate(VokDate date, int32_t &key) {
    if (date == nullptr || !HasDateFields()) return false;
    key = DateKey(DateField(date, kYearField), DateField(date, kMonthField),
                  DateField(date, kDayField));
    return true;
}

// The value with one reference added for the caller, or nil.
VokObject ValueOf(const DateEntry *entry) {
    if (entry == nullptr || !CanHoldObjects()) return nullptr;
    LockObject(entry->value);
    return entry->value;
}

void Insert(VokObject self, int32_t key, VokObject data) {
    if (self == nullptr) return;
    DateTable *table = LoadTable(self);
    if (table == nullptr) {
        table = DateTable::Make(kDictionaryBuckets);
        if (table == nullptr) return;
        StoreTable(self, table);
    }
    table->Insert(key, data);
}

VokObject ItemByKey(VokObject self, int32_t key) {
    DateTable *table = TableOf(self);
    return table != nullptr ? ValueOf(table->Find(key)) : nullptr;
}

void EraseKey(VokObject self, int32_t key) {
    if (DateTable *table = TableOf(self)) table->Erase(key);
}

// ---- Entry points ----------------------------------------------------------

// Constructor: no table yet.
void ConstructDictionary(VokObject self) { StoreTable(self, nullptr); }

// Destructor: gives back the instance's reference on its table.
void DestroyDictionary(VokObject self) {
    if (DateTable *table = LoadTable(self)) {
        StoreTable(self, nullptr);
        table->Release();
    }
}

// "DateDictionary()": a new table of 50 buckets (a table held before is
// released, so calling it twice leaks nothing).
void NewDictionaryTable(VokObject self) {
    if (self == nullptr) return;
    DestroyDictionary(self);
    StoreTable(self, DateTable::Make(kDictionaryBuckets));
}

void AddByDate(VokObject self, VokObject data, VokDate day) {
    int32_t key;
    if (KeyOfDate(day, key)) Insert(self, key, data);
}

void AddByFields(VokObject self, VokObject data, int32_t day, int32_t month, int32_t year) {
    Insert(self, DateKey(year, month, day), data);
}

VokObject ItemByDate(VokObject self, VokDate day) {
    int32_t key;
    return KeyOfDate(day, key) ? ItemByKey(self, key) : nullptr;
}

VokObject ItemByFields(VokObject self, int32_t day, int32_t month, int32_t year) {
    return ItemByKey(self, DateKey(year, month, day));
}

VokObject ItemByIndex(VokObject self, int32_t index) {
    DateTable *table = TableOf(self);
    return table != nullptr ? ValueOf(table->EntryAt(index)) : nullptr;
}

void RemoveByDate(VokObject self, VokDate day) {
    int32_t key;
    if (KeyOfDate(day, key)) EraseKey(self, key);
}

void RemoveByFields(VokObject self, int32_t day, int32_t month, int32_t year) {
    EraseKey(self, DateKey(year, month, day));
}

int32_t Count(VokObject self) {
    DateTable *table = TableOf(self);
    return table != nullptr ? table->entryCount() : 0;
}

template <typename Fn>
void *Entry(Fn fn) {
    return reinterpret_cast<void *>(fn);
}

// clang-format off
MethodDefinition g_dictionaryMethods[] = {
    {Entry(&NewDictionaryTable), nullptr, "DateDictionary()"},
    {Entry(&AddByDate),          nullptr, "Add(data as Variant,day as Date)"},
    {Entry(&AddByFields),        nullptr, "Add(data as Variant,day as Integer,month as Integer,year as Integer)"},
    {Entry(&ItemByDate),         nullptr, "Item(day as Date) as Variant"},
    {Entry(&ItemByFields),       nullptr, "Item(day as Integer,month as Integer,year as Integer) as Variant"},
    {Entry(&ItemByIndex),        nullptr, "Item(index as Integer) as Variant"},
    {Entry(&RemoveByDate),       nullptr, "Remove(day as Date)"},
    {Entry(&RemoveByFields),     nullptr, "Remove(day as Integer,month as Integer,year as Integer)"},
    {Entry(&Count),              nullptr, "Count() as Integer"},
};
// clang-format on

}  // namespace

ClassDefinition g_dateDictionaryClass = {
    5,                                          // version
    "DateDictionary",                           // name
    nullptr,                                    // no superclass
    static_cast<int32_t>(sizeof(DateTable *)),  // dataSize: one table reference (4 on 32-bit)
    0,                                          // dataOffset, written by the host
    Entry(&ConstructDictionary),
    Entry(&DestroyDictionary),
    nullptr,  // no properties
    0,
    g_dictionaryMethods,
    static_cast<int32_t>(std::size(g_dictionaryMethods)),
    nullptr,  // no events
    0,
    {0, 0, 0, 0, 0}};

DateTable *TableOf(VokObject dictionary) {
    return dictionary != nullptr ? LoadTable(dictionary) : nullptr;
}

VokObject WrapDateTable(DateTable *table) {
    if (table == nullptr) return nullptr;
    VokObject dictionary = NewInstance("DateDictionary");
    if (dictionary == nullptr) return nullptr;
    StoreTable(dictionary, table);
    table->AddRef();
    return dictionary;
}

}  // namespace vok::calendar
