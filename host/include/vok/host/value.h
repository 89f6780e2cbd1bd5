// Values passed to and returned from plug-in entry points, typed by the
// declared BASIC type.
#pragma once

#include <cstdint>
#include <string>

#include "vok/plugin_abi.h"

namespace vok::host {

// How a declared type crosses the call boundary.
enum class ValueKind {
    Nothing,  // no value (a method without result)
    Object,   // any object handle: Picture, String, Date, Point, class instances
    Integer,  // signed 32-bit
    Color,    // 32-bit 0x00RRGGBB
    Double,   // 8-byte double
    Boolean,  // one byte, 0 false
};

// The kind for a declared type name ("Integer", "Picture", "double", ...),
// compared without regard to case. Unknown names are object types.
ValueKind KindOfType(const std::string &typeName);

struct Value {
    ValueKind kind = ValueKind::Nothing;
    VokObject object = nullptr;
    int32_t integer = 0;  // Integer, and Color as its bits
    double number = 0.0;
    bool boolean = false;

    static Value None() { return {}; }
    static Value Object(VokObject o) {
        Value v;
        v.kind = ValueKind::Object;
        v.object = o;
        return v;
    }
    static Value Int(int32_t i) {
        Value v;
        v.kind = ValueKind::Integer;
        v.integer = i;
        return v;
    }
    static Value Colour(uint32_t c) {
        Value v;
        v.kind = ValueKind::Color;
        v.integer = static_cast<int32_t>(c);
        return v;
    }
    static Value Dbl(double d) {
        Value v;
        v.kind = ValueKind::Double;
        v.number = d;
        return v;
    }
    static Value Bool(bool b) {
        Value v;
        v.kind = ValueKind::Boolean;
        v.boolean = b;
        return v;
    }

    uint32_t color() const { return static_cast<uint32_t>(integer); }
};

}  // namespace vok::host
