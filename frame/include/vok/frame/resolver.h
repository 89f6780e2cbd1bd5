// The HostResolver handed to REALPluginMain, stored once for the library.
#pragma once

#include "vok/plugin_abi.h"

namespace vok::frame {

// Stores the resolver; called once from REALPluginMain.
void StoreResolver(HostResolver resolver);

// The host's entry point for `name`, or null (also before a resolver is stored).
void *LookUpService(const char *name);

}  // namespace vok::frame
