#include "vok/pixels/direct_lock.h"

#include "vok/frame/host_services.h"
#include "vok/pixels/host_access.h"

namespace vok::pixels {

BITMAPINFOHEADER *LockDirect(VokPicture picture, PictureDescription *description) {
    if (picture == nullptr) {
        *description = PictureDescription{};
        return nullptr;
    }
    if (!DescribePicture(picture, description)) return nullptr;
    // A section handle is no global-memory handle: it is never passed to
    // GlobalLock.
    void *memory =
        description->pictureType != VOK_PICTURE_TYPE_SECTION ? description->pictureData : nullptr;
    auto *base = memory != nullptr ? static_cast<uint8_t *>(GlobalLock(memory)) : nullptr;
    if (base == nullptr) {
        UnlockDescription(picture);
        return nullptr;
    }
    if (GlobalSize(memory) < kBitmapHeaderBytes) {
        GlobalUnlock(memory);
        UnlockDescription(picture);
        return nullptr;
    }
    return reinterpret_cast<BITMAPINFOHEADER *>(base);
}

void UnlockDirect(VokPicture picture, const PictureDescription &description) {
    GlobalUnlock(description.pictureData);
    UnlockDescription(picture);
}

bool DirectRows(BITMAPINFOHEADER *header, const PictureDescription &description, RowLayout *rows) {
    if (header == nullptr) return false;
    const uint64_t blockBytes = GlobalSize(description.pictureData);
    const uint64_t offset = PackedPixelOffset(header->biBitCount);
    if (blockBytes < offset) return false;
    uint8_t *firstRow = reinterpret_cast<uint8_t *>(header) + offset;
    return MeasureRows(*header, description, firstRow, blockBytes - offset, rows);
}

// A result that the host made but that cannot be locked, or whose rows are not
// exactly what was asked for, is never written: it is unlocked and released
// again here, so the effect answers nil with nothing held.
bool CreateDirectResult(int32_t width, int32_t height, uint32_t depth, DirectResult *result) {
    *result = DirectResult{};
    VokPicture picture = frame::NewPicture(width, height, static_cast<int32_t>(depth));
    if (picture == nullptr) return false;
    BITMAPINFOHEADER *header = LockDirect(picture, &result->description);
    if (header == nullptr) {
        UnlockObject(picture);
        *result = DirectResult{};
        return false;
    }
    if (!DirectRows(header, result->description, &result->rows) || result->rows.width != width ||
        result->rows.height != height || result->rows.depth != depth) {
        UnlockDirect(picture, result->description);
        UnlockObject(picture);
        *result = DirectResult{};
        return false;
    }
    result->picture = picture;
    result->header = header;
    return true;
}

}  // namespace vok::pixels
