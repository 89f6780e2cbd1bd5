// References, handles the host does not know, and progress handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "object_arena.h"
#include "object_table.h"
#include "state.h"
#include "support.h"

namespace vok::test {
namespace {

class HostObjects : public HostTest {
protected:
    void SetUp() override { host_ = std::make_unique<host::Host>(); }
};

TEST_F(HostObjects, ReferencesCountUpAndDown) {
    VokPicture p = H().NewPicture({});
    Service<REALLockObjectFn>("REALLockObject")(p);
    EXPECT_EQ(H().RefCount(p), 2);
    Service<REALUnlockObjectFn>("REALUnlockObject")(p);
    Service<REALUnlockObjectFn>("REALUnlockObject")(p);
    EXPECT_FALSE(H().IsAlive(p));
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

TEST_F(HostObjects, UnknownHandleIsReportedNotFollowed) {
    ExpectAuditProblems();
    int local = 0;
    Service<REALUnlockObjectFn>("REALUnlockObject")(reinterpret_cast<VokObject>(&local));
    Service<REALLockObjectFn>("REALLockObject")(reinterpret_cast<VokObject>(&local));
    EXPECT_EQ(H().violations(), (std::vector<std::string>{"REALUnlockObject: unknown handle",
                                                          "REALLockObject: unknown handle"}));
}

// drawPicturePrimitive takes back only the context of a live Graphics: a
// context of one that died, one forged to look like a context, or nil draws
// nothing and is a violation; the live contexts draw, however many Graphics
// were made and ended around them.
TEST_F(HostObjects, DrawingContextsAreKnownOnlyWhileTheirGraphicsLive) {
    ExpectAuditProblems();
    host::PictureRecipe wide;
    wide.width = 2;
    wide.height = 1;
    wide.depth = 32;
    wide.fill = 0x11;
    VokPicture target = H().NewPicture(wide);
    wide.fill = 0x77;
    VokPicture source = H().NewPicture(wide);
    auto graphicsOf = Service<pluginPictureGraphicsGetterFn>("pluginPictureGraphicsGetter");
    auto dcOf = Service<REALGraphicsDCFn>("REALGraphicsDC");
    auto draw = Service<drawPicturePrimitiveFn>("drawPicturePrimitive");
    auto unlock = Service<REALUnlockObjectFn>("REALUnlockObject");
    VokHostRect rect{0, 0, 1, 2};

    VokGraphics dead = graphicsOf(target);
    void *deadContext = dcOf(dead);
    unlock(dead);
    std::vector<VokGraphics> kept;
    for (int i = 0; i < 300; ++i) {
        kept.push_back(graphicsOf(target));
        if (i % 3 != 0) {
            unlock(kept.back());
            kept.pop_back();
        }
    }
    VokGraphics live = kept[kept.size() / 2];
    struct {
        uint32_t magic = 0x44435458;
        VokObject graphics = nullptr;
    } forged;
    forged.graphics = live;
    const std::vector<uint8_t> before = H().Inspect(target).pixels;
    for (void *context : {deadContext, static_cast<void *>(&forged), static_cast<void *>(nullptr)})
        draw(context, source, &rect, 0);
    EXPECT_EQ(H().Inspect(target).pixels, before);
    EXPECT_EQ(H().violations(),
              std::vector<std::string>(3, "drawPicturePrimitive: unknown drawing context"));
    draw(dcOf(live), source, &rect, 0);
    EXPECT_EQ(H().Inspect(target).pixels,
              (std::vector<uint8_t>{0x77, 0x77, 0x77, 0x11, 0x77, 0x77, 0x77, 0x11}));
    EXPECT_EQ(H().violations().size(), 3u);
    for (VokGraphics g : kept) unlock(g);
    EXPECT_EQ(H().RefCount(target), 1);
    H().Release(target);
    H().Release(source);
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

TEST_F(HostObjects, ProgressHandlerImplementsTheInterface) {
    std::vector<int32_t> seen;
    VokObject handler =
        H().NewProgressHandler([&](int32_t v, int32_t t) { seen.push_back(v * 100 + t); });
    VokObject other = H().NewString("not a handler");
    auto routine = Service<GetInterfaceRoutineFn>("GetInterfaceRoutine");
    auto onProgress =
        reinterpret_cast<OnProgressFn>(routine(handler, "IProgressHandler", "OnProgress"));
    ASSERT_NE(onProgress, nullptr);
    EXPECT_EQ(routine(other, "IProgressHandler", "OnProgress"), nullptr);
    EXPECT_EQ(routine(handler, "IProgressHandler", "Other"), nullptr);
    onProgress(handler, 20, 45);
    onProgress(handler, 45, 45);
    EXPECT_EQ(seen, (std::vector<int32_t>{2045, 4545}));
    EXPECT_EQ(H().ProgressReports(handler),
              (std::vector<std::pair<int32_t, int32_t>>{{20, 45}, {45, 45}}));
    H().Release(handler);
    H().Release(other);
}

TEST_F(HostObjects, ObjectLayoutFollowsTheVersion) {
    for (double version : {4.0, 5.0, 5.2, 5.5, 6.0}) {
        host_.reset();
        host::HostConfig config;
        config.version = version;
        host_ = std::make_unique<host::Host>(config);
        VokObject o = H().NewPlainObject({1, 2, 3, 4});
        EXPECT_EQ(H().InstanceData(o) - reinterpret_cast<uint8_t *>(o), version == 5.2 ? 28 : 24);
        EXPECT_EQ(H().InstanceData(o)[2], 3);
        H().Release(o);
    }
}

TEST_F(HostObjects, VariantsHoldValuesAndAReferenceOnObjects) {
    VokObject number = H().NewVariant(host::Value::Dbl(2.5));
    EXPECT_EQ(H().KindOf(number), "Variant");
    EXPECT_EQ(H().VariantValue(number).number, 2.5);
    VokString text = H().NewString("day");
    VokObject holder = H().NewVariant(host::Value::Object(text));
    EXPECT_EQ(H().RefCount(text), 2);
    EXPECT_EQ(H().VariantValue(holder).object, text);
    H().Release(holder);
    EXPECT_EQ(H().RefCount(text), 1);
    H().Release(text);
    H().Release(number);
}

// A host serving one independent run after another forgets the dead between
// runs: their handles become unknown, the living stay as they were, and a
// forgotten block is handed out again (zero-filled) only once more than the
// quarantine of blocks of its size has been given back after it.
TEST_F(HostObjects, ForgottenDeadObjectsBecomeUnknownAndTheirBlocksWaitBeforeReuse) {
    ExpectAuditProblems();
    auto lock = Service<REALLockObjectFn>("REALLockObject");
    VokString kept = H().NewString("kept");
    VokObject dead = H().NewPlainObject({1, 2, 3, 4});  // a 32-byte block, as a string's
    const int64_t deadId = H().IdOf(dead);
    H().Release(dead);
    lock(dead);
    H().ForgetDeadObjects();
    lock(dead);
    EXPECT_EQ(H().violations(),
              (std::vector<std::string>{"REALLockObject: dead handle #" + std::to_string(deadId),
                                        "REALLockObject: unknown handle"}));
    EXPECT_EQ(H().KindOf(dead), "");
    EXPECT_EQ(H().IdOf(dead), 0);
    EXPECT_EQ(H().StringBytes(kept), "kept");
    EXPECT_EQ(H().RefCount(kept), 1);
    EXPECT_EQ(H().LiveObjectCount(), 1u);

    // `dead` and then quarantined - 1 more blocks wait: not enough yet.
    const size_t quarantined = host::ObjectArena::kQuarantineBytes / 32;
    for (size_t n = 1; n < quarantined; ++n) H().Release(H().NewPlainObject({}));
    H().ForgetDeadObjects();
    VokObject last = H().NewPlainObject({});
    EXPECT_NE(last, dead);
    EXPECT_GT(H().IdOf(last), deadId);
    H().Release(last);
    H().ForgetDeadObjects();
    VokObject again = H().NewPlainObject({});
    EXPECT_EQ(again, dead);
    EXPECT_EQ(H().KindOf(again), "Object");
    EXPECT_EQ(H().RefCount(again), 1);
    const uint8_t *data = H().InstanceData(again);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    H().Release(again);
    H().Release(kept);
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

// Records of every kind, made and forgotten by the thousand, so that the pool
// hands their slots out again to records of other kinds: each new object
// starts with its own kind's payload as new (a String its bytes and encoding,
// a Date its day, a Variant its value, a progress handler no reports), and a
// Variant or a Graphics gives back the reference it held when it dies.
TEST_F(HostObjects, RecordsOfEveryKindStartAfreshInReusedSlots) {
    host::PictureRecipe recipe;
    recipe.width = 2;
    recipe.height = 2;
    recipe.depth = 32;
    VokPicture target = H().NewPicture(recipe);
    auto graphicsOf = Service<pluginPictureGraphicsGetterFn>("pluginPictureGraphicsGetter");
    auto unlock = Service<REALUnlockObjectFn>("REALUnlockObject");
    auto routine = Service<GetInterfaceRoutineFn>("GetInterfaceRoutine");
    size_t mostInUse = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::string text = "text of round " + std::to_string(round);
        switch (round % 6) {
            case 0: {
                VokString s = H().NewString(text, static_cast<uint32_t>(round));
                EXPECT_EQ(H().StringBytes(s), text);
                EXPECT_EQ(H().StringEncoding(s), static_cast<uint32_t>(round));
                H().Release(s);
                break;
            }
            case 1: {
                VokDate d = H().NewDate(1900 + round, 1 + round % 12, 1 + round % 28);
                const host::CalendarDate day = H().DateValue(d);
                EXPECT_EQ((std::vector<int32_t>{day.year, day.month, day.day}),
                          (std::vector<int32_t>{1900 + round, 1 + round % 12, 1 + round % 28}));
                H().Release(d);
                break;
            }
            case 2: {
                VokObject v = H().NewVariant(host::Value::Object(target));
                EXPECT_EQ(H().VariantValue(v).object, target);
                EXPECT_EQ(H().RefCount(target), 2);
                H().Release(v);
                break;
            }
            case 3: {
                VokObject handler = H().NewProgressHandler(nullptr);
                EXPECT_TRUE(H().ProgressReports(handler).empty());
                reinterpret_cast<OnProgressFn>(routine(handler, "IProgressHandler", "OnProgress"))(
                    handler, round, 4000);
                EXPECT_EQ(H().ProgressReports(handler),
                          (std::vector<std::pair<int32_t, int32_t>>{{round, 4000}}));
                H().Release(handler);
                break;
            }
            case 4: {
                VokGraphics g = graphicsOf(target);
                EXPECT_EQ(H().KindOf(g), "Graphics");
                EXPECT_EQ(H().RefCount(target), 2);
                unlock(g);
                break;
            }
            default:
                H().Release(H().NewPlainObject({1, 2, 3}));
                break;
        }
        EXPECT_EQ(H().RefCount(target), 1);
        mostInUse = std::max(mostInUse, H().state().records.InUse());
        if (round % 50 == 49) H().ForgetDeadObjects();
    }
    // Forgotten records went back to the pool (whose slots come out again
    // after its quarantine of 1024, here nearly three times over).
    EXPECT_LE(mostInUse, size_t{51});
    H().Release(target);
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

// The handle index against a map: random handles (16-byte aligned, as blocks
// are) inserted, found, erased (shifting followers back into the hole, around
// the end of the table too) and found again, through several growths; 0 and
// handles never inserted are not found.
TEST(ObjectTable, HandleIndexAnswersAsAMap) {
    host::HandleIndex<int> index;
    std::map<uintptr_t, int *> oracle;
    std::vector<int> values(4096);
    std::mt19937 random(7);
    uintptr_t previous = 16;
    for (int round = 0; round < 20000; ++round) {
        // Every other round uses the handle of the round before, so that a
        // handle is found again right after it was found, erased or added.
        const uintptr_t handle = random() % 2 ? previous : (uintptr_t{random() % 3000} + 1) * 16;
        previous = handle;
        int *value = &values[random() % values.size()];
        switch (random() % 3) {
            case 0:
                if (oracle.count(handle) == 0) {
                    index.Insert(handle, value);
                    oracle[handle] = value;
                }
                break;
            case 1:
                EXPECT_EQ(index.Erase(handle), oracle.erase(handle) == 1);
                break;
            default: {
                auto it = oracle.find(handle);
                EXPECT_EQ(index.Find(handle), it == oracle.end() ? nullptr : it->second);
            }
        }
        ASSERT_EQ(index.size(), oracle.size());
    }
    for (const auto &[handle, value] : oracle) EXPECT_EQ(index.Find(handle), value);
    size_t walked = 0;
    index.ForEach([&](uintptr_t handle, int *value) {
        EXPECT_EQ(oracle.at(handle), value);
        ++walked;
    });
    EXPECT_EQ(walked, oracle.size());
    EXPECT_EQ(index.Find(0), nullptr);
    EXPECT_EQ(index.Find(1), nullptr);
    EXPECT_FALSE(index.Erase(1));
    const uintptr_t kept = oracle.begin()->first;
    ASSERT_NE(index.Find(kept), nullptr);  // remembered as the last found
    index.Clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.Find(kept), nullptr);
}

// The handle last found is forgotten with its entry: erased, or cleared, it
// is not found again, and added again it is found with its new value.
TEST(ObjectTable, HandleIndexForgetsTheLastFoundWhenErased) {
    host::HandleIndex<int> index;
    int first = 1, second = 2, other = 3;
    index.Insert(32, &first);
    index.Insert(48, &other);
    EXPECT_EQ(index.Find(32), &first);
    EXPECT_TRUE(index.Erase(32));
    EXPECT_EQ(index.Find(32), nullptr);
    index.Insert(32, &second);
    EXPECT_EQ(index.Find(32), &second);
    EXPECT_EQ(index.Find(32), &second);
    EXPECT_EQ(index.Find(48), &other);
    EXPECT_TRUE(index.Erase(48));
    EXPECT_EQ(index.Find(48), nullptr);
    EXPECT_EQ(index.Find(32), &second);
    EXPECT_FALSE(index.Erase(16));  // another handle: the last found stays
    EXPECT_EQ(index.Find(32), &second);
    EXPECT_EQ(index.Find(0), nullptr);
    index.Clear();
    EXPECT_EQ(index.Find(32), nullptr);
}

struct PooledRecord {
    static int alive;
    PooledRecord() { ++alive; }
    ~PooledRecord() { --alive; }
    std::string text = "new";
    size_t livePosition = 0;
};
int PooledRecord::alive = 0;

// A record given back is destroyed at once; its slot comes back (as a new
// record) only after more than the quarantine of records have been given
// back after it; the pool destroys what is still in use when it ends.
TEST(ObjectTable, RecordPoolReusesASlotOnlyAfterItsQuarantine) {
    {
        host::RecordPool<PooledRecord> pool;
        PooledRecord *first = pool.Take();
        first->text = "first, with a text too long for the string's own buffer";
        EXPECT_EQ(PooledRecord::alive, 1);
        pool.Give(first);
        EXPECT_EQ(PooledRecord::alive, 0);
        std::vector<PooledRecord *> taken;
        for (size_t n = 0; n < host::RecordPool<PooledRecord>::kQuarantineRecords; ++n)
            taken.push_back(pool.Take());
        for (PooledRecord *r : taken) EXPECT_NE(r, first);
        for (PooledRecord *r : taken) pool.Give(r);
        EXPECT_EQ(pool.InUse(), 0u);
        PooledRecord *again = pool.Take();
        EXPECT_EQ(again, first);
        EXPECT_EQ(again->text, "new");
        EXPECT_EQ(pool.InUse(), 1u);
        pool.Take();
        EXPECT_EQ(PooledRecord::alive, 2);
    }
    EXPECT_EQ(PooledRecord::alive, 0);
}

// Slots come back oldest first, through the growth of the list of slots
// waiting and round its end many times over: 5000 records given back, then
// each new one (given back at once) is the oldest slot waiting.
TEST(ObjectTable, RecordPoolHandsSlotsBackOldestFirst) {
    {
        host::RecordPool<PooledRecord> pool;
        std::vector<PooledRecord *> waiting;
        for (int i = 0; i < 5000; ++i) waiting.push_back(pool.Take());
        for (PooledRecord *r : waiting) pool.Give(r);
        EXPECT_EQ(pool.InUse(), 0u);
        for (size_t next = 0; next < 20000; ++next) {
            PooledRecord *r = pool.Take();
            ASSERT_EQ(r, waiting[next]) << next;
            EXPECT_EQ(r->text, "new");
            EXPECT_EQ(pool.InUse(), 1u);
            r->text = "given back";
            pool.Give(r);
            waiting.push_back(r);
        }
        EXPECT_EQ(PooledRecord::alive, 0);
    }
    EXPECT_EQ(PooledRecord::alive, 0);
}

// Removal in any order keeps every other record and its position; Sorted
// gives handle order.
TEST(ObjectTable, LiveRecordsRemoveAnyAndSortByHandle) {
    host::LiveRecords<PooledRecord> live;
    std::vector<PooledRecord> records(6);
    const uintptr_t handles[] = {0x60, 0x20, 0x50, 0x10, 0x40, 0x30};
    for (size_t i = 0; i < records.size(); ++i) live.Add(handles[i], &records[i]);
    live.Remove(&records[1]);  // from the middle
    live.Remove(&records[5]);  // the last
    live.Remove(&records[0]);  // the first
    ASSERT_EQ(live.size(), 3u);
    for (const auto &[handle, record] : live) {
        EXPECT_EQ(handles[record - records.data()], handle);
        EXPECT_EQ(live.Sorted().size(), 3u);
    }
    const auto sorted = live.Sorted();
    EXPECT_EQ(sorted[0].first, 0x10u);
    EXPECT_EQ(sorted[0].second, &records[3]);
    EXPECT_EQ(sorted[1].first, 0x40u);
    EXPECT_EQ(sorted[2].first, 0x50u);
    live.Remove(&records[2]);
    live.Remove(&records[3]);
    live.Remove(&records[4]);
    EXPECT_TRUE(live.empty());
}

// The audit names the objects left alive in handle order, whatever order
// they were made and released in, and a host ending destroys instances first.
TEST_F(HostObjects, AuditNamesLeftObjectsInHandleOrder) {
    ExpectAuditProblems();
    std::vector<VokObject> objects;
    for (int n = 0; n < 40; ++n) objects.push_back(H().NewPlainObject({}));
    for (size_t n = 0; n < objects.size(); n += 3) H().Release(objects[n]);
    std::vector<std::pair<uintptr_t, int64_t>> left;
    for (size_t n = 0; n < objects.size(); ++n)
        if (n % 3 != 0)
            left.emplace_back(reinterpret_cast<uintptr_t>(objects[n]), H().IdOf(objects[n]));
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected;
    for (const auto &entry : left)
        expected.push_back("Object #" + std::to_string(entry.second) +
                           ": still alive with 1 references (leaked?)");
    EXPECT_EQ(H().AuditProblems(true), expected);
    EXPECT_EQ(H().LiveObjectCount(), left.size());
}

// Blocks of a size up to the arena's listed sizes and beyond it wait out the
// same quarantine (more than kQuarantineBytes of their size waiting, their
// own included) before they are handed out again, zero-filled, and never
// come back as a block of another size.
TEST(ObjectTable, ArenaQuarantinesEverySizeAlike) {
    for (size_t bytes : {size_t{48}, size_t{4096}, size_t{4112}, size_t{70000}}) {
        host::ObjectArena arena;
        uint8_t *first = arena.Allocate(bytes);
        ASSERT_NE(first, nullptr);
        first[bytes - 1] = 7;
        arena.Recycle(first, bytes);
        uint8_t *other = arena.Allocate(bytes + 16);  // another size: never `first`
        EXPECT_NE(other, first);
        arena.Recycle(other, bytes + 16);
        // Waiting: `first` and the blocks given back after it.
        for (size_t waiting = bytes; waiting <= host::ObjectArena::kQuarantineBytes;
             waiting += bytes) {
            uint8_t *b = arena.Allocate(bytes);
            ASSERT_NE(b, first) << bytes << " bytes, " << waiting << " waiting";
            arena.Recycle(b, bytes);
        }
        uint8_t *again = arena.Allocate(bytes);
        EXPECT_EQ(again, first) << bytes << " bytes";
        EXPECT_EQ(again[bytes - 1], 0);
    }
}

}  // namespace
}  // namespace vok::test
