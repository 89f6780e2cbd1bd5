// Fuzz target for VokCalCtrl's DateDictionary class and the SpecialDays and
// MarkedDays of CalendarControl, driven through the substitute host.
//
// An input is a sequence of operations (at most kMaxOperations): make
// dictionaries (with "DateDictionary()" or bare, without a table), add, find
// and remove values by day, month and year fields or by Date, read entries by
// position, count, release dictionaries and values; make, open and close
// controls, read their SpecialDays and MarkedDays (new dictionaries sharing
// the control's table) and assign dictionaries to them (the control takes the
// dictionary's table). Keys lean towards collisions: the same day number,
// year 0, negative years, fields whose key is -1, and keys used before.
//
// Every answer is compared with a model kept here: for each shared table its
// buckets and chains (50 buckets for a "DateDictionary()" table and for the
// first Add to a bare dictionary, 40 for a control's, 10 for each chain; a
// removed entry with a chain stays as a marker; a key added again goes to the
// end of the chain), so that Item by key, Item by position and Count have one
// right answer. Every value is a Variant holding its own number; after each
// operation its reference count must be 1 while the input holds it, plus one
// per live entry that stores it. Once the input has released everything, the
// host has as many live objects as before and its audit is clean.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_host_audit.h"
#include "fuzz_input.h"
#include "fuzz_plugins.h"
#include "fuzz_trail.h"
#include "vok/host/host.h"
#include "vok/host/invoke.h"

namespace {

using vok::fuzz::Fail;
using vok::fuzz::FuzzInput;
using vok::host::Host;
using vok::host::RegisteredClass;
using vok::host::Value;
using vok::host::ValueKind;

constexpr size_t kMaxInputBytes = 8 * 1024;
constexpr int kMaxOperations = 256;
constexpr size_t kMaxDictionaries = 16;
constexpr size_t kMaxControls = 4;
constexpr size_t kMaxVariants = 64;

constexpr int32_t kDictionaryBuckets = 50;
constexpr int32_t kControlBuckets = 40;
constexpr int32_t kChainBuckets = 10;

constexpr int kNil = -1;  // a model value or table that is none

using vok::fuzz::Noting;
using vok::fuzz::Tracing;

// ---- The model of a table -----------------------------------------------------

// year * 10000 + month * 100 + day, wrapped to 32 bits.
int32_t ModelKey(int32_t year, int32_t month, int32_t day) {
    int64_t key = int64_t{year} * 10000 + int64_t{month} * 100 + int64_t{day};
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(key)));
}

struct ModelLevel;

struct ModelEntry {
    int32_t key = 0;
    bool removed = false;  // kept as a marker because it has a chain
    int value = kNil;      // index of the input's variant, or kNil
    std::unique_ptr<ModelLevel> chain;
};

// One level of buckets: a table's own, or an entry's chain.
struct ModelLevel {
    explicit ModelLevel(int32_t bucketCount) : buckets(static_cast<size_t>(bucketCount)) {}
    std::vector<std::unique_ptr<ModelEntry>> buckets;

    // The remainder, wrapped into the table for negative keys.
    std::unique_ptr<ModelEntry> &SlotOf(int32_t key) {
        const int64_t n = static_cast<int64_t>(buckets.size());
        int64_t r = int64_t{key} % n;
        if (r < 0) r += n;
        return buckets[static_cast<size_t>(r)];
    }
};

// False when the key is present already (nothing stored).
bool ModelInsert(ModelLevel &level, int32_t key, int value) {
    std::unique_ptr<ModelEntry> &slot = level.SlotOf(key);
    if (!slot) {
        slot = std::make_unique<ModelEntry>();
        slot->key = key;
        slot->value = value;
        return true;
    }
    if (!slot->removed && slot->key == key) return false;
    if (!slot->chain) slot->chain = std::make_unique<ModelLevel>(kChainBuckets);
    return ModelInsert(*slot->chain, key, value);
}

const ModelEntry *ModelFind(ModelLevel &level, int32_t key) {
    const std::unique_ptr<ModelEntry> &slot = level.SlotOf(key);
    if (!slot) return nullptr;
    if (!slot->removed && slot->key == key) return slot.get();
    return slot->chain ? ModelFind(*slot->chain, key) : nullptr;
}

// True when an entry was removed; its value goes to `value`.
bool ModelErase(ModelLevel &level, int32_t key, int &value) {
    std::unique_ptr<ModelEntry> &slot = level.SlotOf(key);
    if (!slot) return false;
    if (!slot->removed && slot->key == key) {
        value = slot->value;
        if (slot->chain) {
            slot->removed = true;
            slot->value = kNil;
        } else {
            slot.reset();
        }
        return true;
    }
    return slot->chain ? ModelErase(*slot->chain, key, value) : false;
}

// The index-th live entry: buckets in order, each live entry before its chain.
const ModelEntry *ModelEntryAt(const ModelLevel &level, int32_t index, int32_t &seen) {
    for (const auto &slot : level.buckets) {
        if (!slot) continue;
        if (!slot->removed) {
            if (seen == index) return slot.get();
            ++seen;
        }
        if (slot->chain)
            if (const ModelEntry *e = ModelEntryAt(*slot->chain, index, seen)) return e;
    }
    return nullptr;
}

