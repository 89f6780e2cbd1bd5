// The substitute host: loads plug-in libraries as the BASIC host does, answers
// every service by name, owns every object, and audits what plug-ins do.
//
// One Host is current at a time (the resolver a plug-in receives is a plain
// function without context); constructing a Host makes it current, destroying
// it unloads its plug-ins and frees everything it still owns.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vok/host/declaration.h"
#include "vok/host/picture.h"
#include "vok/host/value.h"
#include "vok/plugin_abi.h"

namespace vok::host {

class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CalendarDate {
    int32_t year = 2000;
    int32_t month = 1;
    int32_t day = 1;
};

struct HostConfig {
    double version = 6.0;                   // what REALGetRBVersion answers
    std::set<std::string> missingServices;  // the resolver answers null for these
    bool offersGetRBVersion = true;         // false: REALGetRBVersion is missing too
    PictureDefaults newPictures;            // what newPicture makes
    uint8_t instanceFill = 0;               // fill of new instances' class data
    int32_t packedPictureType = 1;          // pictureType of packed-DIB descriptions
    // The dataOffset written into registered classes and controls; unset, it
    // is ObjectDataOffset() (what the real host does). Setting it apart shows
    // which offset a plug-in really uses.
    std::optional<int32_t> classDataOffset;
    CalendarDate today{2026, 12, 23};  // the host's "today"
    bool inRuntime = true;  // REALinRuntime: a built application, not the design environment
    // false: the host keeps no log of the service calls (serviceCalls) and of
    // the drawing calls (DrawingCalls), which stay empty; PicturesDrawn still
    // counts. For long runs whose logs would be cleared unread (fuzzing).
    bool recordCalls = true;
};

// An event a control raised into the program through an installed handler.
struct RaisedEvent {
    int64_t control = 0;             // the control's object id
    std::string name;                // "DayClicked"
    std::vector<int32_t> arguments;  // in declaration order
    int32_t answer = 0;              // what the handler answered
};

// The program's handler of one event of one control: gets the declared
// arguments and answers the event's result (a Boolean as 0 or 1; events
// without a declared result pass the answer on too, 0 unless the handler says
// otherwise). It may use the Host meanwhile, e.g. set CancelEventAction.
using EventHandler =
    std::function<int32_t(VokObject control, const std::vector<int32_t> &arguments)>;

// A global method, interface, class or control as a plug-in registered it.
struct RegisteredMethod {
    std::string plugin;  // file name of the library that registered it
    std::string declarationText;
    Declaration declaration;
    void *function = nullptr;
    void *setter = nullptr;
    bool longForm = false;
    uint32_t flags = 0;
};

struct RegisteredInterface {
    std::string plugin;
    const InterfaceDefinition *definition = nullptr;
    std::string name;
    std::vector<std::string> methodDeclarations;
};

struct RegisteredProperty {
    std::string name;
    std::string type;
    const PropertyDefinition *definition = nullptr;
};

struct RegisteredEvent {
    std::string declarationText;
    Declaration declaration;
    intptr_t token = 0;
};

// An event the host defines for every control ("MouseMove", "MouseExit")
// and the control's entry point for it, as its ControlDefinition lists them.
struct RegisteredEventInstance {
    std::string name;
    void *function = nullptr;
};

// A class or a control (controls have behaviour and event instances).
struct RegisteredClass {
    std::string plugin;
    std::string name;
    bool isControl = false;
    const ClassDefinition *classDefinition = nullptr;
    const ControlDefinition *controlDefinition = nullptr;
    int32_t dataSize = 0;
    int32_t dataOffset = 0;
    void *constructor = nullptr;
    void *destructor = nullptr;
    std::vector<RegisteredProperty> properties;
    std::vector<RegisteredMethod> methods;
    std::vector<RegisteredEvent> events;
    std::vector<RegisteredEventInstance> eventInstances;  // controls only
};

// One entry of the registration log, in the order the host received them.
struct RegistrationEntry {
    std::string plugin;
    std::string kind;  // "method", "interface", "class", "control"
    std::string text;  // declaration, or interface/class/control name
};

// One service call a plug-in made, for asserting call sequences.
struct ServiceCall {
    std::string service;
    std::vector<int64_t> arguments;  // integers as given; handles as the object's id (0: nil)
};

// One call a plug-in made on a Graphics (a service taking the graphics or its
// drawing context), for asserting drawing sequences.
struct DrawingCall {
    int64_t graphics = 0;   // the graphics' object id (0: nil, -1: unknown handle)
    int64_t target = 0;     // the picture it draws into; 0 when the graphics is not live
    std::string operation;  // the service's name, e.g. "RuntimeGraphicsDrawLine"
    // The integer arguments as given, in order, handles and pointers left out:
    // DrawLine {x1, y1, x2, y2}; DrawRect, FillRect, FillOval {x, y, width,
    // height}; DrawPicture {x, y, width, height, source x, y, width, height};
    // DrawString {x, y, 0}; setters {0, value}; getters {0}; SetGraphicsOrigin
    // {x, y}; drawPicturePrimitive {top, left, bottom, right, flag}.
    std::vector<int32_t> arguments;
    VokColor colour = 0;  // the graphics' fore colour in force (after a fore colour setter)
    std::string text;     // the string drawn or measured, the font set or answered
    int64_t picture = 0;  // the source picture of DrawPicture and drawPicturePrimitive
};

struct LoadedPlugin {
    std::string path;
    std::string name;               // file name without extension, e.g. "VokEffects"
    int32_t announcedVersion = -1;  // -1: RegisterPluginVersion was not called
};

class Host {
public:
    explicit Host(HostConfig config = {});
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    static Host *Current();
    const HostConfig &config() const { return config_; }
    HostConfig &mutableConfig() { return config_; }
    int32_t ObjectDataOffset() const;  // 24, or 28 when 5.0 < version < 5.5
    int32_t ClassDataOffset() const;   // what registered classes get as dataOffset

