// Loading plug-in libraries. Each is loaded from a private copy, so a second
// host in the same process gets the library with fresh state, as if the
// application had started again.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "state.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace vok::host {

namespace {
#ifdef _WIN32
// Copies a plug-in library to a temporary file of its own, loads the copy and runs its entry
// function with Host::Resolve, through which the plug-in finds services. The small helpers hide
// the differences between Windows and the dlopen platforms. LoadPlugin adds each library to the
// state's list, LoadPluginFolder does so for a folder in name order, and UnloadPlugins later
// closes the libraries and deletes the copies.
constexpr const char *kExtension = ".dll";
#else
constexpr const char *kExtension = ".so";
#endif

// Both kinds of slash end the folder part, and only the last extension is dropped: "a/Foo.bar.so"
// gives "Foo.bar".
std::string BaseName(const std::string &path) {
    size_t slash = path.find_last_of("/\\");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

bool CopyFile(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    // An empty source also answers false, because inserting no characters sets the stream's fail
    // bit.
    return static_cast<bool>(out);
}

std::string TempFolder() {
#ifdef _WIN32
    char path[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, path);
    // GetTempPathA ends the path with a backslash, so callers can append a file name directly on
    // either platform.
    return std::string(path, n);
#else
    const char *t = getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/";
#endif
}

// The process id keeps running processes apart and the counter keeps loads within one apart, as in
// "vokhost-123-0-Foo.so". A repeated path would make the system hand back the module already
// loaded.
std::string PrivateCopyPath(const std::string &name) {
    static unsigned counter = 0;
#ifdef _WIN32
    unsigned long pid = GetCurrentProcessId();
#else
    unsigned long pid = static_cast<unsigned long>(getpid());
#endif
    return TempFolder() + "vokhost-" + std::to_string(pid) + "-" + std::to_string(counter++) + "-" +
           name + kExtension;
}

void *OpenLibrary(const std::string &path, std::string &error) {
#ifdef _WIN32
    HMODULE m = LoadLibraryA(path.c_str());
    if (!m) error = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void *>(m);
#else
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL
    // keeps one plug-in's symbols from satisfying another's.
    void *m = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m) error = dlerror();
    return m;
#endif
}

void *FindSymbol(void *module, const char *name) {
#ifdef _WIN32
    return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(module), name));
#else
    return dlsym(module, name);
#endif
}

void CloseLibrary(void *module) {
#ifdef _WIN32
    FreeLibrary(reinterpret_cast<HMODULE>(module));
#else
    dlclose(module);
#endif
}
}  // namespace

const LoadedPlugin &Host::LoadPlugin(const std::string &path) {
    State &s = *state_;
    std::ifstream probe(path, std::ios::binary);
    if (!probe) throw HostError(path + ": cannot open the plug-in library");
    PluginLibrary lib;
    lib.info.path = path;
    lib.info.name = BaseName(path);
    lib.privateCopy = PrivateCopyPath(lib.info.name);
    if (!CopyFile(path, lib.privateCopy))
        throw HostError(path + ": cannot copy the plug-in library");
    std::string error;
    lib.module = OpenLibrary(lib.privateCopy, error);
    if (lib.module == nullptr) {
        std::remove(lib.privateCopy.c_str());
        throw HostError(path + ": cannot load: " + error);
    }
    auto main = reinterpret_cast<PluginMainFunction>(FindSymbol(lib.module, "REALPluginMain"));
    if (main == nullptr) {
        CloseLibrary(lib.module);
        std::remove(lib.privateCopy.c_str());
        throw HostError(path + ": not a plug-in (no REALPluginMain)");
    }
    s.plugins.push_back(std::move(lib));
    // The library is in the list and marked as loading before its entry function runs, so services
    // called from there can tell which plug-in is calling; -1 means none is.
    s.loadingPlugin = static_cast<int>(s.plugins.size()) - 1;
    main(&Host::Resolve);
    s.loadingPlugin = -1;
    return s.plugins.back().info;
}

void Host::LoadPluginFolder(const std::string &folder) {
    std::vector<std::string> names;
#ifdef _WIN32
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*.dll").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) throw HostError(folder + ": no plug-in libraries");
    do names.push_back(found.cFileName);
    while (FindNextFileA(h, &found));
    FindClose(h);
#else
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) throw HostError(folder + ": cannot open the plug-in folder");
    while (dirent *e = readdir(dir)) {
        std::string n = e->d_name;
        // Names starting with "lib" are skipped, so "Foo.so" is loaded and "libFoo.so" is not.
        if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0 && n.rfind("lib", 0) != 0)
            names.push_back(n);
    }
    closedir(dir);
#endif
    // Directory order varies between systems; sorting makes the load order repeatable.
    std::sort(names.begin(), names.end());
    for (const auto &n : names) LoadPlugin(folder + "/" + n);
}

void UnloadPlugins(Host::State &state) {
    // Last loaded, first closed. Each library is closed before its copy is removed, since Windows
    // does not delete a loaded DLL.
    for (auto it = state.plugins.rbegin(); it != state.plugins.rend(); ++it) {
        if (it->module) CloseLibrary(it->module);
        std::remove(it->privateCopy.c_str());
    }
    state.plugins.clear();
}

}  // namespace vok::host
