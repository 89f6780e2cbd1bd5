#include "vok/pixels/host_access.h"

#include "vok/frame/host_services.h"
#include "vok/frame/service_slot.h"

namespace vok::pixels {
namespace {
frame::EagerSlot<REALLockObjectFn> g_lockObjectSlot{"REALLockObject"};
frame::EagerSlot<REALUnlockObjectFn> g_unlockObjectSlot{"REALUnlockObject"};
frame::EagerSlot<REALLockPictureDescriptionFn> g_lockSectionDescriptionSlot{
    "REALLockPictureDescription"};
}  // namespace

void FillEagerPixelSlots() {
    g_lockObjectSlot.Fill();
    g_unlockObjectSlot.Fill();
    g_lockSectionDescriptionSlot.Fill();
}

// A host without REALLockObject or REALUnlockObject is not called through a
// null entry point: the reference change is skipped (at worst a working
// picture stays alive in such a host, which is better than a crash).
void LockObject(VokObject object) {
    if (auto entry = g_lockObjectSlot.Get()) entry(object);
}

void UnlockObject(VokObject object) {
    if (auto entry = g_unlockObjectSlot.Get()) entry(object);
}

bool DescribePicture(VokPicture picture, PictureDescription *description) {
    *description = PictureDescription{};
    auto entry = frame::g_lockPictureDescriptionSlot.Get();
    if (entry == nullptr) return false;
    entry(picture, description);
    return true;
}

bool DescribePictureAsSection(VokPicture picture, PictureDescription *description) {
    *description = PictureDescription{};
    auto entry = g_lockSectionDescriptionSlot.Get();
    if (entry == nullptr) return false;
    if (entry(picture, description, VOK_PICTURE_TYPE_SECTION) != 0) return true;
    *description = PictureDescription{};
    return false;
}

void UnlockDescription(VokPicture picture) { frame::UnlockPictureDescription(picture); }

}  // namespace vok::pixels
