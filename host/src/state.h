// The host's private state: the object table, what plug-ins registered, and
// the logs the audit reads. Shared by the service implementations.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "object_arena.h"
#include "object_table.h"
#include "vok/host/host.h"
#include "vok/win32.h"

namespace vok::host {

enum class ObjectKind {
    Picture,
    String,
    Date,
    Graphics,
    Instance,
    PlainObject,
    ProgressHandler,
    Variant
};

const char *ObjectKindName(ObjectKind kind);

struct PictureData {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    PictureStorage storage = PictureStorage::PackedDib;
    bool bottomUp = true;
    int32_t stride = 0;
    HGLOBAL global = nullptr;   // packed DIB
    HBITMAP section = nullptr;  // DIB section
    uint8_t *sectionBits = nullptr;
    // A packed copy of a section picture, made while the picture is described
    // through lockPictureDescription; copied back and freed at the last unlock.
    HGLOBAL packedCopy = nullptr;
    int descriptionLocks = 0;
    std::function<void(PictureDescription &)> descriptionOverride;
    std::optional<std::vector<uint8_t>> watchedBytes;
};

// What a Graphics draws into, and its drawing state. A drawing coordinate c
// lands on target pixel c - origin + shift: the origin names the coordinate
// that lies at the target's top-left corner, and the shift (0 but for the
// off-screen paint's graphics, see PaintControlOffscreen) is the host's own
// fixed translation underneath it.
struct GraphicsData {
    VokPicture target = nullptr;  // holds one reference while the graphics lives
    struct DrawingContext {
        uint32_t magic = 0x44435458;  // 'DCTX'
        VokObject graphics = nullptr;
    } context;
    VokColor foreColor = 0x000000;
    int32_t textSize = 0;         // 0: the default size, kDefaultTextSize
    std::string font = "System";  // as set; "System" and "" stand for the default face
    bool bold = false;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t shiftX = 0;
    int32_t shiftY = 0;
};

// What the host keeps for an instance of a registered control.
struct ControlData {
    bool open = false;    // OpenControl ran, CloseControl (or the last release) not yet
    bool enabled = true;  // what controlEnabledGetter answers
    // The program's handlers by event name, put in by SetEventHandler; an
    // empty one stands for a handler removed, which hides a class-wide one.
    std::map<std::string, EventHandler> handlers;
    // Bounds in window coordinates: the control's top-left corner and size
    // (see BoundsOf).
    bool boundsSet = false;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The 32-bit picture of the control's size that its graphics draw into;
    // made when first needed, holding one reference until the control ends or
    // its bounds change.
    VokPicture surface = nullptr;
};

// What the host keeps for a progress handler: every report, and the
// program's callback.
struct ProgressData {
    std::vector<std::pair<int32_t, int32_t>> reports;
    std::function<void(int32_t, int32_t)> onProgress;
};

// The record of an object. The object table makes one in place for each
// object (RecordPool::Take) and ends it when the host forgets the object, so
// making a record costs what its kind needs: the common part and, of the
// payloads below, only the one of its kind, which alone is constructed and
// may be used (every access to a payload is behind a check of `kind`, or on a
// record found by a kind check such as Expect or ControlRecord). The small
// payloads (a String's encoding, a Date, an Instance's class) are plain
// members, read by kind checks on any record.
struct ObjectRecord {
    explicit ObjectRecord(ObjectKind ofKind);
    ~ObjectRecord();
    ObjectRecord(const ObjectRecord &) = delete;
    ObjectRecord &operator=(const ObjectRecord &) = delete;

    const ObjectKind kind;
    size_t livePosition = 0;  // in Host::State::live while alive
    int64_t id = 0;
    int refCount = 0;
    bool alive = true;
    bool dying = false;        // Destroy is running its destructor or control slots
    uint8_t *block = nullptr;  // the handle; class data at block + dataOffset
    size_t blockSize = 0;
    int32_t dataOffset = 24;
    uint32_t encoding = 0;                           // String
    CalendarDate date;                               // Date
    const RegisteredClass *instanceClass = nullptr;  // Instance

