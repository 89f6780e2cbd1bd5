// Control services: the program's event handlers as entry points
// (GetEventInstance and what those entry points do), the enabled flag,
// whether the program runs as a built application, the control's bounds and
// graphics, and whether the click being delivered is a contextual one.
#include <exception>
#include <string>

#include "event_entries.h"
#include "service_table.h"
#include "state.h"

namespace vok::host {

namespace {
Host::State &S() { return Host::Current()->state(); }

std::string Named(const ObjectRecord &r) {
    if (r.kind == ObjectKind::Instance && r.instanceClass != nullptr)
        return r.instanceClass->name + " #" + std::to_string(r.id);
    return std::string(ObjectKindName(r.kind)) + " #" + std::to_string(r.id);
}

// Made out of line, so that ExpectControl holds no string of its own (see
// Host::State::Violation).
[[gnu::cold, gnu::noinline]] void NotAControl(Host::State &s, const char *service,
                                              const ObjectRecord &r) {
    s.Violation(std::string(service) + ": " + Named(r) + " is not a control");
}

// The live control `handle`, or null after a violation naming `service`.
ObjectRecord *ExpectControl(Host::State &s, VokObject handle, const char *service) {
    ObjectRecord *r = s.ExpectAlive(handle, service);
    if (r != nullptr && !IsControl(*r)) {
        NotAControl(s, service, *r);
        return nullptr;
    }
    return r;
}

// The event of the control's class that carries `token`, or null.
const RegisteredEvent *EventWithToken(const ObjectRecord &control, intptr_t token) {
    for (const auto &e : control.instanceClass->events)
        if (e.token == token) return &e;
    return nullptr;
}

// Whether every parameter of the event travels as one 32-bit word.
bool WordParameters(const Declaration &d) {
    for (const auto &p : d.parameters) {
        ValueKind k = KindOfType(p.type);
        if (k != ValueKind::Integer && k != ValueKind::Color && k != ValueKind::Boolean)
            return false;
    }
    return true;
}

// The entry point that calls the program's handler of the event with
// `eventToken`, or null when no handler is installed. Null with a violation
// for a handle that is not a live control, for a token its class does not
// declare, and for an event no generated entry point can stand for.
void *GetEventInstance(VokControl control, intptr_t eventToken) {
    Host::State &s = S();
    if (s.RecordsCalls())
        s.LogNumbers("GetEventInstance", s.Id(control), static_cast<int64_t>(eventToken));
    ObjectRecord *r = ExpectControl(s, control, "GetEventInstance");
    if (r == nullptr) return nullptr;
    const RegisteredEvent *event = EventWithToken(*r, eventToken);
    if (event == nullptr) {
        s.Violation("GetEventInstance: " + r->instanceClass->name + " declares no event token " +
                    std::to_string(eventToken));
        return nullptr;
    }
    const Declaration &d = event->declaration;
    void *entry = WordParameters(d) ? EventEntry(eventToken, d.parameters.size()) : nullptr;
    if (entry == nullptr) {
        s.Violation("GetEventInstance: no entry point for " + r->instanceClass->name + "." +
                    d.name + " (token " + std::to_string(eventToken) + ", " +
                    std::to_string(d.parameters.size()) + " parameters)");
        return nullptr;
    }
    if (HandlerOf(s, *r, d.name) == nullptr) return nullptr;
    return entry;
}

// What controlEnabledGetter answers: SetControlEnabled's flag, true until set.
VokBoolean controlEnabledGetter(VokControl control, int32_t unused) {
    Host::State &s = S();
    if (s.RecordsCalls()) s.LogNumbers("controlEnabledGetter", s.Id(control), unused);
    ObjectRecord *r = ExpectControl(s, control, "controlEnabledGetter");
    return (r != nullptr && r->control.enabled) ? 1 : 0;
}

VokBoolean REALinRuntime() {
    Host::State &s = S();
    s.LogCall("REALinRuntime", {});
    return Host::Current()->config().inRuntime ? 1 : 0;
}

// Fills top, left, bottom, right in window coordinates and answers true;
// false, with the rectangle untouched, for anything but a live control or a
// null rectangle.
VokBoolean GetControlBounds(VokControl control, VokHostRect *bounds) {
    Host::State &s = S();
    if (s.RecordsCalls()) s.LogNumbers("GetControlBounds", s.Id(control));
    ObjectRecord *r = ExpectControl(s, control, "GetControlBounds");
    if (r == nullptr) return 0;
    if (bounds == nullptr) {
        s.Violation("GetControlBounds: null rectangle");
        return 0;
    }
    const ControlBox b = BoundsOf(*r);
    bounds->top = static_cast<int16_t>(b.top);
    bounds->left = static_cast<int16_t>(b.left);
    bounds->bottom = static_cast<int16_t>(b.top + b.height);
    bounds->right = static_cast<int16_t>(b.left + b.width);
    return 1;
}

// A new Graphics on the control's surface, in control coordinates with fresh
// state, owned by the caller; nil for anything but a live control.
VokGraphics REALGetControlGraphics(VokControl control) {
    Host::State &s = S();
    if (s.RecordsCalls()) s.LogNumbers("REALGetControlGraphics", s.Id(control));
    ObjectRecord *r = ExpectControl(s, control, "REALGetControlGraphics");
    if (r == nullptr) return nullptr;
    ObjectRecord *surface = s.Find(ControlSurfaceOf(s, *r));
    return surface != nullptr ? NewGraphics(s, *surface) : nullptr;
}

// True only while Host::ClickControl delivers a contextual click.
VokBoolean IsCMMClick() {
    Host::State &s = S();
    s.LogCall("IsCMMClick", {});
    return s.contextualClick ? 1 : 0;
}
}  // namespace

int32_t DeliverEvent(intptr_t token, VokObject instance, const int32_t *arguments, size_t count) {
    Host *host = Host::Current();
    if (host == nullptr) return 0;
    Host::State &s = host->state();
    static const char kWhat[] = "event entry";
    ObjectRecord *r = ExpectControl(s, instance, kWhat);
    if (r == nullptr) return 0;
    const RegisteredEvent *event = EventWithToken(*r, token);
    if (event == nullptr) {
        s.Violation(std::string(kWhat) + ": " + Named(*r) + " declares no event token " +
                    std::to_string(token));
        return 0;
    }
    const Declaration &d = event->declaration;
    const EventHandler *installed = HandlerOf(s, *r, d.name);
    if (installed == nullptr) {
        s.Violation(std::string(kWhat) + ": " + Named(*r) + " has no handler of " + d.name +
                    " any more");
        return 0;
    }
    // A copy: the handler may remove itself or end the control while it runs.
    EventHandler handler = *installed;
    const int64_t id = r->id;
    if (s.eventArguments.size() <= s.eventDepth) s.eventArguments.emplace_back();
    std::vector<int32_t> &args = s.eventArguments[s.eventDepth];
    args.assign(arguments, arguments + count);
    // Recorded before the handler runs, so events it causes come after it.
    const size_t at = s.raisedEvents.size();
    const uint64_t clears = s.raisedEventsCleared;
    s.raisedEvents.push_back({id, d.name, args, 0});
    int32_t answer = 0;
    // Nothing may unwind through the plug-in's frames: a handler that throws
    // becomes a violation and answers 0.
    ++s.eventDepth;
    try {
        answer = handler(instance, args);
    } catch (const std::exception &e) {
        s.Violation(std::string(kWhat) + ": the handler of " + d.name + " threw: " + e.what());
        answer = 0;
    } catch (...) {
        s.Violation(std::string(kWhat) + ": the handler of " + d.name + " threw");
        answer = 0;
    }
    --s.eventDepth;
    if (KindOfType(d.returnType) == ValueKind::Boolean) answer = answer != 0 ? 1 : 0;
    if (s.raisedEventsCleared == clears && at < s.raisedEvents.size())
        s.raisedEvents[at].answer = answer;
    return answer;
}

void AddControlServices(ServiceTable &t) {
    t["GetEventInstance"] = reinterpret_cast<void *>(&GetEventInstance);
    t["controlEnabledGetter"] = reinterpret_cast<void *>(&controlEnabledGetter);
    t["REALinRuntime"] = reinterpret_cast<void *>(&REALinRuntime);
    t["GetControlBounds"] = reinterpret_cast<void *>(&GetControlBounds);
    t["REALGetControlGraphics"] = reinterpret_cast<void *>(&REALGetControlGraphics);
    t["IsCMMClick"] = reinterpret_cast<void *>(&IsCMMClick);
}

}  // namespace vok::host
