// Where the fuzz targets find the built plug-ins, and how their hosts' private
// plug-in copies are kept mapped under libFuzzer.
#pragma once

#include <limits.h>
#include <unistd.h>

#ifdef VOK_LIBFUZZER
#include <dlfcn.h>
#include <link.h>
#endif

#include <cstring>
#include <string>

namespace vok::fuzz {

// The folder of the built plug-ins: ../plugins beside this executable's folder.
inline std::string PluginFolder() {
    char path[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.find_last_of('/')) + "/../plugins";
}

// libFuzzer keeps reading the coverage counters of every library it has seen
// loaded, so the plug-ins' private copies that a host loads (named
// .../vokhost-...) must stay mapped when the host unloads them: each is made
// undeletable. Call after loading; does nothing outside libFuzzer.
inline void KeepPluginCopiesMapped() {
#ifdef VOK_LIBFUZZER
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *) {
            const char *name = info->dlpi_name;
            if (name != nullptr && std::strstr(name, "/vokhost-") != nullptr) {
                if (void *again = dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
                    dlclose(again);
            }
            return 0;
        },
        nullptr);
#endif
}

}  // namespace vok::fuzz
