/*
 * Keeps the host's resolver for lookups by name; until one is stored, lookups give null.
 */
#include "vok/frame/resolver.h"

namespace vok::frame {
namespace {
HostResolver g_resolver = nullptr;
}

void StoreResolver(HostResolver resolver) { g_resolver = resolver; }

void *LookUpService(const char *name) { return g_resolver != nullptr ? g_resolver(name) : nullptr; }

}  // namespace vok::frame
