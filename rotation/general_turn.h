// The geometry of a turn by an angle other than 0, 90, 180 and 270 degrees:
// the single-precision cosine and sine, and the result that holds the whole
// turned picture.
#pragma once

#include <cstdint>

namespace vok::rotation {

struct GeneralTurn {
    float cosine = 1.0f;  // of the angle, rounded to single precision
    float sine = 0.0f;
    double xmin = 0.0;  // smallest turned x of the four source corners
    double ymin = 0.0;  // smallest turned y
    int32_t width = 0;  // of the result
    int32_t height = 0;
};

// Plans the turn of a sourceWidth x sourceHeight picture by `degrees` (already
// reduced). The forward turn maps a storage point (x, y) to
// (x c - y s, x s + y c); the result spans the turned corners plus one pixel,
// truncated toward zero. Answers false when that size does not fit a positive
// 32-bit integer (the host could not make such a picture). REQUIRES: both
// sizes positive.
bool PlanGeneralTurn(int32_t sourceWidth, int32_t sourceHeight, double degrees, GeneralTurn *turn);

// The source position that result pixel (x, y) takes its colour from:
// X = x + xmin, Y = y + ymin, sx = X c + Y s, sy = Y c - X s, in double
// precision. Row terms are formed once per result row.
struct SourcePosition {
    double x;
    double y;
};
struct TurnRowTerms {
    double ys;  // Y s
    double yc;  // Y c
};
inline TurnRowTerms RowTerms(const GeneralTurn &turn, int32_t y) {
    const double Y = y + turn.ymin;
    return {Y * static_cast<double>(turn.sine), Y * static_cast<double>(turn.cosine)};
}
inline SourcePosition PositionInRow(const GeneralTurn &turn, const TurnRowTerms &row, int32_t x) {
    const double X = x + turn.xmin;
    return {X * static_cast<double>(turn.cosine) + row.ys,
            row.yc - X * static_cast<double>(turn.sine)};
}

}  // namespace vok::rotation
