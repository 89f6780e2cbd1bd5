/*
 * Creates the host with the requested version and loads its plug-ins from the given folder, or by
 * default from one located relative to the executable.
 */
#include "host_session.h"

#include <unistd.h>

#include <climits>

#include "cli_error.h"

namespace vok::cli {

std::string DefaultPluginFolder() {
    char path[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink gives a length and no terminator. On failure the string is empty and the folder
    // becomes "./../plugins"; /opt/bin/vok gives "/opt/bin/../plugins".
    std::string executable(path, n > 0 ? size_t(n) : 0);
    size_t slash = executable.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : executable.substr(0, slash);
    return folder + "/../plugins";
}

std::string PluginFolderFor(const Options &options) {
    return options.pluginFolder.empty() ? DefaultPluginFolder() : options.pluginFolder;
}

std::unique_ptr<host::Host> StartHost(const Options &options) {
    host::HostConfig config;
    config.version = options.hostVersion;
    auto host = std::make_unique<host::Host>(config);
    const std::string folder = PluginFolderFor(options);
    try {
        host->LoadPluginFolder(folder);
    } catch (const host::HostError &error) {
        // The host's messages start with the path at fault.
        throw CliError(kExitUsage, error.what());
    }
    // A folder that loads without error but yields no plug-ins is refused too.
    if (host->plugins().empty()) throw FileError(folder, "no plug-in libraries in this folder");
    return host;
}

}  // namespace vok::cli