template <typename Fn>
void ForEachLive(const ModelLevel &level, Fn fn) {
    for (const auto &slot : level.buckets) {
        if (!slot) continue;
        if (!slot->removed) fn(*slot);
        if (slot->chain) ForEachLive(*slot->chain, fn);
    }
}

// A table shared by dictionaries and controls; alive while it has holders.
// Its live entries are counted as they come and go (Count's answer, asked
// after nearly every operation, without a walk).
struct ModelTable {
    explicit ModelTable(int32_t bucketCount) : root(bucketCount) {}
    ModelLevel root;
    int32_t count = 0;
    int holders = 1;
    bool alive = true;
};

// ---- The host --------------------------------------------------------------------

// One host and its copy of VokCalCtrl serve many inputs; after each input's
// clean audit the host forgets the objects that died in it, so an input costs
// the same on an old host as on a new one. A finding ends the process. A new
// host (a new copy of the plug-in, with fresh library state) is started after
// kInputsPerHost inputs; under libFuzzer its counters would look new and swell
// the corpus, and stay mapped and scanned, so there the bound is beyond the
// life of a -fork worker.
#ifdef VOK_LIBFUZZER
constexpr int kInputsPerHost = 1000000;
#else
constexpr int kInputsPerHost = 1000;
#endif

// The methods the operations call, each overload by its parameter kinds, in
// the order of Method.
enum Method {
    kReconstruct,
    kAddByDate,
    kAddByFields,
    kItemByDate,
    kItemByFields,
    kItemByIndex,
    kRemoveByDate,
    kRemoveByFields,
    kCount,
    kMethods
};
const char *const kDictionaryDeclarations[kMethods] = {
    "DateDictionary()",
    "Add(data as Variant,day as Date)",
    "Add(data as Variant,day as Integer,month as Integer,year as Integer)",
    "Item(day as Date) as Variant",
    "Item(day as Integer,month as Integer,year as Integer) as Variant",
    "Item(index as Integer) as Variant",
    "Remove(day as Date)",
    "Remove(day as Integer,month as Integer,year as Integer)",
    "Count() as Integer",
};

struct HostSlot {
    std::unique_ptr<Host> host;
    int inputs = 0;
    size_t baselineObjects = 0;
    bool controls = false;  // CalendarControl is registered as a control
    // Each Method's entry point and result kind, found once: a call goes
    // straight to the entry point, as the host's CallInstanceMethod would
    // after finding the overload by name and argument kinds for every call.
    struct Entry {
        void *function = nullptr;
        vok::host::ValueKind result = vok::host::ValueKind::Nothing;
    };
    std::array<Entry, kMethods> methods;
    // Lists every input reuses, so that a call or a check allocates nothing
    // once they have grown: the arguments of a call (no call runs inside
    // another: the methods call no handlers), and a table's live entries.
    std::vector<vok::host::Value> arguments;
    std::vector<const ModelEntry *> entries;
};

HostSlot &CurrentHost() {
    static HostSlot slot;
    if (slot.host && ++slot.inputs < kInputsPerHost) return slot;
    slot.host.reset();
    slot.inputs = 0;
    // The checks read no call log: the host keeps none.
    vok::host::HostConfig config;
    config.recordCalls = false;
    slot.host = std::make_unique<Host>(config);
    try {
        slot.host->LoadPlugin(vok::fuzz::PluginFolder() + "/VokCalCtrl.so");
    } catch (const vok::host::HostError &e) {
        Fail(std::string("cannot load VokCalCtrl: ") + e.what());
    }
    vok::fuzz::KeepPluginCopiesMapped();
    const RegisteredClass *c = slot.host->FindClass("DateDictionary");
    if (c == nullptr) Fail("VokCalCtrl registers no DateDictionary");
    for (int which = 0; which < kMethods; ++which) {
        const char *declaration = kDictionaryDeclarations[which];
        HostSlot::Entry &entry = slot.methods[static_cast<size_t>(which)];
        entry = {};
        for (const auto &m : c->methods)
            if (entry.function == nullptr && m.declarationText == declaration &&
                m.function != nullptr)
                entry = {m.function, vok::host::KindOfType(m.declaration.returnType)};
        if (entry.function == nullptr)
            Fail(std::string("DateDictionary registers no ") + declaration);
    }
    const RegisteredClass *control = slot.host->FindClass("CalendarControl");
    slot.controls = control != nullptr && control->isControl;
    slot.baselineObjects = slot.host->LiveObjectCount();
    auto problems = slot.host->AuditProblems(false);
    if (!problems.empty()) Fail("host audit after loading: " + problems.front());
    return slot;
}

// ---- What one input holds ----------------------------------------------------------

struct Variant {
    VokObject handle = nullptr;
    int32_t number = 0;  // the Integer it holds: its index
    bool held = true;    // the input still holds the reference it was made with
    int entries = 0;     // live entries of live tables that store it
};

