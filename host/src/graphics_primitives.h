// The shapes, picture copies and texts a graphics draws, in target pixels
// (the graphics' origin and shift already applied). Everything is clipped to
// the canvas; widths or heights below 1 draw nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics_canvas.h"
#include "text_engine.h"

namespace vok::host {

// The line from (x1, y1) to (x2, y2), both ends included: one pixel per step
// along the longer axis (x when both are equal), the other coordinate the
// nearest to the exact line, a tie going away from (x1, y1) (Bresenham).
// Each step's minor coordinate is carried from the last, and a horizontal
// line is written as one run; DrawLinePixelsPlain, their oracle, finds each
// step's by an exact 64-bit division (the same pixels).
void DrawLinePixels(PixelCanvas &canvas, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                    VokColor colour);
void DrawLinePixelsPlain(PixelCanvas &canvas, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                         VokColor colour);
// The one-pixel outline of columns x to x + width - 1 and rows y to
// y + height - 1.
void DrawRectPixels(PixelCanvas &canvas, int64_t x, int64_t y, int32_t width, int32_t height,
                    VokColor colour);
// Every pixel of columns x to x + width - 1 and rows y to y + height - 1.
void FillRectPixels(PixelCanvas &canvas, int64_t x, int64_t y, int32_t width, int32_t height,
                    VokColor colour);
// The ellipse inscribed in that rectangle: a pixel is filled when its centre
// lies inside the ellipse or on its edge, that is for pixel (px, py) when
// ((2px + 1 - 2x - width) / width)^2 + ((2py + 1 - 2y - height) / height)^2
// <= 1, decided in exact integers (in doubles for sides of 32768 or more).
void FillOvalPixels(PixelCanvas &canvas, int64_t x, int64_t y, int32_t width, int32_t height,
                    VokColor colour);

struct SourceBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
// The source box of `source` scaled to width x height at (x, y): destination
// pixel (x + i, y + j) takes source pixel (box.x + i * box.width div width,
// box.y + j * box.height div height), nearest neighbour; pixels whose source
// lies outside the source picture are left alone.
// Unscaled columns between 24- and 32-bit pictures go a row at a time
// without a colour formed per pixel; every other copy, and the oracle of
// the fast rows, is CopyPicturePixelsPlain (the same bytes).
void CopyPicturePixels(PixelCanvas &canvas, const PictureReader &source, int64_t x, int64_t y,
                       int32_t width, int32_t height, const SourceBox &box);
void CopyPicturePixelsPlain(PixelCanvas &canvas, const PictureReader &source, int64_t x, int64_t y,
                            int32_t width, int32_t height, const SourceBox &box);

// `text` in `font`, starting at x on the baseline y, its anti-aliased
// coverage blended with `colour` over the pixels there.
// The text is rendered by RenderText (the engine's cached glyphs, its own
// image) and 24- and 32-bit rows are blended by BlendTextRow; DrawTextPixelsPlain,
// their oracle, renders with RenderTextPlain and blends pixel by pixel with
// PixelCanvas::BlendIn (the same bytes).
void DrawTextPixels(PixelCanvas &canvas, const FontRequest &font, const std::string &text,
                    int64_t x, int64_t y, VokColor colour);
void DrawTextPixelsPlain(PixelCanvas &canvas, const FontRequest &font, const std::string &text,
                         int64_t x, int64_t y, VokColor colour);
// `colour` laid over `count` pixels of bytesPerPixel 3 or 4 from `pixels` on
// with the coverage byte of each (at `coverage`), as BlendIn does pixel by
// pixel: 32-bit pixels four a vector (SSE2), 24-bit ones one at a time; runs
// of coverage 0 are passed over whole.
void BlendTextRow(uint8_t *pixels, const uint8_t *coverage, int32_t count, VokColor colour,
                  size_t bytesPerPixel);

}  // namespace vok::host
