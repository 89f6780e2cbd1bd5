// Graphics services for pictures: a Graphics object draws into its picture;
// its drawing context is what drawPicturePrimitive takes.
#include "picture_drawing.h"
#include "service_table.h"
#include "state.h"

namespace vok::host {

namespace {
Host::State &S() { return Host::Current()->state(); }

// A new Graphics owned by the caller; it holds a reference to the picture.
VokGraphics pluginPictureGraphicsGetter(VokPicture picture) {
    Host::State &s = S();
    s.LogCall("pluginPictureGraphicsGetter", {s.Id(picture)});
    ObjectRecord *p = s.Expect(picture, ObjectKind::Picture, "pluginPictureGraphicsGetter");
    if (p == nullptr) return nullptr;
    ObjectRecord &g = s.Create(ObjectKind::Graphics, 0, Host::Current()->ObjectDataOffset());
    s.AddRef(*p);
    g.graphics.target = picture;
    g.graphics.context.graphics = reinterpret_cast<VokObject>(g.block);
    return reinterpret_cast<VokGraphics>(g.block);
}

void *REALGraphicsDC(VokGraphics graphics) {
    Host::State &s = S();
    s.LogCall("REALGraphicsDC", {s.Id(graphics)});
    ObjectRecord *g = s.Expect(graphics, ObjectKind::Graphics, "REALGraphicsDC");
    return g ? &g->graphics.context : nullptr;
}

void drawPicturePrimitive(void *context, VokPicture picture, const VokHostRect *rect,
                          int32_t flag) {
    Host::State &s = S();
    s.LogCall("drawPicturePrimitive", {s.Id(picture), rect ? rect->top : -1, rect ? rect->left : -1,
                                       rect ? rect->bottom : -1, rect ? rect->right : -1, flag});
    auto *ctx = static_cast<GraphicsData::DrawingContext *>(context);
    ObjectRecord *g = nullptr;
    for (auto &[address, r] : s.objects)
        if (r->alive && r->kind == ObjectKind::Graphics && &r->graphics.context == ctx) g = r.get();
    if (g == nullptr) {
        s.Violation("drawPicturePrimitive: unknown drawing context");
        return;
    }
    ObjectRecord *source = s.Expect(picture, ObjectKind::Picture, "drawPicturePrimitive");
    ObjectRecord *target =
        s.Expect(g->graphics.target, ObjectKind::Picture, "drawPicturePrimitive");
    if (source == nullptr || target == nullptr || rect == nullptr) return;
    DrawPictureInto(*target, *source, *rect);
}
}  // namespace

void AddGraphicsServices(ServiceTable &t) {
    t["pluginPictureGraphicsGetter"] = reinterpret_cast<void *>(&pluginPictureGraphicsGetter);
    t["REALGraphicsDC"] = reinterpret_cast<void *>(&REALGraphicsDC);
    t["drawPicturePrimitive"] = reinterpret_cast<void *>(&drawPicturePrimitive);
}

}  // namespace vok::host
