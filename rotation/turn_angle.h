// The angle of a turn, reduced to the range in which the turn routines are
// chosen.
#pragma once

namespace vok::rotation {

// Reduces `degrees` as repeated subtraction of 360.0 while the angle is at
// least 360, then repeated addition of 360.0 while it is negative, would
// (every step rounded in double precision), but in constant time. The answer
// lies in [0, 360]: it is 360 only when a tiny negative angle plus 360 rounds
// up to 360, as the last addition would. Answers false for an infinite or NaN
// angle, which no number of steps reduces.
bool ReduceTurnAngle(double degrees, double *reduced);

}  // namespace vok::rotation
