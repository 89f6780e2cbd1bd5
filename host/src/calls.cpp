// Calling what plug-ins registered: global methods, class methods and
// constructors, property getters and setters, all by their declarations.
#include <algorithm>
#include <cstring>

#include "state.h"
#include "vok/host/invoke.h"

namespace vok::host {

namespace {
// Throws HostError with the parts joined, made out of line: a routine that
// joins strings itself holds them on its stack, which under the address
// sanitizer sets up a guarded frame on every call, refused or not.
template <typename... Parts>
[[noreturn, gnu::noinline, gnu::cold]] void Refuse(const Parts &...parts) {
    std::string text;
    ((text += parts), ...);
    throw HostError(text);
}

const char *KindName(ValueKind k) {
    switch (k) {
        case ValueKind::Nothing:
            return "nothing";
        case ValueKind::Object:
            return "object";
        case ValueKind::Integer:
            return "Integer";
        case ValueKind::Color:
            return "Color";
        case ValueKind::Double:
            return "Double";
        case ValueKind::Boolean:
            return "Boolean";
    }
    return "?";
}

// Checks the arguments against the declared parameters.
void CheckArguments(const Declaration &d, const std::vector<Value> &args) {
    if (args.size() != d.parameters.size())
        throw HostError(d.name + " takes " + std::to_string(d.parameters.size()) +
                        " arguments, not " + std::to_string(args.size()));
    for (size_t k = 0; k < args.size(); ++k) {
        ValueKind want = KindOfType(d.parameters[k].type);
        if (args[k].kind != want)
            throw HostError(d.name + ": argument " + d.parameters[k].name + " must be " +
                            KindName(want) + ", not " + KindName(args[k].kind));
    }
}

bool ArgumentsFit(const Declaration &d, const std::vector<Value> &args) {
    if (args.size() != d.parameters.size()) return false;
    for (size_t k = 0; k < args.size(); ++k)
        if (args[k].kind != KindOfType(d.parameters[k].type)) return false;
    return true;
}

const RegisteredClass &ClassOf(Host::State &s, VokObject instance) {
    ObjectRecord *r = s.Find(instance);
    if (r == nullptr || !r->alive || r->kind != ObjectKind::Instance || r->instanceClass == nullptr)
        throw HostError("not a live class instance");
    return *r->instanceClass;
}

// Names of another length or first letter are passed over before the bytes
// are compared: a class has dozens of properties, and every memcmp that
// differs is also handed to the fuzzer's comparison hooks.
const RegisteredProperty &PropertyOf(const RegisteredClass &c, const std::string &name) {
    for (const auto &p : c.properties)
        if (p.name.size() == name.size() && (name.empty() || p.name[0] == name[0]) &&
            p.name == name)
            return p;
    Refuse(c.name, " has no property ", name);
}

bool ByOffset(void *entry) { return entry == VOK_PROPERTY_BY_OFFSET; }

// Calls `entry` with the instance before `arguments`, gathered in place
// (no vector on every call) up to one more value than any call shape the
// invoker takes; a longer list goes to the invoker whole, which refuses it.
Value CallWithInstance(void *entry, VokObject instance, const std::vector<Value> &arguments,
                       ValueKind resultKind) {
    constexpr size_t kMaxInPlace = 17;
    const size_t count = arguments.size() + 1;
    if (count > kMaxInPlace) {
        std::vector<Value> all{Value::Object(instance)};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return InvokeEntry(entry, all, resultKind);
    }
    Value all[kMaxInPlace];
    all[0] = Value::Object(instance);
    std::copy(arguments.begin(), arguments.end(), all + 1);
    return InvokeEntry(entry, all, count, resultKind);
}

size_t StoredBytes(ValueKind kind) {
    switch (kind) {
        case ValueKind::Integer:
        case ValueKind::Color:
            return 4;
        case ValueKind::Double:
            return 8;
        case ValueKind::Boolean:
            return 1;
        case ValueKind::Object:
            return sizeof(VokObject);
        case ValueKind::Nothing:
            break;
    }
    return 0;
}

// The bytes of a property the host reads or writes itself, at `parameter`
// in the instance data; a record whose value would lie outside the class
// data is refused rather than followed.
uint8_t *OffsetValue(Host &host, VokObject instance, const RegisteredClass &c,
                     const RegisteredProperty &p, ValueKind kind) {
    const int64_t at = p.definition->parameter;
    if (at < 0 || at + static_cast<int64_t>(StoredBytes(kind)) > c.dataSize)
        Refuse(c.name, ".", p.name, " lies outside the class data");
    return host.InstanceData(instance) + at;
}
}  // namespace

Value Host::CallMethod(const RegisteredMethod &method, const std::vector<Value> &arguments) {
    CheckArguments(method.declaration, arguments);
    if (method.function == nullptr)
        throw HostError(method.declaration.name + " has no entry point");
    return InvokeEntry(method.function, arguments, KindOfType(method.declaration.returnType));
}

Value Host::Call(const std::string &methodName, const std::vector<Value> &arguments) {
    const RegisteredMethod *m = FindMethod(methodName);
    if (m == nullptr) throw HostError("no method " + methodName + " is registered");
    return CallMethod(*m, arguments);
}

Value Host::CallInstanceMethod(VokObject instance, const std::string &methodName,
                               const std::vector<Value> &arguments) {
    const RegisteredClass &c = ClassOf(*state_, instance);
    // Overloads are told apart by their parameters' kinds, as the BASIC
    // compiler tells them apart by their types.
    for (const auto &m : c.methods) {
        if (m.declaration.name != methodName || !ArgumentsFit(m.declaration, arguments)) continue;
        return CallWithInstance(m.function, instance, arguments,
                                KindOfType(m.declaration.returnType));
    }
    Refuse(c.name, " has no method ", methodName, " taking these ",
           std::to_string(arguments.size()), " arguments");
}

VokObject Host::Construct(const std::string &className, const std::vector<Value> &arguments) {
    const RegisteredClass *c = FindClass(className);
    if (c == nullptr) throw HostError("no class " + className + " is registered");
    const RegisteredMethod *constructor = nullptr;
    for (const auto &m : c->methods)
        if (m.declaration.name == className && m.declaration.parameters.size() == arguments.size())
            constructor = &m;
    if (constructor == nullptr && !arguments.empty())
        throw HostError(className + " has no constructor with " + std::to_string(arguments.size()) +
                        " arguments");
    if (constructor != nullptr) CheckArguments(constructor->declaration, arguments);
    VokObject instance = NewInstance(className);
    if (constructor != nullptr)
        CallWithInstance(constructor->function, instance, arguments, ValueKind::Nothing);
    return instance;
}

Value Host::GetProperty(VokObject instance, const std::string &property) {
    const RegisteredClass &c = ClassOf(*state_, instance);
    const RegisteredProperty &p = PropertyOf(c, property);
    const PropertyDefinition &d = *p.definition;
    ValueKind kind = KindOfType(p.type);
    if (d.getter == nullptr) Refuse(c.name, ".", property, " cannot be read");
    if (!ByOffset(d.getter)) {
        const Value arguments[] = {Value::Object(instance), Value::Int(d.parameter)};
        return InvokeEntry(d.getter, arguments, 2, kind);
    }
    const uint8_t *data = OffsetValue(*this, instance, c, p, kind);
    Value v;
    v.kind = kind;
    switch (kind) {
        case ValueKind::Integer:
        case ValueKind::Color:
            std::memcpy(&v.integer, data, 4);
            break;
        case ValueKind::Double:
            std::memcpy(&v.number, data, 8);
            break;
        case ValueKind::Boolean:
            v.boolean = data[0] != 0;
            break;
        case ValueKind::Object:
            std::memcpy(&v.object, data, sizeof(VokObject));
            break;
        case ValueKind::Nothing:
            break;
    }
    return v;
}

void Host::SetProperty(VokObject instance, const std::string &property, const Value &value) {
    const RegisteredClass &c = ClassOf(*state_, instance);
    const RegisteredProperty &p = PropertyOf(c, property);
    const PropertyDefinition &d = *p.definition;
    ValueKind kind = KindOfType(p.type);
    if (d.setter == nullptr) Refuse(c.name, ".", property, " is read-only");
    if (value.kind != kind) Refuse(c.name, ".", property, " takes ", KindName(kind));
    if (!ByOffset(d.setter)) {
        const Value arguments[] = {Value::Object(instance), Value::Int(d.parameter), value};
        InvokeEntry(d.setter, arguments, 3, ValueKind::Nothing);
        return;
    }
    uint8_t *data = OffsetValue(*this, instance, c, p, kind);
    switch (kind) {
        case ValueKind::Integer:
        case ValueKind::Color:
            std::memcpy(data, &value.integer, 4);
            break;
        case ValueKind::Double:
            std::memcpy(data, &value.number, 8);
            break;
        case ValueKind::Boolean:
            data[0] = value.boolean ? 1 : 0;
            break;
        case ValueKind::Object:
            std::memcpy(data, &value.object, sizeof(VokObject));
            break;
        case ValueKind::Nothing:
            break;
    }
}

}  // namespace vok::host
