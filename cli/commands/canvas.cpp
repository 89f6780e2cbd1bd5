/*
 * Draws shapes and labels into a blue-green-red byte buffer through one bounds-checked pixel
 * write. The constructor sizes and fills the buffer. After that Set is the only method that
 * changes a pixel: FillRect, Ring and Line call it, FillCircle goes through Ring, and Text turns
 * the rows from GlyphRows into small FillRect squares. Clipping therefore sits in one place, and
 * shapes may lie partly or wholly outside the image. The image is the only state, so later drawing
 * simply covers earlier drawing.
 */
#include "canvas.h"

#include <cctype>
#include <cstdlib>

namespace vok::cli {

namespace {

struct Glyph {
    char character;
    uint8_t rows[7];
};

// A classic 5 x 7 font, enough for labels on the sample pictures.
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};

// Static like the font table, so the pointer that GlyphRows returns is never null and never
// expires.
constexpr uint8_t kBlank[7] = {};

}  // namespace

// Searches the table from the start; small letters share the capitals' glyphs.
const uint8_t *GlyphRows(char c) {
    // The cast matters: toupper is undefined for a negative char other than EOF.
    char upper = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph &glyph : kGlyphs)
        if (glyph.character == upper) return glyph.rows;
    return kBlank;
}

// Neither size may be negative, since the conversion to size_t would turn it into a huge number.
Canvas::Canvas(int32_t width, int32_t height, Rgb background) {
    image_.width = width;
    image_.height = height;
    // Each factor is widened before multiplying: 40000 x 40000 x 3 would overflow 32 bits. Rows
    // follow each other without padding.
    image_.bgr.resize(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < image_.bgr.size(); i += 3) {
        image_.bgr[i] = background.blue;
        image_.bgr[i + 1] = background.green;
        image_.bgr[i + 2] = background.red;
    }
}

void Canvas::Set(int32_t x, int32_t y, Rgb colour) {
    // Must come before the conversion to size_t below, which would turn -1 into an enormous
    // offset.
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    // In an image 10 pixels wide, (2, 1) is pixel 12 and starts at byte 36.
    uint8_t *pixel = image_.bgr.data() + (size_t(y) * size_t(image_.width) + size_t(x)) * 3;
    pixel[0] = colour.blue;
    pixel[1] = colour.green;
    pixel[2] = colour.red;
}

Rgb Canvas::Get(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return {};
    const uint8_t *pixel = image_.bgr.data() + (size_t(y) * size_t(image_.width) + size_t(x)) * 3;
    return {pixel[2], pixel[1], pixel[0]};
}

// The far edges are exclusive: x = 2 with width 4 covers columns 2 to 5. A zero or negative size
// draws nothing.
void Canvas::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, Rgb colour) {
    for (int32_t row = y; row < y + height; ++row)
        for (int32_t column = x; column < x + width; ++column) Set(column, row, colour);
}

void Canvas::FillCircle(int32_t cx, int32_t cy, int32_t radius, Rgb colour) {
    Ring(cx, cy, -1, radius, colour);
}

// Compares squared distances, so no roots are needed. The inner bound is exclusive and the outer
// inclusive: with radii 3 and 5, offset (3, 0) gives 9 and stays clear, while (4, 0) and (5, 0)
// are drawn.
void Canvas::Ring(int32_t cx, int32_t cy, int32_t inner, int32_t outer, Rgb colour) {
    // A negative inner radius must not be squared: -1 would become 1 and leave a hole at the
    // centre. The value -1 lies below every distance, so FillCircle gets its centre, whereas an
    // inner radius of 0 leaves that one pixel out.
    const int64_t innerSquared = inner < 0 ? -1 : int64_t(inner) * inner;
    const int64_t outerSquared = int64_t(outer) * outer;
    for (int32_t y = cy - outer; y <= cy + outer; ++y) {
        for (int32_t x = cx - outer; x <= cx + outer; ++x) {
            int64_t dx = x - cx, dy = y - cy, d = dx * dx + dy * dy;
            if (d <= outerSquared && d > innerSquared) Set(x, y, colour);
        }
    }
}

void Canvas::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgb colour) {
    // Bresenham: integer steps, both end points drawn.
    int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // dy is held negative, so this sum is the difference of the two extents. From (0, 0) to (3, 1)
    // it starts at 2, and the pixels drawn are (0, 0), (1, 0), (2, 1) and (3, 1).
    int32_t error = dx + dy;
    for (;;) {
        Set(x0, y0, colour);
        if (x0 == x1 && y0 == y1) break;
        // Taken once for both tests, because the first step changes error. Both may pass, which
        // gives a diagonal step.
        int32_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void Canvas::Text(int32_t x, int32_t y, const std::string &text, int scale, Rgb colour) {
    for (char c : text) {
        // Column 0 tests bit 0x10 and column 4 bit 0x01, so the top three bits of a row byte are
        // ignored.
        const uint8_t *rows = GlyphRows(c);
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 5; ++column)
                if (rows[row] & (0x10 >> column))
                    FillRect(x + column * scale, y + row * scale, scale, scale, colour);
        // Five glyph columns and the gap: at scale 3 the next letter starts 18 pixels on.
        x += 6 * scale;
    }
}

}  // namespace vok::cli
