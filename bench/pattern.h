// The busy pattern every benchmark picture carries (smooth gradients with
// noise, so that no effect meets long runs of equal pixels), the same for
// every run and every build.
#pragma once

#include <cstdint>

namespace vok::bench {

// Blue, green and red of pixel (x, y).
inline void PatternPixel(int32_t x, int32_t y, uint8_t bgr[3]) {
    uint32_t noise = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
    noise ^= noise >> 15;
    bgr[0] = static_cast<uint8_t>(x / 8 + (noise & 15));
    bgr[1] = static_cast<uint8_t>(y / 8 + ((noise >> 4) & 15));
    bgr[2] = static_cast<uint8_t>((x + y) / 16 + ((noise >> 8) & 15));
}

// Pixel (x, y) of a picture whose `border` outer pixels on each side hold
// `borderColour` (0x00RRGGBB), the pattern inside.
inline void FramedPixel(int32_t x, int32_t y, int32_t width, int32_t height, int32_t border,
                        uint32_t borderColour, uint8_t bgr[3]) {
    if (x < border || y < border || x >= width - border || y >= height - border) {
        bgr[0] = static_cast<uint8_t>(borderColour);
        bgr[1] = static_cast<uint8_t>(borderColour >> 8);
        bgr[2] = static_cast<uint8_t>(borderColour >> 16);
    } else {
        PatternPixel(x, y, bgr);
    }
}

// The bit of a 1-bit picture at a pattern pixel.
inline bool PatternBit(const uint8_t bgr[3]) { return ((bgr[0] + bgr[1] + bgr[2]) & 64) != 0; }

}  // namespace vok::bench
