// The data block of a VokTypes instance (handle + its class's dataOffset, as
// the host wrote it into the class record) and the accessors built on it.
//
// Every accessor is an entry point the host calls; a nil instance reads as 0,
// is never written, and clones to nil, so no accessor dereferences null.
#pragma once

#include <cstdint>
#include <cstring>

#include "address_integer.h"
#include "vok/frame/host_services.h"
#include "vok/plugin_abi.h"

namespace vok::types {

// The first byte of the instance's data; null for a nil instance.
inline uint8_t *DataBlock(VokObject instance, const ClassDefinition &cls) {
    if (instance == nullptr) return nullptr;
    return reinterpret_cast<uint8_t *>(instance) + cls.dataOffset;
}

// Word `index` (a signed 32-bit value) of the block; 0 for a nil instance.
inline int32_t LoadWord(VokObject instance, const ClassDefinition &cls, int index) {
    int32_t value = 0;
    if (const uint8_t *block = DataBlock(instance, cls)) std::memcpy(&value, block + 4 * index, 4);
    return value;
}

inline void StoreWord(VokObject instance, const ClassDefinition &cls, int index, int32_t value) {
    if (uint8_t *block = DataBlock(instance, cls)) std::memcpy(block + 4 * index, &value, 4);
}

// A new instance of `cls` made by PluginNewInstance with the source's data
// copied word for word. The caller owns its one reference. Nil when the
// source is nil or the host makes no instance; nothing is written then.
inline VokObject CloneInstance(VokObject source, const ClassDefinition &cls) {
    if (source == nullptr) return nullptr;
    VokObject copy = frame::NewInstance(cls.name);
    if (copy == nullptr) return nullptr;
    std::memcpy(DataBlock(copy, cls), DataBlock(source, cls), static_cast<size_t>(cls.dataSize));
    return copy;
}

// ---- Entry points, one instantiation per class and word ------------------
// Getters are called as getter(instance, parameter), setters as
// setter(instance, parameter, value); the parameter is always 0 and unused.

template <ClassDefinition &Class, int Word>
int32_t WordGetter(VokObject instance, int32_t) {
    return LoadWord(instance, Class, Word);
}

template <ClassDefinition &Class, int Word>
void WordSetter(VokObject instance, int32_t, int32_t value) {
    StoreWord(instance, Class, Word, value);
}

// Clone: a new instance owned by the caller, or nil.
template <ClassDefinition &Class>
VokObject CloneGetter(VokObject instance, int32_t) {
    return CloneInstance(instance, Class);
}

// IntPtr: the address of the data block as an Integer (see AddressAsInteger);
// 0 for a nil instance.
template <ClassDefinition &Class>
int32_t IntPtrGetter(VokObject instance, int32_t) {
    if (instance == nullptr) return 0;
    return AddressAsInteger(reinterpret_cast<uintptr_t>(DataBlock(instance, Class)));
}

template <typename Fn>
void *Entry(Fn fn) {
    return reinterpret_cast<void *>(fn);
}

}  // namespace vok::types
