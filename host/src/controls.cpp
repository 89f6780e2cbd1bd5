// Controls as the program drives them: opening and closing, the program's
// event handlers (per instance and per class), the enabled flag, the log of
// raised events, and the bounds and surface a control draws on. The end of a
// control's life (close if open, then finalise, then the surface given back)
// is FinishControl, run by the object table when the last reference goes.
#include <limits>
#include <string>

#include "state.h"

namespace vok::host {

bool IsControl(const ObjectRecord &record) {
    return record.kind == ObjectKind::Instance && record.instanceClass != nullptr &&
           record.instanceClass->isControl;
}

// Null for a record that is no control as well as for a control class without a definition, so
// callers test the result before reading a slot.
const ControlBehaviour *BehaviourOf(const ObjectRecord &record) {
    if (!IsControl(record) || record.instanceClass->controlDefinition == nullptr) return nullptr;
    return record.instanceClass->controlDefinition->behaviour;
}

void CallControlSlot(void *slot, const ObjectRecord &record) {
    if (slot != nullptr) reinterpret_cast<void (*)(VokObject)>(slot)(HandleOf(record));
}

// The flag is cleared before the close slot runs, so a control already closed by CloseControl
// doesn't get that slot twice. Finalise runs whether or not the control was ever open.
void FinishControl(ObjectRecord &record) {
    const ControlBehaviour *behaviour = BehaviourOf(record);
    if (record.control.open) {
        record.control.open = false;
        if (behaviour != nullptr) CallControlSlot(behaviour->close, record);
    }
    if (behaviour != nullptr) CallControlSlot(behaviour->finalise, record);
    // After the slots, which may still draw.
    DropControlSurface(Host::Current()->state(), record);
}

// The instance's own entry is looked up first and settles the matter even when it is empty; the
// class-wide versions are consulted when there is no such entry. The result points at the stored
// handler, not at a copy, and is null when nothing should run.
const EventHandler *HandlerOf(const Host::State &state, const ObjectRecord &control,
                              const std::string &eventName) {
    auto own = control.control.handlers.find(eventName);
    if (own != control.control.handlers.end()) return own->second ? &own->second : nullptr;
    auto byClass = state.classHandlers.find(control.instanceClass->name);
    if (byClass == state.classHandlers.end()) return nullptr;
    auto versions = byClass->second.find(eventName);
    if (versions == byClass->second.end()) return nullptr;
    const EventHandler *found = nullptr;
    // The last version that starts at or below the control's id wins. With versions from 5 and 9,
    // control 7 gets the first and control 9 the second; an empty version yields null and so
    // switches the event off for the controls it covers.
    for (const auto &v : versions->second)
        if (v.fromId <= control.id) found = v.handler ? &v.handler : nullptr;
    return found;
}

// Bounds set by the program are returned as they are. Until then the size comes from the class
// definition, where a default width of 0 becomes 1 and 40000 becomes 32767.
ControlBox BoundsOf(const ObjectRecord &control) {
    const ControlData &c = control.control;
    if (c.boundsSet) return {c.left, c.top, c.width, c.height};
    ControlBox box;
    // The size is kept within 1 to 32767, so the bounds fit the host's
    // 16-bit rectangle.
    const auto side = [](int32_t n) { return n < 1 ? 1 : n > 32767 ? 32767 : n; };
    if (const ControlDefinition *d = control.instanceClass->controlDefinition) {
        box.width = side(d->defaultWidth);
        box.height = side(d->defaultHeight);
    }
    return box;
}

// The surface is made on first use and kept in the record for later calls. A failed creation
// leaves null there, so the next call tries again.
VokPicture ControlSurfaceOf(Host::State &state, ObjectRecord &control) {
    if (control.control.surface != nullptr) return control.control.surface;
    const ControlBox box = BoundsOf(control);
    const PictureDefaults &d = state.host->config().newPictures;
    PictureRecipe recipe;
    recipe.width = box.width;
    recipe.height = box.height;
    recipe.depth = 32;
    recipe.storage = d.storage;
    recipe.bottomUp = d.bottomUp;
    recipe.fill = d.fill;
    // Padding is added for packed DIBs alone; otherwise the stride stays at its default in the
    // recipe. A box 10 pixels wide with 8 extra bytes gets rows of 40 + 8 = 48 bytes.
    if (d.extraRowBytes > 0 && d.storage == PictureStorage::PackedDib)
        recipe.stride = DefaultStride(box.width, 32) + d.extraRowBytes;
    control.control.surface = CreatePicture(state, recipe, nullptr);
    return control.control.surface;
}

// The record forgets the surface before the release, so it never holds a handle to a released
// picture. A picture that is already dead is not released a second time.
void DropControlSurface(Host::State &state, ObjectRecord &control) {
    VokPicture surface = control.control.surface;
    control.control.surface = nullptr;
    if (ObjectRecord *r = state.Find(surface); r != nullptr && r->alive)
        state.Release(*r, "control surface");
}

// Checks run from handle to life to kind, so a dead object that was never a control is reported as
// dead unless allowDead is set.
ObjectRecord &ControlRecord(const Host::State &s, VokObject control, const char *what,
                            bool allowDead) {
    ObjectRecord *r = s.Find(control);
    if (r == nullptr) throw HostError(std::string(what) + ": unknown or nil handle");
    if (!r->alive && !allowDead)
        throw HostError(std::string(what) + ": dead handle #" + std::to_string(r->id));
    if (!IsControl(*r))
        throw HostError(std::string(what) + ": #" + std::to_string(r->id) + " is not a control");
    return *r;
}

void Host::OpenControl(VokObject control) {
    ObjectRecord &r = ControlRecord(*state_, control, "OpenControl");
    if (r.control.open)
        throw HostError("OpenControl: control #" + std::to_string(r.id) + " is already open");
    // Open before the slot runs, so a control released from inside its own
    // open slot is still closed on its way out.
    r.control.open = true;
    // A control whose class has no behaviour still counts as open; there is just no slot to call.
    if (const ControlBehaviour *b = BehaviourOf(r)) CallControlSlot(b->open, r);
}

void Host::CloseControl(VokObject control) {
    ObjectRecord &r = ControlRecord(*state_, control, "CloseControl");
    if (!r.control.open)
        throw HostError("CloseControl: control #" + std::to_string(r.id) + " is not open");
    // Cleared before the slot, so if the last reference goes while it runs, FinishControl finds
    // the control closed and doesn't call close again.
    r.control.open = false;
    if (const ControlBehaviour *b = BehaviourOf(r)) CallControlSlot(b->close, r);
}

// A dead control is closed: its last release closed it.
bool Host::IsOpen(VokObject control) const {
    // Passing true lets a dead handle answer false instead of throwing; an unknown handle or an
    // object that is no control still throws.
    const ObjectRecord &r = ControlRecord(*state_, control, "IsOpen", true);
    return r.alive && r.control.open;
}

void Host::SetEventHandler(VokObject control, const std::string &eventName, EventHandler handler) {
    ObjectRecord &r = ControlRecord(*state_, control, "SetEventHandler");
    bool declared = false;
    // The name must match a declared event exactly, including case, or nothing is stored.
    for (const auto &e : r.instanceClass->events) declared |= e.declaration.name == eventName;
    if (!declared)
        throw HostError("SetEventHandler: " + r.instanceClass->name + " declares no event " +
                        eventName);
    // An empty handler is kept: it hides a class-wide handler of the event.
    r.control.handlers[eventName] = std::move(handler);
}

void Host::SetClassEventHandler(const std::string &className, const std::string &eventName,
                                EventHandler handler) {
    const RegisteredClass *c = FindClass(className);
    if (c == nullptr || !c->isControl)
        throw HostError("SetClassEventHandler: no control class " + className);
    bool declared = false;
    for (const auto &e : c->events) declared |= e.declaration.name == eventName;
    if (!declared)
        throw HostError("SetClassEventHandler: " + className + " declares no event " + eventName);
    // Earlier versions stay in the list, since existing controls go on using them. If nextId is
    // 12, control 11 keeps what it had and control 12 takes the new handler, as HandlerOf compares
    // ids.
    state_->classHandlers[className][eventName].push_back({state_->nextId, std::move(handler)});
}

// This is the live list, not a snapshot: ClearRaisedEvents empties it under a caller that still
// holds the reference.
const std::vector<RaisedEvent> &Host::RaisedEvents() const { return state_->raisedEvents; }

void Host::ClearRaisedEvents() {
    state_->raisedEvents.clear();
    // Counts every clear, even one that finds the list already empty.
    ++state_->raisedEventsCleared;
}

// Sets the flag alone: no slot is called, and the control may be open or closed.
void Host::SetControlEnabled(VokObject control, bool enabled) {
    ControlRecord(*state_, control, "SetControlEnabled").control.enabled = enabled;
}

}  // namespace vok::host

