// Object services: references, new instances by class name, and interface
// routines (the host's own progress handlers implement IProgressHandler).
#include <cstring>

#include "service_table.h"
#include "state.h"

namespace vok::host {

namespace {
Host::State &S() { return Host::Current()->state(); }

void REALLockObject(VokObject o) {
    Host::State &s = S();
    if (s.RecordsCalls()) s.LogNumbers("REALLockObject", s.Id(o));
    if (o == nullptr) return;  // nil is accepted and ignored
    if (ObjectRecord *r = s.ExpectAlive(o, "REALLockObject")) s.AddRef(*r);
}

void REALUnlockObject(VokObject o) {
    Host::State &s = S();
    if (s.RecordsCalls()) s.LogNumbers("REALUnlockObject", s.Id(o));
    if (o == nullptr) return;
    ObjectRecord *r = s.Find(o);
    if (r == nullptr) {
        s.Violation("REALUnlockObject: unknown handle");
        return;
    }
    s.Release(*r, "REALUnlockObject");
}

VokObject PluginNewInstance(const char *className) {
    Host::State &s = S();
    s.LogCall("PluginNewInstance", {});
    if (className == nullptr) {
        s.Violation("PluginNewInstance: null class name");
        return nullptr;
    }
    // The name is passed as a view, not copied into a string: a control makes
    // scratch Dates by the dozen for every month it lays out.
    return Host::Current()->NewInstance(className);
}

void HostOnProgress(VokObject handler, int32_t value, int32_t total) {
    Host::State &s = S();
    if (s.RecordsCalls()) s.LogNumbers("OnProgress", s.Id(handler), value, total);
    ObjectRecord *r = s.Expect(handler, ObjectKind::ProgressHandler, "OnProgress");
    if (r == nullptr) return;
    r->progress.reports.emplace_back(value, total);
    if (r->progress.onProgress) r->progress.onProgress(value, total);
}

void *GetInterfaceRoutine(VokObject o, const char *interfaceName, const char *methodName) {
    Host::State &s = S();
    if (s.RecordsCalls()) s.LogNumbers("GetInterfaceRoutine", s.Id(o));
    ObjectRecord *r = s.ExpectAlive(o, "GetInterfaceRoutine");
    if (r == nullptr || interfaceName == nullptr || methodName == nullptr) return nullptr;
    if (r->kind == ObjectKind::ProgressHandler &&
        std::strcmp(interfaceName, "IProgressHandler") == 0 &&
        std::strcmp(methodName, "OnProgress") == 0)
        return reinterpret_cast<void *>(&HostOnProgress);
    return nullptr;
}
}  // namespace

void AddObjectServices(ServiceTable &t) {
    t["REALLockObject"] = reinterpret_cast<void *>(&REALLockObject);
    t["REALUnlockObject"] = reinterpret_cast<void *>(&REALUnlockObject);
    t["PluginNewInstance"] = reinterpret_cast<void *>(&PluginNewInstance);
    t["GetInterfaceRoutine"] = reinterpret_cast<void *>(&GetInterfaceRoutine);
}

}  // namespace vok::host
