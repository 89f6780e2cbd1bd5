// What a fuzz target does when it finds something wrong: say what, and stop
// the process so that libFuzzer (or the replay driver's caller) sees a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vok::fuzz {

[[noreturn]] inline void Fail(const std::string &what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void Check(bool condition, const std::string &what) {
    if (!condition) Fail(what);
}

}  // namespace vok::fuzz