namespace vok::host {

void Host::SetControlBounds(VokObject control, int32_t left, int32_t top, int32_t width,
                            int32_t height) {
    ObjectRecord &r = ControlRecord(*state_, control, "SetControlBounds");
    constexpr int64_t kMin = std::numeric_limits<int16_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int16_t>::max();
    // Added in 64 bits, because left 10 with the largest 32-bit width would overflow before the
    // check. Left 32000 with width 767 ends at 32767 and is accepted; width 768 is refused, with
    // the old bounds and surface untouched.
    const int64_t right = int64_t{left} + width, bottom = int64_t{top} + height;
    if (width < 1 || height < 1 || left < kMin || top < kMin || right > kMax || bottom > kMax)
        throw HostError("SetControlBounds: bounds outside 16 bits or without area");
    // The old surface has the old size. Dropping it makes the next ControlSurfaceOf create one to
    // fit, so what was drawn is lost, even if the new bounds equal the old.
    DropControlSurface(*state_, r);
    r.control.boundsSet = true;
    r.control.left = left;
    r.control.top = top;
    r.control.width = width;
    r.control.height = height;
}

// The rectangle holds edges in the order top, left, bottom, right: left 10, top 20, width 100 and
// height 50 give 20, 10, 70, 110.
VokHostRect Host::ControlBounds(VokObject control) const {
    const ControlBox b = BoundsOf(ControlRecord(*state_, control, "ControlBounds"));
    return {static_cast<int16_t>(b.top), static_cast<int16_t>(b.left),
            static_cast<int16_t>(b.top + b.height), static_cast<int16_t>(b.left + b.width)};
}

// The control keeps ownership of the picture, so the handle is good only until the bounds are set
// again or the control is finished.
VokPicture Host::ControlSurface(VokObject control) {
    VokPicture surface =
        ControlSurfaceOf(*state_, ControlRecord(*state_, control, "ControlSurface"));
    if (surface == nullptr) throw HostError("ControlSurface: the host cannot make the picture");
    return surface;
}

}  // namespace vok::host
