// Calls a plug-in entry point with arguments laid out by their declared kinds,
// and reads the result back by the declared result kind. Works on the 32-bit
// Windows build (cdecl, every argument on the stack) and on x86-64 System V.
#pragma once

#include <vector>

#include "vok/host/value.h"

namespace vok::host {

// Calls `entry` with `arguments` (their kinds fixed how each is passed) and
// returns a Value of `resultKind`. Throws std::invalid_argument when the call
// shape is beyond what the invoker supports (more than 12 words or 4 doubles).
Value InvokeEntry(void *entry, const std::vector<Value> &arguments, ValueKind resultKind);

}  // namespace vok::host
