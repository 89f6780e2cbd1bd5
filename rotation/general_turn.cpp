#include "general_turn.h"

#include <algorithm>
#include <cmath>

namespace vok::rotation {

namespace {

constexpr double kFullTurnRadians = 6.283185307179586;

// A span of turned coordinates plus one pixel, truncated toward zero; false
// when it is not a positive 32-bit integer. The comparison comes before the
// conversion, which would be undefined for a value out of range.
bool SpanToSize(double low, double high, int32_t *size) {
    const double span = high - low + 1.0;
    if (!(span >= 1.0 && span < 2147483648.0)) return false;
    *size = static_cast<int32_t>(span);
    return true;
}

}  // namespace

bool PlanGeneralTurn(int32_t sourceWidth, int32_t sourceHeight, double degrees, GeneralTurn *turn) {
    const float radians = static_cast<float>(degrees * kFullTurnRadians / 360.0);
    const float c = static_cast<float>(std::cos(static_cast<double>(radians)));
    const float s = static_cast<float>(std::sin(static_cast<double>(radians)));
    const double W = sourceWidth;
    const double H = sourceHeight;

    // The turned corners (0, 0), (W, 0), (0, H) and (W, H). Wc, Ws and H c of
    // the last corner are rounded to single precision; the rest is double.
    const float Wc = static_cast<float>(W * c);
    const float Ws = static_cast<float>(W * s);
    const float Hc = static_cast<float>(H * c);
    const double xs[4] = {0.0, Wc, -H * s, Wc - H * s};
    const double ys[4] = {0.0, Ws, H * c, static_cast<double>(Hc) + Ws};

    const double xmin = *std::min_element(xs, xs + 4);
    const double xmax = *std::max_element(xs, xs + 4);
    const double ymin = *std::min_element(ys, ys + 4);
    const double ymax = *std::max_element(ys, ys + 4);

    GeneralTurn planned;
    planned.cosine = c;
    planned.sine = s;
    planned.xmin = xmin;
    planned.ymin = ymin;
    if (!SpanToSize(xmin, xmax, &planned.width) || !SpanToSize(ymin, ymax, &planned.height))
        return false;
    *turn = planned;
    return true;
}

}  // namespace vok::rotation
