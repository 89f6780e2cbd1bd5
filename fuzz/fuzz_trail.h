// Whether a calendar target keeps its trail of operations and the texts of
// its checks, which it prints with a finding.
#pragma once

#include <cstdlib>

namespace vok::fuzz {

// VOK_FUZZ_TRACE set: every operation is printed as it runs.
inline bool Tracing() {
    static const bool tracing = std::getenv("VOK_FUZZ_TRACE") != nullptr;
    return tracing;
}

// Where the trail is kept: in the replay drivers, and under libFuzzer only
// when tracing. Building its texts was a tenth of a libFuzzer run; a finding
// there names its input, whose replay prints the trail.
inline bool Noting() {
#ifdef VOK_LIBFUZZER
    return Tracing();
#else
    return true;
#endif
}

}  // namespace vok::fuzz
