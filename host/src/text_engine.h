// The font engine behind the graphics' text: FreeType with the packaged DejaVu
// faces on Linux (text_engine_freetype.cpp), GDI on Windows
// (text_engine_gdi.cpp). Measuring and drawing share one engine, so a width
// or an ascent always matches the text as drawn.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vok::host {

// The text size a graphics means by 0.
constexpr int32_t kDefaultTextSize = 12;
// Larger sizes are measured and drawn at this size, which bounds the memory a
// text can take.
constexpr int32_t kMaxTextSize = 1000;

// What a graphics asks the engine for. `font` is the name as the graphics
// holds it, not owned (the graphics' own string, read within the call);
// "System" and "" stand for the engine's default face. `size` is in points,
// one point being one pixel (72 dots per inch); 0 means kDefaultTextSize; a
// negative size measures 0 and draws nothing.
struct FontRequest {
    std::string_view font;
    int32_t size = 0;
    bool bold = false;
};

// The pixel size the engine uses for `size`: 0 for nothing, else 1 to
// kMaxTextSize.
inline int32_t EffectivePixelSize(int32_t size) {
    if (size < 0) return 0;
    if (size == 0) return kDefaultTextSize;
    return size > kMaxTextSize ? kMaxTextSize : size;
}

// A rectangle of pixels relative to the start of a text on its baseline
// (y grows downwards, so rows above the baseline are negative).
struct PixelBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The anti-aliased coverage of a drawn text within a PixelBox, 0 (none) to
// 255 (full), in rows of box.width bytes.
struct TextImage {
    PixelBox box;
    std::vector<uint8_t> coverage;
};

// Advance width of `text` in whole pixels (rounded up); 0 when the engine has
// no face. `text` is the string's bytes: UTF-8 when they form valid UTF-8,
// else one character per byte (Latin-1) with FreeType; the system's ANSI code
// page with GDI.
int32_t MeasureText(const FontRequest &font, const std::string &text);
// The face's ascent above the baseline in whole pixels, rounded up.
int32_t MeasureAscent(const FontRequest &font);
// Coverage rows seen through a window: box.height rows of box.width bytes,
// each `stride` bytes after the last.
struct TextView {
    PixelBox box;
    const uint8_t *coverage = nullptr;
    size_t stride = 0;
};

// The coverage of `text` drawn from (0, 0) on the baseline, limited to
// `visible` (the part of the target a caller can see); a view of width 0
// when nothing of it is visible or the engine has no face. The view shows
// the engine's own memory, valid until the next RenderText (no memory is
// taken per call once the engine's buffers have grown). Its box may be
// smaller than RenderTextPlain's, never larger, and the two agree on every
// pixel of RenderTextPlain's box (coverage 0 outside RenderText's).
TextView RenderText(const FontRequest &font, const std::string &text, const PixelBox &visible);
// The oracle of RenderText: every glyph loaded anew from the engine and laid
// into a fresh image around the whole text's reach (with GDI, the same
// rendering into a fresh image).
TextImage RenderTextPlain(const FontRequest &font, const std::string &text,
                          const PixelBox &visible);
// The pixels two boxes share; a box of width and height 0 when none.
inline PixelBox Intersect(const PixelBox &a, const PixelBox &b) {
    const int64_t left = a.left > b.left ? a.left : b.left;
    const int64_t top = a.top > b.top ? a.top : b.top;
    const int64_t right = std::min(int64_t{a.left} + a.width, int64_t{b.left} + b.width);
    const int64_t bottom = std::min(int64_t{a.top} + a.height, int64_t{b.top} + b.height);
    if (right <= left || bottom <= top) return {};
    return {static_cast<int32_t>(left), static_cast<int32_t>(top),
            static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

// The part within `visible` of `box`, whose coverage rows lie `stride` bytes
// apart from `coverage` (the box's top-left pixel) on.
inline TextView ViewWithin(const PixelBox &box, const uint8_t *coverage, size_t stride,
                           const PixelBox &visible) {
    const PixelBox seen = Intersect(box, visible);
    if (seen.width == 0) return {};
    return {seen,
            coverage + static_cast<size_t>(int64_t{seen.top} - box.top) * stride +
                static_cast<size_t>(int64_t{seen.left} - box.left),
            stride};
}
// All of `image`.
inline TextView ViewOf(const TextImage &image) {
    return {image.box, image.coverage.data(), static_cast<size_t>(image.box.width)};
}

}  // namespace vok::host
