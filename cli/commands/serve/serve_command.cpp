#include "serve_command.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "call_command.h"
#include "cli_error.h"
#include "demo_command.h"
#include "host_session.h"
#include "serve_calendar.h"
#include "serve_context.h"
#include "serve_http.h"
#include "serve_http_files.h"
#include "serve_methods.h"

namespace vok::cli {

namespace {

bool IsLoopback(const std::string &address) {
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

// "127.0.0.1:8080", or "[::1]:8080" for an IPv6 address.
std::string HostAndPort(const std::string &address, int port) {
    const bool v6 = address.find(':') != std::string::npos;
    return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

// Makes the gallery with vok demo when the folder has no index.html yet; a
// gallery that cannot be made is reported on `err` and left out.
// The demo's own lines go to `err` in one summary line: stdout's first line
// is the server's address, which scripts read.
void EnsureGallery(const Options &options, std::ostream &err) {
    const std::filesystem::path folder = options.outFolder;
    std::error_code error;
    if (std::filesystem::is_regular_file(folder / "index.html", error)) return;
    err << "vok serve: making the gallery in " << folder.string() << " (vok demo --out "
        << ShellWord(folder.string()) << ")" << std::endl;
    std::ostringstream printed;
    try {
        const int code = RunDemo(options, printed, err);
        if (code != kExitSuccess)
            err << "vok serve: vok demo ended with exit status " << code
                << "; the gallery shows what it made" << std::endl;
    } catch (const CliError &error) {
        // The other pages work without it: serve them, and say why the
        // gallery is missing.
        err << "vok serve: no gallery: " << error.what() << std::endl;
    }
}

// The signals that stop the server, blocked in every thread (the server's
// threads inherit the mask) and taken by one watcher thread with sigwait, so
// that stopping runs as ordinary code and not in a signal handler.
sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

class StopWatcher {
public:
    explicit StopWatcher(httplib::Server &server) : server_(server) {
        sigset_t set = StopSignals();
        pthread_sigmask(SIG_BLOCK, &set, &previous_);
        thread_ = std::thread([this, set] {
            int signal = 0;
            sigwait(&set, &signal);
            if (done_) return;
            stopped_by_signal_ = true;
            // The server stops only once it is listening: a signal that
            // comes between binding and listening (a client that reads the
            // address line and stops the server at once) would find nothing
            // to stop, and the server would listen for ever. So stop again
            // until the listening has ended.
            while (!done_) {
                server_.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    // Ends the watcher (with SIGTERM aimed at it alone when no signal came)
    // and gives the thread its old signal mask back.
    ~StopWatcher() {
        done_ = true;
        if (!stopped_by_signal_) pthread_kill(thread_.native_handle(), SIGTERM);
        thread_.join();
        // A second Ctrl-C pressed while stopping stays pending; take it, so
        // that unblocking does not end the process before the audit.
        sigset_t pending;
        sigpending(&pending);
        for (int s : {SIGINT, SIGTERM}) {
            if (sigismember(&pending, s)) {
                sigset_t one;
                sigemptyset(&one);
                sigaddset(&one, s);
                int taken = 0;
                sigwait(&one, &taken);
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

private:
    httplib::Server &server_;
    sigset_t previous_;
    std::thread thread_;
    std::atomic<bool> done_{false};
    std::atomic<bool> stopped_by_signal_{false};
};

void ConfigureServer(httplib::Server &server, ServeContext &context) {
    // A body above the limit gets 413. httplib reads such a body and throws
    // it away before answering; a client that asks first (Expect:
    // 100-continue, as curl does for large bodies) gets the 413 at once and
    // sends nothing.
    server.set_payload_max_length(context.maxUploadBytes);
    const size_t limit = context.maxUploadBytes;
    server.set_expect_100_continue_handler(
        [limit](const httplib::Request &request, httplib::Response &response) {
            const std::string length = request.get_header_value("Content-Length");
            const bool digits = !length.empty() && length.size() <= 19 &&
                                length.find_first_not_of("0123456789") == std::string::npos;
            if (digits && std::stoull(length) <= limit) return 100;
            response.status = digits ? 413 : 400;
            response.set_content(digits ? "413 request too large\n" : "400 malformed request\n",
                                 "text/plain; charset=utf-8");
            return response.status;
        });
    // Errors the routes did not answer themselves (no route, a request too
    // large, a malformed request line) get a one-line message.
    server.set_error_handler([](const httplib::Request &, httplib::Response &response) {
        if (!response.body.empty()) return;
        std::string message = "request failed";
        switch (response.status) {
            case 400:
                message = "malformed request";
                break;
            case 404:
                message = "no such page";
                break;
            case 405:
                message = "method not allowed";
                break;
            case 413:
                message = "request too large";
                break;
            case 414:
                message = "request URI too long";
                break;
        }
        response.set_content(std::to_string(response.status) + " " + message + "\n",
                             "text/plain; charset=utf-8");
    });
    server.set_exception_handler(
        [](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
            SendError(response, 500, "internal error");
        });
}

}  // namespace

int RunServe(const Options &options, std::ostream &out, std::ostream &err) {
    if (!options.positionals.empty())
        throw UsageError("serve takes no arguments, only options (see vok --help)");
    if (!IsLoopback(options.bindAddress))
        err << "vok serve: warning: listening on " << options.bindAddress
            << ", not only on this machine: anyone who can reach it can use the server. "
               "An SSH tunnel is safer: ssh -L 8080:127.0.0.1:8080 HOST"
            << std::endl;
    EnsureGallery(options, err);

    auto host = StartHost(options);
    ServeContext context(*host, options);
    context.galleryFolder = options.outFolder;
    httplib::Server server;
    ConfigureServer(server, context);
    AddFileRoutes(server, context);
    AddCalendarRoutes(server, context);
    AddMethodRoutes(server, context);

    int port = options.port;
    {
        StopWatcher watcher(server);
        const bool bound = port == 0 ? (port = server.bind_to_any_port(options.bindAddress)) > 0
                                     : server.bind_to_port(options.bindAddress, port);
        if (!bound)
            throw CliError(kExitUsage, "serve: cannot listen on " +
                                           HostAndPort(options.bindAddress, options.port) +
                                           " (in use, or not an address of this machine)");
        out << "vok serve: http://" << HostAndPort(options.bindAddress, port) << "/" << std::endl;
        out << "vok serve: Ctrl-C stops the server" << std::endl;
        server.listen_after_bind();
    }
    std::lock_guard<std::mutex> lock(context.hostMutex);
    for (auto &release : context.releaseAtStop) release();
    out << "vok serve: stopped" << std::endl;
    if (ReportAudit(*host, err) > 0) return kExitAudit;
    return kExitSuccess;
}

}  // namespace vok::cli