struct Dictionary {
    VokObject handle = nullptr;
    int table = kNil;
};

struct Control {
    VokObject handle = nullptr;
    bool open = false;
    std::array<int, 2> days{kNil, kNil};  // SpecialDays, MarkedDays
};

const char *const kDaysProperty[2] = {"SpecialDays", "MarkedDays"};

struct Fields {
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
};

class Session {
public:
    Session(FuzzInput &in, HostSlot &slot) : in_(in), host_(*slot.host), slot_(slot) {}

    void Run();

private:
    // ---- The model's bookkeeping
    int NewTable(int32_t bucketCount);
    void Retain(int table) { tables_[static_cast<size_t>(table)]->holders += 1; }
    void Drop(int table);
    ModelTable &TableOf(int table) { return *tables_[static_cast<size_t>(table)]; }

    // ---- Choices
    void Remember(const Fields &f);
    Fields ChooseFields();
    VokDate ChooseDate(Fields &held, int32_t &key);
    int ChooseValue();
    size_t HeldVariants() const;      // variants the input still holds
    int HeldVariant(size_t k) const;  // the k-th of them, in order
    int32_t ChooseIndex(int32_t count);
    Dictionary *ChooseDictionary();
    Control *ChooseControl();

    // ---- Calls and checks
    // Calls `method` on the dictionary `self` (the caller checks that it is
    // a live one of the input) with `arguments` of the declared kinds.
    Value Call(Method method, VokObject self, std::initializer_list<Value> arguments);
    // `what()` names the call in a finding; it is built only for one.
    template <typename What>
    void CheckItem(const Value &result, int expected, const What &what);
    void CheckCount(const Dictionary &d);
    void CheckReferences();
    // A line of the trail a finding prints (the last operations), built only
    // when it can be printed: see Noting.
    template <typename Text>
    void Note(const Text &text) {
        if (Noting()) NoteLine(text());
    }
    void NoteLine(const std::string &what);
    [[noreturn]] void Failed(const std::string &what);
    std::string Describe(VokObject o) const;
    std::string DictionaryName(const Dictionary &d) const;

    // ---- Operations
    using Operation = void (Session::*)();
    static const Operation kOperations[32];
    void MakeDictionary() { MakeDictionaryWith(true); }
    void MakeBareDictionary() { MakeDictionaryWith(false); }
    void MakeDictionaryWith(bool table);
    void Reconstruct();
    void AddByFields();
    void AddByDate();
    void ItemByFields();
    void ItemByDate();
    void ItemByIndex();
    void ItemEveryIndex();
    void RemoveByFields();
    void RemoveByDate();
    void Count();
    void ReleaseVariant();
    void ReleaseDictionary();
    void MakeControl();
    void OpenControl();
    void CloseControl();
    void ReadDays();
    void AssignDays();
    void ReleaseControl();
    void ReleaseEverything(uint8_t order);

    void Insert(Dictionary &d, int32_t key, int value);
    void Erase(Dictionary &d, int32_t key);
    void ReleaseDictionaryAt(size_t at);
    void ReleaseControlAt(size_t at);

    FuzzInput &in_;
    Host &host_;
    HostSlot &slot_;
    std::deque<std::unique_ptr<ModelTable>> tables_;
    std::vector<Variant> variants_;
    std::vector<Dictionary> dictionaries_;
    std::vector<Control> controls_;
    std::vector<Fields> history_;  // the last fields used, for repeated keys
    size_t remembered_ = 0;
    std::deque<std::string> trail_;
    int operation_ = 0;
};

// ---- Bookkeeping ---------------------------------------------------------------------

int Session::NewTable(int32_t bucketCount) {
    tables_.push_back(std::make_unique<ModelTable>(bucketCount));
    return static_cast<int>(tables_.size()) - 1;
}

// One holder less; the last one destroys the table and its entries' references.
void Session::Drop(int table) {
    if (table == kNil) return;
    ModelTable &t = TableOf(table);
    if (--t.holders > 0) return;
    t.alive = false;
    ForEachLive(t.root, [&](const ModelEntry &e) {
        if (e.value != kNil) variants_[static_cast<size_t>(e.value)].entries -= 1;
    });
    t.root = ModelLevel(1);
    t.count = 0;
}

// ---- Choices -------------------------------------------------------------------------

void Session::Remember(const Fields &f) {
    constexpr size_t kHistory = 32;
    if (history_.size() < kHistory)
        history_.push_back(f);
    else
        history_[remembered_ % kHistory] = f;
    ++remembered_;
}