    // ---- Plug-ins ---------------------------------------------------------
    // Loads a private copy of the library at `path` (so every Host gets fresh
    // library state), calls its REALPluginMain once. Throws HostError.
    const LoadedPlugin &LoadPlugin(const std::string &path);
    // Loads every plug-in library of a folder, in a fixed order of file names.
    void LoadPluginFolder(const std::string &folder);
    std::vector<LoadedPlugin> plugins() const;  // in loading order

    // ---- What was registered ------------------------------------------------
    const std::vector<RegisteredMethod> &methods() const;
    const std::vector<RegisteredInterface> &interfaces() const;
    const std::deque<RegisteredClass> &classes() const;  // classes and controls
    const std::vector<RegistrationEntry> &registrationLog() const;
    const RegisteredMethod *FindMethod(const std::string &name) const;
    const RegisteredClass *FindClass(std::string_view name) const;

    // ---- The resolver -------------------------------------------------------
    static void *Resolve(const char *serviceName);
    int LookupCount(const std::string &serviceName) const;
    const std::vector<ServiceCall> &serviceCalls() const;
    void ClearServiceCalls();

    // ---- Objects --------------------------------------------------------------
    // Every creator returns one reference owned by the caller.
    VokPicture NewPicture(const PictureRecipe &recipe);
    // A new picture of `recipe` (whose pixels must be empty) whose rows
    // `fill` writes in place after `recipe.fill` has set them. When `fill`
    // throws, the picture is freed and the exception passes on.
    VokPicture NewPicture(const PictureRecipe &recipe,
                          const std::function<void(const PictureRows &rows)> &fill);
    VokString NewString(const std::string &bytes, uint32_t encoding = 0);
    VokDate NewDate(int32_t year, int32_t month, int32_t day);
    // A plain host object with `data` at ObjectDataOffset (a stand-in for class
    // instances whose plug-in is not loaded).
    VokObject NewPlainObject(const std::vector<uint8_t> &data);
    // A Variant holding `value`; an object value gains one reference that the
    // variant gives back when it dies.
    VokObject NewVariant(const Value &value);
    Value VariantValue(VokObject variant) const;
    // A progress handler implementing IProgressHandler: every OnProgress call
    // is recorded and passed to `onProgress` (which may be empty).
    VokObject NewProgressHandler(std::function<void(int32_t, int32_t)> onProgress = {});
    const std::vector<std::pair<int32_t, int32_t>> &ProgressReports(VokObject handler) const;
    // An instance of a registered class, data filled with config().instanceFill,
    // its constructor entry point called (for a control: behaviour slot 1).
    // Null when the class is unknown.
    VokObject NewInstance(std::string_view className);
    // NewInstance, then the BASIC constructor method of that name whose arity
    // matches `arguments`. Throws HostError when none matches.
    VokObject Construct(const std::string &className, const std::vector<Value> &arguments);

