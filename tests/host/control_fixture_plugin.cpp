// A control plug-in for the host's control tests. FixtureGadget records every
// behaviour slot the host calls, declares events of 0 to 4 Integer
// parameters (one with a Boolean result) and raises them on request through
// GetEventInstance, as a real control does; it looks up its Ping handler
// while it initialises, paints on and off screen, and records the clicks,
// moves and exits the host delivers. FixtureCrowd declares more events than
// the host has entry points for; FixtureThing is a plain class whose
// constructor and destructor are recorded too.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vok/frame/host_services.h"
#include "vok/frame/plugin_content.h"
#include "vok/frame/service_slot.h"

namespace vok::frame {
const int32_t kAnnouncedInterfaceVersion = 5;
}

extern ControlDefinition g_gadget;
extern ControlDefinition g_crowd;

namespace {
using namespace vok::frame;

ServiceSlot<GetEventInstanceFn> g_getEventInstance{"GetEventInstance"};
ServiceSlot<controlEnabledGetterFn> g_enabledGetter{"controlEnabledGetter"};
ServiceSlot<REALinRuntimeFn> g_inRuntime{"REALinRuntime"};
ServiceSlot<REALLockObjectFn> g_lockObject{"REALLockObject"};
ServiceSlot<REALUnlockObjectFn> g_unlockObject{"REALUnlockObject"};
ServiceSlot<GetControlBoundsFn> g_controlBounds{"GetControlBounds"};
ServiceSlot<IsCMMClickFn> g_isContextClick{"IsCMMClick"};
ServiceSlot<graphicsColorSetterFn> g_foreColor{"graphicsForeColorSetter"};
ServiceSlot<RuntimeGraphicsBoxFn> g_fillRect{"RuntimeGraphicsFillRect"};
ServiceSlot<RuntimeGraphicsDrawLineFn> g_drawLine{"RuntimeGraphicsDrawLine"};
ServiceSlot<REALGetGraphicsOriginFn> g_getOrigin{"REALGetGraphicsOrigin"};
ServiceSlot<REALSetGraphicsOriginFn> g_setOrigin{"REALSetGraphicsOrigin"};

// Codes of the calls recorded: behaviour slots by their number, the class's
// constructor and destructor as 101 and 102.
constexpr int32_t kConstructed = 101;
constexpr int32_t kDestructed = 102;
std::vector<int32_t> g_calls;

// A raise whose event has no handler answers this.
constexpr int32_t kNoHandler = -1000;

int32_t CallCount() { return static_cast<int32_t>(g_calls.size()); }
int32_t CallAt(int32_t index) {
    return index >= 0 && index < CallCount() ? g_calls[static_cast<size_t>(index)] : 0;
}
VokBoolean InRuntime() { return g_inRuntime.Get() ? g_inRuntime.Get()() : 0; }

// What the host delivered, as codes followed by their values: a click
// {4, x, y, contextual}, an off-screen paint {13, origin x, origin y}, a
// move {50, x, y}, an exit {51}.
constexpr int32_t kMoveCode = 50;
constexpr int32_t kExitCode = 51;
std::vector<int32_t> g_input;
int32_t InputCount() { return static_cast<int32_t>(g_input.size()); }
int32_t InputAt(int32_t index) {
    return index >= 0 && index < InputCount() ? g_input[static_cast<size_t>(index)] : 0;
}

MethodDefinition g_methods[] = {
    {reinterpret_cast<void *>(&CallCount), nullptr, "FixtureCallCount() as Integer"},
    {reinterpret_cast<void *>(&CallAt), nullptr, "FixtureCallAt(index as Integer) as Integer"},
    {reinterpret_cast<void *>(&InRuntime), nullptr, "FixtureInRuntime() as Boolean"},
    {reinterpret_cast<void *>(&InputCount), nullptr, "FixtureInputCount() as Integer"},
    {reinterpret_cast<void *>(&InputAt), nullptr, "FixtureInputAt(index as Integer) as Integer"},
};

// ---- control FixtureGadget: data is {value, the Ping handler's entry as
// initialise found it}; Value is a standard-accessor property at 0. The
// block may lie only 4-byte aligned, so the entry is copied in and out. ----
constexpr int32_t kGadgetDataSize = 4 + sizeof(void *);
uint8_t *GadgetData(VokObject o) { return reinterpret_cast<uint8_t *>(o) + g_gadget.dataOffset; }
int32_t *GadgetValue(VokObject o) { return reinterpret_cast<int32_t *>(GadgetData(o)); }
void *PingAtInitialise(VokObject o) {
    void *entry;
    std::memcpy(&entry, GadgetData(o) + 4, sizeof entry);
    return entry;
}

// Event index k of the table below takes k arguments; index 5 has a result;
// Ending is raised by the close and finalise slots with their slot number.
EventDefinition g_gadgetEvents[] = {
    {"Ping", 0},
    {"Moved(x as Integer)", 0},
    {"Resized(width as Integer,height as Integer)", 0},
    {"Picked(day as Integer,month as Integer,year as Integer)", 0},
    {"Stamped(day as Integer,month as Integer,year as Integer,weekDay as Integer)", 0},
    {"Allowed(day as Integer,month as Integer,year as Integer) as Boolean", 0},
    {"Ending(slot as Integer)", 0},
};
void RaiseEnding(VokObject o, int32_t slot);

void GadgetInitialise(VokObject o) {
    g_calls.push_back(1);
    *GadgetValue(o) = 7;
    void *entry = g_getEventInstance.Get()
                      ? g_getEventInstance.Get()(o, g_gadgetEvents[0].eventToken)
                      : nullptr;
    std::memcpy(GadgetData(o) + 4, &entry, sizeof entry);
}
// Takes and gives back a reference to itself: the host must not end the
// control a second time.
void GadgetFinalise(VokObject o) {
    g_calls.push_back(2);
    RaiseEnding(o, 2);
    if (g_lockObject.Get() && g_unlockObject.Get()) {
        g_lockObject.Get()(o);
        g_unlockObject.Get()(o);
    }
}
void GadgetOpen(VokObject) { g_calls.push_back(10); }
void GadgetClose(VokObject o) {
    g_calls.push_back(11);
    RaiseEnding(o, 11);
}

VokHostRect Bounds(VokObject o) {
    VokHostRect r{0, 0, 0, 0};
    if (g_controlBounds.Get()) g_controlBounds.Get()(o, &r);
    return r;
}

// Paints the whole control blue (0x0000FF) with a red (0xFF0000) top-left pixel.
void GadgetPaint(VokObject o, VokGraphics g) {
    g_calls.push_back(3);
    const VokHostRect r = Bounds(o);
    g_foreColor.Get()(g, 0, 0x0000FF);
    g_fillRect.Get()(g, 0, 0, r.right - r.left, r.bottom - r.top);
    g_foreColor.Get()(g, 0, 0xFF0000);
    g_drawLine.Get()(g, 0, 0, 0, 0);
}

// Records the origin it is given, moves it to the control's corner, paints
// its two top-left pixels green (0x00FF00) and puts the origin back.
void GadgetPaintOffscreen(VokObject o, VokGraphics g) {
    g_calls.push_back(13);
    const VokHostRect r = Bounds(o);
    int32_t x = -1, y = -1;
    g_getOrigin.Get()(g, &x, &y);
    g_input.insert(g_input.end(), {13, x, y});
    g_setOrigin.Get()(g, -r.left, -r.top);
    g_foreColor.Get()(g, 0, 0x00FF00);
    g_fillRect.Get()(g, 0, 0, 2, 1);
    g_setOrigin.Get()(g, x, y);
}

// Answers whether x > y (window coordinates).
VokBoolean GadgetMouseDown(VokObject, int32_t x, int32_t y) {
    g_calls.push_back(4);
    const int32_t contextual = g_isContextClick.Get() ? g_isContextClick.Get()() : -1;
    g_input.insert(g_input.end(), {4, x, y, contextual});
    return x > y ? 1 : 0;
}

void GadgetMouseMove(VokObject, int32_t x, int32_t y) {
    g_input.insert(g_input.end(), {kMoveCode, x, y});
}
void GadgetMouseExit(VokObject) { g_input.push_back(kExitCode); }

ControlBehaviour MakeBehaviour() {
    ControlBehaviour b{};
    b.initialise = reinterpret_cast<void *>(&GadgetInitialise);
    b.finalise = reinterpret_cast<void *>(&GadgetFinalise);
    b.paint = reinterpret_cast<void *>(&GadgetPaint);
    b.mouseDown = reinterpret_cast<void *>(&GadgetMouseDown);
    b.open = reinterpret_cast<void *>(&GadgetOpen);
    b.close = reinterpret_cast<void *>(&GadgetClose);
    b.offscreenPaint = reinterpret_cast<void *>(&GadgetPaintOffscreen);
    return b;
}
ControlBehaviour g_gadgetBehaviour = MakeBehaviour();

EventInstance g_gadgetEventInstances[] = {
    {"MouseMove", reinterpret_cast<void *>(&GadgetMouseMove)},
    {"MouseExit", reinterpret_cast<void *>(&GadgetMouseExit)},
};

using Event0 = int32_t (*)(VokObject);
using Event1 = int32_t (*)(VokObject, int32_t);
using Event2 = int32_t (*)(VokObject, int32_t, int32_t);
using Event3 = int32_t (*)(VokObject, int32_t, int32_t, int32_t);
using Event4 = int32_t (*)(VokObject, int32_t, int32_t, int32_t, int32_t);
// A Boolean answer is read as the byte it is, as a control reads it.
using BooleanEvent3 = VokBoolean (*)(VokObject, int32_t, int32_t, int32_t);

// Raises event `index` with the first arguments it declares; answers what
// the handler answered, or kNoHandler.
int32_t GadgetRaise(VokObject o, int32_t index, int32_t a, int32_t b, int32_t c, int32_t d) {
    if (index < 0 || index > 5 || g_getEventInstance.Get() == nullptr) return kNoHandler;
    void *entry = g_getEventInstance.Get()(o, g_gadgetEvents[index].eventToken);
    if (entry == nullptr) return kNoHandler;
    switch (index) {
        case 0:
            return reinterpret_cast<Event0>(entry)(o);
        case 1:
            return reinterpret_cast<Event1>(entry)(o, a);
        case 2:
            return reinterpret_cast<Event2>(entry)(o, a, b);
        case 3:
            return reinterpret_cast<Event3>(entry)(o, a, b, c);
        case 4:
            return reinterpret_cast<Event4>(entry)(o, a, b, c, d);
        default:
            return reinterpret_cast<BooleanEvent3>(entry)(o, a, b, c);
    }
}

void RaiseEnding(VokObject o, int32_t slot) {
    if (g_getEventInstance.Get() == nullptr) return;
    if (void *entry = g_getEventInstance.Get()(o, g_gadgetEvents[6].eventToken))
        reinterpret_cast<Event1>(entry)(o, slot);
}

// Raises Ping and then reads Value, which the handler may have set.
int32_t GadgetPingThenValue(VokObject o) {
    GadgetRaise(o, 0, 0, 0, 0, 0);
    return *GadgetValue(o);
}

VokBoolean GadgetIsEnabled(VokObject o) {
    return g_enabledGetter.Get() ? g_enabledGetter.Get()(o, 0) : 0;
}

// Calls the Ping handler that initialise found; kNoHandler when it found none.
int32_t GadgetPingFoundAtInitialise(VokObject o) {
    void *entry = PingAtInitialise(o);
    return entry ? reinterpret_cast<Event0>(entry)(o) : kNoHandler;
}

PropertyDefinition g_gadgetProperties[] = {
    {nullptr, "Value", "Integer", 0, VOK_PROPERTY_BY_OFFSET, VOK_PROPERTY_BY_OFFSET, 0, 0, 0,
     nullptr},
};
MethodDefinition g_gadgetMethods[] = {
    {reinterpret_cast<void *>(&GadgetRaise), nullptr,
     "Raise(index as Integer,a as Integer,b as Integer,c as Integer,d as Integer) as Integer"},
    {reinterpret_cast<void *>(&GadgetPingThenValue), nullptr, "PingThenValue() as Integer"},
    {reinterpret_cast<void *>(&GadgetIsEnabled), nullptr, "IsEnabled() as Boolean"},
    {reinterpret_cast<void *>(&GadgetPingFoundAtInitialise), nullptr,
     "PingFoundAtInitialise() as Integer"},
};

// ---- control FixtureCrowd: 300 events Crowd1 to Crowd300, no behaviour ----
constexpr int kCrowdSize = 300;
std::vector<std::string> g_crowdNames;
std::vector<EventDefinition> g_crowdEvents;

// Raises Crowd<number>; answers the handler's answer, or kNoHandler.
int32_t CrowdRaise(VokObject o, int32_t number) {
    if (number < 1 || number > kCrowdSize || g_getEventInstance.Get() == nullptr) return kNoHandler;
    void *entry =
        g_getEventInstance.Get()(o, g_crowdEvents[static_cast<size_t>(number - 1)].eventToken);
    return entry ? reinterpret_cast<Event0>(entry)(o) : kNoHandler;
}
MethodDefinition g_crowdMethods[] = {
    {reinterpret_cast<void *>(&CrowdRaise), nullptr, "Raise(number as Integer) as Integer"},
};

// ---- class FixtureThing ----
void ThingConstructor(VokObject) { g_calls.push_back(kConstructed); }
void ThingDestructor(VokObject) { g_calls.push_back(kDestructed); }
EventDefinition g_thingEvents[] = {{"Changed", 0}};
}  // namespace