Fields Session::ChooseFields() {
    static const int32_t kEdges[] = {0,       1,          -1,      10,      12,         13,
                                     31,      32,         40,      50,      99,         100,
                                     9999,    10000,      -10000,  214748,  214749,     -214748,
                                     -214749, 2147483647, INT_MIN, 1000000, 0x40000000, -100};
    Fields f;
    auto realisticDay = [&] { return static_cast<int32_t>(in_.Range(1, 31)); };
    auto realisticMonth = [&] { return static_cast<int32_t>(in_.Range(1, 12)); };
    switch (in_.Byte() % 10) {
        case 0:  // exactly as given
            f.day = in_.I32();
            f.month = in_.I32();
            f.year = in_.I32();
            break;
        case 1:
        case 2:
        case 3:
            f.day = realisticDay();
            f.month = realisticMonth();
            f.year = static_cast<int32_t>(in_.Range(1990, 2040));
            break;
        case 4:  // a day number used before: the same bucket of a 50-bucket table
            f.day = history_.empty() ? realisticDay() : history_[in_.Byte() % history_.size()].day;
            f.month = realisticMonth();
            f.year = static_cast<int32_t>(in_.Range(1900, 2100));
            break;
        case 5:  // year 0: that day every year
            f.day = realisticDay();
            f.month = realisticMonth();
            break;
        case 6:  // before year 0: negative keys
            f.day = realisticDay();
            f.month = realisticMonth();
            f.year = -static_cast<int32_t>(in_.Range(1, 5000));
            break;
        case 7:  // fields used before
            if (!history_.empty()) return history_[in_.Byte() % history_.size()];
            f.day = realisticDay();
            f.month = realisticMonth();
            f.year = 2005;
            break;
        case 8: {  // fields whose key is -1
            static const Fields kMinusOne[] = {
                {-1, 0, 0}, {99, -1, 0}, {9999, 0, -1}, {-1, 100, -1}, {-101, 1, 0}};
            f = in_.Pick(kMinusOne);
            break;
        }
        default:
            f.day = in_.Pick(kEdges);
            f.month = in_.Pick(kEdges);
            f.year = in_.Pick(kEdges);
            break;
    }
    Remember(f);
    return f;
}

// A new Date (owned by the caller) or nil; `held` gets the fields the host's
// Date holds once it has normalised them, `key` their key.
VokDate Session::ChooseDate(Fields &held, int32_t &key) {
    Fields f;
    switch (in_.Byte() % 6) {
        case 0:
            return nullptr;
        case 1:  // exactly as given, within what the host's date arithmetic takes
            f.day = static_cast<int32_t>(std::clamp<int64_t>(in_.I32(), -100000, 100000));
            f.month = static_cast<int32_t>(std::clamp<int64_t>(in_.I32(), -100000, 100000));
            f.year = static_cast<int32_t>(std::clamp<int64_t>(in_.I32(), -100000, 100000));
            break;
        case 2:
        case 3:
            if (!history_.empty()) {
                Fields h = history_[in_.Byte() % history_.size()];
                f.day = static_cast<int32_t>(std::clamp<int64_t>(h.day, 1, 31));
                f.month = static_cast<int32_t>(std::clamp<int64_t>(h.month, 1, 12));
                f.year = static_cast<int32_t>(std::clamp<int64_t>(h.year, -5000, 5000));
                break;
            }
            [[fallthrough]];
        default:
            f.day = static_cast<int32_t>(in_.Range(1, 31));
            f.month = static_cast<int32_t>(in_.Range(1, 12));
            f.year = static_cast<int32_t>(in_.Range(-50, 2100));
            break;
    }
    VokDate date = host_.NewDate(f.year, f.month, f.day);
    const vok::host::CalendarDate normalised = host_.DateValue(date);
    held = Fields{normalised.day, normalised.month, normalised.year};
    Remember(held);
    key = ModelKey(held.year, held.month, held.day);
    return date;
}

size_t Session::HeldVariants() const {
    size_t n = 0;
    for (const Variant &v : variants_) n += v.held ? 1 : 0;
    return n;
}

int Session::HeldVariant(size_t k) const {
    for (size_t i = 0; i < variants_.size(); ++i)
        if (variants_[i].held && k-- == 0) return static_cast<int>(i);
    return kNil;
}

// A variant the input holds, a new one, or nil.
int Session::ChooseValue() {
    uint8_t b = in_.Byte();
    const size_t held = HeldVariants();
    if (b % 16 == 0) return kNil;
    if ((b & 1) != 0) {
        const uint8_t pick = in_.Byte();
        if (held != 0) return HeldVariant(pick % held);
    }
    if (variants_.size() >= kMaxVariants) return held == 0 ? kNil : HeldVariant(0);
    Variant v;
    v.number = static_cast<int32_t>(variants_.size());
    v.handle = host_.NewVariant(Value::Int(v.number));
    variants_.push_back(v);
    return v.number;
}

int32_t Session::ChooseIndex(int32_t count) {
    static const int32_t kEdges[] = {INT_MIN, INT_MAX, -1, 0, 1, 49, 50, 9, 10};
    switch (in_.Byte() % 5) {
        case 0:
        case 1:
            return static_cast<int32_t>(in_.Range(-2, int64_t{count} + 1));
        case 2:
            return in_.I32();
        case 3:
            return count - 1;
        default:
            return in_.Pick(kEdges);
    }
}

// A dictionary of the input; the first is made when there is none.
Dictionary *Session::ChooseDictionary() {
    uint8_t b = in_.Byte();
    if (dictionaries_.empty()) MakeDictionary();
    return &dictionaries_[b % dictionaries_.size()];
}

