// What a host-based fuzz target checks once an input has released everything
// it made.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vok/host/host.h"

namespace vok::fuzz {

// The host's audit, and its live objects against `baseline` (those alive once
// the plug-ins were loaded; with none, no object may be alive), as one
// message; empty when all is clean.
inline std::string ProblemsAfterRelease(const host::Host &host, size_t baseline) {
    std::vector<std::string> problems = host.AuditProblems(baseline == 0);
    if (baseline != 0 && host.LiveObjectCount() != baseline)
        problems.push_back(std::to_string(host.LiveObjectCount()) + " objects alive, " +
                           std::to_string(baseline) + " before the input");
    if (problems.empty()) return {};
    std::string all = "host audit once everything is released:";
    for (const auto &p : problems) all += "\n  " + p;
    return all;
}

}  // namespace vok::fuzz