ControlDefinition g_gadget = {5,
                              "FixtureGadget",
                              kGadgetDataSize,
                              0,
                              0,
                              0,
                              100,
                              20,
                              g_gadgetProperties,
                              1,
                              g_gadgetMethods,
                              4,
                              g_gadgetEvents,
                              7,
                              &g_gadgetBehaviour,
                              0,
                              g_gadgetEventInstances,
                              2,
                              {0, 0}};

ControlDefinition g_crowd = {5,     "FixtureCrowd", 4, 0,       0, 0,       10, 10,      nullptr,
                             0,     g_crowdMethods, 1, nullptr, 0, nullptr, 0,  nullptr, 0,
                             {0, 0}};

namespace {
ClassDefinition g_thing = {5,
                           "FixtureThing",
                           nullptr,
                           4,
                           0,
                           reinterpret_cast<void *>(&ThingConstructor),
                           reinterpret_cast<void *>(&ThingDestructor),
                           nullptr,
                           0,
                           nullptr,
                           0,
                           g_thingEvents,
                           1,
                           {0, 0, 0, 0, 0}};
}  // namespace

namespace vok::frame {
void RegisterPluginContent() {
    for (auto &m : g_methods) RegisterMethod(&m);
    RegisterControl(&g_gadget);
    for (int k = 1; k <= kCrowdSize; ++k) g_crowdNames.push_back("Crowd" + std::to_string(k));
    for (const auto &name : g_crowdNames) g_crowdEvents.push_back({name.c_str(), 0});
    g_crowd.events = g_crowdEvents.data();
    g_crowd.eventCount = kCrowdSize;
    RegisterControl(&g_crowd);
    RegisterClass(&g_thing);
}
}  // namespace vok::frame
