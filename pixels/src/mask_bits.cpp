#include "vok/pixels/mask_bits.h"

#include "vok/pixels/direct_lock.h"
#include "vok/pixels/host_access.h"
#include "vok/pixels/row_layout.h"

namespace vok::pixels {

// The mask's description stays locked together with its memory until
// ReleaseMaskBits: a host may back the described memory only while the
// description is held (a section picture's packed copy, say), so the rows are
// never read after the description has been given back.
const uint8_t *LockMaskBits(VokPicture mask, int32_t minimumWidth, int32_t minimumHeight,
                            MaskBits *bits) {
    *bits = MaskBits{};
    if (mask == nullptr) return nullptr;
    PictureDescription description;
    if (!DescribePicture(mask, &description)) return nullptr;
    if (description.width < minimumWidth || description.height < minimumHeight) {
        UnlockDescription(mask);
        return nullptr;
    }
    void *memory =
        description.pictureType != VOK_PICTURE_TYPE_SECTION ? description.pictureData : nullptr;
    auto *base = memory != nullptr ? static_cast<uint8_t *>(GlobalLock(memory)) : nullptr;
    if (base == nullptr) {
        UnlockDescription(mask);
        return nullptr;
    }
    RowLayout rows;
    const uint64_t blockBytes = GlobalSize(memory);
    const uint64_t offset = PackedPixelOffset(1);
    const bool usable = blockBytes >= offset &&
                        reinterpret_cast<const BITMAPINFOHEADER *>(base)->biBitCount == 1 &&
                        MeasureRows(*reinterpret_cast<const BITMAPINFOHEADER *>(base), description,
                                    base + offset, blockBytes - offset, &rows);
    if (!usable) {
        GlobalUnlock(memory);
        UnlockDescription(mask);
        return nullptr;
    }
    bits->picture = mask;
    bits->description = description;
    bits->firstRow = rows.firstRow;
    bits->rowStride = rows.rowStride;
    bits->width = rows.width;
    bits->height = rows.height;
    return bits->firstRow;
}

void ReleaseMaskBits(const MaskBits &bits) {
    if (bits.picture == nullptr) return;
    GlobalUnlock(bits.description.pictureData);
    UnlockDescription(bits.picture);
}

}  // namespace vok::pixels
