// The host driving a control as the real host does: painting it on screen
// and off screen, mouse clicks, and the pointer moving over it and leaving
// it. Every graphics it makes for a slot is released when the slot returns.
#include <string>

#include "state.h"

namespace vok::host {

namespace {
using PaintSlot = void (*)(VokObject, VokGraphics);
using MouseDownSlot = VokBoolean (*)(VokObject, int32_t, int32_t);
using MouseMoveEntry = void (*)(VokObject, int32_t, int32_t);
using MouseExitEntry = void (*)(VokObject);

// Calls a paint slot with a new graphics on the control's surface, shifted
// by (shiftX, shiftY), and releases the graphics after it.
void Paint(Host::State &s, ObjectRecord &control, void *slot, int32_t shiftX, int32_t shiftY,
           const char *what) {
    if (slot == nullptr) return;
    ObjectRecord *surface = s.Find(ControlSurfaceOf(s, control));
    if (surface == nullptr) throw HostError(std::string(what) + ": cannot make the surface");
    VokGraphics g = NewGraphics(s, *surface, shiftX, shiftY);
    reinterpret_cast<PaintSlot>(slot)(HandleOf(control), g);
    // A plug-in that released the graphics itself is recorded by Release.
    if (ObjectRecord *r = s.Find(g)) s.Release(*r, what);
}

// The entry point the control registered for the host's event `name`, or null.
void *EventInstanceOf(const ObjectRecord &control, const char *name) {
    for (const auto &e : control.instanceClass->eventInstances)
        if (e.name == name) return e.function;
    return nullptr;
}

// Sets what IsCMMClick answers for the scope, then gives the old answer back.
class ContextualClick {
public:
    ContextualClick(Host::State &s, bool contextual) : s_(s), saved_(s.contextualClick) {
        s.contextualClick = contextual;
    }
    ~ContextualClick() { s_.contextualClick = saved_; }
    ContextualClick(const ContextualClick &) = delete;
    ContextualClick &operator=(const ContextualClick &) = delete;

private:
    Host::State &s_;
    bool saved_;
};
}  // namespace

void Host::PaintControl(VokObject control) {
    ObjectRecord &r = ControlRecord(*state_, control, "PaintControl");
    if (const ControlBehaviour *b = BehaviourOf(r))
        Paint(*state_, r, b->paint, 0, 0, "PaintControl");
}

// The graphics takes window coordinates: window point (left, top) is the
// surface's top-left pixel.
void Host::PaintControlOffscreen(VokObject control) {
    ObjectRecord &r = ControlRecord(*state_, control, "PaintControlOffscreen");
    const ControlBox box = BoundsOf(r);
    if (const ControlBehaviour *b = BehaviourOf(r))
        Paint(*state_, r, b->offscreenPaint, -box.left, -box.top, "PaintControlOffscreen");
}

bool Host::ClickControl(VokObject control, int32_t x, int32_t y, bool contextual) {
    ObjectRecord &r = ControlRecord(*state_, control, "ClickControl");
    const ControlBehaviour *b = BehaviourOf(r);
    if (b == nullptr || b->mouseDown == nullptr) return false;
    const ControlBox box = BoundsOf(r);
    const auto windowX = static_cast<int32_t>(int64_t{x} + box.left);
    const auto windowY = static_cast<int32_t>(int64_t{y} + box.top);
    ContextualClick during(*state_, contextual);
    return reinterpret_cast<MouseDownSlot>(b->mouseDown)(control, windowX, windowY) != 0;
}

bool Host::MouseMoveControl(VokObject control, int32_t x, int32_t y) {
    ObjectRecord &r = ControlRecord(*state_, control, "MouseMoveControl");
    void *entry = EventInstanceOf(r, "MouseMove");
    if (entry == nullptr) return false;
    reinterpret_cast<MouseMoveEntry>(entry)(control, x, y);
    return true;
}

bool Host::MouseExitControl(VokObject control) {
    ObjectRecord &r = ControlRecord(*state_, control, "MouseExitControl");
    void *entry = EventInstanceOf(r, "MouseExit");
    if (entry == nullptr) return false;
    reinterpret_cast<MouseExitEntry>(entry)(control);
    return true;
}

}  // namespace vok::host
