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
    static Value Object(VokObject o) { return {ValueKind::Object, o}; }
    static Value Int(int32_t i) { return {ValueKind::Integer, nullptr, i}; }
    static Value Colour(uint32_t c) { return {ValueKind::Color, nullptr, static_cast<int32_t>(c)}; }
    static Value Dbl(double d) { return {ValueKind::Double, nullptr, 0, d}; }
    static Value Bool(bool b) { return {ValueKind::Boolean, nullptr, 0, 0.0, b}; }

    uint32_t color() const { return static_cast<uint32_t>(integer); }
};

}  // namespace vok::host
