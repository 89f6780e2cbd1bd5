// A host with VokEffects loaded, tiny picture builders and a random picture
// maker for the tone, blend and depth tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support.h"
#include "vok/host/host.h"
#include "vok/host/picture.h"

namespace vok::test {

using Reports = std::vector<std::pair<int32_t, int32_t>>;

// Every byte of a new result picture, so untouched bytes are visible.
constexpr uint8_t kNewPictureFill = 0x5C;

inline host::PictureRecipe Recipe(int32_t width, int32_t height, int32_t depth, uint8_t fill = 0) {
    host::PictureRecipe s;
    s.width = width;
    s.height = height;
    s.depth = depth;
    s.fill = fill;
    return s;
}

inline int32_t StrideOf(const host::PictureRecipe &s) {
    return s.stride != 0 ? s.stride : host::DefaultStride(s.width, s.depth);
}

// A 24- or 32-bit recipe whose stored pixels are given as (blue, green, red)
// triples, row by row in storage order; the fourth byte and the padding get
// `rest`.
inline host::PictureRecipe PixelRecipe(int32_t width, int32_t height, int32_t depth,
                                       const std::vector<std::vector<uint8_t>> &pixels,
                                       uint8_t rest = 0x11) {
    host::PictureRecipe s = Recipe(width, height, depth, rest);
    const size_t stride = static_cast<size_t>(StrideOf(s)), bpp = static_cast<size_t>(depth / 8);
    s.pixels.assign(stride * static_cast<size_t>(height), rest);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const size_t r = i / static_cast<size_t>(width), x = i % static_cast<size_t>(width);
        for (size_t k = 0; k < 3; ++k) s.pixels[r * stride + x * bpp + k] = pixels[i][k];
    }
    return s;
}

// Every stored byte of `recipe` random (stride chosen by the host unless set).
inline void FillRandom(host::PictureRecipe &recipe, std::mt19937 &random) {
    recipe.pixels.resize(static_cast<size_t>(StrideOf(recipe)) *
                         static_cast<size_t>(recipe.height));
    std::uniform_int_distribution<int> byte(0, 255);
    for (uint8_t &b : recipe.pixels) b = static_cast<uint8_t>(byte(random));
}

inline int Pick(std::mt19937 &random, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
}

// A random 24- or 32-bit picture recipe: size up to maxWidth x maxHeight, either
// row order, packed with extra row padding or a DIB section.
inline host::PictureRecipe RandomPicture(std::mt19937 &random, int32_t depth, int maxWidth,
                                         int maxHeight) {
    host::PictureRecipe s = Recipe(Pick(random, 1, maxWidth), Pick(random, 1, maxHeight), depth);
    s.bottomUp = Pick(random, 0, 1) == 1;
    s.storage = Pick(random, 0, 3) == 0 ? host::PictureStorage::DibSection
                                        : host::PictureStorage::PackedDib;
    if (s.storage == host::PictureStorage::PackedDib)
        s.stride = host::DefaultStride(s.width, depth) + Pick(random, 0, 6);
    FillRandom(s, random);
    return s;
}

// The row order a plug-in reads from the picture's header. GetObjectA
// reports a DIB section's biHeight as positive whatever its row order (on
// Windows, and so on our platform layer), so every section reads as bottom-up.
inline bool HeaderSaysBottomUp(const host::PictureRecipe &recipe) {
    return recipe.storage == host::PictureStorage::DibSection || recipe.bottomUp;
}

// The bit of column x in stored row r of a 1-bit recipe.
inline bool MaskBit(const host::PictureRecipe &mask, int32_t r, int32_t x) {
    const size_t stride = static_cast<size_t>(StrideOf(mask));
    return ((mask.pixels[static_cast<size_t>(r) * stride + static_cast<size_t>(x) / 8] >>
             (7 - x % 8)) &
            1) != 0;
}

// The reports of a row walk over rows first .. end - 1 against `total` (each
// row that is a multiple of 20), then the closing (closing, closing).
inline Reports RowReports(int32_t first, int32_t end, int32_t total, int32_t closing) {
    Reports reports;
    for (int32_t r = first; r < end; ++r)
        if (r % 20 == 0) reports.emplace_back(r, total);
    reports.emplace_back(closing, closing);
    return reports;
}

class EffectTest : public HostTest {
protected:
    static host::HostConfig Config(double version = 6.0) {
        host::HostConfig c;
        c.version = version;
        c.newPictures.fill = kNewPictureFill;
        return c;
    }
    void Start(host::HostConfig config = Config(),
               std::vector<std::string> plugins = {"VokEffects"}) {
        StartHost(config, plugins);
    }

    // A picture that the audit watches for changes.
    VokPicture Source(const host::PictureRecipe &recipe) {
        VokPicture p = H().NewPicture(recipe);
        H().WatchUnchanged(p);
        return p;
    }

    VokPicture CallPicture(const std::string &method, const std::vector<host::Value> &arguments) {
        return H().Call(method, arguments).object;
    }

    void Release(std::initializer_list<VokObject> objects) {
        for (VokObject o : objects)
            if (o != nullptr) H().Release(o);
    }
};

inline host::Value Obj(VokObject o) { return host::Value::Object(o); }
inline host::Value Int(int32_t i) { return host::Value::Int(i); }
inline host::Value Dbl(double d) { return host::Value::Dbl(d); }

}  // namespace vok::test
