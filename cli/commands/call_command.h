// vok call: one registered global method, arguments converted from words by
// their declared types, the result written to a file or printed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "arguments.h"
#include "command_line.h"
#include "vok/host/host.h"

namespace vok::cli {

struct CallRequest {
    std::string method;
    std::vector<std::string> words;  // one per declared parameter
    std::string output;              // where a picture result goes; empty for other results
};

// The format a picture result is written in: `format` (--format) for
// standard output ("-"), else the output file's extension. Throws a usage
// CliError when standard output has no format or a file is given one.
ImageFormat OutputFormatOf(const std::string &output, const std::string &format);

// Checks a request against the method's declaration before anything is made:
// the method exists, the number of words, at most one picture read from
// standard input ("-"), and that a picture result has an output file of a
// known format, or "-" with a --format (and only a picture result has one).
// Returns the method. Throws a usage CliError.
// `format` is what --format names, empty when not given.
const host::RegisteredMethod &CheckCallRequest(const host::Host &host, const CallRequest &request,
                                               const std::string &format = "");

// Runs one call in a loaded host: converts the words, calls the method,
// writes a picture result to request.output (standard output for "-") or
// prints another result on
// `out`, and releases every object it made, the result included. Returns
// kExitSuccess, or kExitNilResult after writing "METHOD returned nil" on
// `err`. Throws CliError for bad words, files and host failures.
int PerformCall(ArgumentContext &context, const CallRequest &request, std::ostream &out,
                std::ostream &err);

// Prints every problem that the host's audit finds as "vok: host audit: ..."
// on `err`; returns their number.
size_t ReportAudit(const host::Host &host, std::ostream &err);

// Runs vok call with its own host; returns the exit code.
int RunCall(const Options &options, std::ostream &out, std::ostream &err);

}  // namespace vok::cli
