// REALPluginMain: the only export of every plug-in library.
#include "vok/frame/plugin_content.h"
#include "vok/frame/resolver.h"
#include "vok/plugin_abi.h"

#ifdef _WIN32
#define VOK_EXPORT __declspec(dllexport)
#else
#define VOK_EXPORT __attribute__((visibility("default")))
#endif

extern "C" VOK_EXPORT void REALPluginMain(HostResolver resolver) {
    vok::frame::StoreResolver(resolver);
    // Looked up directly, once. A host without it is told nothing and still
    // gets the plug-in's records: calling a null entry point would crash it.
    if (auto announce = reinterpret_cast<RegisterPluginVersionFn>(
            resolver != nullptr ? resolver("RegisterPluginVersion") : nullptr)) {
        announce(vok::frame::kAnnouncedInterfaceVersion);
    }
    vok::frame::RegisterPluginContent();
}