Control *Session::ChooseControl() {
    uint8_t b = in_.Byte();
    if (controls_.empty()) return nullptr;
    return &controls_[b % controls_.size()];
}

// ---- Calls and checks ----------------------------------------------------------------

std::string Session::Describe(VokObject o) const {
    if (o == nullptr) return "nil";
    for (const Variant &v : variants_)
        if (v.handle == o) return "variant " + std::to_string(v.number);
    return "object #" + std::to_string(host_.IdOf(o)) + " (" + host_.KindOf(o) + ")";
}

std::string Session::DictionaryName(const Dictionary &d) const {
    std::string table = d.table == kNil ? "none" : std::to_string(d.table);
    return "dictionary #" + std::to_string(host_.IdOf(d.handle)) + " (table " + table + ")";
}

void Session::NoteLine(const std::string &what) {
    std::string line = "op " + std::to_string(operation_) + ": " + what;
    if (Tracing()) std::fprintf(stderr, "%s\n", line.c_str());
    trail_.push_back(std::move(line));
    if (trail_.size() > 12) trail_.pop_front();
}

void Session::Failed(const std::string &what) {
    std::string all = what + "\n  after:";
    for (const auto &line : trail_) all += "\n    " + line;
    if (!Noting()) all += "\n    (replay the input for the operations that led here)";
    Fail(all);
}

Value Session::Call(Method method, VokObject self, std::initializer_list<Value> arguments) {
    const HostSlot::Entry &entry = slot_.methods[static_cast<size_t>(method)];
    std::vector<Value> &all = slot_.arguments;
    all.clear();
    all.push_back(Value::Object(self));
    all.insert(all.end(), arguments.begin(), arguments.end());
    return vok::host::InvokeEntry(entry.function, all, entry.result);
}

// `result` is what an Item answered; `expected` the model's variant or kNil.
// A value comes with one reference for the caller, given back here.
template <typename What>
void Session::CheckItem(const Value &result, int expected, const What &what) {
    VokObject want = expected == kNil ? nullptr : variants_[static_cast<size_t>(expected)].handle;
    if (Tracing())
        std::fprintf(stderr, "  %s -> %s\n", what().c_str(), Describe(result.object).c_str());
    if (result.object != want)
        Failed(what() + " gave " + Describe(result.object) + ", expected " + Describe(want));
    if (want == nullptr) return;
    const Variant &v = variants_[static_cast<size_t>(expected)];
    const int references = (v.held ? 1 : 0) + v.entries + 1;
    if (host_.RefCount(want) != references)
        Failed(what() + " gave variant " + std::to_string(v.number) + " with " +
               std::to_string(host_.RefCount(want)) + " references, expected " +
               std::to_string(references));
    if (host_.VariantValue(want).integer != v.number)
        Failed(what() + ": variant " + std::to_string(v.number) + " changed its value");
    host_.Release(want);
}

void Session::CheckCount(const Dictionary &d) {
    int32_t got = Call(kCount, d.handle, {}).integer;
    int32_t want = d.table == kNil ? 0 : TableOf(d.table).count;
    if (Tracing()) std::fprintf(stderr, "  Count -> %d\n", got);
    if (got != want)
        Failed("Count of " + DictionaryName(d) + " gave " + std::to_string(got) + ", expected " +
               std::to_string(want));
}

// Every variant: the input's reference and one per storing entry; none is
// dead too early or alive too long. No protocol error so far.
void Session::CheckReferences() {
    for (const Variant &v : variants_) {
        const int want = (v.held ? 1 : 0) + v.entries;
        const int got = host_.RefCount(v.handle);
        if (got != want)
            Failed("variant " + std::to_string(v.number) + " has " + std::to_string(got) +
                   " references, expected " + std::to_string(want));
    }
    for (const Dictionary &d : dictionaries_)
        if (host_.RefCount(d.handle) != 1)
            Failed(DictionaryName(d) + " has " + std::to_string(host_.RefCount(d.handle)) +
                   " references, expected 1");
    if (!host_.violations().empty()) Failed("host: " + host_.violations().front());
}

// ---- Dictionary operations -------------------------------------------------------------

void Session::MakeDictionaryWith(bool withTable) {
    if (dictionaries_.size() >= kMaxDictionaries) return;
    Dictionary d;
    d.handle =
        withTable ? host_.Construct("DateDictionary", {}) : host_.NewInstance("DateDictionary");
    if (d.handle == nullptr) Failed("the host made no DateDictionary");
    if (withTable) d.table = NewTable(kDictionaryBuckets);
    dictionaries_.push_back(d);
    Note([&] {
        return std::string(withTable ? "DateDictionary()" : "bare DateDictionary") + " -> " +
               DictionaryName(d);
    });
    CheckCount(d);
}

// "DateDictionary()" again on a dictionary: its old table is given back, a
// new one taken.
void Session::Reconstruct() {
    Dictionary &d = *ChooseDictionary();
    Note([&] { return "DateDictionary() again on " + DictionaryName(d); });
    Call(kReconstruct, d.handle, {});
    Drop(d.table);
    d.table = NewTable(kDictionaryBuckets);
    CheckCount(d);
}

