/*
 * Picks the object data offset by host version; readers get 24 until SetObjectDataOffset runs.
 */
#include "vok/frame/host_version.h"

#include "vok/frame/host_services.h"

namespace vok::frame {
namespace {
int32_t g_objectDataOffset = 24;
}

double HostVersion() {
    if (auto entry = g_REALGetRBVersionSlot.Get()) return entry();
    return 0.0;
}

int32_t ObjectDataOffsetFor(double hostVersion) {
    // Both bounds are exclusive: 5.2 gives 28, while 5.0 and 5.5 give 24.
    return (hostVersion > 5.0 && hostVersion < 5.5) ? 28 : 24;
}

int32_t ObjectDataOffset() { return g_objectDataOffset; }

void SetObjectDataOffset(double hostVersion) {
    g_objectDataOffset = ObjectDataOffsetFor(hostVersion);
}

}  // namespace vok::frame