    // The payload of the kind (see above).
    union {
        std::string bytes;      // String
        PictureData picture;    // Picture
        GraphicsData graphics;  // Graphics
        ControlData control;    // Instance (used by instances of a control class)
        ProgressData progress;  // ProgressHandler
        Value variant;          // Variant: an object value holds one reference
    };
};

// The host's clock behind GetTickCount (host_clock.cpp): steered once
// SetTickCount or AdvanceTicks ran, and given back to the real clock when
// the host ends.
struct HostClock {
    bool steered = false;
    uint32_t ticks = 0;
    HostClock() = default;
    HostClock(const HostClock &) = delete;
    HostClock &operator=(const HostClock &) = delete;
    ~HostClock();
};

struct PluginLibrary {
    LoadedPlugin info;
    std::string privateCopy;  // the file actually loaded
    void *module = nullptr;
};

struct Host::State {
    Host *host = nullptr;
    ObjectArena arena;  // declared first: outlives the object table
    // The records of every object made and not yet forgotten, alive or dead,
    // made in `records` and found by handle address through `objects`.
    RecordPool<ObjectRecord> records;
    HandleIndex<ObjectRecord> objects;
    // The live ones among them: the audit and the live count walk only these,
    // so their cost does not grow with the host's age. In no particular
    // order; walks that report or destroy go in handle order (Sorted).
    LiveRecords<ObjectRecord> live;
    // The live Graphics by the address of their drawing context (what
    // REALGraphicsDC gives out and drawPicturePrimitive takes back): a
    // context is found without following the address a plug-in passes.
    HandleIndex<ObjectRecord> contexts;
    // The records of the objects that died since the last ForgetDead, which
    // drops them (each is listed once: an object dies once, and its record
    // stays until then).
    FlatList<ObjectRecord *> died;
    int64_t nextId = 1;

    std::vector<PluginLibrary> plugins;
    int loadingPlugin = -1;  // index into plugins while REALPluginMain runs

    std::vector<RegisteredMethod> methods;
    std::vector<RegisteredInterface> interfaces;
    // A deque keeps every registered class where it is, so instances can
    // point at their class.
    std::deque<RegisteredClass> classes;
    std::vector<RegistrationEntry> registrationLog;
    intptr_t nextEventToken = 1;

    std::map<std::string, int> lookupCounts;
    std::vector<ServiceCall> serviceCalls;
    std::vector<std::string> violations;
    std::vector<RaisedEvent> raisedEvents;
    uint64_t raisedEventsCleared = 0;  // counts ClearRaisedEvents calls
    // The argument lists DeliverEvent hands the program's handlers, one per
    // depth of handlers running (a handler may raise events in turn), kept
    // for the next event at that depth: a deque, so that a deeper list being
    // added moves none that a running handler reads.
    std::deque<std::vector<int32_t>> eventArguments;
    size_t eventDepth = 0;
    std::function<bool(int32_t, int32_t, int32_t)> newPictureFilter;

    std::vector<DrawingCall> drawingCalls;  // every call on a Graphics, in order
    uint64_t picturesDrawn = 0;             // RuntimeGraphicsDrawPicture calls
    bool contextualClick = false;           // what IsCMMClick answers
    // Handlers of every instance of a control class made from a point on:
    // by class name and event name, each version with the first object id
    // it applies to (an empty handler: none from then on).
    struct ClassHandler {
        int64_t fromId = 0;
        EventHandler handler;
    };
    std::map<std::string, std::map<std::string, std::vector<ClassHandler>>> classHandlers;
    HostClock clock;

    // ---- object table (objects.cpp) ----
    ObjectRecord &Create(ObjectKind kind, size_t dataSize, int32_t dataOffset);
    // The live record of `handle` of `kind`, or null after recording a
    // violation naming `service`.
    ObjectRecord *Expect(VokObject handle, ObjectKind kind, const char *service);
    ObjectRecord *ExpectAlive(VokObject handle, const char *service);
    ObjectRecord *Find(VokObject handle) const;  // alive or dead, null if unknown
    void AddRef(ObjectRecord &record);
    void Release(ObjectRecord &record, const char *service);
    void Destroy(ObjectRecord &record);
    void DestroyAll();
    // Host::ForgetDeadObjects.
    void ForgetDead();
    // The live Graphics whose drawing context lies at `context`, or null
    // (any other address, a dead Graphics' context included).
    ObjectRecord *GraphicsOfContext(const void *context) const {
        return contexts.Find(reinterpret_cast<uintptr_t>(context));
    }