void Session::Insert(Dictionary &d, int32_t key, int value) {
    if (d.table == kNil) d.table = NewTable(kDictionaryBuckets);  // its first Add
    ModelTable &t = TableOf(d.table);
    if (!ModelInsert(t.root, key, value)) return;
    t.count += 1;
    if (value != kNil) variants_[static_cast<size_t>(value)].entries += 1;
}

void Session::Erase(Dictionary &d, int32_t key) {
    int value = kNil;
    if (d.table == kNil) return;
    ModelTable &t = TableOf(d.table);
    if (!ModelErase(t.root, key, value)) return;
    t.count -= 1;
    if (value != kNil) variants_[static_cast<size_t>(value)].entries -= 1;
}

// A Date ChooseDate made, by the fields it holds, or nil.
std::string DateText(bool made, const Fields &f) {
    if (!made) return "nil";
    return "Date " + std::to_string(f.day) + "/" + std::to_string(f.month) + "/" +
           std::to_string(f.year);
}

std::string FieldsText(const Fields &f) {
    return std::to_string(f.day) + "/" + std::to_string(f.month) + "/" + std::to_string(f.year) +
           " (key " + std::to_string(ModelKey(f.year, f.month, f.day)) + ")";
}

std::string ValueText(int value) {
    return value == kNil ? "nil" : "variant " + std::to_string(value);
}

VokObject HandleOf(const std::vector<Variant> &variants, int value) {
    return value == kNil ? nullptr : variants[static_cast<size_t>(value)].handle;
}

void Session::AddByFields() {
    Dictionary &d = *ChooseDictionary();
    int value = ChooseValue();
    Fields f = ChooseFields();
    Note([&] {
        return "Add(" + ValueText(value) + ", " + FieldsText(f) + ") to " + DictionaryName(d);
    });
    Call(kAddByFields, d.handle,
         {Value::Object(HandleOf(variants_, value)), Value::Int(f.day), Value::Int(f.month),
          Value::Int(f.year)});
    Insert(d, ModelKey(f.year, f.month, f.day), value);
    CheckCount(d);
}

void Session::AddByDate() {
    Dictionary &d = *ChooseDictionary();
    int value = ChooseValue();
    Fields held;
    int32_t key = 0;
    VokDate date = ChooseDate(held, key);
    const auto text = [&] { return DateText(date != nullptr, held); };
    Note([&] {
        return "Add(" + ValueText(value) + ", " + text() + " key " + std::to_string(key) + ") to " +
               DictionaryName(d);
    });
    Call(kAddByDate, d.handle, {Value::Object(HandleOf(variants_, value)), Value::Object(date)});
    if (date != nullptr) {  // a nil Date names no day: nothing is added
        Insert(d, key, value);
        if (host_.RefCount(date) != 1) Failed("Add kept a reference on its Date");
        host_.Release(date);
    }
    CheckCount(d);
}

void Session::ItemByFields() {
    Dictionary &d = *ChooseDictionary();
    Fields f = ChooseFields();
    const auto what = [&] { return "Item(" + FieldsText(f) + ") of " + DictionaryName(d); };
    Note(what);
    Value result =
        Call(kItemByFields, d.handle, {Value::Int(f.day), Value::Int(f.month), Value::Int(f.year)});
    const ModelEntry *e = d.table == kNil
                              ? nullptr
                              : ModelFind(TableOf(d.table).root, ModelKey(f.year, f.month, f.day));
    CheckItem(result, e ? e->value : kNil, what);
}

void Session::ItemByDate() {
    Dictionary &d = *ChooseDictionary();
    Fields held;
    int32_t key = 0;
    VokDate date = ChooseDate(held, key);
    const auto text = [&] { return DateText(date != nullptr, held); };
    const auto what = [&] {
        return "Item(" + text() + " key " + std::to_string(key) + ") of " + DictionaryName(d);
    };
    Note(what);
    Value result = Call(kItemByDate, d.handle, {Value::Object(date)});
    const ModelEntry *e = nullptr;
    if (date != nullptr && d.table != kNil) e = ModelFind(TableOf(d.table).root, key);
    CheckItem(result, e ? e->value : kNil, what);
    if (date != nullptr) host_.Release(date);
}

void Session::ItemByIndex() {
    Dictionary &d = *ChooseDictionary();
    const int32_t count = d.table == kNil ? 0 : TableOf(d.table).count;
    const int32_t index = ChooseIndex(count);
    const auto what = [&] { return "Item(" + std::to_string(index) + ") of " + DictionaryName(d); };
    Note(what);
    Value result = Call(kItemByIndex, d.handle, {Value::Int(index)});
    int32_t seen = 0;
    const ModelEntry *e =
        d.table == kNil ? nullptr : ModelEntryAt(TableOf(d.table).root, index, seen);
    CheckItem(result, e ? e->value : kNil, what);
}

