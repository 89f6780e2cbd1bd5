/*
 * Fills the pixel entry slots, then picks the locked-result variant by host version: 4.5 gives
 * Building, 5.0 and above Returning.
 */
#include "vok/pixels/pixel_access.h"

#include "vok/pixels/host_access.h"
#include "vok/pixels/result.h"

namespace vok::pixels {

ResultVariant ResultVariantFor(double hostVersion) {
    return hostVersion < 5.0 ? ResultVariant::Building : ResultVariant::Returning;
}

void PreparePixelAccess(double hostVersion) {
    FillEagerPixelSlots();
    ChooseLockedResultVariant(ResultVariantFor(hostVersion));
}

}  // namespace vok::pixels
