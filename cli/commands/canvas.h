// Drawing into a ColourImage in screen coordinates (y grows downwards), for
// the pictures that the demo makes. Everything is clipped to the image.
#pragma once

#include <cstdint>
#include <string>

#include "dib.h"

namespace vok::cli {

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
};

class Canvas {
public:
    Canvas(int32_t width, int32_t height, Rgb background);

    void Set(int32_t x, int32_t y, Rgb colour);
    Rgb Get(int32_t x, int32_t y) const;  // black outside the image
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, Rgb colour);
    // Pixels whose centre lies within `radius` of (cx, cy).
    void FillCircle(int32_t cx, int32_t cy, int32_t radius, Rgb colour);
    // Pixels between the two radii: a hard-edged ring.
    void Ring(int32_t cx, int32_t cy, int32_t inner, int32_t outer, Rgb colour);
    // A one-pixel line including both ends.
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgb colour);
    // Text in a 5 x 7 pixel font, each font pixel `scale` pixels square, with
    // one blank column between letters; (x, y) is the top left corner.
    // Characters outside A-Z, 0-9, blank, '-' and '.' are drawn as blanks.
    void Text(int32_t x, int32_t y, const std::string &text, int scale, Rgb colour);

    int32_t width() const { return image_.width; }
    int32_t height() const { return image_.height; }
    const ColourImage &image() const { return image_; }

private:
    ColourImage image_;
};

// The 5 x 7 glyph of a character: seven rows, bit 4 the leftmost pixel.
const uint8_t *GlyphRows(char c);

}  // namespace vok::cli