// Every position from -1 to Count, in one go. The model's answers are listed
// once, in the order ModelEntryAt counts (ForEachLive's), as the calls change
// no table.
void Session::ItemEveryIndex() {
    Dictionary &d = *ChooseDictionary();
    Note([&] { return "Item(every index) of " + DictionaryName(d); });
    std::vector<const ModelEntry *> &entries = slot_.entries;
    entries.clear();
    if (d.table != kNil)
        ForEachLive(TableOf(d.table).root, [&](const ModelEntry &e) { entries.push_back(&e); });
    const auto count = static_cast<int32_t>(entries.size());
    for (int32_t index = -1; index <= count; ++index) {
        Value result = Call(kItemByIndex, d.handle, {Value::Int(index)});
        const ModelEntry *e =
            index >= 0 && index < count ? entries[static_cast<size_t>(index)] : nullptr;
        CheckItem(result, e ? e->value : kNil,
                  [&] { return "Item(" + std::to_string(index) + ") of " + DictionaryName(d); });
    }
}

void Session::RemoveByFields() {
    Dictionary &d = *ChooseDictionary();
    Fields f = ChooseFields();
    Note([&] { return "Remove(" + FieldsText(f) + ") from " + DictionaryName(d); });
    Call(kRemoveByFields, d.handle, {Value::Int(f.day), Value::Int(f.month), Value::Int(f.year)});
    Erase(d, ModelKey(f.year, f.month, f.day));
    CheckCount(d);
}

void Session::RemoveByDate() {
    Dictionary &d = *ChooseDictionary();
    Fields held;
    int32_t key = 0;
    VokDate date = ChooseDate(held, key);
    const auto text = [&] { return DateText(date != nullptr, held); };
    Note([&] {
        return "Remove(" + text() + " key " + std::to_string(key) + ") from " + DictionaryName(d);
    });
    Call(kRemoveByDate, d.handle, {Value::Object(date)});
    if (date != nullptr) {
        Erase(d, key);
        host_.Release(date);
    }
    CheckCount(d);
}

void Session::Count() {
    Dictionary &d = *ChooseDictionary();
    Note([&] { return "Count of " + DictionaryName(d); });
    CheckCount(d);
}

void Session::ReleaseVariant() {
    uint8_t b = in_.Byte();
    const size_t held = HeldVariants();
    if (held == 0) return;
    Variant &v = variants_[static_cast<size_t>(HeldVariant(b % held))];
    Note([&] { return "release variant " + std::to_string(v.number); });
    v.held = false;
    host_.Release(v.handle);
}

void Session::ReleaseDictionaryAt(size_t at) {
    Dictionary d = dictionaries_[at];
    Note([&] { return "release " + DictionaryName(d); });
    dictionaries_.erase(dictionaries_.begin() + static_cast<long>(at));
    host_.Release(d.handle);
    if (host_.IsAlive(d.handle)) Failed("a released dictionary is still alive");
    Drop(d.table);
}

void Session::ReleaseDictionary() {
    uint8_t b = in_.Byte();
    if (!dictionaries_.empty()) ReleaseDictionaryAt(b % dictionaries_.size());
}

// ---- Control operations ----------------------------------------------------------------

void Session::MakeControl() {
    if (!slot_.controls || controls_.size() >= kMaxControls) return;
    Control c;
    c.handle = host_.NewInstance("CalendarControl");
    if (c.handle == nullptr) Failed("the host made no CalendarControl");
    controls_.push_back(c);
    Note([&] { return "new control #" + std::to_string(host_.IdOf(c.handle)); });
}

// Opening makes the tables the control lacks; one assigned before is kept.
void Session::OpenControl() {
    Control *c = ChooseControl();
    if (c == nullptr || c->open) return;
    Note([&] { return "open control #" + std::to_string(host_.IdOf(c->handle)); });
    host_.OpenControl(c->handle);
    c->open = true;
    for (int &t : c->days)
        if (t == kNil) t = NewTable(kControlBuckets);
}

void Session::CloseControl() {
    Control *c = ChooseControl();
    if (c == nullptr || !c->open) return;
    Note([&] { return "close control #" + std::to_string(host_.IdOf(c->handle)); });
    host_.CloseControl(c->handle);
    c->open = false;
    for (int &t : c->days) {
        Drop(t);
        t = kNil;
    }
}

// The getter: a new dictionary on the control's table, or nil without one.
void Session::ReadDays() {
    Control *c = ChooseControl();
    const int which = in_.Byte() & 1;
    if (c == nullptr) return;
    std::string what =
        std::string(kDaysProperty[which]) + " of control #" + std::to_string(host_.IdOf(c->handle));
    Note([&] { return "read " + what; });
    Value got = host_.GetProperty(c->handle, kDaysProperty[which]);
    const int table = c->days[static_cast<size_t>(which)];
    if (table == kNil) {
        if (got.object != nullptr)
            Failed(what + " gave " + Describe(got.object) + ", expected nil");
        return;
    }
    if (got.object == nullptr) Failed(what + " gave nil, expected a DateDictionary");
    if (host_.KindOf(got.object) != "DateDictionary" || host_.RefCount(got.object) != 1)
        Failed(what + " gave " + Describe(got.object) + " with " +
               std::to_string(host_.RefCount(got.object)) + " references");
    for (const Dictionary &d : dictionaries_)
        if (d.handle == got.object) Failed(what + " gave an existing dictionary again");
    Dictionary d{got.object, table};
    Retain(table);
    dictionaries_.push_back(d);
    CheckCount(d);
    if (dictionaries_.size() > kMaxDictionaries) ReleaseDictionaryAt(dictionaries_.size() - 1);
}

