// Picture storage: packed DIBs in movable global memory and DIB sections,
// made from a PictureRecipe and read back as bytes.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "picture_memory.h"
#include "state.h"

namespace vok::host {

namespace {
// Makes pictures in one of two storages, a packed DIB in global memory or a DIB section, and reads
// them back. NewPicture, CreatePicture and CreatePictureCopying differ in where the rows come from
// and how a refusal is reported; all three end in CreateFilledPicture, which checks the recipe,
// allocates, fills and then hands the memory to a new record. ReadRows lends the rows in place,
// while WritePictureBytes copies them out behind a header. CountAllocation adds a picture's size
// to process-wide counters, and FreePictureMemory subtracts the same size, so depth, stride and
// height must not change in between.
constexpr int64_t kMaxPixelBytes = int64_t{1} << 30;  // refuse pictures above 1 GiB

BITMAPINFOHEADER MakeHeader(int32_t width, int32_t height, int32_t depth, bool bottomUp,
                            int32_t stride) {
    BITMAPINFOHEADER h{};
    h.biSize = kDibHeaderBytes;
    h.biWidth = width;
    // The sign carries the row order: a positive height means the bottom row is stored first, a
    // negative one the top row.
    h.biHeight = bottomUp ? height : -height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(depth);
    h.biCompression = BI_RGB;
    // Padding counts: a 5 x 2 picture at 24 bits with a stride of 16 gives 32, not 30.
    h.biSizeImage = static_cast<DWORD>(int64_t{stride} * height);
    h.biClrUsed = depth == 1 ? 2 : 0;
    return h;
}

std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};
std::atomic<int64_t> allocationCount{0};

// A DIB section is counted as if it had a header and colour table in front of its rows, so both
// storages of one picture weigh the same.
int64_t PictureMemoryBytes(const PictureData &p) {
    return static_cast<int64_t>(PackedByteCount(p));
}

// The sum is taken from the atomic addition itself, so each caller compares the total it produced.
// A failed exchange reloads `peak`, and the loop ends once the stored peak is at least `now`. With
// 100 live, a peak of 120 and 50 added, the peak becomes 150.
void CountAllocation(int64_t bytes) {
    int64_t now = liveBytes += bytes;
    ++allocationCount;
    int64_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

using RowFiller = std::function<void(const PictureRows &rows)>;

// The pixel rows come from `copyFrom` (stride x height bytes) when it is
// given, else from recipe.pixels, else recipe.fill; then `fill` runs, when
// given, on the rows.
VokPicture CreateFilledPicture(Host::State &state, const PictureRecipe &recipe,
                               const RowFiller *fill, const uint8_t *copyFrom, std::string *error);
}  // namespace

PictureMemoryUse Host::PictureMemory() {
    PictureMemoryUse use;
    use.live = liveBytes.load();
    use.peak = peakBytes.load();
    use.allocations = allocationCount.load();
    return use;
}

void Host::ResetPictureMemoryPeak() {
    // The peak restarts from what is still allocated, not from zero, because those pictures go on
    // using memory.
    peakBytes = liveBytes.load();
    allocationCount = 0;
}

// The writer runs after the rows have been set to recipe.fill, so it may leave bytes untouched.
// What it throws reaches the caller unchanged, after the memory is released; a refused recipe
// becomes a HostError.
VokPicture Host::NewPicture(const PictureRecipe &recipe, const RowFiller &fill) {
    if (!recipe.pixels.empty()) throw HostError("cannot make the picture: pixels and a row writer");
    std::string error;
    VokPicture p = CreateFilledPicture(*state_, recipe, &fill, nullptr, &error);
    if (p == nullptr) throw HostError("cannot make the picture: " + error);
    return p;
}

// The rows are lent, not copied: for a packed DIB the pointer is covered by a lock that ends when
// `read` returns, so the callback must not keep it. Rows come in storage order, bottom row first
// when layout.bottomUp is set. layout.pixels is not filled here.
void Host::ReadRows(
    VokPicture picture,
    const std::function<void(const PictureInfo &layout, const PictureRows &rows)> &read) const {
    ObjectRecord *r = state_->Find(picture);
    if (r == nullptr || !r->alive || r->kind != ObjectKind::Picture)
        throw HostError("not a live picture");
    const PictureData &p = r->picture;
    PictureInfo layout;
    layout.width = p.width;
    layout.height = p.height;
    layout.depth = p.depth;
    layout.storage = p.storage;
    layout.bottomUp = p.bottomUp;
    layout.stride = p.stride;
    PictureRows rows;
    rows.stride = p.stride;
    rows.height = p.height;
    if (p.storage == PictureStorage::PackedDib) {
        auto *base = static_cast<uint8_t *>(GlobalLock(p.global));
        if (base == nullptr) throw HostError("cannot lock the picture's memory");
        // Unlocking in a destructor gives the lock back even when `read` throws; a lock left
        // behind would be reported when the picture is freed.
        struct Unlock {
            HGLOBAL global;
            ~Unlock() { GlobalUnlock(global); }
        } unlock{p.global};
        if (p.depth == 1) std::memcpy(layout.colorTable, base + kDibHeaderBytes, 8);
        rows.base = base + DibPixelOffset(p.depth);
        read(layout, rows);
        return;
    }
    // The section's colour table is not in DIBSECTION; a section keeps black
    // and white.
    const uint8_t table[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    if (p.depth == 1) std::memcpy(layout.colorTable, table, 8);
    rows.base = p.sectionBits;
    read(layout, rows);
}

// Rows are rounded up to whole 32-bit words. Five pixels at 24 bits are 120 bits, (120 + 31) / 32
// = 4 words, so 16 bytes; 33 pixels at 1 bit take 8 bytes. Zero stands for an unsupported depth, a
// width that is not positive, or a stride beyond int32_t.
int32_t DefaultStride(int32_t width, int32_t depth) {
    if (width <= 0 || (depth != 1 && depth != 24 && depth != 32)) return 0;
    int64_t bits = int64_t{width} * depth;
    int64_t stride = ((bits + 31) / 32) * 4;
    return stride > std::numeric_limits<int32_t>::max() ? 0 : static_cast<int32_t>(stride);
}

// `r` counts rows as stored, not from the top. At 1 bit the leftmost pixel is the highest bit and
// `k` is ignored: x = 10 reads byte 1 shifted right by 5. At other depths `k` picks the byte
// within the pixel. An offset past the end of `pixels` throws from at().
uint8_t PictureInfo::At(int32_t r, int32_t x, int k) const {
    size_t row = static_cast<size_t>(r) * static_cast<size_t>(stride);
    if (depth == 1) return (pixels.at(row + static_cast<size_t>(x) / 8) >> (7 - x % 8)) & 1;
    return pixels.at(row + static_cast<size_t>(x) * (static_cast<size_t>(depth) / 8) + k);
}

// The lock is given back at once, so the caller gets an address without a lock count that
// FreePictureMemory would report. Null when the block cannot be locked.
uint8_t *PackedAddress(HGLOBAL global) {
    auto *address = static_cast<uint8_t *>(GlobalLock(global));
    if (address != nullptr) GlobalUnlock(global);
    return address;
}

VokPicture CreatePicture(Host::State &state, const PictureRecipe &recipe, std::string *error) {
    return CreateFilledPicture(state, recipe, nullptr, nullptr, error);
}

// `pixels` has no length to check: it must hold height rows of recipe.stride bytes, or of
// DefaultStride bytes when that stride is 0. A refusal gives no reason, since no error string is
// passed on.
VokPicture CreatePictureCopying(Host::State &state, const PictureRecipe &recipe,
                                const uint8_t *pixels) {
    if (!recipe.pixels.empty() || pixels == nullptr) return nullptr;
    return CreateFilledPicture(state, recipe, nullptr, pixels, nullptr);
}

namespace {
// The checks shared by both storages come before any allocation, so their refusals have nothing to
// release.
VokPicture CreateFilledPicture(Host::State &state, const PictureRecipe &recipe,
                               const RowFiller *fill, const uint8_t *copyFrom, std::string *error) {
    auto fail = [&](const std::string &why) -> VokPicture {
        if (error) *error = why;
        return nullptr;
    };
    if (recipe.depth != 1 && recipe.depth != 24 && recipe.depth != 32)
        return fail("unsupported depth");
    if (recipe.width <= 0 || recipe.height <= 0) return fail("width and height must be positive");
    // Depth and width have passed already, so a zero here can only mean that the stride does not
    // fit.
    int32_t minStride = DefaultStride(recipe.width, recipe.depth);
    if (minStride == 0) return fail("picture too wide");
    // The bytes a row really needs, without padding. Five pixels at 24 bits need 15, so a packed
    // DIB may have a stride of 15 although the default is 16.
    int64_t rowBytes = recipe.depth == 1 ? (int64_t{recipe.width} + 7) / 8
                                         : int64_t{recipe.width} * (recipe.depth / 8);
    int32_t stride = recipe.stride == 0 ? minStride : recipe.stride;
    if (stride < rowBytes) return fail("row stride smaller than a row");
    // Multiplied in 64 bits, since a stride and a height of 65536 each would wrap to 0 in 32 bits
    // and pass the limit.
    int64_t pixelBytes = int64_t{stride} * recipe.height;
    if (pixelBytes > kMaxPixelBytes) return fail("picture too large");
    if (!recipe.pixels.empty() && static_cast<int64_t>(recipe.pixels.size()) != pixelBytes)
        return fail("pixel bytes do not match stride x height");

    const uint8_t *given = copyFrom != nullptr      ? copyFrom
                           : !recipe.pixels.empty() ? recipe.pixels.data()
                                                    : nullptr;

    BITMAPINFOHEADER header =
        MakeHeader(recipe.width, recipe.height, recipe.depth, recipe.bottomUp, stride);
    PictureData data;
    data.width = recipe.width;
    data.height = recipe.height;
    data.depth = recipe.depth;
    data.storage = recipe.storage;
    data.bottomUp = recipe.bottomUp;
    data.stride = stride;
    uint8_t *pixels = nullptr;
    if (recipe.storage == PictureStorage::PackedDib) {
        size_t total = DibPixelOffset(recipe.depth) + static_cast<size_t>(pixelBytes);
        // A zero fill comes with the allocation, in one pass: memory the
        // system maps afresh is zero already, so it is not written twice,
        // and the native GlobalAlloc hands a zero-filled block out with every
        // page written, so that a plug-in that reads a row before writing it
        // (the fourth bytes of 32-bit pixels) does not fault once for the
        // system's shared zero page and again for its own copy.
        const bool zeroFill = given == nullptr && recipe.fill == 0;
        data.global = GlobalAlloc(GMEM_MOVEABLE | (zeroFill ? GMEM_ZEROINIT : 0), total);
        auto *base = data.global ? static_cast<uint8_t *>(GlobalLock(data.global)) : nullptr;
        if (base == nullptr) {
            if (data.global) GlobalFree(data.global);
            return fail("out of memory");
        }
        std::memcpy(base, &header, kDibHeaderBytes);
        if (recipe.depth == 1) std::memcpy(base + kDibHeaderBytes, recipe.colorTable, 8);
        pixels = base + DibPixelOffset(recipe.depth);
        if (given != nullptr)
            std::memcpy(pixels, given, static_cast<size_t>(pixelBytes));
        else if (!zeroFill)
            std::memset(pixels, recipe.fill, static_cast<size_t>(pixelBytes));
        if (fill != nullptr) {
            try {
                (*fill)(PictureRows{pixels, stride, recipe.height});
            } catch (...) {
                // No record owns the block yet, so it has to be released here before the exception
                // goes on.
                GlobalUnlock(data.global);
                GlobalFree(data.global);
                throw;
            }
        }
        GlobalUnlock(data.global);
    } else {
        // CreateDIBSection takes no stride and lays out aligned rows itself; with another stride
        // the copies below would not match the memory it allocates.
        if (stride != minStride) return fail("a DIB section has DWORD-aligned rows");
        // BITMAPINFO declares room for one colour only, and a 1-bit section needs two entries
        // behind the header.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colors[2];
        } info{};
        info.header = header;
        std::memcpy(info.colors, recipe.colorTable, 8);
        void *bits = nullptr;
        // No device context is needed because DIB_RGB_COLORS takes literal colours. Without a file
        // mapping the system allocates the rows, which live until the section is deleted.
        data.section = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO *>(&info),
                                        DIB_RGB_COLORS, &bits, nullptr, 0);
        if (data.section == nullptr || bits == nullptr) return fail("cannot create a DIB section");
        data.sectionBits = static_cast<uint8_t *>(bits);
        if (given != nullptr)
            std::memcpy(bits, given, static_cast<size_t>(pixelBytes));
        else
            std::memset(bits, recipe.fill, static_cast<size_t>(pixelBytes));
        if (fill != nullptr) {
            try {
                (*fill)(PictureRows{data.sectionBits, stride, recipe.height});
            } catch (...) {
                DeleteObject(data.section);
                throw;
            }
        }
    }
    // Counted only once allocation and filling have succeeded, and before `data` is moved into the
    // record.
    CountAllocation(PictureMemoryBytes(data));
    ObjectRecord &record = state.Create(ObjectKind::Picture, 0, state.host->ObjectDataOffset());
    record.picture = std::move(data);
    return reinterpret_cast<VokPicture>(record.block);
}
}  // namespace

