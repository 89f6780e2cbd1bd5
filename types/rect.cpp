// Rect: four signed 32-bit words left, top, right, bottom, in the order of
// the Win32 RECT. Values are stored as given (right < left is kept).
#include <iterator>

#include "classes.h"
#include "instance_data.h"

namespace vok::types {
namespace {

enum RectWord { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

// "Rect()": the data keeps what the host gave the new instance.
void ConstructEmptyRect(VokObject) {}

// "Rect(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)".
void ConstructRect(VokObject instance, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    StoreWord(instance, g_rectClass, kLeft, x1);
    StoreWord(instance, g_rectClass, kTop, y1);
    StoreWord(instance, g_rectClass, kRight, x2);
    StoreWord(instance, g_rectClass, kBottom, y2);
}

// clang-format off
PropertyDefinition g_rectProperties[] = {
    // group, name, type, flags, getter, setter (null: read-only), parameter, reserved,
    // labelCount, labels
    {nullptr, "Left",      "Integer", 0, Entry(&WordGetter<g_rectClass, kLeft>),      Entry(&WordSetter<g_rectClass, kLeft>),      0, 0, 0, nullptr},
    {nullptr, "Top",       "Integer", 0, Entry(&WordGetter<g_rectClass, kTop>),       Entry(&WordSetter<g_rectClass, kTop>),       0, 0, 0, nullptr},
    {nullptr, "Right",     "Integer", 0, Entry(&WordGetter<g_rectClass, kRight>),     Entry(&WordSetter<g_rectClass, kRight>),     0, 0, 0, nullptr},
    {nullptr, "Bottom",    "Integer", 0, Entry(&WordGetter<g_rectClass, kBottom>),    Entry(&WordSetter<g_rectClass, kBottom>),    0, 0, 0, nullptr},
    {nullptr, "Clone",     "Object",  0, Entry(&CloneGetter<g_rectClass>),            nullptr,                                     0, 0, 0, nullptr},
    {nullptr, "IntPtr",    "Integer", 0, Entry(&IntPtrGetter<g_rectClass>),           nullptr,                                     0, 0, 0, nullptr},
};

MethodDefinition g_rectConstructors[] = {
    {Entry(&ConstructEmptyRect), nullptr, "Rect()"},
    {Entry(&ConstructRect), nullptr, "Rect(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)"},
};
// clang-format on

}  // namespace

ClassDefinition g_rectClass = {5,        // version
                               "Rect",   // name
                               nullptr,  // no superclass
                               16,       // dataSize
                               0,        // dataOffset, written by the host
                               nullptr,  // constructor: none
                               nullptr,  // destructor: none
                               g_rectProperties,
                               static_cast<int32_t>(std::size(g_rectProperties)),
                               g_rectConstructors,
                               static_cast<int32_t>(std::size(g_rectConstructors)),
                               nullptr,  // events: none
                               0,
                               {0, 0, 0, 0, 0}};

}  // namespace vok::types
