// What the fast forms of the scaling routines share: the byte conversion
// and the box schedule of a line.
#pragma once

#include <cstdint>
#include <vector>

namespace vok::effects3 {

// ChannelByte without the library call std::trunc becomes on SSE2: clamping
// first and converting (which truncates) gives the same byte for every
// double but NaN, which no formula here produces.
inline uint8_t Byte(double value) {
    return static_cast<uint8_t>(static_cast<int32_t>(value < 0.0     ? 0.0
                                                     : value > 255.0 ? 255.0
                                                                     : value));
}

// trunc(v × w) for a byte v and 0 <= w <= 1, as the integer the rule adds.
inline int32_t Part(uint8_t v, double w) { return static_cast<int32_t>(v * w); }

// Where the boxes of a line of `inCount` pixels shrunk to `outCount` close:
// closes[i] is true when pixel i closes a box, with the part `inside` of it
// that belongs to the closing box and the part `beyond` that starts the
// next; `last` is pos after the last pixel, the width of the final partial
// box. The same pos arithmetic as the plain rule.
struct BoxSchedule {
    double ratio = 1.0;
    std::vector<uint8_t> closes;
    std::vector<double> inside, beyond;
    double last = 0.0;
};

inline BoxSchedule ScheduleBoxes(int32_t inCount, int32_t outCount) {
    BoxSchedule schedule;
    schedule.ratio = static_cast<double>(inCount) / outCount;
    schedule.closes.assign(inCount, 0);
    schedule.inside.assign(inCount, 0.0);
    schedule.beyond.assign(inCount, 0.0);
    double pos = 0.0;
    for (int32_t i = 0; i < inCount; ++i) {
        pos += 1.0;
        if (pos < schedule.ratio) continue;
        const double e = pos - schedule.ratio;
        schedule.closes[i] = 1;
        schedule.inside[i] = 1.0 - e;
        schedule.beyond[i] = e;
        pos = e;
    }
    schedule.last = pos;
    return schedule;
}

}  // namespace vok::effects3