// A 10 x 4 picture at 1 bit with a stride of 4 takes 40 + 8 + 16 = 64 bytes.
size_t PackedByteCount(const PictureData &p) {
    return DibPixelOffset(p.depth) + static_cast<size_t>(p.stride) * static_cast<size_t>(p.height);
}

// A packed DIB is copied as it lies in memory, header included. A section has no header in front
// of its rows, so one is rebuilt from its description and the known row order.
void WritePictureBytes(const ObjectRecord &record, uint8_t *out) {
    const PictureData &p = record.picture;
    const size_t total = PackedByteCount(p);
    const size_t pixelBytes = total - DibPixelOffset(p.depth);
    if (p.storage == PictureStorage::PackedDib) {
        // Memory that cannot be read whole reads as zeros.
        const uint8_t *base = PackedAddress(p.global);
        // GlobalSize may report more than was asked for, so only a smaller block counts as
        // unreadable.
        if (base != nullptr && GlobalSize(p.global) >= total)
            std::memcpy(out, base, total);
        else
            std::memset(out, 0, total);
        return;
    }
    DIBSECTION ds{};
    if (GetObjectA(p.section, sizeof ds, &ds) != 0) {
        BITMAPINFOHEADER h = ds.dsBmih;
        h.biSizeImage = static_cast<DWORD>(pixelBytes);
        // A described section always reports a positive height; the host
        // knows the real row order.
        h.biHeight = p.bottomUp ? p.height : -p.height;
        std::memcpy(out, &h, kDibHeaderBytes);
    } else {
        std::memset(out, 0, kDibHeaderBytes);
    }
    if (p.depth == 1) {
        // The section's colour table is not in DIBSECTION; a section keeps
        // black and white.
        const uint8_t table[8] = {0, 0, 0, 0, 255, 255, 255, 0};
        std::memcpy(out + kDibHeaderBytes, table, 8);
    }
    std::memcpy(out + DibPixelOffset(p.depth), p.sectionBits, pixelBytes);
}

