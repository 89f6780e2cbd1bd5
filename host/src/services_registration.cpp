// Registration services: the host takes the plug-in's records as they come,
// fills dataOffset and event tokens, and logs the order of arrival.
#include <cstring>

#include "service_table.h"
#include "state.h"

namespace vok::host {

namespace {
// Takes the methods, interfaces, classes and controls a plug-in announces, checks their records
// and keeps them in the host's state under the name of the current plug-in. Classes and controls
// share one path: the entry point checks the header and fills a RegisteredClass, TakeMembers reads
// the tables into it, and TakeClass then writes dataOffset back and stores the entry.
// RegisterPluginVersion has to come before PluginRegisterMethod, since the announced version
// decides which record layout is read.
Host::State &S() { return Host::Current()->state(); }

// A null pointer becomes an empty string, because a std::string must not be built from null.
std::string Text(const char *s) { return s ? std::string(s) : std::string(); }

// Parses and records one method record; false (with a violation) when malformed.
bool TakeMethod(const char *what, void *function, void *setter, const char *declaration,
                bool longForm, uint32_t flags, RegisteredMethod &out) {
    Host::State &s = S();
    if (declaration == nullptr) {
        s.Violation(std::string(what) + ": method record without a declaration");
        return false;
    }
    // The result is empty when the text does not parse. Nothing is written to out before this
    // check, so a refused record leaves it untouched.
    auto parsed = ParseDeclaration(declaration);
    if (!parsed) {
        s.Violation(std::string(what) + ": malformed declaration \"" + declaration + "\"");
        return false;
    }
    out.plugin = s.CurrentPluginName();
    out.declarationText = declaration;
    out.declaration = *parsed;
    out.function = function;
    out.setter = setter;
    out.longForm = longForm;
    out.flags = flags;
    return true;
}

void RegisterPluginVersion(int32_t version) {
    Host::State &s = S();
    // loadingPlugin is negative while no plug-in is loading; the version is then logged but not
    // kept.
    if (s.loadingPlugin >= 0) s.plugins[s.loadingPlugin].info.announcedVersion = version;
    s.LogCall("RegisterPluginVersion", {version});
}

double REALGetRBVersion() { return Host::Current()->config().version; }

void PluginRegisterMethod(void *record) {
    Host::State &s = S();
    if (record == nullptr) {
        s.Violation("PluginRegisterMethod: null record");
        return;
    }
    // The layout follows the announced version: 7 means MethodDefinition, 8 LongMethodDefinition,
    // whose flags are passed on. Outside loading the short layout is assumed. The record itself is
    // not asked, so a wrong version would have its fields misread.
    bool longForm = s.loadingPlugin >= 0 && s.plugins[s.loadingPlugin].info.announcedVersion >= 8;
    RegisteredMethod m;
    bool ok;
    if (longForm) {
        auto *d = static_cast<LongMethodDefinition *>(record);
        ok = TakeMethod("PluginRegisterMethod", d->function, d->setter, d->declaration, true,
                        d->flags, m);
    } else {
        auto *d = static_cast<MethodDefinition *>(record);
        ok =
            TakeMethod("PluginRegisterMethod", d->function, d->setter, d->declaration, false, 0, m);
    }
    if (!ok) return;
    // Reported, but the method is still recorded below.
    if (m.function == nullptr)
        s.Violation("PluginRegisterMethod: \"" + m.declarationText + "\" has no function");
    // Must come before the move, which may leave the strings of m empty.
    s.registrationLog.push_back({m.plugin, "method", m.declarationText});
    s.methods.push_back(std::move(m));
}

void PluginRegisterInterface(InterfaceDefinition *d) {
    Host::State &s = S();
    // An interface without methods is accepted, and its table may then be null.
    if (d == nullptr || d->name == nullptr || d->methodCount < 0 ||
        (d->methodCount > 0 && d->methods == nullptr)) {
        s.Violation("PluginRegisterInterface: malformed record");
        return;
    }
    RegisteredInterface i;
    i.plugin = s.CurrentPluginName();
    // This points at the plug-in's own record, which has to stay in place as long as the entry is
    // used; the method declarations are copied as text.
    i.definition = d;
    i.name = d->name;
    for (int32_t k = 0; k < d->methodCount; ++k)
        i.methodDeclarations.push_back(Text(d->methods[k].declaration));
    s.registrationLog.push_back({i.plugin, "interface", i.name});
    s.interfaces.push_back(std::move(i));
}

// Fills c, which is not yet in the host's list, so a false result halfway registers no part of the
// class. Event tokens written before the failure do stay in the plug-in's records.
bool TakeMembers(const char *what, RegisteredClass &c, PropertyDefinition *properties,
                 int32_t propertyCount, MethodDefinition *methods, int32_t methodCount,
                 EventDefinition *events, int32_t eventCount, bool fillTokens) {
    Host::State &s = S();
    // All three tables are checked before the first entry is read; a null table is fine when its
    // count is 0.
    if (propertyCount < 0 || methodCount < 0 || eventCount < 0 ||
        (propertyCount > 0 && properties == nullptr) || (methodCount > 0 && methods == nullptr) ||
        (eventCount > 0 && events == nullptr)) {
        s.Violation(std::string(what) + ": \"" + c.name + "\" has malformed member tables");
        return false;
    }
    for (int32_t k = 0; k < propertyCount; ++k) {
        const PropertyDefinition &p = properties[k];
        if (p.name == nullptr || p.type == nullptr) {
            s.Violation(std::string(what) + ": \"" + c.name +
                        "\" has a property without name or type");
            return false;
        }
        // The address of the plug-in's own entry is kept too, so the property table must outlive
        // the registration.
        c.properties.push_back({p.name, p.type, &p});
    }
    for (int32_t k = 0; k < methodCount; ++k) {
        RegisteredMethod m;
        // Member methods use the short layout whatever version was announced, hence false and
        // flags 0.
        if (!TakeMethod(what, methods[k].function, methods[k].setter, methods[k].declaration, false,
                        0, m))
            return false;
        c.methods.push_back(std::move(m));
    }
    for (int32_t k = 0; k < eventCount; ++k) {
        EventDefinition &e = events[k];
        auto parsed = e.declaration ? ParseDeclaration(e.declaration) : std::nullopt;
        if (!parsed) {
            s.Violation(std::string(what) + ": \"" + c.name + "\" has a malformed event");
            return false;
        }
        // The token goes into the plug-in's record as well as the host's entry, so both know the
        // event by the same number. With nextEventToken at 5, two events get 5 and 6, and the next
        // class goes on from 7.
        if (fillTokens) e.eventToken = s.nextEventToken++;
        c.events.push_back({e.declaration, *parsed, e.eventToken});
    }
    return true;
}

// Takes a class or control whose header fields are filled: its members, then
// the dataOffset the host writes back into the record. Logged as `kind`.
void TakeClass(const char *service, const char *kind, RegisteredClass c,
               PropertyDefinition *properties, int32_t propertyCount, MethodDefinition *methods,
               int32_t methodCount, EventDefinition *events, int32_t eventCount,
               int32_t *recordDataOffset) {
    Host::State &s = S();
    c.plugin = s.CurrentPluginName();
    // Leaving here keeps the record's dataOffset as it was, and neither the log nor the class list
    // gains an entry.
    if (!TakeMembers(service, c, properties, propertyCount, methods, methodCount, events,
                     eventCount, true))
        return;
    *recordDataOffset = Host::Current()->ClassDataOffset();
    c.dataOffset = *recordDataOffset;
    // The log entry takes its names from c, so it has to be made before c is moved away.
    s.registrationLog.push_back({c.plugin, kind, c.name});
    s.classes.push_back(std::move(c));
}

void PluginRegisterClass(ClassDefinition *d) {
    if (d == nullptr || d->name == nullptr || d->dataSize < 0) {
        S().Violation("PluginRegisterClass: malformed record");
        return;
    }
    RegisteredClass c;
    c.name = d->name;
    c.classDefinition = d;
    c.dataSize = d->dataSize;
    c.constructor = d->constructor;
    c.destructor = d->destructor;
    // Passing the address of dataOffset lets TakeClass serve both record types without knowing
    // either.
    TakeClass("PluginRegisterClass", "class", std::move(c), d->properties, d->propertyCount,
              d->methods, d->methodCount, d->events, d->eventCount, &d->dataOffset);
}

void PluginRegisterControl(ControlDefinition *d) {
    if (d == nullptr || d->name == nullptr || d->dataSize < 0 ||
        (d->eventInstanceCount > 0 && d->eventInstances == nullptr) || d->eventInstanceCount < 0) {
        S().Violation("PluginRegisterControl: malformed record");
        return;
    }
    RegisteredClass c;
    c.name = d->name;
    // Controls land in the same list as classes; isControl and controlDefinition tell them apart.
    c.isControl = true;
    c.controlDefinition = d;
    c.dataSize = d->dataSize;
    // The entries for the events the host defines for every control.
    for (int32_t k = 0; k < d->eventInstanceCount; ++k) {
        const EventInstance &e = d->eventInstances[k];
        // One bad entry refuses the whole control, before any event token or dataOffset is
        // written.
        if (e.name == nullptr || e.function == nullptr) {
            S().Violation("PluginRegisterControl: \"" + c.name +
                          "\" has an event instance without name or function");
            return;
        }
        c.eventInstances.push_back({e.name, e.function});
    }
    TakeClass("PluginRegisterControl", "control", std::move(c), d->properties, d->propertyCount,
              d->methods, d->methodCount, d->events, d->eventCount, &d->dataOffset);
}

void *REALLoadGlobalMethod(const char *module, const char *declaration) {
    Host::State &s = S();
    (void)module;
    if (declaration == nullptr) return nullptr;
    // Answered by the host's own StringStr service. The test comes first, so a plug-in method with
    // the same declaration does not replace it here.
    if (std::strcmp(declaration, "Str(number as Double) as String") == 0)
        return LookUpServiceEntry("StringStr");
    // The declaration must match character for character, spaces and letter case included. Of two
    // equal ones the first registered is found.
    for (const auto &m : s.methods)
        if (m.declarationText == declaration) return m.function;
    return nullptr;
}
}  // namespace

// The functions have internal linkage, so other source files reach them through these table
// entries, by exactly these names.
void AddRegistrationServices(ServiceTable &t) {
    t["RegisterPluginVersion"] = reinterpret_cast<void *>(&RegisterPluginVersion);
    t["REALGetRBVersion"] = reinterpret_cast<void *>(&REALGetRBVersion);
    t["PluginRegisterMethod"] = reinterpret_cast<void *>(&PluginRegisterMethod);
    t["PluginRegisterInterface"] = reinterpret_cast<void *>(&PluginRegisterInterface);
    t["PluginRegisterClass"] = reinterpret_cast<void *>(&PluginRegisterClass);
    t["PluginRegisterControl"] = reinterpret_cast<void *>(&PluginRegisterControl);
    t["REALLoadGlobalMethod"] = reinterpret_cast<void *>(&REALLoadGlobalMethod);
}

}  // namespace vok::host
