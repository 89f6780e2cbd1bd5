/*
 * Checks the handles passed to graphics services and keeps the record of their calls. A service
 * resolves its graphics, then the target picture stored in that record, and reads text arguments
 * through the same kind of check. Logged calls go first to the service log and then, through
 * RecordDrawing, to the drawing log that Host exposes.
 */
#include "graphics_calls.h"

namespace vok::host {

ObjectRecord *LiveGraphics(Host::State &state, VokGraphics graphics, const char *service) {
    return state.Expect(graphics, ObjectKind::Graphics, service);
}

ObjectRecord *TargetOf(Host::State &state, const ObjectRecord &graphics, const char *service) {
    return state.Expect(graphics.graphics.target, ObjectKind::Picture, service);
}

void LogGraphicsCall(Host::State &state, VokGraphics graphics, const ObjectRecord *record,
                     const char *service, std::initializer_list<int32_t> arguments,
                     const std::string &text, VokObject object) {
    // The order is fixed: graphics id, optional object id, then the arguments, so a call with an
    // object has its arguments one place later.
    std::vector<int64_t> logged{state.Id(graphics)};
    if (object != nullptr) logged.push_back(state.Id(object));
    logged.insert(logged.end(), arguments.begin(), arguments.end());
    state.LogCall(service, std::move(logged));
    RecordDrawing(state, graphics, record, service, arguments, text, object);
}

void RecordDrawing(Host::State &state, VokGraphics graphics, const ObjectRecord *record,
                   const char *service, std::initializer_list<int32_t> arguments,
                   const std::string &text, VokObject object) {
    // Asked again because RecordDrawing can also be called directly, without the check in
    // RecordGraphicsCall.
    if (!state.RecordsCalls()) return;
    DrawingCall call;
    call.graphics = state.Id(graphics);
    call.operation = service;
    call.arguments = arguments;
    call.text = text;
    // The object may also be a string, so the kind is tested before its id is stored as a picture.
    if (const ObjectRecord *o = state.Find(object); o != nullptr && o->kind == ObjectKind::Picture)
        call.picture = o->id;
    // Without a live record the call is still logged, with target and colour left at their
    // defaults.
    if (record != nullptr) {
        call.target = state.Id(record->graphics.target);
        call.colour = record->graphics.foreColor;
    }
    state.drawingCalls.push_back(std::move(call));
}

const std::string &StringArgument(Host::State &state, VokString text, const char *service) {
    // Nil is answered before Expect, so it does not count as a violation.
    if (text == nullptr) return EmptyText();
    ObjectRecord *r = state.Expect(text, ObjectKind::String, service);
    return r != nullptr ? r->bytes : EmptyText();
}

// This is a reference to the live log, so later calls and ClearDrawingCalls change what the caller
// sees.
const std::vector<DrawingCall> &Host::DrawingCalls() const { return state_->drawingCalls; }
void Host::ClearDrawingCalls() { state_->drawingCalls.clear(); }
uint64_t Host::PicturesDrawn() const { return state_->picturesDrawn; }

}  // namespace vok::host
