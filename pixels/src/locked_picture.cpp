/*
 * Gives access to a picture's pixels through one LockedPicture, whether they lie in a DIB section
 * or in a packed DIB in global memory. LockPicture takes the description lock and then reaches the
 * memory, LockedRows measures the rows from what it stored, and UnlockPicture gives back what was
 * taken. A failed lock leaves nothing held and the struct cleared. CreateLockedResult chains these
 * steps for a new picture and leaves it locked on success.
 */
#include "vok/pixels/locked_picture.h"

#include <cstdlib>

#include "vok/frame/host_services.h"
#include "vok/pixels/host_access.h"

namespace vok::pixels {
namespace {

void ClearLock(LockedPicture *locked, VokPicture picture) {
    locked->picture = picture;
    locked->description = PictureDescription{};
    locked->pixelBits = nullptr;
    locked->lockedMemory = nullptr;
    locked->header = nullptr;
    locked->bitmapHandle = nullptr;
    locked->sectionInfo = DIBSECTION{};
}

// The section's header and pixels as GetObjectA reports them. The buffer is
// the platform's DIBSECTION (84 bytes on the 32-bit build); an answer shorter
// than that is a plain bitmap, which has no DIB header.
bool ReadSection(LockedPicture *locked) {
    locked->bitmapHandle = static_cast<HBITMAP>(locked->description.pictureData);
    const int wanted = static_cast<int>(sizeof(DIBSECTION));
    if (locked->bitmapHandle == nullptr ||
        GetObjectA(locked->bitmapHandle, wanted, &locked->sectionInfo) != wanted ||
        locked->sectionInfo.dsBm.bmBits == nullptr) {
        return false;
    }
    // The header points into this same struct, so a locked section must not be copied and its
    // original dropped: the copy's pointer would still lead to the old sectionInfo.
    locked->header = &locked->sectionInfo.dsBmih;
    locked->pixelBits = static_cast<uint8_t *>(locked->sectionInfo.dsBm.bmBits);
    return true;
}

bool LockPackedMemory(LockedPicture *locked) {
    void *memory = locked->description.pictureData;
    auto *base = memory != nullptr ? static_cast<uint8_t *>(GlobalLock(memory)) : nullptr;
    if (base == nullptr) return false;
    // A block shorter than a header is refused before biBitCount is read from it.
    if (GlobalSize(memory) < kBitmapHeaderBytes) {
        GlobalUnlock(memory);
        return false;
    }
    locked->lockedMemory = base;
    locked->header = reinterpret_cast<BITMAPINFOHEADER *>(base);
    // The first pixel byte, behind the colour table in a 1-bit bitmap.
    locked->pixelBits = base + PackedPixelOffset(locked->header->biBitCount);
    return true;
}

}  // namespace

bool LockPicture(VokPicture picture, LockedPicture *locked) {
    ClearLock(locked, picture);
    if (picture == nullptr) return false;
    bool described = DescribePictureAsSection(picture, &locked->description);
    if (!described) described = DescribePicture(picture, &locked->description);
    if (!described) return false;

    // IsSection() picks the branch, not which describing call succeeded.
    const bool locksMemory = locked->IsSection() ? ReadSection(locked) : LockPackedMemory(locked);
    if (!locksMemory) {
        // Either helper has left no memory lock behind when it fails, so only the description is
        // still held.
        UnlockDescription(picture);
        ClearLock(locked, picture);
        return false;
    }
    return true;
}

void UnlockPicture(LockedPicture *locked) {
    if (!locked->IsSection()) GlobalUnlock(locked->description.pictureData);
    UnlockDescription(locked->picture);
}

bool LockedRows(const LockedPicture &locked, RowLayout *rows) {
    if (locked.header == nullptr) return false;
    uint64_t available = 0;
    if (locked.IsSection()) {
        const BITMAP &bitmap = locked.sectionInfo.dsBm;
        if (bitmap.bmWidthBytes <= 0) return false;
        // Widened before the sign is dropped and before multiplying, so neither step overflows; 12
        // bytes per row and a height of -5 give 60.
        available = static_cast<uint64_t>(bitmap.bmWidthBytes) *
                    static_cast<uint64_t>(std::llabs(static_cast<long long>(bitmap.bmHeight)));
    } else {
        const uint64_t blockBytes = GlobalSize(locked.description.pictureData);
        const uint64_t offset = static_cast<uint64_t>(locked.pixelBits - locked.lockedMemory);
        // The subtraction is unsigned and would wrap to a huge size for a block that ends before
        // its pixels.
        if (blockBytes < offset) return false;
        available = blockBytes - offset;
    }
    return MeasureRows(*locked.header, locked.description, locked.pixelBits, available, rows);
}

// As CreateDirectResult: a result that cannot be locked, or whose rows are not
// what was asked for, is unlocked and released again and never written.
bool CreateLockedResult(int32_t width, int32_t height, uint32_t depth, LockedPicture *result,
                        RowLayout *rows) {
    VokPicture picture = frame::NewPicture(width, height, static_cast<int32_t>(depth));
    if (picture == nullptr) {
        ClearLock(result, nullptr);
        return false;
    }
    if (!LockPicture(picture, result)) {
        UnlockObject(picture);
        ClearLock(result, nullptr);
        return false;
    }
    if (!LockedRows(*result, rows) || rows->width != width || rows->height != height ||
        rows->depth != depth) {
        // Unlocking comes before ClearLock, which wipes the handle UnlockPicture needs.
        UnlockPicture(result);
        UnlockObject(picture);
        ClearLock(result, nullptr);
        return false;
    }
    return true;
}

}  // namespace vok::pixels