    // ---- Controls -------------------------------------------------------------
    // NewInstance of a control class fills its data as for a class and calls
    // behaviour slot 1 (initialise) instead of a constructor. OpenControl calls
    // slot 10, CloseControl slot 11 (each at most once per open). Releasing
    // the last reference of an open control closes it, then slot 2 (finalise)
    // runs before the instance is freed (also when the host ends). Throws
    // HostError for a non-control, a dead control, opening an open control and
    // closing one that is not open.
    void OpenControl(VokObject control);
    void CloseControl(VokObject control);
    bool IsOpen(VokObject control) const;  // false for a dead control
    // Installs (or, with an empty handler, removes) the program's handler of
    // `eventName`, an event the control's class declares; GetEventInstance
    // then answers an entry point that calls it. Throws HostError for an
    // unknown event or a non-control.
    void SetEventHandler(VokObject control, const std::string &eventName, EventHandler handler);
    // Every event raised through an installed handler, in the order raised (an
    // event raised from inside a handler comes after the one that ran it).
    // A handler that throws is recorded as a violation and answers 0.
    const std::vector<RaisedEvent> &RaisedEvents() const;
    void ClearRaisedEvents();
    // What controlEnabledGetter answers for the control (true until set).
    // Throws HostError for a non-control.
    void SetControlEnabled(VokObject control, bool enabled);
    // Like SetEventHandler for every instance of the control class
    // `className` made from now on: the handler is in place before slot 1
    // runs, so a control that looks its handlers up while it initialises
    // finds it. A per-instance SetEventHandler replaces it for that instance.
    // An empty handler removes it (for later instances). Throws HostError for
    // an unknown control class or event.
    void SetClassEventHandler(const std::string &className, const std::string &eventName,
                              EventHandler handler);

    // Bounds in window coordinates: by default left 0, top 0 and the size
    // its ControlDefinition gives (defaultWidth, defaultHeight, each kept
    // within 1 to 32767). Setting them remakes the control's surface (blank) for
    // graphics made afterwards; graphics already made keep the old one.
    // Throws HostError for a non-control and for bounds whose top, left,
    // bottom or right do not fit in 16 bits or whose size is below 1.
    void SetControlBounds(VokObject control, int32_t left, int32_t top, int32_t width,
                          int32_t height);
    VokHostRect ControlBounds(VokObject control) const;  // as GetControlBounds fills it
    // The control's surface: a 32-bit picture of its size, made like
    // newPicture makes one (HostConfig::newPictures), that every control
    // graphics draws into. Borrowed: no reference for the caller; it lives
    // until the control ends or its bounds change.
    VokPicture ControlSurface(VokObject control);

    // The host driving a control, as the real host does. Each throws
    // HostError for a dead handle or a non-control; a null slot or missing
    // entry is skipped.
    // Behaviour slot 3 (paint) with a new control graphics, released after.
    void PaintControl(VokObject control);
    // Behaviour slot 13 (off-screen paint) with a new graphics on the surface
    // that takes window coordinates: origin (0, 0) is the window's top-left
    // corner, so the control's own corner is at (left, top). A control that
    // moves the origin to (-left, -top) draws in its own coordinates.
    void PaintControlOffscreen(VokObject control);
    // Behaviour slot 4 (mouse down) at control coordinates (x, y), handed to
    // the slot as window coordinates (x + left, y + top); IsCMMClick answers
    // `contextual` while it runs. Answers the slot's Boolean; false without
    // a slot.
    bool ClickControl(VokObject control, int32_t x, int32_t y, bool contextual = false);
    // The control's "MouseMove" event instance with (instance, x, y) in control
    // coordinates, and its "MouseExit" with (instance). False when the control
    // registered no such entry.
    bool MouseMoveControl(VokObject control, int32_t x, int32_t y);
    bool MouseExitControl(VokObject control);

    // ---- Graphics -------------------------------------------------------------
    // A Graphics (pluginPictureGraphicsGetter, REALGetControlGraphics) starts
    // with fore colour black, text size 0 (the default, 12), font "System"
    // (the default face) and origin (0, 0). A drawing coordinate c lands on
    // pixel c - origin: the origin names the coordinate at the top-left
    // corner. Drawing is clipped to the picture and writes blue, green, red
    // and, in 32 bits, 0 as the fourth byte. Text sizes are pixels per em.
    // Every call plug-ins made on a Graphics, in order, across all graphics.
    const std::vector<DrawingCall> &DrawingCalls() const;
    void ClearDrawingCalls();
    // RuntimeGraphicsDrawPicture calls made so far, recorded or not.
    uint64_t PicturesDrawn() const;

