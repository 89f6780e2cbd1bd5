// Graphics services: a Graphics draws lines, rectangles, ovals and pictures
// into its 32-bit picture (a picture's own, or a control's surface) with its
// fore colour, moved by its origin; its drawing context is what
// drawPicturePrimitive takes. The system's colours come from GetSysColor.
// Every call is logged (graphics_calls.h); a call on a handle that is not a
// live Graphics is a violation, draws nothing and answers 0.
#include "graphics_calls.h"
#include "graphics_canvas.h"
#include "graphics_primitives.h"
#include "picture_drawing.h"
#include "service_table.h"
#include "state.h"

namespace vok::host {

VokGraphics NewGraphics(Host::State &state, ObjectRecord &target, int32_t shiftX, int32_t shiftY) {
    ObjectRecord &g = state.Create(ObjectKind::Graphics, 0, state.host->ObjectDataOffset());
    state.AddRef(target);
    g.graphics.target = HandleOf(target);
    g.graphics.context.graphics = HandleOf(g);
    g.graphics.shiftX = shiftX;
    g.graphics.shiftY = shiftY;
    return HandleOf(g);
}

namespace {
Host::State &S() { return Host::Current()->state(); }

// A new Graphics owned by the caller; it holds a reference to the picture.
VokGraphics pluginPictureGraphicsGetter(VokPicture picture) {
    Host::State &s = S();
    s.LogCall("pluginPictureGraphicsGetter", {s.Id(picture)});
    ObjectRecord *p = s.Expect(picture, ObjectKind::Picture, "pluginPictureGraphicsGetter");
    return p != nullptr ? NewGraphics(s, *p) : nullptr;
}

void *REALGraphicsDC(VokGraphics graphics) {
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, "REALGraphicsDC");
    RecordGraphicsCall(s, graphics, g, "REALGraphicsDC", {});
    return g ? &g->graphics.context : nullptr;
}

// Draws the whole picture scaled into the rectangle, in target pixels (the
// graphics' origin plays no part).
void drawPicturePrimitive(void *context, VokPicture picture, const VokHostRect *rect,
                          int32_t flag) {
    Host::State &s = S();
    // Found by address alone: an unknown or stale context is never read.
    ObjectRecord *g = s.GraphicsOfContext(context);
    if (s.RecordsCalls()) {
        const int32_t top = rect ? rect->top : -1, left = rect ? rect->left : -1,
                      bottom = rect ? rect->bottom : -1, right = rect ? rect->right : -1;
        s.LogCall("drawPicturePrimitive", {s.Id(picture), top, left, bottom, right, flag});
        RecordDrawing(s, g ? HandleOf(*g) : nullptr, g, "drawPicturePrimitive",
                      {top, left, bottom, right, flag}, EmptyText(), picture);
    }
    if (g == nullptr) {
        s.Violation("drawPicturePrimitive: unknown drawing context");
        return;
    }
    ObjectRecord *source = s.Expect(picture, ObjectKind::Picture, "drawPicturePrimitive");
    ObjectRecord *target = TargetOf(s, *g, "drawPicturePrimitive");
    if (source == nullptr || target == nullptr || rect == nullptr) return;
    DrawPictureInto(*target, *source, *rect);
}

// Runs `draw` on the canvas of a live graphics' target; nothing (after a
// violation) when the graphics has no live target.
template <typename Draw>
void OnCanvas(Host::State &s, ObjectRecord &g, const char *service, Draw draw) {
    ObjectRecord *target = TargetOf(s, g, service);
    if (target == nullptr) return;
    PixelCanvas canvas(target->picture);
    if (canvas.usable()) draw(canvas, g.graphics);
}

int32_t RuntimeGraphicsDrawLine(VokGraphics graphics, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2) {
    static const char kName[] = "RuntimeGraphicsDrawLine";
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, kName);
    RecordGraphicsCall(s, graphics, g, kName, {x1, y1, x2, y2});
    if (g != nullptr)
        OnCanvas(s, *g, kName, [&](PixelCanvas &c, const GraphicsData &d) {
            DrawLinePixels(c, PixelX(d, x1), PixelY(d, y1), PixelX(d, x2), PixelY(d, y2),
                           d.foreColor);
        });
    return 0;
}

using BoxPrimitive = void (*)(PixelCanvas &, int64_t, int64_t, int32_t, int32_t, VokColor);

void DrawBox(const char *service, BoxPrimitive primitive, VokGraphics graphics, int32_t x,
             int32_t y, int32_t width, int32_t height) {
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, service);
    RecordGraphicsCall(s, graphics, g, service, {x, y, width, height});
    if (g != nullptr)
        OnCanvas(s, *g, service, [&](PixelCanvas &c, const GraphicsData &d) {
            primitive(c, PixelX(d, x), PixelY(d, y), width, height, d.foreColor);
        });
}

void RuntimeGraphicsDrawRect(VokGraphics g, int32_t x, int32_t y, int32_t width, int32_t height) {
    DrawBox("RuntimeGraphicsDrawRect", &DrawRectPixels, g, x, y, width, height);
}
void RuntimeGraphicsFillRect(VokGraphics g, int32_t x, int32_t y, int32_t width, int32_t height) {
    DrawBox("RuntimeGraphicsFillRect", &FillRectPixels, g, x, y, width, height);
}
void RuntimeGraphicsFillOval(VokGraphics g, int32_t x, int32_t y, int32_t width, int32_t height) {
    DrawBox("RuntimeGraphicsFillOval", &FillOvalPixels, g, x, y, width, height);
}

