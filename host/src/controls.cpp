// Controls as the program drives them: opening and closing, the program's
// event handlers, the enabled flag, and the log of raised events. The end of
// a control's life (close if open, then finalise) is FinishControl, run by
// the object table when the last reference goes.
#include <string>

#include "state.h"

namespace vok::host {

bool IsControl(const ObjectRecord &record) {
    return record.kind == ObjectKind::Instance && record.instanceClass != nullptr &&
           record.instanceClass->isControl;
}

const ControlBehaviour *BehaviourOf(const ObjectRecord &record) {
    if (!IsControl(record) || record.instanceClass->controlDefinition == nullptr) return nullptr;
    return record.instanceClass->controlDefinition->behaviour;
}

void CallControlSlot(void *slot, const ObjectRecord &record) {
    if (slot != nullptr) reinterpret_cast<void (*)(VokObject)>(slot)(HandleOf(record));
}

void FinishControl(ObjectRecord &record) {
    const ControlBehaviour *behaviour = BehaviourOf(record);
    if (record.control.open) {
        record.control.open = false;
        if (behaviour != nullptr) CallControlSlot(behaviour->close, record);
    }
    if (behaviour != nullptr) CallControlSlot(behaviour->finalise, record);
}

namespace {
// The record of a control; throws HostError naming `what` for anything else.
// A dead control is accepted only when `allowDead`.
ObjectRecord &ControlRecord(const Host::State &s, VokObject control, const char *what,
                            bool allowDead = false) {
    ObjectRecord *r = s.Find(control);
    if (r == nullptr) throw HostError(std::string(what) + ": unknown or nil handle");
    if (!r->alive && !allowDead)
        throw HostError(std::string(what) + ": dead handle #" + std::to_string(r->id));
    if (!IsControl(*r))
        throw HostError(std::string(what) + ": #" + std::to_string(r->id) + " is not a control");
    return *r;
}
}  // namespace

void Host::OpenControl(VokObject control) {
    ObjectRecord &r = ControlRecord(*state_, control, "OpenControl");
    if (r.control.open)
        throw HostError("OpenControl: control #" + std::to_string(r.id) + " is already open");
    // Open before the slot runs, so a control released from inside its own
    // open slot is still closed on its way out.
    r.control.open = true;
    if (const ControlBehaviour *b = BehaviourOf(r)) CallControlSlot(b->open, r);
}

void Host::CloseControl(VokObject control) {
    ObjectRecord &r = ControlRecord(*state_, control, "CloseControl");
    if (!r.control.open)
        throw HostError("CloseControl: control #" + std::to_string(r.id) + " is not open");
    r.control.open = false;
    if (const ControlBehaviour *b = BehaviourOf(r)) CallControlSlot(b->close, r);
}

// A dead control is closed: its last release closed it.
bool Host::IsOpen(VokObject control) const {
    const ObjectRecord &r = ControlRecord(*state_, control, "IsOpen", true);
    return r.alive && r.control.open;
}

void Host::SetEventHandler(VokObject control, const std::string &eventName, EventHandler handler) {
    ObjectRecord &r = ControlRecord(*state_, control, "SetEventHandler");
    bool declared = false;
    for (const auto &e : r.instanceClass->events) declared |= e.declaration.name == eventName;
    if (!declared)
        throw HostError("SetEventHandler: " + r.instanceClass->name + " declares no event " +
                        eventName);
    if (handler)
        r.control.handlers[eventName] = std::move(handler);
    else
        r.control.handlers.erase(eventName);
}

const std::vector<RaisedEvent> &Host::RaisedEvents() const { return state_->raisedEvents; }

void Host::ClearRaisedEvents() {
    state_->raisedEvents.clear();
    ++state_->raisedEventsCleared;
}

void Host::SetControlEnabled(VokObject control, bool enabled) {
    ControlRecord(*state_, control, "SetControlEnabled").control.enabled = enabled;
}

}  // namespace vok::host