    // ---- The tick count -------------------------------------------------------
    // The host's clock behind GetTickCount, for repeatable double clicks.
    // On Linux the platform layer answers it from the first call until the
    // host ends; AdvanceTicks before any SetTickCount starts from the real
    // count. On Windows GetTickCount cannot be steered: the calls only record
    // the wish and the real clock runs (CanSteerTickCount() is false).
    void SetTickCount(uint32_t ticks);
    void AdvanceTicks(uint32_t milliseconds);
    uint32_t TickCount() const;  // what GetTickCount answers the plug-ins now
    static bool CanSteerTickCount();

    void AddReference(VokObject object);
    void Release(VokObject object);
    int RefCount(VokObject object) const;  // 0 for dead or unknown handles
    bool IsAlive(VokObject object) const;
    std::string KindOf(VokObject object) const;  // "Picture", "String", ..., or ""
    int64_t IdOf(VokObject object) const;        // stable id; 0 for nil or unknown
    size_t LiveObjectCount() const;
    // Drops the records of every object that died since the last call and
    // gives their blocks back to be reused after a quarantine (see
    // ObjectArena), so that a host serving one independent run after another
    // (the fuzz targets) holds what is alive, not all it ever made. A handle
    // of a forgotten object is an unknown handle from then on: using it is
    // still a violation, reported as unknown rather than dead. Class-wide
    // event handlers that no live or later object can use go too.
    void ForgetDeadObjects();

    std::string StringBytes(VokString s) const;
    uint32_t StringEncoding(VokString s) const;
    CalendarDate DateValue(VokDate d) const;
    uint8_t *InstanceData(VokObject instance) const;  // handle + data offset

    // ---- Pictures ---------------------------------------------------------------
    PictureInfo Inspect(VokPicture picture) const;  // throws HostError for a non-picture
    // The packed DIB bytes (header, colour table, pixels) of a picture.
    std::vector<uint8_t> PackedDib(VokPicture picture) const;
    // Lends a live picture's rows in place to `read`, with its geometry and
    // colour table in `layout` (whose pixels stay empty); nothing is copied.
    // Throws HostError for a non-picture.
    void ReadRows(
        VokPicture picture,
        const std::function<void(const PictureInfo &layout, const PictureRows &rows)> &read) const;
    // The picture memory of every host in the process, and a new high-water
    // mark and allocation count starting from what is live now.
    static PictureMemoryUse PictureMemory();
    static void ResetPictureMemoryPeak();
    // Changes what lockPictureDescription / REALLockPictureDescription report
    // for this picture (failure injection: type 0, height 0, a bad handle...).
    void OverrideDescription(VokPicture picture, std::function<void(PictureDescription &)> edit);
    // Decides per call whether newPicture succeeds (failure injection).
    void SetNewPictureFilter(std::function<bool(int32_t width, int32_t height, int32_t depth)> f);
    // Records the picture's bytes; the audit reports it if they change.
    void WatchUnchanged(VokPicture picture);

    // ---- Calling plug-ins -------------------------------------------------------
    // Calls a registered global method by name (first match in registration
    // order) with arguments in declaration order; each argument's kind must
    // match its declared type. Throws HostError for an unknown method or bad
    // arguments.
    Value Call(const std::string &methodName, const std::vector<Value> &arguments);
    Value CallMethod(const RegisteredMethod &method, const std::vector<Value> &arguments);
    // Class methods: the instance first, then the declared parameters.
    Value CallInstanceMethod(VokObject instance, const std::string &methodName,
                             const std::vector<Value> &arguments);
    Value GetProperty(VokObject instance, const std::string &property);
    void SetProperty(VokObject instance, const std::string &property, const Value &value);

    // ---- Audit ----------------------------------------------------------------------
    // Protocol errors recorded so far: unknown, dead or wrongly typed handles,
    // releases of dead objects, unlocks without a lock, malformed records.
    const std::vector<std::string> &violations() const;
    void ClearViolations();
    // Everything wrong now: violations, pictures with unbalanced description or
    // global-memory locks, watched pictures that changed, and (when
    // `expectNoLiveObjects`) objects still alive.
    std::vector<std::string> AuditProblems(bool expectNoLiveObjects = true) const;

    // Internal state shared by the service implementations.
    struct State;
    State &state() { return *state_; }

private:
    HostConfig config_;
    std::unique_ptr<State> state_;
};

}  // namespace vok::host
