/*
 * Starts the vok binary that lies beside the running executable, waits for it to end and gathers
 * its exit code and output. The child's three standard streams are opened on files, not pipes, so
 * it can write any amount without blocking while the parent only waits. The captures are read
 * after waitpid, when they are complete, and before the temporary folder goes out of scope.
 */
#include "vok_pipe_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>

#include "cli_test_files.h"

extern char **environ;

namespace vok::test {

PipeResult RunVokPiped(const std::vector<std::string> &arguments, const std::string &inputPath,
                       const std::string &outputPath) {
    TempFolder capture;
    const std::string outPath = outputPath.empty() ? capture.File("stdout") : outputPath;
    const std::string errPath = capture.File("stderr");
    char self[PATH_MAX] = {};
    // readlink adds no terminating zero, so the path's length comes from n.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder(self, n > 0 ? size_t(n) : 0);
    const std::string vok = folder.substr(0, folder.find_last_of('/')) + "/vok";
    std::vector<std::string> words = {vok};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // argv points into the strings of words, which must not change until the spawn is done.
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, vok.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + vok);
    int status = 0;
    waitpid(pid, &status, 0);

    PipeResult result;
    // A signal death maps as in a shell: SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (outputPath.empty()) result.out = ReadBytes(outPath);
    std::vector<uint8_t> err = ReadBytes(errPath);
    result.err.assign(err.begin(), err.end());
    return result;
}

}  // namespace vok::test
