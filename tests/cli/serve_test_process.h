// A vok serve started for a test: the built vok beside the test executable,
// on 127.0.0.1 and a free port, serving a gallery folder of the test's own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "cli_test_files.h"

namespace vok::test {

class ServeProcess {
public:
    // Starts `vok serve --port 0 --out GALLERY` plus `extra`, where GALLERY
    // holds an index.html (so no demo runs), and reads the address from the
    // first line it prints. Throws std::runtime_error when it does not start.
    explicit ServeProcess(const std::vector<std::string> &extra = {});
    // Stops it with SIGINT unless Stop ran.
    ~ServeProcess();
    ServeProcess(const ServeProcess &) = delete;
    ServeProcess &operator=(const ServeProcess &) = delete;

    int port() const { return port_; }
    const std::string &firstLine() const { return firstLine_; }
    const TempFolder &gallery() const { return gallery_; }

    // Sends `signal`, waits for the exit; returns the exit code (128 + the
    // signal's number when a signal ended it). Stdout after the first line
    // and stderr are kept.
    int Stop(int signal);
    std::string out() const;  // after Stop: everything printed on stdout
    std::string err() const;  // after Stop: everything printed on stderr

private:
    TempFolder gallery_, capture_;
    pid_t pid_ = 0;
    int port_ = 0;
    std::string firstLine_, rest_;
    int outFd_ = -1;  // the read end of its stdout
    int exitCode_ = -1;
    bool stopped_ = false;
};

// Sends `bytes` to 127.0.0.1:`port` as they are and returns the server's
// answer: one whole response, or what came before it closed the connection
// (or 10 seconds passed).
std::string RawExchange(int port, const std::string &bytes);

}  // namespace vok::test
