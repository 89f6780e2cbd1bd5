// Small helpers shared by the VokVMFilters tests: pictures from explicit
// colour bytes, header edits for failure injection, and call wrappers.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "support.h"
#include "vok/host/host.h"
#include "vok/win32.h"

namespace vok::test {

using host::PictureInfo;
using host::PictureRecipe;
using host::PictureStorage;
using host::Value;

using ProgressLog = std::vector<std::pair<int32_t, int32_t>>;

// A picture recipe whose stored rows are `rows`, each row a list of pixels and
// each pixel its bytes (blue, green, red[, fourth]). Row padding gets `fill`.
inline PictureRecipe RecipeFromRows(const std::vector<std::vector<std::vector<uint8_t>>> &rows,
                                    int32_t depth, bool bottomUp = true, int32_t extraRowBytes = 0,
                                    uint8_t fill = 0xEE) {
    PictureRecipe recipe;
    recipe.height = static_cast<int32_t>(rows.size());
    recipe.width = static_cast<int32_t>(rows.at(0).size());
    recipe.depth = depth;
    recipe.bottomUp = bottomUp;
    recipe.stride = host::DefaultStride(recipe.width, depth) + extraRowBytes;
    recipe.pixels.assign(static_cast<size_t>(recipe.stride) * static_cast<size_t>(recipe.height),
                         fill);
    const size_t bytesPerPixel = static_cast<size_t>(depth) / 8;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t x = 0; x < rows[r].size(); ++x)
            for (size_t k = 0; k < bytesPerPixel; ++k)
                recipe.pixels[r * static_cast<size_t>(recipe.stride) + x * bytesPerPixel + k] =
                    rows[r][x].at(k);
    return recipe;
}

// A width x height picture of one colour (blue, green, red, fourth).
inline PictureRecipe UniformRecipe(int32_t width, int32_t height, int32_t depth,
                                   std::vector<uint8_t> pixel, bool bottomUp = true) {
    std::vector<std::vector<std::vector<uint8_t>>> rows(
        static_cast<size_t>(height),
        std::vector<std::vector<uint8_t>>(static_cast<size_t>(width), pixel));
    return RecipeFromRows(rows, depth, bottomUp, 0);
}

// A 1-bit mask whose stored rows are the given bytes (one vector per row,
// padded with zero to the mask's stride).
inline PictureRecipe MaskRecipe(int32_t width, const std::vector<std::vector<uint8_t>> &rowBytes,
                                bool bottomUp = true) {
    PictureRecipe recipe;
    recipe.width = width;
    recipe.height = static_cast<int32_t>(rowBytes.size());
    recipe.depth = 1;
    recipe.bottomUp = bottomUp;
    recipe.stride = host::DefaultStride(width, 1);
    recipe.pixels.assign(static_cast<size_t>(recipe.stride) * rowBytes.size(), 0);
    for (size_t r = 0; r < rowBytes.size(); ++r)
        std::memcpy(&recipe.pixels[r * static_cast<size_t>(recipe.stride)], rowBytes[r].data(),
                    rowBytes[r].size());
    return recipe;
}

// Edits the bitmap header in a packed picture's memory whenever a plug-in
// describes the picture (the edit is made in the picture's own memory, so it
// stays). Failure injection for headers the host never makes itself.
inline void EditHeaderWhenDescribed(host::Host &h, VokPicture picture,
                                    std::function<void(BITMAPINFOHEADER &)> edit) {
    h.OverrideDescription(picture, [edit](PictureDescription &d) {
        auto *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(d.pictureData));
        if (header == nullptr) return;
        edit(*header);
        GlobalUnlock(d.pictureData);
    });
}

// How a failure case prepares its source before the call.
using PrepareSource = std::function<void(host::Host &, VokPicture)>;

inline PrepareSource EditHeader(std::function<void(BITMAPINFOHEADER &)> edit) {
    return [edit](host::Host &h, VokPicture p) { EditHeaderWhenDescribed(h, p, edit); };
}

inline PrepareSource EditDescription(std::function<void(PictureDescription &)> edit) {
    return [edit](host::Host &h, VokPicture p) { h.OverrideDescription(p, edit); };
}

// The bytes of one pixel of a snapshot: blue, green, red[, fourth].
inline std::vector<uint8_t> PixelAt(const PictureInfo &info, int32_t row, int32_t x) {
    std::vector<uint8_t> out;
    for (int k = 0; k < info.depth / 8; ++k) out.push_back(info.At(row, x, k));
    return out;
}

}  // namespace vok::test