    void Violation(const std::string &text) { violations.push_back(text); }
    // The same for a fixed text, and for "<service><text>": the string is
    // made out of line (objects.cpp), so that a routine reporting one holds
    // no string of its own. Under the address sanitizer a routine with a
    // string on its stack sets up a guarded frame on every call, which was
    // most of what a handle lookup cost.
    [[gnu::cold, gnu::noinline]] void Violation(const char *text);
    [[gnu::cold, gnu::noinline]] void Violation(const char *service, const char *text);
    bool RecordsCalls() const { return host->config().recordCalls; }
    // The argument list is copied only when the host records calls; callers
    // whose arguments take lookups (Id) ask RecordsCalls first.
    void LogCall(const char *service, std::initializer_list<int64_t> arguments) {
        if (RecordsCalls()) serviceCalls.push_back({service, std::vector<int64_t>(arguments)});
    }
    void LogCall(const char *service, std::vector<int64_t> arguments) {
        if (RecordsCalls()) serviceCalls.push_back({service, std::move(arguments)});
    }
    int64_t Id(VokObject handle) const;
    // LogCall of a few numbers, made out of line: a service that builds the
    // list itself holds it on its stack, which under the address sanitizer
    // costs a guarded frame on every call, whether the host records calls
    // or not. Callers whose numbers take lookups ask RecordsCalls first.
    template <typename... Numbers>
    [[gnu::noinline]] void LogNumbers(const char *service, Numbers... numbers) {
        if (RecordsCalls())
            serviceCalls.push_back(
                {service, std::vector<int64_t>{static_cast<int64_t>(numbers)...}});
    }

    std::string CurrentPluginName() const {
        return loadingPlugin >= 0 ? plugins[loadingPlugin].info.name : std::string();
    }
};

inline VokObject HandleOf(const ObjectRecord &record) {
    return reinterpret_cast<VokObject>(record.block);
}

// Controls (controls.cpp).
// An instance of a registered control class, alive or dead.
bool IsControl(const ObjectRecord &record);
// The behaviour record of a control instance; null for anything else and for
// a control registered without one.
const ControlBehaviour *BehaviourOf(const ObjectRecord &record);
// Calls a behaviour slot taking (instance); a null slot is skipped.
void CallControlSlot(void *slot, const ObjectRecord &record);
// The end of a control's life, run while it is still alive: its close slot
// when it is open, then its finalise slot.
void FinishControl(ObjectRecord &record);

// The record of a control; throws HostError naming `what` for anything else.
// A dead control is accepted only when `allowDead`.
ObjectRecord &ControlRecord(const Host::State &state, VokObject control, const char *what,
                            bool allowDead = false);
// The program's handler of `eventName` for a control: its own, else the
// class-wide one in force when it was made; null when there is none.
const EventHandler *HandlerOf(const Host::State &state, const ObjectRecord &control,
                              const std::string &eventName);

// A control's bounds in window coordinates: as set by SetControlBounds, else
// left 0, top 0 and its definition's default size (kept within 1 to 32767).
struct ControlBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 1;
    int32_t height = 1;
};
ControlBox BoundsOf(const ObjectRecord &control);

// Control surfaces (controls.cpp).
// The surface of a live control, made (like newPicture makes a 32-bit
// picture) when it has none; null when the host cannot make it.
VokPicture ControlSurfaceOf(Host::State &state, ObjectRecord &control);
// Gives back the surface's reference and forgets it.
void DropControlSurface(Host::State &state, ObjectRecord &control);

// Graphics objects (services_graphics.cpp).
// A new Graphics on the live picture `target` with fresh state and the given
// shift; the caller owns its one reference, and the graphics holds one
// reference to the target while it lives.
VokGraphics NewGraphics(Host::State &state, ObjectRecord &target, int32_t shiftX = 0,
                        int32_t shiftY = 0);

// Pictures (pictures.cpp).
VokPicture CreatePicture(Host::State &state, const PictureRecipe &recipe, std::string *error);
// The packed DIB bytes of a picture's current contents.
std::vector<uint8_t> PictureBytes(const ObjectRecord &record);
void FreePictureMemory(Host::State &state, ObjectRecord &record);
// Address and size of the packed memory (locks and unlocks it once).
uint8_t *PackedAddress(HGLOBAL global);

// Unloads every plug-in library and deletes its private copy (plugin_loader.cpp).
void UnloadPlugins(Host::State &state);

// The service table (resolver.cpp).
void *LookUpServiceEntry(const std::string &name);

// InvokeEntry on `count` arguments in place (invoke.cpp), so that the host's
// own calls of property accessors and methods gather them without a vector.
Value InvokeEntry(void *entry, const Value *arguments, size_t count, ValueKind resultKind);

}  // namespace vok::host
