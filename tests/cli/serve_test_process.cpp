/*
 * Runs the vok program found beside the test executable as a child process serving a temporary
 * gallery, and sends it raw bytes over loopback. The constructor returns once the child has
 * printed its address line, from which the port is taken. Stop then signals the child, drains its
 * stdout and reaps it, so the full output and the exit status exist only after that call. Stderr
 * goes to a file and can be read at any time.
 */
#include "serve_test_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>

extern char **environ;

namespace vok::test {

namespace {

// For /a/b/tests this gives /a/b. If the link cannot be read the result is empty. readlink adds no
// terminator, so the string is built from the count it returns.
std::string TestExecutableFolder() {
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self(path, n > 0 ? size_t(n) : 0);
    return self.substr(0, self.find_last_of('/'));
}

std::string FileText(const std::string &path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

ServeProcess::ServeProcess(const std::vector<std::string> &extra) {
    const std::string index = "<!doctype html><title>test gallery</title>gallery of the test\n";
    WriteBytes(gallery_.File("index.html"), std::vector<uint8_t>(index.begin(), index.end()));
    const std::string vok = TestExecutableFolder() + "/vok";
    std::vector<std::string> words = {vok, "serve", "--port", "0", "--out", gallery_.path()};
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<char *> argv;
    // The pointers lead into the strings of words, which must not change or go away before the
    // spawn.
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The actions run in this order in the child: the write end has to be copied to stdout before
    // it is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    const std::string errPath = capture_.File("stderr");
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = posix_spawn(&pid_, vok.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this end open, the read loop in Stop would never see the end of the
    // output.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        throw std::runtime_error("cannot start " + vok);
    }
    // The first line now; the rest is read at Stop.
    char c = 0;
    while (read(pipeEnds[0], &c, 1) == 1 && c != '\n') firstLine_ += c;
    // Set before the check below, because Stop reads from it and closes it.
    outFd_ = pipeEnds[0];
    const size_t colon = firstLine_.rfind(':');
    if (firstLine_.rfind("vok serve: http://127.0.0.1:", 0) != 0 || colon == std::string::npos) {
        // The destructor does not run when a constructor throws, so the child has to be ended and
        // reaped here.
        Stop(SIGKILL);
        throw std::runtime_error("vok serve did not start: " + firstLine_ + " " + err());
    }
    // The last colon stands before the port, and stoi ends at the slash: ":40123/" gives 40123.
    port_ = std::stoi(firstLine_.substr(colon + 1));
}

ServeProcess::~ServeProcess() {
    if (!stopped_) Stop(SIGINT);
}

int ServeProcess::Stop(int signal) {
    // A second call returns the stored status, so the destructor and a test may both ask, and a
    // reaped pid is never signalled.
    if (stopped_) return exitCode_;
    stopped_ = true;
    kill(pid_, signal);
    // Read stdout to its end while it stops, so it never blocks on a full pipe.
    char buffer[4096];
    ssize_t n;
    while ((n = read(outFd_, buffer, sizeof buffer)) > 0) rest_.append(buffer, size_t(n));
    close(outFd_);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Death by a signal gives 128 plus its number, so an unhandled SIGINT gives 130 and cannot
    // pass for a clean exit with 0.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitCode_;
}

std::string ServeProcess::out() const { return firstLine_ + "\n" + rest_; }
std::string ServeProcess::err() const { return FileText(capture_.File("stderr")); }

std::string RawExchange(int port, const std::string &bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        throw std::runtime_error("connect failed");
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL, a server that closes early would end the test process with
        // SIGPIPE.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // A failed send still goes on to the reading, since the server may have answered before it
        // took all the bytes.
        if (n <= 0) break;
        sent += size_t(n);
    }
    // Until the server closes, or one whole answer (head and the body its
    // Content-Length gives) is in.
    std::string answer;
    pollfd wanted{fd, POLLIN, 0};
    char buffer[4096];
    // The ten seconds apply to each wait, not to the whole exchange. When they run out, the caller
    // gets what has arrived, perhaps nothing.
    while (poll(&wanted, 1, 10000) > 0) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, size_t(n));
        const size_t head = answer.find("\r\n\r\n");
        const size_t length = answer.find("Content-Length: ");
        // The length must stand before the blank line, so the same words in a body do not count.
        // With the blank line at 60 and a length of 22, the answer is whole at 86 bytes.
        if (head != std::string::npos && length != std::string::npos && length < head &&
            answer.size() >= head + 4 + std::stoul(answer.substr(length + 16)))
            break;
    }
    close(fd);
    return answer;
}

}  // namespace vok::test
