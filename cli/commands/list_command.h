// vok list: every loaded plug-in with what it registered.
#pragma once

#include <ostream>
#include <string>

#include "command_line.h"
#include "vok/host/host.h"

namespace vok::cli {

// The listing of a loaded host, in registration order: for each plug-in its
// methods, interfaces (with their methods), classes and controls (with their
// properties, methods and events).
std::string FormatPluginListing(const host::Host &host);

// Runs vok list; returns the exit code.
int RunList(const Options &options, std::ostream &out);

}  // namespace vok::cli
