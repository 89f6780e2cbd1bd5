// What every request of vok serve works with: the one host, the lock that
// lets one request at a time use it, the command line, and the limits that
// requests are held to.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "command_line.h"
#include "vok/host/host.h"

namespace vok::cli {

struct ServeContext {
    ServeContext(host::Host &h, const Options &o) : host(h), options(o) {}

    host::Host &host;        // every plug-in loaded once; owned by the serve command
    std::mutex hostMutex;    // held for every use of `host`: requests reach it one at a time
    const Options &options;  // what vok serve was given (plug-ins, host version, --max-pixels)
    std::filesystem::path galleryFolder;  // the demo's output, served under /gallery/
    size_t maxUploadBytes = 64u << 20;    // a request body larger than this gets 413
    // When the server started: the host's tick count follows the real time
    // since then, so that a person's double click is one.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // Run once the server has stopped, with hostMutex held, before the
    // host's audit: each page releases the host objects it still holds.
    std::vector<std::function<void()>> releaseAtStop;
};

}  // namespace vok::cli
