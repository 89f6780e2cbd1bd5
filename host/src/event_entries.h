// The entry points the host hands out for the program's event handlers.
//
// A plug-in raises an event by calling the entry point GetEventInstance gave
// it as a plain C function: entry(instance, a1, ..., aN) -> int32_t, with the
// event's N declared Integer arguments. The call carries no context, so there
// is one generated entry point per (event token, argument count); each one
// knows its token and hands the call to DeliverEvent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vok/plugin_abi.h"

namespace vok::host {

// Event tokens 1 to kMaxEventToken and argument counts 0 to kMaxEventArity
// have an entry point.
constexpr intptr_t kMaxEventToken = 256;
constexpr size_t kMaxEventArity = 4;

// The entry point for `token` with `arity` arguments, or null beyond the table.
void *EventEntry(intptr_t token, size_t arity);

// What every entry point does (services_controls.cpp): calls the program's
// handler of event `token` of `instance` with `arguments[0..count)`, records
// the raised event and returns the handler's answer (0 after a violation).
int32_t DeliverEvent(intptr_t token, VokObject instance, const int32_t *arguments, size_t count);

}  // namespace vok::host
