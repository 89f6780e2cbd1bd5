// A plug-in built from the frame like a real one, registering one record of
// each kind, with entry points that misbehave on purpose so the host's audit
// can be shown to catch them.
#include <cstring>

#include "vok/frame/host_services.h"
#include "vok/frame/host_version.h"
#include "vok/frame/plugin_content.h"
#include "vok/frame/service_slot.h"

namespace vok::frame {
// Each entry point is an ordinary function, and the static tables below pair its address with a
// declaration string that the host uses to call it. RegisterPluginContent hands those tables over,
// after it has filled the two service slots and set the object data offset that some entry points
// depend on. The FixtureCounter functions share the per-object CounterData, while g_destroyed is
// shared by the whole plug-in.
const int32_t kAnnouncedInterfaceVersion = 5;
}

// Declared ahead because Counter() reads dataOffset from this record, while the record's own
// initialiser needs the addresses of functions that call Counter().
extern ClassDefinition g_counterClass;

namespace {
using namespace vok::frame;

// Both slots are filled in RegisterPluginContent. The entry points test what Get() returns before
// calling through it.
EagerSlot<REALLockObjectFn> g_lockObject{"REALLockObject"};
EagerSlot<REALUnlockObjectFn> g_unlockObject{"REALUnlockObject"};
// Counts destructor runs over all FixtureCounter objects and is never reset here, so compare
// readings before and after rather than absolute values.
int32_t g_destroyed = 0;

int32_t FixtureAdd(int32_t a, int32_t b) { return a + b; }

// Arguments of mixed kinds, combined so that any misplaced one shows.
double FixtureMix(int32_t a, double x, int32_t b, double y) {
    // Each argument has its own decimal place: (1, 2, 3, 4) gives 1 + 20 + 300 + 4000 = 4321, and
    // swapping a with b would give 4123. The term b * 100 is computed in 32 bits before it joins
    // the doubles, so keep b small.
    return a + x * 10 + b * 100 + y * 1000;
}

VokBoolean FixtureIsPositive(int32_t x) { return x > 0 ? 1 : 0; }

uint32_t FixtureSwapColor(uint32_t c) {
    // Swaps the lowest and third bytes and keeps the middle one: 0x112233 becomes 0x332211. The
    // top byte is dropped.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A new picture owned by the caller, or nil when the host has no newPicture.
VokPicture FixtureNewPicture(int32_t width, int32_t height) {
    return NewPicture(width, height, 32);
}

// Makes a picture and keeps it: the audit must report the leak.
int32_t FixtureLeak(int32_t width) { return NewPicture(width, 1, 32) != nullptr ? 1 : 0; }

// Releases a reference it does not own: the audit must report the second release.
void FixtureDoubleRelease(VokPicture p) {
    // For a picture with one reference, the first release destroys it and the second is the one
    // too many. Without the service, neither happens.
    if (auto release = g_unlockObject.Get()) {
        release(p);
        release(p);
    }
}

// Locks a description and never unlocks it.
int32_t FixtureLockOnly(VokPicture p) {
    // Zeroed first, so the returned width is 0 if the lock fills nothing in, as may happen with a
    // handle that is not a picture.
    PictureDescription d{};
    LockPictureDescription(p, &d);
    return d.width;
}

// Returns its argument with one added reference, as a method returning an
// object it did not create must.
VokObject FixtureSame(VokObject o) {
    if (auto retain = g_lockObject.Get()) retain(o);
    return o;
}

int32_t FixtureDataOffset() { return ObjectDataOffset(); }

// Reads x and y of a Point-like object at ObjectDataOffset.
int32_t FixtureReadPoint(VokObject p) {
    if (p == nullptr) return -1;
    int32_t xy[2];
    // Copying the bytes avoids assuming that the object's data is aligned for, or typed as, an
    // int32_t array.
    std::memcpy(xy, reinterpret_cast<const uint8_t *>(p) + ObjectDataOffset(), sizeof xy);
    // The point (3, 7) gives 3007. The two coordinates can be told apart as long as y stays within
    // 0 to 999.
    return xy[0] * 1000 + xy[1];
}

int32_t FixtureDestroyedCount() { return g_destroyed; }

// The cast to void * discards the C++ signature, so the compiler cannot check the declaration
// strings. Their parameter types, order and result must be kept in step with the functions by
// hand.
MethodDefinition g_methods[] = {
    {reinterpret_cast<void *>(&FixtureAdd), nullptr,
     "FixtureAdd(a as Integer,b as Integer) as Integer"},
    {reinterpret_cast<void *>(&FixtureMix), nullptr,
     "FixtureMix(a as Integer,x as Double,b as Integer,y as Double) as Double"},
    {reinterpret_cast<void *>(&FixtureIsPositive), nullptr,
     "FixtureIsPositive(x as Integer) as Boolean"},
    {reinterpret_cast<void *>(&FixtureSwapColor), nullptr, "FixtureSwapColor(c as Color) as Color"},
    {reinterpret_cast<void *>(&FixtureNewPicture), nullptr,
     "FixtureNewPicture(width as Integer,height as Integer) as Picture"},
    {reinterpret_cast<void *>(&FixtureLeak), nullptr, "FixtureLeak(width as Integer) as Integer"},
    {reinterpret_cast<void *>(&FixtureDoubleRelease), nullptr,
     "FixtureDoubleRelease(p as Picture)"},
    {reinterpret_cast<void *>(&FixtureLockOnly), nullptr,
     "FixtureLockOnly(p as Picture) as Integer"},
    {reinterpret_cast<void *>(&FixtureSame), nullptr, "FixtureSame(o as Object) as Object"},
    {reinterpret_cast<void *>(&FixtureDataOffset), nullptr, "FixtureDataOffset() as Integer"},
    {reinterpret_cast<void *>(&FixtureReadPoint), nullptr,
     "FixtureReadPoint(p as Point) as Integer"},
    {reinterpret_cast<void *>(&FixtureDestroyedCount), nullptr,
     "FixtureDestroyedCount() as Integer"},
};

// There is no function address because an interface only declares the method.
MethodDefinition g_progressMethods[] = {
    {nullptr, nullptr, "OnProgress(value as Integer,total as Integer)"}};
InterfaceDefinition g_progressInterface = {5, "IProgressHandler", g_progressMethods, 1};

// ---- class FixtureCounter: data is {count, step} ----
struct CounterData {
    int32_t count;
    // The Step property record below reaches this field by its byte offset, 4, so moving it means
    // changing that record too.
    int32_t step;
};
CounterData *Counter(VokObject o) {
    return reinterpret_cast<CounterData *>(reinterpret_cast<uint8_t *>(o) +
                                           g_counterClass.dataOffset);
}
// Sets only step; count gets its value from CounterStart.
void CounterConstructor(VokObject o) { Counter(o)->step = 1; }
void CounterDestructor(VokObject) { ++g_destroyed; }
void CounterStart(VokObject o, int32_t start) { Counter(o)->count = start; }
// Returns the count after the change: from 10 with step 1, advancing 3 times stores and returns
// 13.
int32_t CounterAdvance(VokObject o, int32_t times) {
    return Counter(o)->count += times * Counter(o)->step;
}
int32_t CounterDoubledGetter(VokObject o, int32_t) { return Counter(o)->count * 2; }
// Integer division drops the remainder, so setting Doubled to 7 stores 3 and reading it back gives
// 6.
void CounterDoubledSetter(VokObject o, int32_t, int32_t value) { Counter(o)->count = value / 2; }

// Covers three kinds of property: Count is read and written directly at offset 0, Step is read at
// offset 4 and has no setter, and Doubled goes through functions in both directions.
PropertyDefinition g_counterProperties[] = {
    {nullptr, "Count", "Integer", 0, VOK_PROPERTY_BY_OFFSET, VOK_PROPERTY_BY_OFFSET, 0, 0, 0,
     nullptr},
    {nullptr, "Step", "Integer", 0, VOK_PROPERTY_BY_OFFSET, nullptr, 4, 0, 0, nullptr},
    {nullptr, "Doubled", "Integer", 0, reinterpret_cast<void *>(&CounterDoubledGetter),
     reinterpret_cast<void *>(&CounterDoubledSetter), 0, 0, 0, nullptr},
};
MethodDefinition g_counterMethods[] = {
    {reinterpret_cast<void *>(&CounterStart), nullptr, "FixtureCounter(start as Integer)"},
    {reinterpret_cast<void *>(&CounterAdvance), nullptr, "Advance(times as Integer) as Integer"},
};
EventDefinition g_counterEvents[] = {{"Changed(value as Integer)", 0}};
}  // namespace

// The counts 3, 2 and 1 follow their tables and must change with them.
ClassDefinition g_counterClass = {5,
                                  "FixtureCounter",
                                  nullptr,
                                  sizeof(CounterData),
                                  0,
                                  reinterpret_cast<void *>(&CounterConstructor),
                                  reinterpret_cast<void *>(&CounterDestructor),
                                  g_counterProperties,
                                  3,
                                  g_counterMethods,
                                  2,
                                  g_counterEvents,
                                  1,
                                  {0, 0, 0, 0, 0}};

namespace {
// ---- control FixtureControl ----
void ControlInitialise(VokObject) {}
// Value-initialising leaves every callback that is not assigned here null, and assigning by name
// does not depend on the order of the fields.
ControlBehaviour MakeBehaviour() {
    ControlBehaviour b{};
    b.initialise = reinterpret_cast<void *>(&ControlInitialise);
    return b;
}
ControlBehaviour g_controlBehaviour = MakeBehaviour();
EventDefinition g_controlEvents[] = {{"Clicked(x as Integer,y as Integer)", 0}, {"Opened()", 0}};
void ControlMouseMove(VokObject, int32_t, int32_t) {}
// Unlike g_controlEvents, which only declares events by signature, this pairs an event name with a
// function that handles it.
EventInstance g_controlEventInstances[] = {
    {"MouseMove", reinterpret_cast<void *>(&ControlMouseMove)}};
ControlDefinition g_control = {5,
                               "FixtureControl",
                               4,
                               80,
                               128,
                               128,
                               100,
                               50,
                               nullptr,
                               0,
                               nullptr,
                               0,
                               g_controlEvents,
                               2,
                               &g_controlBehaviour,
                               0,
                               g_controlEventInstances,
                               1,
                               {0, 0}};
}  // namespace

namespace vok::frame {
void RegisterPluginContent() {
    double version = HostVersion();
    // Below 4.0 nothing is registered and the slots stay unfilled.
    if (version < 4.0) return;
    g_lockObject.Fill();
    g_unlockObject.Fill();
    SetObjectDataOffset(version);
    // A 5.0 host is given the interface, a 5.5 host is not.
    if (version < 5.5) RegisterInterface(&g_progressInterface);
    // The reference matters: &m must point into the static table, not at a loop copy that is gone
    // after each pass.
    for (auto &m : g_methods) RegisterMethod(&m);
    RegisterClass(&g_counterClass);
    RegisterControl(&g_control);
}
}  // namespace vok::frame
