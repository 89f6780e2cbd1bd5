// EnsurePictureBits and EnsurePictureCompatible: a picture of a wanted depth.
// A source that already has it is returned itself, with one added
// reference; any other is drawn by the host into a new picture of the same
// size. Neither method touches pixel bytes or reports progress.
#include <cstring>

#include "methods.h"
#include "vok/frame/host_services.h"
#include "vok/pixels/host_access.h"
#include "vok/pixels/row_layout.h"
#include "vok/win32.h"

namespace vok::effects {
namespace {

// The host rectangle holds 16-bit values: a larger side would be drawn, and
// the new picture made, at a wrong size.
constexpr int32_t kLargestDrawableSide = 32767;

enum class DepthReading { Known, Unreadable, Unlockable };

// The depth behind a description: from the section's dsBmih for type 7, from
// the packed DIB's header (locked and unlocked again at once) otherwise. Type
// 0, and a section that GetObjectA does not describe, are Unreadable; packed
// memory that cannot be locked, or is too small for a header, is Unlockable.
DepthReading ReadDepth(const PictureDescription &description, uint32_t *depth) {
    if (description.pictureType == VOK_PICTURE_TYPE_UNREADABLE) return DepthReading::Unreadable;
    if (description.pictureType == VOK_PICTURE_TYPE_SECTION) {
        DIBSECTION section{};
        const int wanted = static_cast<int>(sizeof section);
        if (description.pictureData == nullptr ||
            GetObjectA(description.pictureData, wanted, &section) != wanted)
            return DepthReading::Unreadable;
        *depth = section.dsBmih.biBitCount;
        return DepthReading::Known;
    }
    void *memory = description.pictureData;
    const void *base = memory != nullptr ? GlobalLock(memory) : nullptr;
    if (base == nullptr) return DepthReading::Unlockable;
    const bool holdsHeader = GlobalSize(memory) >= pixels::kBitmapHeaderBytes;
    if (holdsHeader) {
        BITMAPINFOHEADER header;
        std::memcpy(&header, base, sizeof header);
        *depth = header.biBitCount;
    }
    GlobalUnlock(memory);
    return holdsHeader ? DepthReading::Known : DepthReading::Unlockable;
}

bool IsDrawableSide(int32_t side) { return side >= 1 && side <= kLargestDrawableSide; }

// newPicture (width, height, depth) with `src` drawn into it at (0, 0), full
// size, through pluginPictureGraphicsGetter, REALGraphicsDC and
// drawPicturePrimitive; the graphics is released again. Answers the new
// picture with its one reference, or nil with nothing held: a conversion that
// the host cannot draw (no graphics, no drawing context, no
// drawPicturePrimitive) would otherwise hand back an empty picture as if it
// were the source. `src` is borrowed.
VokPicture DrawIntoNewPicture(VokPicture src, int32_t width, int32_t height, int32_t depth) {
    if (frame::g_drawPicturePrimitiveSlot.Get() == nullptr) return nullptr;
    const VokHostRect rectangle{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
    VokPicture picture = frame::NewPicture(width, height, depth);
    if (picture == nullptr) return nullptr;
    VokGraphics graphics = frame::PictureGraphics(picture);
    void *context = graphics != nullptr ? frame::GraphicsDC(graphics) : nullptr;
    if (context == nullptr) {
        if (graphics != nullptr) pixels::UnlockObject(graphics);
        pixels::UnlockObject(picture);
        return nullptr;
    }
    frame::DrawPicturePrimitive(context, src, &rectangle);
    pixels::UnlockObject(graphics);
    return picture;
}

// `src` itself, with one added reference, when its depth can be read and
// qualifies(depth) holds; otherwise a new picture of `newDepth` drawn from it.
// Nil for a nil source, one the host does not describe (it lacks both
// description services, so there is no size to draw at), packed memory that
// cannot be locked, a side outside 1 .. 32767 when a redraw is needed (a
// side of 0 or less has nothing to draw), or a redraw that fails. The
// description lock is given back before anything is created.
template <typename Qualifies>
VokPicture ReturnOrRedraw(VokPicture src, int32_t newDepth, Qualifies &&qualifies) {
    if (src == nullptr) return nullptr;
    PictureDescription description;
    if (!pixels::DescribePictureAsSection(src, &description) &&
        !pixels::DescribePicture(src, &description))
        return nullptr;

    uint32_t depth = 0;
    const DepthReading reading = ReadDepth(description, &depth);
    if (reading == DepthReading::Unlockable) {
        pixels::UnlockDescription(src);
        return nullptr;
    }
    if (reading == DepthReading::Known && qualifies(depth)) {
        pixels::UnlockDescription(src);
        pixels::LockObject(src);
        return src;
    }
    const int32_t width = description.width, height = description.height;
    pixels::UnlockDescription(src);
    if (!IsDrawableSide(width) || !IsDrawableSide(height)) return nullptr;
    return DrawIntoNewPicture(src, width, height, newDepth);
}

}  // namespace

VokPicture EnsurePictureBits(VokPicture src, int32_t depth) {
    return ReturnOrRedraw(
        src, depth, [depth](uint32_t actual) { return static_cast<int64_t>(actual) == depth; });
}

VokPicture EnsurePictureCompatible(VokPicture src) {
    return ReturnOrRedraw(src, 32, [](uint32_t actual) { return actual == 24 || actual == 32; });
}

}  // namespace vok::effects