// The setter: the control takes the dictionary's table; nil or a dictionary
// without a table leaves the control's days as they are.
void Session::AssignDays() {
    Control *c = ChooseControl();
    const uint8_t b = in_.Byte();
    const int which = b & 1;
    Dictionary *d = nullptr;
    if ((b & 0x0E) != 0) d = ChooseDictionary();
    if (c == nullptr) return;
    Note([&] {
        return std::string(d ? DictionaryName(*d) : "nil") + " to " + kDaysProperty[which] +
               " of control #" + std::to_string(host_.IdOf(c->handle));
    });
    host_.SetProperty(c->handle, kDaysProperty[which], Value::Object(d ? d->handle : nullptr));
    if (d == nullptr || d->table == kNil) return;
    int &held = c->days[static_cast<size_t>(which)];
    Retain(d->table);
    Drop(held);
    held = d->table;
}

void Session::ReleaseControlAt(size_t at) {
    Control c = controls_[at];
    Note([&] { return "release control #" + std::to_string(host_.IdOf(c.handle)); });
    controls_.erase(controls_.begin() + static_cast<long>(at));
    host_.Release(c.handle);  // closes it when open, then finalises it
    for (int t : c.days) Drop(t);
}

void Session::ReleaseControl() {
    uint8_t b = in_.Byte();
    if (!controls_.empty()) ReleaseControlAt(b % controls_.size());
}

// ---- One input -----------------------------------------------------------------------

// The operation of each byte, modulo 32: 0 to 19 one each, in this order (the
// numbers the seeds use), the rest weighted towards filling and reading.
const Session::Operation Session::kOperations[32] = {
    &Session::MakeDictionary, &Session::MakeBareDictionary, &Session::Reconstruct,
    &Session::AddByFields,    &Session::AddByDate,          &Session::ItemByFields,
    &Session::ItemByDate,     &Session::ItemByIndex,        &Session::ItemEveryIndex,
    &Session::RemoveByFields, &Session::RemoveByDate,       &Session::Count,
    &Session::ReleaseVariant, &Session::ReleaseDictionary,  &Session::MakeControl,
    &Session::OpenControl,    &Session::CloseControl,       &Session::ReadDays,
    &Session::AssignDays,     &Session::ReleaseControl,     &Session::AddByFields,
    &Session::AddByFields,    &Session::AddByFields,        &Session::AddByDate,
    &Session::ItemByFields,   &Session::ItemByIndex,        &Session::ItemByIndex,
    &Session::RemoveByFields, &Session::RemoveByFields,     &Session::ItemEveryIndex,
    &Session::ReadDays,       &Session::AssignDays};

// Variants, dictionaries and controls, in the order the input chose.
void Session::ReleaseEverything(uint8_t order) {
    static const char *const kOrders[] = {"vdc", "vcd", "dvc", "dcv", "cvd", "cdv"};
    for (const char *kind = kOrders[order % 6]; *kind != '\0'; ++kind) {
        switch (*kind) {
            case 'v':
                for (Variant &v : variants_)
                    if (v.held) {
                        Note([&] { return "release variant " + std::to_string(v.number); });
                        v.held = false;
                        host_.Release(v.handle);
                    }
                break;
            case 'd':
                while (!dictionaries_.empty()) ReleaseDictionaryAt(dictionaries_.size() - 1);
                break;
            default:
                while (!controls_.empty()) ReleaseControlAt(controls_.size() - 1);
                break;
        }
        CheckReferences();
    }
    for (size_t t = 0; t < tables_.size(); ++t)
        if (tables_[t]->alive)
            Failed("the model's table " + std::to_string(t) + " outlived its holders");
}

// Every input starts from the objects alive once the plug-in was loaded
// (an input that leaves more stops the process). When that is none, as with
// VokCalCtrl alone, the audit that expects no live object counts them too,
// naming each, in its one pass over everything the host ever made.
void Session::Run() {
    const uint8_t releaseOrder = in_.Byte();
    try {
        while (in_.remaining() > 0 && operation_ < kMaxOperations) {
            (this->*kOperations[in_.Byte() % 32])();
            CheckReferences();
            ++operation_;
        }
        ReleaseEverything(releaseOrder);
    } catch (const std::exception &e) {
        Failed(std::string("the host refused a call: ") + e.what());
    }
    const std::string problems = vok::fuzz::ProblemsAfterRelease(host_, slot_.baselineObjects);
    if (!problems.empty()) Failed(problems);
    host_.ForgetDeadObjects();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInputBytes) return -1;
    HostSlot &slot = CurrentHost();
    slot.host->ClearServiceCalls();
    FuzzInput in(data, size);
    Session(in, slot).Run();
    return 0;
}
