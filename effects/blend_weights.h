// The two weights of Blend, from the clamped opacity: keep for the source,
// take for the fill, each in 256ths. Header-only, so the tests compile the
// same code that the plug-in runs.
#pragma once

#include <cstdint>

namespace vok::effects {

struct BlendWeights {
    int32_t keep = 256;
    int32_t take = 0;
};

// Opacity above 1.0 counts as 1.0, below 0.0 (and NaN, which has no place
// between the two) as 0.0.
inline double ClampOpacity(double opacity) {
    if (opacity > 1.0) return 1.0;
    if (opacity >= 0.0) return opacity;
    return 0.0;
}

// Reference: keep = (1.0 - o) x 256 and take = o x 256, in extended
// precision (a 64-bit significand), truncated toward zero.
// REQUIRES: 0.0 <= o <= 1.0.
inline BlendWeights BlendWeightsReference(double o) {
    const long double keep = (1.0L - o) * 256.0L;
    const long double take = static_cast<long double>(o) * 256.0L;
    return {static_cast<int32_t>(keep), static_cast<int32_t>(take)};
}

// The same weights without long double arithmetic, so that they do not
// depend on the x87 precision control (which a 32-bit Windows host may have
// set to 53 bits). o x 256 is exact in doubles. 1 - o is exact with a 64-bit
// significand unless o < 2^-8; there it rounds to 1.0 exactly when
// o <= 2^-65 (the tie goes to 1.0, whose significand is even), and to no
// other multiple of 1/256. So keep is 256 - take when o x 256 is whole or o
// is that small, and 255 - take otherwise. REQUIRES: 0.0 <= o <= 1.0.
inline BlendWeights BlendWeightsFor(double o) {
    const double scaled = o * 256.0;
    const int32_t take = static_cast<int32_t>(scaled);
    const bool keepIsWhole = scaled == static_cast<double>(take) || o <= 0x1p-65;
    return {keepIsWhole ? 256 - take : 255 - take, take};
}

}  // namespace vok::effects
