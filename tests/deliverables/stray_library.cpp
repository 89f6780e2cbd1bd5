// A library that breaks both rules the plug-in check enforces: it exports a
// second function and needs the shared C++ runtime. The check must reject it.
#include <stdexcept>

#ifdef _WIN32
#define STRAY_EXPORT __declspec(dllexport)
#else
#define STRAY_EXPORT __attribute__((visibility("default")))
#endif

extern "C" STRAY_EXPORT void REALPluginMain(void *) {}

extern "C" STRAY_EXPORT int VokStrayExport(int value) {
    if (value < 0) throw std::runtime_error("negative");
    return value + 1;
}
