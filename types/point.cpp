// Point: two signed 32-bit words x, y, in the order of the Win32 POINT.
#include <iterator>

#include "classes.h"
#include "instance_data.h"

namespace vok::types {
namespace {

enum PointWord { kX = 0, kY = 1 };

// "Point()": the data keeps what the host gave the new instance.
void ConstructEmptyPoint(VokObject) {}

// "Point(x as Integer,y as Integer)": stores x, then y.
void ConstructPoint(VokObject instance, int32_t x, int32_t y) {
    StoreWord(instance, g_pointClass, kX, x);
    StoreWord(instance, g_pointClass, kY, y);
}

// clang-format off
PropertyDefinition g_pointProperties[] = {
    // group, name, type, flags, getter, setter (null: read-only), parameter, reserved,
    // labelCount, labels
    {nullptr, "x",         "Integer", 0, Entry(&WordGetter<g_pointClass, kX>),        Entry(&WordSetter<g_pointClass, kX>),        0, 0, 0, nullptr},
    {nullptr, "y",         "Integer", 0, Entry(&WordGetter<g_pointClass, kY>),        Entry(&WordSetter<g_pointClass, kY>),        0, 0, 0, nullptr},
    {nullptr, "Clone",     "Object",  0, Entry(&CloneGetter<g_pointClass>),           nullptr,                                     0, 0, 0, nullptr},
    {nullptr, "IntPtr",    "Integer", 0, Entry(&IntPtrGetter<g_pointClass>),          nullptr,                                     0, 0, 0, nullptr},
};

MethodDefinition g_pointConstructors[] = {
    {Entry(&ConstructEmptyPoint), nullptr, "Point()"},
    {Entry(&ConstructPoint), nullptr, "Point(x as Integer,y as Integer)"},
};
// clang-format on

}  // namespace

ClassDefinition g_pointClass = {5,        // version
                                "Point",  // name
                                nullptr,  // no superclass
                                8,        // dataSize
                                0,        // dataOffset, written by the host
                                nullptr,  // constructor: none
                                nullptr,  // destructor: none
                                g_pointProperties,
                                static_cast<int32_t>(std::size(g_pointProperties)),
                                g_pointConstructors,
                                static_cast<int32_t>(std::size(g_pointConstructors)),
                                nullptr,  // events: none
                                0,
                                {0, 0, 0, 0, 0}};

}  // namespace vok::types
