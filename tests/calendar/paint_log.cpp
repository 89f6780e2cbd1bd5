/*
 * Turns the host's raw drawing calls into short records that tests can compare, and splits one
 * paint's calls by target. Drawing looks each call up in a fixed table and drops what the table
 * doesn't hold. The builders, such as LineOp and TextOp, make expected records of the same shape,
 * so two lists compare with == and operator<< prints them when they differ. SplitPaint works on
 * the raw calls, whose parts a test then passes to Drawing.
 */
#include "paint_log.h"

#include <iomanip>
#include <map>

namespace vok::test {

namespace {
// The drawing services and how the tests name them; whether the fore colour
// belongs to the operation.
struct OpName {
    const char *op;
    // False makes Drawing store colour 0, as BoldOp and PictureOp do, so a fore colour left over
    // from earlier calls can't spoil a comparison.
    bool coloured;
};
const std::map<std::string, OpName> kOps = {
    {"RuntimeGraphicsDrawLine", {"Line", true}},
    {"RuntimeGraphicsDrawRect", {"Rect", true}},
    {"RuntimeGraphicsFillRect", {"FillRect", true}},
    {"RuntimeGraphicsFillOval", {"Oval", true}},
    {"RuntimeGraphicsDrawString", {"Text", true}},
    {"RuntimeGraphicsDrawPicture", {"Picture", false}},
    {"graphicsBoldSetter", {"Bold", false}},
};
}  // namespace

std::ostream &operator<<(std::ostream &out, const Drawn &d) {
    out << d.op << "(";
    for (size_t i = 0; i < d.args.size(); ++i) out << (i ? ", " : "") << d.args[i];
    out << ")";
    if (!d.text.empty()) out << " \"" << d.text << "\"";
    // The width holds for one output only, but hex stays in force on the stream, hence the closing
    // std::dec. Colour 0x11 prints as 0x000011.
    return out << " 0x" << std::hex << std::setw(6) << std::setfill('0') << d.colour << std::dec;
}

Drawn LineOp(int32_t x1, int32_t y1, int32_t x2, int32_t y2, VokColor colour) {
    return {"Line", {x1, y1, x2, y2}, colour, {}};
}
Drawn PointOp(int32_t x, int32_t y, VokColor colour) { return LineOp(x, y, x, y, colour); }
Drawn RectOp(int32_t x, int32_t y, int32_t width, int32_t height, VokColor colour) {
    return {"Rect", {x, y, width, height}, colour, {}};
}
Drawn FillOp(int32_t x, int32_t y, int32_t width, int32_t height, VokColor colour) {
    return {"FillRect", {x, y, width, height}, colour, {}};
}
Drawn OvalOp(int32_t x, int32_t y, int32_t width, int32_t height, VokColor colour) {
    return {"Oval", {x, y, width, height}, colour, {}};
}
Drawn TextOp(const std::string &text, int32_t x, int32_t y, VokColor colour) {
    return {"Text", {x, y, 0}, colour, text};
}
Drawn BoldOp(bool bold) { return {"Bold", {0, bold ? 1 : 0}, 0, {}}; }
Drawn PictureOp(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Equal source and destination sizes mean an unscaled copy: PictureOp(1, 32, 133, 110) expects
    // the arguments 1, 32, 133, 110, 0, 0, 133, 110.
    return {"Picture", {x, y, width, height, 0, 0, width, height}, 0, {}};
}

std::vector<Drawn> Drawing(const std::vector<host::DrawingCall> &calls) {
    std::vector<Drawn> drawn;
    for (const auto &c : calls) {
        auto it = kOps.find(c.operation);
        if (it == kOps.end()) continue;
        const OpName &name = it->second;
        drawn.push_back({name.op, c.arguments, name.coloured ? c.colour : 0,
                         c.operation == "RuntimeGraphicsDrawString" ? c.text : std::string()});
    }
    return drawn;
}

std::vector<Drawn> Only(const std::vector<Drawn> &drawn, const std::string &op) {
    std::vector<Drawn> kept;
    for (const auto &d : drawn)
        if (d.op == op) kept.push_back(d);
    return kept;
}

PaintLog SplitPaint(const std::vector<host::DrawingCall> &calls, int64_t surface) {
    PaintLog log;
    for (const auto &c : calls) {
        if (c.target != surface || c.operation != "RuntimeGraphicsDrawPicture") continue;
        (log.headerPicture == 0 ? log.headerPicture : log.gridPicture) = c.picture;
        // An id of 0 means not found yet, so the first copy fills the header's id and the second
        // the grid's. Stopping here keeps a third copy from replacing the grid's id.
        if (log.gridPicture != 0) break;
    }
    // This needs a second pass, because calls that draw into a picture can come before the copy
    // that reveals its id.
    for (const auto &c : calls) {
        if (c.target == surface) log.control.push_back(c);
        // Without the test for 0, a paint that copied no picture would collect the calls whose
        // target is 0 here.
        if (c.target != 0 && c.target == log.headerPicture) log.header.push_back(c);
        if (c.target != 0 && c.target == log.gridPicture) log.grid.push_back(c);
    }
    return log;
}

}  // namespace vok::test
