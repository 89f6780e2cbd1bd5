// The host's drawing log as the calendar tests read it: the drawing
// operations alone (lines, rectangles, ovals, texts, picture copies, bold
// switches), each with the fore colour in force, without the measurements
// and setters between them; and a paint's log split by where it drew.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "vok/host/host.h"

namespace vok::test {

// One drawing operation: "Line", "Rect", "FillRect", "Oval", "Text",
// "Picture" or "Bold", with the call's integer arguments. The colour is the
// fore colour in force for lines, rectangles, ovals and texts, 0 otherwise.
struct Drawn {
    std::string op;
    std::vector<int32_t> args;
    VokColor colour = 0;
    std::string text;  // the text drawn
    bool operator==(const Drawn &o) const {
        return op == o.op && args == o.args && colour == o.colour && text == o.text;
    }
};
std::ostream &operator<<(std::ostream &out, const Drawn &d);

Drawn LineOp(int32_t x1, int32_t y1, int32_t x2, int32_t y2, VokColor colour);
Drawn PointOp(int32_t x, int32_t y, VokColor colour);  // a line from a pixel to itself
Drawn RectOp(int32_t x, int32_t y, int32_t width, int32_t height, VokColor colour);
Drawn FillOp(int32_t x, int32_t y, int32_t width, int32_t height, VokColor colour);
Drawn OvalOp(int32_t x, int32_t y, int32_t width, int32_t height, VokColor colour);
Drawn TextOp(const std::string &text, int32_t x, int32_t y, VokColor colour);
Drawn BoldOp(bool bold);
Drawn PictureOp(int32_t x, int32_t y, int32_t width, int32_t height);  // source (0, 0, w, h)

// The drawing operations of `calls`, in order.
std::vector<Drawn> Drawing(const std::vector<host::DrawingCall> &calls);
// Only those of kind `op`.
std::vector<Drawn> Only(const std::vector<Drawn> &drawn, const std::string &op);

// A paint's log by where each call drew: onto the control's surface, into the
// header picture (the source of the first picture copy onto the surface) and
// into the grid picture (the second).
struct PaintLog {
    std::vector<host::DrawingCall> control;
    std::vector<host::DrawingCall> header;
    std::vector<host::DrawingCall> grid;
    int64_t headerPicture = 0;  // object ids; 0 when the paint copied no such picture
    int64_t gridPicture = 0;
};
PaintLog SplitPaint(const std::vector<host::DrawingCall> &calls, int64_t surface);

}  // namespace vok::test
