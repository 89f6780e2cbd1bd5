// The one error type of the vok command: a message for stderr and the exit
// code it stands for. main prints "vok: " followed by the message.
#pragma once

#include <stdexcept>
#include <string>

namespace vok::cli {

// Exit codes of the command, for people and for scripts.
enum ExitCode : int {
    kExitSuccess = 0,
    kExitNilResult = 1,  // the called method returned nil
    kExitUsage = 2,      // bad usage, or an unreadable or corrupt file
    kExitAudit = 3,      // the host found a protocol problem, or the host failed
};

class CliError : public std::runtime_error {
public:
    CliError(int exitCode, const std::string &message)
        : std::runtime_error(message), exitCode_(exitCode) {}
    int exitCode() const { return exitCode_; }

private:
    int exitCode_;
};

// Bad usage: unknown command, option, method or argument text.
inline CliError UsageError(const std::string &message) { return CliError(kExitUsage, message); }

// A file that cannot be read, written or decoded: "PATH: FAULT".
inline CliError FileError(const std::string &path, const std::string &fault) {
    return CliError(kExitUsage, path + ": " + fault);
}

}  // namespace vok::cli
