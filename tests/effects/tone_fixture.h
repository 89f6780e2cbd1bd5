// The four tone filters called through the host, and what each must make of
// one pixel: the plain formulas, written out here apart from the plug-in.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "effect_fixture.h"
#include "tone_arithmetic.h"

namespace vok::test {

// One tone-filter call: the method and its Integer parameters in declaration
// order (GrayScale: type; Brightness, Contrast: Value; ColorFilter: red,
// green, blue).
struct ToneCall {
    std::string method;
    std::vector<int32_t> parameters;
};

inline std::string Describe(const ToneCall &call) {
    std::string text = call.method + "(";
    for (size_t i = 0; i < call.parameters.size(); ++i)
        text += (i ? "," : "") + std::to_string(call.parameters[i]);
    return text + ")";
}

inline int32_t ClampByte(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The result's (blue, green, red) for a source pixel's (blue, green, red).
inline std::array<uint8_t, 3> ToneReference(const ToneCall &call, const uint8_t *bgr) {
    const int32_t b = bgr[0], g = bgr[1], r = bgr[2];
    const std::vector<int32_t> &p = call.parameters;
    auto same = [](int32_t v) {
        const uint8_t u = static_cast<uint8_t>(v);
        return std::array<uint8_t, 3>{u, u, u};
    };
    if (call.method == "GrayScale") {
        if (p[0] == 0 || p[0] == 1) return same(effects::WeightedGreyReference(r, g, b));
        if (p[0] == 2) return same((r + g + b) / 3);
        return same((4 * g + 3 * r + 2 * b) / 9);
    }
    if (call.method == "Brightness")
        return {static_cast<uint8_t>(ClampByte(b + p[0])),
                static_cast<uint8_t>(ClampByte(g + p[0])),
                static_cast<uint8_t>(ClampByte(r + p[0]))};
    if (call.method == "ColorFilter")
        return {static_cast<uint8_t>(ClampByte(b + p[2])),
                static_cast<uint8_t>(ClampByte(g + p[1])),
                static_cast<uint8_t>(ClampByte(r + p[0]))};
    // Contrast: the double steps one by one.
    auto stretch = [&](int32_t v) {
        double f = (p[0] + 100.0) / 100.0;
        f = f * f;
        double t = (v - 128) * f;
        t = t + 128.0;
        if (t < 0.0)
            t = 0.0;
        else if (t > 255.0)
            t = 255.0;
        return static_cast<uint8_t>(static_cast<int32_t>(t));
    };
    return {stretch(b), stretch(g), stretch(r)};
}

class ToneTest : public EffectTest {
protected:
    VokPicture Tone(const ToneCall &call, VokPicture src, VokPicture mask = nullptr,
                    VokObject progress = nullptr) {
        std::vector<host::Value> arguments{Obj(src)};
        for (int32_t p : call.parameters) arguments.push_back(Int(p));
        arguments.push_back(Obj(mask));
        arguments.push_back(Obj(progress));
        return CallPicture(call.method, arguments);
    }
};

}  // namespace vok::test
