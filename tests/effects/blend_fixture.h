// Blend called through the host, with Point arguments made as plain host
// objects (x and y as two 32-bit words at the host's ObjectDataOffset).
#pragma once

#include <cstring>
#include <optional>
#include <utility>

#include "blend_weights.h"
#include "effect_fixture.h"

namespace vok::test {

using effects::BlendWeights;
using PointXY = std::optional<std::pair<int32_t, int32_t>>;

class BlendTest : public EffectTest {
protected:
    // A Point stand-in owned by the caller, or nil for an empty value.
    VokObject PointObject(const PointXY &point) {
        if (!point) return nullptr;
        std::vector<uint8_t> data(8);
        std::memcpy(data.data(), &point->first, 4);
        std::memcpy(data.data() + 4, &point->second, 4);
        return H().NewPlainObject(data);
    }

    // Blend with Points made for the call and released after it.
    VokPicture BlendWith(VokPicture src, VokPicture fill, double opacity, VokPicture mask = nullptr,
                         const PointXY &location = std::nullopt, const PointXY &size = std::nullopt,
                         VokObject progress = nullptr) {
        VokObject at = PointObject(location), extent = PointObject(size);
        VokPicture result = CallPicture("Blend", {Obj(src), Obj(fill), Dbl(opacity), Obj(mask),
                                                  Obj(at), Obj(extent), Obj(progress)});
        Release({at, extent});
        return result;
    }
};

}  // namespace vok::test
