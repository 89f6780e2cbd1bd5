// Handle: one 32-bit word holding a system handle value, whose address a
// program passes to calls that read or fill a handle.
#include <charconv>
#include <iterator>

#include "classes.h"
#include "instance_data.h"
#include "vok/frame/host_version.h"

namespace vok::types {
namespace {

enum HandleWord { kValue = 0 };

// "Handle(Value as Integer)": keeps Value in the data word, so a program that
// makes a Handle from a value finds that value at IntHandle and in ToString.
void ConstructHandle(VokObject instance, int32_t value) {
    StoreWord(instance, g_handleClass, kValue, value);
}

// ToString: a new string (owned by the caller) with the data word in signed
// decimal, as the Integer it was given ("7", "-1"); left unmarked, the digits
// read the same in every encoding. Nil for a nil instance or when the host
// has no REALBuildString.
VokString HandleToString(VokObject instance, int32_t) {
    auto build = g_buildStringSlot.Get();
    if (instance == nullptr || build == nullptr) return nullptr;
    char digits[12];  // "-2147483648" is the longest
    auto written =
        std::to_chars(digits, digits + sizeof digits, LoadWord(instance, g_handleClass, kValue));
    return build(digits, static_cast<int32_t>(written.ptr - digits));
}

// IntHandle: the handle plus ObjectDataOffset (fixed by the host version at
// registration), as an Integer (see AddressAsInteger); 0 for a nil instance.
int32_t HandleIntHandle(VokObject instance, int32_t) {
    if (instance == nullptr) return 0;
    return AddressAsInteger(reinterpret_cast<uintptr_t>(instance) +
                            static_cast<uintptr_t>(frame::ObjectDataOffset()));
}

// clang-format off
PropertyDefinition g_handleProperties[] = {
    // group, name, type, flags, getter, setter (null: read-only), parameter, reserved,
    // labelCount, labels
    {nullptr, "ToString",  "String",  0, Entry(&HandleToString),                      nullptr,                                     0, 0, 0, nullptr},
    {nullptr, "IntHandle", "Integer", 0, Entry(&HandleIntHandle),                     nullptr,                                     0, 0, 0, nullptr},
};

MethodDefinition g_handleConstructors[] = {
    {Entry(&ConstructHandle), nullptr, "Handle(Value as Integer)"},
};
// clang-format on

}  // namespace

ClassDefinition g_handleClass = {5,         // version
                                 "Handle",  // name
                                 nullptr,   // no superclass
                                 4,         // dataSize
                                 0,         // dataOffset, written by the host
                                 nullptr,   // constructor: none
                                 nullptr,   // destructor: none
                                 g_handleProperties,
                                 static_cast<int32_t>(std::size(g_handleProperties)),
                                 g_handleConstructors,
                                 static_cast<int32_t>(std::size(g_handleConstructors)),
                                 nullptr,  // events: none
                                 0,
                                 {0, 0, 0, 0, 0}};

}  // namespace vok::types
