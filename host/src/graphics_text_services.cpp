// Text services of a Graphics: drawing and measuring strings through the
// font engine (text_engine.h) with the graphics' font, size and boldness, and
// the setters and getters of those three. A nil string is the empty string.
#include "graphics_calls.h"
#include "graphics_canvas.h"
#include "graphics_primitives.h"

namespace vok::host {

namespace {
Host::State &S() { return Host::Current()->state(); }

// Draws with the text's baseline at y, its advance starting at x, in the
// fore colour blended over the pixels by the glyphs' coverage.
void RuntimeGraphicsDrawString(VokGraphics graphics, VokString text, int32_t x, int32_t y,
                               int32_t unused) {
    static const char kName[] = "RuntimeGraphicsDrawString";
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, kName);
    const std::string &bytes = StringArgument(s, text, kName);
    RecordGraphicsCall(s, graphics, g, kName, {x, y, unused}, bytes, text);
    if (g == nullptr) return;
    ObjectRecord *target = TargetOf(s, *g, kName);
    if (target == nullptr) return;
    PixelCanvas canvas(target->picture);
    if (!canvas.usable()) return;
    const GraphicsData &d = g->graphics;
    DrawTextPixels(canvas, FontOf(d), bytes, PixelX(d, x), PixelY(d, y), d.foreColor);
}

int32_t RuntimeGraphicsStringWidth(VokGraphics graphics, VokString text) {
    static const char kName[] = "RuntimeGraphicsStringWidth";
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, kName);
    const std::string &bytes = StringArgument(s, text, kName);
    RecordGraphicsCall(s, graphics, g, kName, {}, bytes, text);
    return g != nullptr ? MeasureText(FontOf(g->graphics), bytes) : 0;
}

int32_t RuntimeGraphicsTextAscent(VokGraphics graphics) {
    static const char kName[] = "RuntimeGraphicsTextAscent";
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, kName);
    RecordGraphicsCall(s, graphics, g, kName, {});
    return g != nullptr ? MeasureAscent(FontOf(g->graphics)) : 0;
}

void graphicsBoldSetter(VokGraphics graphics, int32_t unused, VokBoolean bold) {
    static const char kName[] = "graphicsBoldSetter";
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, kName);
    RecordGraphicsCall(s, graphics, g, kName, {unused, bold});
    if (g != nullptr) g->graphics.bold = bold != 0;
}

// 0 stands for the default size; a negative size draws nothing.
void graphicsTextSizeSetter(VokGraphics graphics, int32_t unused, int32_t size) {
    static const char kName[] = "graphicsTextSizeSetter";
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, kName);
    RecordGraphicsCall(s, graphics, g, kName, {unused, size});
    if (g != nullptr) g->graphics.textSize = size;
}

// The size as set: 0 until one is set, meaning the default size.
int32_t graphicsTextSizeGetter(VokGraphics graphics, int32_t unused) {
    static const char kName[] = "graphicsTextSizeGetter";
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, kName);
    RecordGraphicsCall(s, graphics, g, kName, {unused});
    return g != nullptr ? g->graphics.textSize : 0;
}

// The font's name is kept as given (nil as ""); the engine picks the face.
void graphicsTextFontSetter(VokGraphics graphics, int32_t unused, VokString font) {
    static const char kName[] = "graphicsTextFontSetter";
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, kName);
    const std::string &name = StringArgument(s, font, kName);
    RecordGraphicsCall(s, graphics, g, kName, {unused}, name, font);
    if (g != nullptr) g->graphics.font = name;
}

// A new String holding the font's name ("System" until one is set), owned by
// the caller; nil for a handle that is not a live graphics.
VokString graphicsTextFontGetter(VokGraphics graphics, int32_t unused) {
    static const char kName[] = "graphicsTextFontGetter";
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, kName);
    RecordGraphicsCall(s, graphics, g, kName, {unused},
                       g != nullptr ? g->graphics.font : EmptyText());
    return g != nullptr ? s.host->NewString(g->graphics.font) : nullptr;
}
}  // namespace

void AddGraphicsTextServices(ServiceTable &t) {
    t["RuntimeGraphicsDrawString"] = reinterpret_cast<void *>(&RuntimeGraphicsDrawString);
    t["RuntimeGraphicsStringWidth"] = reinterpret_cast<void *>(&RuntimeGraphicsStringWidth);
    t["RuntimeGraphicsTextAscent"] = reinterpret_cast<void *>(&RuntimeGraphicsTextAscent);
    t["graphicsBoldSetter"] = reinterpret_cast<void *>(&graphicsBoldSetter);
    t["graphicsTextSizeSetter"] = reinterpret_cast<void *>(&graphicsTextSizeSetter);
    t["graphicsTextSizeGetter"] = reinterpret_cast<void *>(&graphicsTextSizeGetter);
    t["graphicsTextFontSetter"] = reinterpret_cast<void *>(&graphicsTextFontSetter);
    t["graphicsTextFontGetter"] = reinterpret_cast<void *>(&graphicsTextFontGetter);
}

}  // namespace vok::host