// The source rectangle of `picture` (any depth) scaled into the destination
// rectangle. The source is read as it was before the call, so a picture may
// be drawn into itself.
void RuntimeGraphicsDrawPicture(VokGraphics graphics, VokPicture picture, int32_t x, int32_t y,
                                int32_t width, int32_t height, int32_t sourceX, int32_t sourceY,
                                int32_t sourceWidth, int32_t sourceHeight) {
    static const char kName[] = "RuntimeGraphicsDrawPicture";
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, kName);
    ++s.picturesDrawn;
    RecordGraphicsCall(s, graphics, g, kName,
                       {x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight},
                       EmptyText(), picture);
    ObjectRecord *source = s.Expect(picture, ObjectKind::Picture, kName);
    if (g == nullptr || source == nullptr) return;
    // Read in place unless the graphics draws into the source itself.
    const PictureReader reader(*source, s.Find(g->graphics.target));
    OnCanvas(s, *g, kName, [&](PixelCanvas &c, const GraphicsData &d) {
        CopyPicturePixels(c, reader, PixelX(d, x), PixelY(d, y), width, height,
                          {sourceX, sourceY, sourceWidth, sourceHeight});
    });
}

void graphicsForeColorSetter(VokGraphics graphics, int32_t unused, VokColor colour) {
    static const char kName[] = "graphicsForeColorSetter";
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, kName);
    if (g != nullptr) g->graphics.foreColor = colour & 0xFFFFFFu;
    RecordGraphicsCall(s, graphics, g, kName, {unused, static_cast<int32_t>(colour)});
}

// The origin is the drawing coordinate at the target's top-left corner: a
// later coordinate c lands on pixel c - origin. A control that sets the
// origin to (-left, -top) thus draws its own coordinates at its place in
// window coordinates.
void REALSetGraphicsOrigin(VokGraphics graphics, int32_t x, int32_t y) {
    static const char kName[] = "REALSetGraphicsOrigin";
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, kName);
    RecordGraphicsCall(s, graphics, g, kName, {x, y});
    if (g == nullptr) return;
    g->graphics.originX = x;
    g->graphics.originY = y;
}

// Writes the origin; (0, 0) for a handle that is not a live graphics. A null
// pointer is a violation and is skipped.
void REALGetGraphicsOrigin(VokGraphics graphics, int32_t *x, int32_t *y) {
    static const char kName[] = "REALGetGraphicsOrigin";
    Host::State &s = S();
    ObjectRecord *g = LiveGraphics(s, graphics, kName);
    RecordGraphicsCall(s, graphics, g, kName, {});
    if (x == nullptr || y == nullptr) s.Violation("REALGetGraphicsOrigin: null result pointer");
    if (x != nullptr) *x = g != nullptr ? g->graphics.originX : 0;
    if (y != nullptr) *y = g != nullptr ? g->graphics.originY : 0;
}

// GetSysColor answers 0x00BBGGRR; the host's colours are 0x00RRGGBB.
VokColor SystemColour(int index) {
    const DWORD c = GetSysColor(index);
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

VokColor getFillColor() {
    S().LogCall("getFillColor", {});
    return SystemColour(COLOR_BTNFACE);
}
VokColor getDarkBevelColor() {
    S().LogCall("getDarkBevelColor", {});
    return SystemColour(COLOR_BTNSHADOW);
}
VokColor getLightBevelColor() {
    S().LogCall("getLightBevelColor", {});
    return SystemColour(COLOR_BTNHIGHLIGHT);
}
}  // namespace

void AddGraphicsServices(ServiceTable &t) {
    t["pluginPictureGraphicsGetter"] = reinterpret_cast<void *>(&pluginPictureGraphicsGetter);
    t["REALGraphicsDC"] = reinterpret_cast<void *>(&REALGraphicsDC);
    t["drawPicturePrimitive"] = reinterpret_cast<void *>(&drawPicturePrimitive);
    t["RuntimeGraphicsDrawLine"] = reinterpret_cast<void *>(&RuntimeGraphicsDrawLine);
    t["RuntimeGraphicsDrawRect"] = reinterpret_cast<void *>(&RuntimeGraphicsDrawRect);
    t["RuntimeGraphicsFillRect"] = reinterpret_cast<void *>(&RuntimeGraphicsFillRect);
    t["RuntimeGraphicsFillOval"] = reinterpret_cast<void *>(&RuntimeGraphicsFillOval);
    t["RuntimeGraphicsDrawPicture"] = reinterpret_cast<void *>(&RuntimeGraphicsDrawPicture);
    t["graphicsForeColorSetter"] = reinterpret_cast<void *>(&graphicsForeColorSetter);
    t["REALSetGraphicsOrigin"] = reinterpret_cast<void *>(&REALSetGraphicsOrigin);
    t["REALGetGraphicsOrigin"] = reinterpret_cast<void *>(&REALGetGraphicsOrigin);
    t["getFillColor"] = reinterpret_cast<void *>(&getFillColor);
    t["getDarkBevelColor"] = reinterpret_cast<void *>(&getDarkBevelColor);
    t["getLightBevelColor"] = reinterpret_cast<void *>(&getLightBevelColor);
    AddGraphicsTextServices(t);
}

}  // namespace vok::host
