/*
 * Locates built plug-ins relative to the running test executable and manages the host's lifetime
 * for the fixture. Paths start from the executable's folder, so they do not depend on the working
 * directory. StartHost creates the host first and then loads plug-ins in list order; TearDown must
 * read the audit while that host still exists, and only then destroys it.
 */
#include "support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

namespace vok::test {

namespace {
std::string ExecutableFolder() {
#ifdef _WIN32
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/"));
#else
    char path[PATH_MAX] = {};
    // readlink writes no terminator and returns a length, or -1 on failure, so the string is built
    // from the count and a failure gives an empty folder.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string s(path, n > 0 ? static_cast<size_t>(n) : 0);
    return s.substr(0, s.find_last_of('/'));
#endif
}
}  // namespace

std::string PluginFolder() { return ExecutableFolder() + "/../plugins"; }

std::string PluginPath(const std::string &name) {
#ifdef _WIN32
    return PluginFolder() + "/" + name + ".dll";
#else
    return PluginFolder() + "/" + name + ".so";
#endif
}

std::string TestPluginPath(const std::string &name) {
#ifdef _WIN32
    return ExecutableFolder() + "/../test-plugins/" + name + ".dll";
#else
    return ExecutableFolder() + "/../test-plugins/" + name + ".so";
#endif
}

void HostTest::StartHost(const host::HostConfig &config, const std::vector<std::string> &plugins) {
    host_ = std::make_unique<host::Host>(config);
    for (const auto &name : plugins) host_->LoadPlugin(PluginPath(name));
}

void HostTest::TearDown() {
    if (host_ && !auditChecked_) {
        auto problems = host_->AuditProblems();
        for (const auto &p : problems) ADD_FAILURE() << "host audit: " << p;
    }
    host_.reset();
}

}  // namespace vok::test
