// vok serve: the suite in a browser. An HTTP server on the loopback address
// (unless --host says otherwise) with one host that every request uses.
#pragma once

#include <ostream>

#include "command_line.h"

namespace vok::cli {

// Runs the server until Ctrl-C (SIGINT) or SIGTERM; returns the exit code.
int RunServe(const Options &options, std::ostream &out, std::ostream &err);

}  // namespace vok::cli
