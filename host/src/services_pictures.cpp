// Picture services: new pictures, descriptions and their locks, and pictures
// rebuilt from a packed DIB.
//
// A packed picture is described as a global-memory handle. A DIB-section
// picture is described as the section (type 7) when asked with
// REALLockPictureDescription; through lockPictureDescription it is described
// as a packed copy in global memory, copied back into the section when the
// last description lock is released.
#include <cstring>

#include "picture_memory.h"
#include "service_table.h"
#include "state.h"

namespace vok::host {

namespace {
// Creates pictures, lends out their pixel memory through descriptions, and rebuilds a picture from
// packed memory the host already holds. Both lock services count into the same descriptionLocks,
// which one unlock service counts down. A section picture gets its packedCopy at the first packed
// lock; later locks share it until the count is back at zero. PictureAt leads from a raw address
// to a live picture, so that a rebuild takes its sizes from the host's record.
Host::State &S() { return Host::Current()->state(); }
constexpr size_t kHeaderBytes = 40;

VokPicture newPicture(int32_t width, int32_t height, int32_t depth) {
    Host::State &s = S();
    s.LogCall("newPicture", {width, height, depth});
    // The filter can refuse a picture before anything is created; the caller then gets nil.
    if (s.newPictureFilter && !s.newPictureFilter(width, height, depth)) return nullptr;
    const PictureDefaults &d = Host::Current()->config().newPictures;
    PictureRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.depth = depth;
    recipe.storage = d.storage;
    recipe.bottomUp = d.bottomUp;
    recipe.fill = d.fill;
    // Extra row bytes apply only to packed pictures with a nonzero default stride: a stride of 12
    // with 4 extra bytes becomes 16. Otherwise recipe.stride keeps its initial value.
    int32_t stride = DefaultStride(width, depth);
    if (stride != 0 && d.extraRowBytes > 0 && d.storage == PictureStorage::PackedDib)
        recipe.stride = stride + d.extraRowBytes;
    return CreatePicture(s, recipe, nullptr);  // nil for sizes or depths the host refuses
}

// Overwrites d completely, so nothing the caller left in it survives. A section picture described
// as packed yields its packedCopy, which has to be made before this call.
void Describe(ObjectRecord &r, PictureDescription &d, bool asSection) {
    PictureData &p = r.picture;
    d = PictureDescription{};
    d.width = p.width;
    d.height = p.height;
    if (asSection) {
        d.pictureType = VOK_PICTURE_TYPE_SECTION;
        d.pictureData = p.section;
    } else {
        d.pictureType = Host::Current()->config().packedPictureType;
        d.pictureData = p.storage == PictureStorage::PackedDib ? p.global : p.packedCopy;
    }
    // Runs last, so that the override can change what was set above.
    if (p.descriptionOverride) p.descriptionOverride(d);
}

void lockPictureDescription(VokPicture picture, PictureDescription *description) {
    Host::State &s = S();
    s.LogCall("lockPictureDescription", {s.Id(picture)});
    ObjectRecord *r = s.Expect(picture, ObjectKind::Picture, "lockPictureDescription");
    if (r == nullptr || description == nullptr) {
        if (description == nullptr) s.Violation("lockPictureDescription: null description");
        return;
    }
    PictureData &p = r->picture;
    // A nested lock finds the copy already there and gets the same handle, so pixels written
    // through it are not overwritten from the section.
    if (p.storage == PictureStorage::DibSection && p.packedCopy == nullptr) {
        // The section's bytes go straight into the copy.
        p.packedCopy = GlobalAlloc(GMEM_MOVEABLE, PackedByteCount(p));
        // Moveable memory has an address only while it is locked. The lock is dropped again at
        // once, so that the lock count tested on release holds the caller's locks alone.
        if (auto *base =
                p.packedCopy ? static_cast<uint8_t *>(GlobalLock(p.packedCopy)) : nullptr) {
            WritePictureBytes(*r, base);
            GlobalUnlock(p.packedCopy);
        }
    }
    ++p.descriptionLocks;
    Describe(*r, *description, false);
}

VokBoolean REALLockPictureDescription(VokPicture picture, PictureDescription *description,
                                      int32_t type) {
    Host::State &s = S();
    s.LogCall("REALLockPictureDescription", {s.Id(picture), type});
    ObjectRecord *r = s.Expect(picture, ObjectKind::Picture, "REALLockPictureDescription");
    if (r == nullptr || description == nullptr) return 0;
    // Only a section can be described as a section; anything else is refused
    // and the caller falls back to lockPictureDescription.
    if (type != VOK_PICTURE_TYPE_SECTION || r->picture.storage != PictureStorage::DibSection)
        return 0;
    // A section lock counts like a packed one, so while it is held an existing packedCopy is not
    // yet written back.
    ++r->picture.descriptionLocks;
    Describe(*r, *description, true);
    return 1;
}

void unlockPictureDescription(VokPicture picture) {
    Host::State &s = S();
    s.LogCall("unlockPictureDescription", {s.Id(picture)});
    ObjectRecord *r = s.Expect(picture, ObjectKind::Picture, "unlockPictureDescription");
    if (r == nullptr) return;
    PictureData &p = r->picture;
    // Refused before the decrement: a count of -1 would make the next lock end at 0 instead of 1.
    if (p.descriptionLocks <= 0) {
        s.Violation("unlockPictureDescription: picture #" + std::to_string(r->id) +
                    " is not locked");
        return;
    }
    // A picture locked only as a section has no copy, so just its count changes.
    if (--p.descriptionLocks == 0 && p.packedCopy != nullptr) {
        if (GlobalFlags(p.packedCopy) & GMEM_LOCKCOUNT)
            s.Violation("unlockPictureDescription: picture #" + std::to_string(r->id) +
                        " unlocked while its memory is still locked");
        const uint8_t *base = PackedAddress(p.packedCopy);
        // The pixels follow the header and, at depth 1, two colour entries of 4 bytes: they start
        // at byte 48 there, else at 40. With stride 12 and height 10, 120 bytes go back.
        size_t pixelBytes = static_cast<size_t>(p.stride) * static_cast<size_t>(p.height);
        if (base != nullptr)
            std::memcpy(p.sectionBits, base + kHeaderBytes + (p.depth == 1 ? 8 : 0), pixelBytes);
        while (GlobalFlags(p.packedCopy) & GMEM_LOCKCOUNT) GlobalUnlock(p.packedCopy);
        GlobalFree(p.packedCopy);
        // The next packed lock makes a fresh copy only if this is null, and PictureAt would
        // otherwise look into freed memory.
        p.packedCopy = nullptr;
    }
}

// The picture whose packed memory starts at `dib`, or null.
ObjectRecord *PictureAt(Host::State &s, const void *dib) {
    // Looks through the live objects one by one. Both handles are compared, because a section
    // picture's packed memory is its packedCopy.
    for (auto &[address, r] : s.live) {
        if (r->kind != ObjectKind::Picture) continue;
        for (HGLOBAL g : {r->picture.global, r->picture.packedCopy})
            if (g != nullptr && PackedAddress(g) == dib) return r;
    }
    return nullptr;
}

VokPicture REALBuildPictureFromDIB(void *dib, VokBoolean flag) {
    Host::State &s = S();
    s.LogCall("REALBuildPictureFromDIB", {flag});
    if (dib == nullptr) {
        s.Violation("REALBuildPictureFromDIB: null DIB");
        return nullptr;
    }
    // Only memory the host handed out can be trusted for its size.
    ObjectRecord *source = PictureAt(s, dib);
    if (source == nullptr) {
        s.Violation("REALBuildPictureFromDIB: not the packed memory of a host picture");
        return nullptr;
    }
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, kHeaderBytes);
    const PictureData &p = source->picture;
    // The caller could have written to the header, so it must still agree with the record. A
    // stride of 12 and a height of 10 need a biSizeImage of 120.
    if (h.biBitCount != p.depth || h.biWidth != p.width ||
        h.biSizeImage != static_cast<DWORD>(p.stride) * static_cast<DWORD>(p.height)) {
        s.Violation("REALBuildPictureFromDIB: header does not match the memory");
        return nullptr;
    }
    PictureRecipe recipe;
    recipe.width = p.width;
    recipe.height = p.height;
    recipe.depth = p.depth;
    // A positive DIB height means the bottom row comes first, a negative one the top row; only the
    // sign is used here.
    recipe.bottomUp = h.biHeight > 0;
    recipe.stride = p.stride;
    const uint8_t *bytes = static_cast<const uint8_t *>(dib);
    size_t offset = kHeaderBytes;
    if (p.depth == 1) {
        std::memcpy(recipe.colorTable, bytes + offset, 8);
        offset += 8;
    }
    return CreatePictureCopying(s, recipe, bytes + offset);
}
}  // namespace

// Functions are stored as untyped addresses, so the compiler does not notice when a changed
// signature no longer suits the callers.
void AddPictureServices(ServiceTable &t) {
    t["newPicture"] = reinterpret_cast<void *>(&newPicture);
    t["lockPictureDescription"] = reinterpret_cast<void *>(&lockPictureDescription);
    t["unlockPictureDescription"] = reinterpret_cast<void *>(&unlockPictureDescription);
    t["REALLockPictureDescription"] = reinterpret_cast<void *>(&REALLockPictureDescription);
    t["REALBuildPictureFromDIB"] = reinterpret_cast<void *>(&REALBuildPictureFromDIB);
}

}  // namespace vok::host