std::vector<uint8_t> PictureBytes(const ObjectRecord &record) {
    std::vector<uint8_t> out(PackedByteCount(record.picture));
    WritePictureBytes(record, out.data());
    return out;
}

// Each handle is cleared after its release, so a second call neither frees nor subtracts again.
void FreePictureMemory(Host::State &state, ObjectRecord &record) {
    PictureData &p = record.picture;
    // This must come before the handles are cleared, as they tell whether the picture was counted.
    if (p.global != nullptr || p.section != nullptr) liveBytes -= PictureMemoryBytes(p);
    if (p.global != nullptr) {
        // Locks still held are reported and then undone one by one, so the block is freed with a
        // lock count of zero.
        UINT locks = GlobalFlags(p.global) & GMEM_LOCKCOUNT;
        if (locks != 0)
            state.Violation("picture #" + std::to_string(record.id) +
                            " freed with its memory locked " + std::to_string(locks) + " times");
        while (GlobalFlags(p.global) & GMEM_LOCKCOUNT) GlobalUnlock(p.global);
        GlobalFree(p.global);
        p.global = nullptr;
    }
    if (p.packedCopy != nullptr) {
        GlobalFree(p.packedCopy);
        p.packedCopy = nullptr;
    }
    if (p.section != nullptr) {
        // Deleting the section also releases its rows, so sectionBits would dangle if kept.
        DeleteObject(p.section);
        p.section = nullptr;
        p.sectionBits = nullptr;
    }
}

}  // namespace vok::host
