// A test plug-in built with the pixel layer like a deliverable, whose methods
// drive the parts of the layer that InvertPicture does not reach: the general
// lock (LockPicture, sections included), FinishLockedResult, the mask lock
// and the progress sink, each through the host as a real effect would.
#include <cstdint>

#include "vok/frame/host_services.h"
#include "vok/frame/host_version.h"
#include "vok/frame/plugin_content.h"
#include "vok/pixels/locked_picture.h"
#include "vok/pixels/mask_bits.h"
#include "vok/pixels/pixel_access.h"
#include "vok/pixels/progress.h"
#include "vok/pixels/progress_interface.h"
#include "vok/pixels/result.h"

namespace vok::frame {
const int32_t kAnnouncedInterfaceVersion = 5;
}

namespace {
using namespace vok::pixels;

// Flags answered by ProbeLockForm.
constexpr int32_t kLocked = 1;
constexpr int32_t kSectionForm = 2;          // IsSection, bitmapHandle set, no lockedMemory
constexpr int32_t kPackedForm = 4;           // lockedMemory set, header at its start
constexpr int32_t kPixelsWhereExpected = 8;  // bmBits, or 40/48 bytes after the header
constexpr int32_t kRowsUsable = 16;          // LockedRows accepted the picture

// Locks p with LockPicture and describes what it got; -1 when it cannot be locked.
int32_t ProbeLockForm(VokPicture p) {
    LockedPicture locked;
    if (!LockPicture(p, &locked)) return -1;
    int32_t flags = kLocked;
    if (locked.IsSection() && locked.bitmapHandle != nullptr && locked.lockedMemory == nullptr &&
        locked.header == &locked.sectionInfo.dsBmih) {
        flags |= kSectionForm;
        if (locked.pixelBits == locked.sectionInfo.dsBm.bmBits) flags |= kPixelsWhereExpected;
    }
    if (!locked.IsSection() && locked.lockedMemory != nullptr &&
        reinterpret_cast<uint8_t *>(locked.header) == locked.lockedMemory) {
        flags |= kPackedForm;
        if (locked.pixelBits == locked.lockedMemory + PackedPixelOffset(locked.header->biBitCount))
            flags |= kPixelsWhereExpected;
    }
    RowLayout rows;
    if (LockedRows(locked, &rows)) flags |= kRowsUsable;
    UnlockPicture(&locked);
    return flags;
}

// The row stride that LockedRows finds, or -1.
int32_t ProbeLockedStride(VokPicture p) {
    LockedPicture locked;
    if (!LockPicture(p, &locked)) return -1;
    RowLayout rows;
    const int32_t stride = LockedRows(locked, &rows) ? static_cast<int32_t>(rows.rowStride) : -1;
    UnlockPicture(&locked);
    return stride;
}

// A locked-form effect: the colour bytes of a 24- or 32-bit picture inverted
// into a new picture finished by FinishLockedResult.
VokPicture ProbeLockedInvert(VokPicture p, VokObject progress) {
    if (p == nullptr) return nullptr;
    const ProgressSink sink = ResolveProgressSink(progress);
    LockedPicture source;
    if (!LockPicture(p, &source)) return nullptr;
    RowLayout in;
    if (!LockedRows(source, &in) || in.bytesPerPixel == 0) {
        UnlockPicture(&source);
        return nullptr;
    }
    LockedPicture result;
    RowLayout out;
    if (!CreateLockedResult(in.width, in.height, in.depth, &result, &out)) {
        UnlockPicture(&source);
        return nullptr;
    }
    WalkRows(in.height, sink, in.height, [&](int32_t r) {
        const uint8_t *s = in.Row(r);
        uint8_t *d = out.Row(r);
        for (int32_t x = 0; x < in.width; ++x, s += in.bytesPerPixel, d += in.bytesPerPixel)
            for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(255 - s[k]);
    });
    UnlockPicture(&source);
    return FinishLockedResult(&result, in.height, sink);
}

// The mask bit at (column x, stored row) of a mask locked with LockMaskBits
// for the given minimum size; -1 when LockMaskBits refuses the mask.
int32_t ProbeMaskBit(VokPicture mask, int32_t minimumWidth, int32_t minimumHeight, int32_t x,
                     int32_t row) {
    MaskBits bits;
    if (LockMaskBits(mask, minimumWidth, minimumHeight, &bits) == nullptr) return -1;
    int32_t bit = -2;  // asked outside the mask
    if (x >= 0 && x < bits.width && row >= 0 && row < bits.height)
        bit = MaskBitSet(bits.Row(row), static_cast<size_t>(x)) ? 1 : 0;
    ReleaseMaskBits(bits);
    return bit;
}

// The row walk over `rows` rows with `total` as the reported total, closed by
// the finisher's report; answers how many rows were processed.
int32_t ProbeWalk(int32_t rows, int32_t total, VokObject progress) {
    const ProgressSink sink = ResolveProgressSink(progress);
    int32_t processed = 0;
    WalkRows(rows, sink, total, [&](int32_t) { ++processed; });
    ReportProgress(sink, total, total);
    return processed;
}

// 1 when the handler resolves to a sink that reports, 0 for an empty sink.
int32_t ProbeSinkReports(VokObject progress) {
    const ProgressSink sink = ResolveProgressSink(progress);
    ReportProgress(sink, 7, 9);
    return sink.empty() ? 0 : 1;
}

MethodDefinition g_methods[] = {
    {reinterpret_cast<void *>(&ProbeLockForm), nullptr, "ProbeLockForm(p as Picture) as Integer"},
    {reinterpret_cast<void *>(&ProbeLockedStride), nullptr,
     "ProbeLockedStride(p as Picture) as Integer"},
    {reinterpret_cast<void *>(&ProbeLockedInvert), nullptr,
     "ProbeLockedInvert(p as Picture,progress as IProgressHandler) as Picture"},
    {reinterpret_cast<void *>(&ProbeMaskBit), nullptr,
     "ProbeMaskBit(mask as Picture,minimumWidth as Integer,minimumHeight as Integer,x as "
     "Integer,row as "
     "Integer) as Integer"},
    {reinterpret_cast<void *>(&ProbeWalk), nullptr,
     "ProbeWalk(rows as Integer,total as Integer,progress as IProgressHandler) as Integer"},
    {reinterpret_cast<void *>(&ProbeSinkReports), nullptr,
     "ProbeSinkReports(progress as IProgressHandler) as Integer"},
};
}  // namespace

namespace vok::frame {
void RegisterPluginContent() {
    const double version = HostVersion();
    if (version < 4.0) return;
    PreparePixelAccess(version);
    ChooseDirectResultVariant(ResultVariantFor(version));
    if (version < 5.5) RegisterInterface(&g_progressHandlerInterface);
    for (MethodDefinition &m : g_methods) RegisterMethod(&m);
}
}  // namespace vok::frame
