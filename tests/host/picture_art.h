// Pictures as text for the graphics tests: one string per screen row (top
// row first, whatever the row order in memory), one character per pixel
// chosen by its colour, so a test can state every pixel of a tiny picture.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vok/host/picture.h"
#include "vok/plugin_abi.h"

namespace vok::test {

// The colour 0x00RRGGBB of screen pixel (x, y) of a 24- or 32-bit picture;
// 0xFFFFFF or 0 by the bit of a 1-bit picture.
inline VokColor PixelColour(const host::PictureInfo &p, int32_t x, int32_t y) {
    const int32_t row = p.bottomUp ? p.height - 1 - y : y;
    if (p.depth == 1) return p.At(row, x) ? 0xFFFFFF : 0;
    return (VokColor{p.At(row, x, 2)} << 16) | (VokColor{p.At(row, x, 1)} << 8) | p.At(row, x, 0);
}

// Each pixel as the character its colour has in `legend`, '?' for others.
inline std::vector<std::string> Art(const host::PictureInfo &p,
                                    const std::map<VokColor, char> &legend) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < p.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < p.width; ++x) {
            auto it = legend.find(PixelColour(p, x, y));
            row += it == legend.end() ? '?' : it->second;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace vok::test
