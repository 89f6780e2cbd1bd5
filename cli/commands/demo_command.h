// vok demo: every demo entry whose method is registered, run on the built-in
// pictures, with the results and an index.html gallery written to a folder.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"

namespace vok::cli {

// A word as a POSIX shell reads it back unchanged: quoted when it holds
// anything but letters, digits and , . / _ + - = :.
std::string ShellWord(const std::string &word);

// "vok call METHOD WORD... [-o OUTPUT]", shell-quoted.
std::string CallCommandLine(const std::string &method, const std::vector<std::string> &words,
                            const std::string &output);

// Runs vok demo; returns kExitSuccess, or the worst exit code of a failed
// entry (kExitAudit when the host's audit found a problem).
int RunDemo(const Options &options, std::ostream &out, std::ostream &err);

}  // namespace vok::cli
