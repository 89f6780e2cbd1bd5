#include "turn_angle.h"

#include <cmath>

namespace vok::rotation {

// Why fmod gives what the loops would give: fmod is exact. While |a| < 2^56
// the spacing of doubles near a is at most 8, which divides 360, so every
// step a - 360 (or a + 360 up to the last one) is exact and the loops stop at
// the exact remainder, in [0, 360) for a >= 0 or in [-360, 0) for a < 0; the
// only step that can round is that final addition of 360 to a negative
// remainder, which is repeated here as the same double addition. Beyond 2^56
// the loops would take more than 10^14 steps, and from 2^62 on a step no
// longer changes the value at all, so the exact remainder is the answer
// there.
bool ReduceTurnAngle(double degrees, double *reduced) {
    if (!std::isfinite(degrees)) return false;
    double remainder = std::fmod(degrees, 360.0);  // exact, with the sign of `degrees`
    if (remainder < 0.0) remainder += 360.0;
    if (remainder == 0.0) remainder = 0.0;  // -0.0 from a negative multiple of 360
    *reduced = remainder;
    return true;
}

}  // namespace vok::rotation
