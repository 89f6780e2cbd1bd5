// What every graphics service does first: find the live Graphics it was
// given and record the call, in the host's service log and in its drawing
// log; and where a graphics' drawing coordinates land on its target.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "service_table.h"
#include "state.h"
#include "text_engine.h"

namespace vok::host {

// One empty string for every call that has no text.
inline const std::string &EmptyText() {
    static const std::string empty;
    return empty;
}

// The live Graphics `graphics`, or null after a violation naming `service`.
ObjectRecord *LiveGraphics(Host::State &state, VokGraphics graphics, const char *service);
// The live picture a live graphics draws into, or null after a violation.
ObjectRecord *TargetOf(Host::State &state, const ObjectRecord &graphics, const char *service);

// Logs one call on `graphics` (whose record is `record`, null when it is not
// a live graphics): the service log gets the graphics' id, the id of the
// call's object argument (a picture or a string) when it has one, then
// `arguments`; the drawing log gets what RecordDrawing adds.
// The arguments are a list and nothing is looked up or copied while the host
// records nothing (asked here, inline, as every drawing call comes through).
void LogGraphicsCall(Host::State &state, VokGraphics graphics, const ObjectRecord *record,
                     const char *service, std::initializer_list<int32_t> arguments,
                     const std::string &text, VokObject object);
inline void RecordGraphicsCall(Host::State &state, VokGraphics graphics, const ObjectRecord *record,
                               const char *service, std::initializer_list<int32_t> arguments,
                               const std::string &text = EmptyText(), VokObject object = nullptr) {
    if (state.RecordsCalls())
        LogGraphicsCall(state, graphics, record, service, arguments, text, object);
}
// Adds a DrawingCall to the drawing log only, with the fore colour in force
// now; its `picture` is the object argument's id when that is a picture.
void RecordDrawing(Host::State &state, VokGraphics graphics, const ObjectRecord *record,
                   const char *service, std::initializer_list<int32_t> arguments,
                   const std::string &text = EmptyText(), VokObject object = nullptr);

// Target pixel of a drawing coordinate (see GraphicsData).
inline int64_t PixelX(const GraphicsData &g, int32_t x) {
    return int64_t{x} - g.originX + g.shiftX;
}
inline int64_t PixelY(const GraphicsData &g, int32_t y) {
    return int64_t{y} - g.originY + g.shiftY;
}

// The graphics' font; its name is a view of the graphics' own string, valid
// while the font is not set again.
inline FontRequest FontOf(const GraphicsData &g) { return {g.font, g.textSize, g.bold}; }

// The bytes of a string argument: nil is the empty string; anything but a
// live string is a violation naming `service` and answers "". The answer is
// the string's own bytes (or a shared empty string), valid until the string
// is changed or freed: read them within the service call.
const std::string &StringArgument(Host::State &state, VokString text, const char *service);

// Text services (graphics_text_services.cpp).
void AddGraphicsTextServices(ServiceTable &table);

}  // namespace vok::host
