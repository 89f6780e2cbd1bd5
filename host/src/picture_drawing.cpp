// Drawing one picture into another, converting depths: a 1-bit source through
// its colour table, 24 and 32 bits as blue, green, red. The destination
// rectangle scales the source (nearest pixel); drawing is clipped to the
// destination. A 1-bit destination takes white where a pixel is at least
// half bright, black elsewhere.
#include "picture_drawing.h"

#include <algorithm>
#include <cstring>

#include "picture_convert.h"

namespace vok::host {

namespace {
// Where a source picture's pixel rows and 1-bit colour table lie: in place,
// or in a copy of its packed bytes.
struct SourceView {
    const uint8_t *pixels = nullptr;
    uint8_t table[8] = {};
};

// The view of `source` when its bytes can be read where they are and are
// exactly what PictureBytes would copy: a section, or packed memory that
// holds the whole picture (smaller memory reads as zeros there, which only
// the copy reproduces).
bool ViewSource(const PictureData &p, SourceView *view) {
    const size_t table = p.depth == 1 ? 8 : 0;
    if (p.storage == PictureStorage::PackedDib) {
        const uint8_t *base = PackedAddress(p.global);
        const size_t total =
            40 + table + static_cast<size_t>(p.stride) * static_cast<size_t>(p.height);
        if (base == nullptr || GlobalSize(p.global) < total) return false;
        view->pixels = base + 40 + table;
        std::memcpy(view->table, base + 40, table);
        return true;
    }
    if (p.sectionBits == nullptr) return false;
    view->pixels = p.sectionBits;
    // A section keeps black and white.
    const uint8_t blackWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(view->table, blackWhite, sizeof blackWhite);
    return true;
}

// The view of a copy made by PictureBytes (header, colour table, rows).
SourceView ViewCopy(const PictureData &p, const std::vector<uint8_t> &copy) {
    SourceView view;
    const size_t table = p.depth == 1 ? 8 : 0;
    view.pixels = copy.data() + 40 + table;
    std::memcpy(view.table, copy.data() + 40, table);
    return view;
}

// The target columns that the rectangle covers inside the target: x from
// *first to *last - 1 lands on target column rect.left + x.
bool ClipColumns(const PictureData &t, const VokHostRect &rect, int32_t *first, int32_t *last) {
    const int32_t dw = rect.right - rect.left;
    *first = std::max(0, -static_cast<int32_t>(rect.left));
    *last = std::min(dw, t.width - rect.left);
    return *first < *last;
}

// Calls row(y, storedRow) for every y of 0 .. dh - 1 that lands on a target
// row (target row top + y, stored at storedRow), in the order the target's
// rows lie in memory: a bottom-up target from its last y down. Walking
// memory backwards row by row defeats the processor's prefetch and makes a
// large draw two to three times slower; the rows are independent (a source
// drawn into itself is read from a copy), so the order changes no byte.
template <typename Row>
void ForEachTargetRow(const PictureData &t, const VokHostRect &rect, int32_t dh, Row &&row) {
    const int32_t first = std::max(0, -static_cast<int32_t>(rect.top));
    const int32_t last = std::min(dh, t.height - static_cast<int32_t>(rect.top));
    if (first >= last) return;
    if (t.bottomUp) {
        for (int32_t y = last - 1; y >= first; --y) row(y, t.height - 1 - (rect.top + y));
    } else {
        for (int32_t y = first; y < last; ++y) row(y, rect.top + y);
    }
}

// An unscaled draw: source pixel (x, y) onto target pixel (left + x, top +
// y), clipped to the target, for a 24- or 32-bit target, a row at a time.
void DrawUnscaled(const PictureData &t, uint8_t *base, const PictureData &s, const SourceView &view,
                  const VokHostRect &rect) {
    const int32_t dh = rect.bottom - rect.top;
    int32_t x0 = 0, x1 = 0;
    if (!ClipColumns(t, rect, &x0, &x1)) return;
    PixelConversion conversion;
    PrepareConversion(s.depth, t.depth, view.table, ConvertPathFor(pixels::ActiveCpuLevel()),
                      &conversion);
    const size_t targetStep = static_cast<size_t>(t.depth) / 8;
    const size_t sourceStep = s.depth == 1 ? 0 : static_cast<size_t>(s.depth) / 8;
    ForEachTargetRow(t, rect, dh, [&](int32_t y, int32_t row) {
        const int32_t sourceRow = s.bottomUp ? s.height - 1 - y : y;
        uint8_t *line = base + static_cast<size_t>(row) * static_cast<size_t>(t.stride);
        const uint8_t *in =
            view.pixels + static_cast<size_t>(sourceRow) * static_cast<size_t>(s.stride);
        ConvertRun(conversion, in + static_cast<size_t>(x0) * sourceStep, x0,
                   line + static_cast<size_t>(rect.left + x0) * targetStep,
                   static_cast<size_t>(x1 - x0));
    });
}

// A scaled draw, or one into a 1-bit target: target pixel (left + x, top +
// y) takes source pixel (x * width / dw, y * height / dh), each column's
// source column worked out once.
void DrawScaled(const PictureData &t, uint8_t *base, const PictureData &s, const SourceView &view,
                const VokHostRect &rect) {
    const int32_t dw = rect.right - rect.left, dh = rect.bottom - rect.top;
    int32_t x0 = 0, x1 = 0;
    if (!ClipColumns(t, rect, &x0, &x1)) return;
    std::vector<int32_t> columns(static_cast<size_t>(x1 - x0));
    for (int32_t x = x0; x < x1; ++x)
        columns[static_cast<size_t>(x - x0)] = static_cast<int32_t>(int64_t{x} * s.width / dw);
    const size_t sourceStep = static_cast<size_t>(s.depth) / 8;
    const size_t targetStep = static_cast<size_t>(t.depth) / 8;
    ForEachTargetRow(t, rect, dh, [&](int32_t y, int32_t row) {
        const int32_t sy = static_cast<int32_t>(int64_t{y} * s.height / dh);
        const int32_t sourceRow = s.bottomUp ? s.height - 1 - sy : sy;
        uint8_t *line = base + static_cast<size_t>(row) * static_cast<size_t>(t.stride);
        const uint8_t *in =
            view.pixels + static_cast<size_t>(sourceRow) * static_cast<size_t>(s.stride);
        for (int32_t x = x0; x < x1; ++x) {
            const int32_t tx = rect.left + x;
            const size_t sx = static_cast<size_t>(columns[static_cast<size_t>(x - x0)]);
            const uint8_t *c = s.depth == 1 ? view.table + ((in[sx / 8] >> (7 - sx % 8)) & 1) * 4
                                            : in + sx * sourceStep;
            if (t.depth == 1) {
                const bool white = (c[0] + c[1] + c[2]) >= 3 * 128;
                const uint8_t mask = static_cast<uint8_t>(0x80 >> (tx % 8));
                if (white)
                    line[tx / 8] |= mask;
                else
                    line[tx / 8] &= static_cast<uint8_t>(~mask);
            } else {
                std::memcpy(line + static_cast<size_t>(tx) * targetStep, c, 3);
            }
        }
    });
}

}  // namespace

void DrawPictureInto(ObjectRecord &target, const ObjectRecord &source, const VokHostRect &rect) {
    const PictureData &s = source.picture;
    PictureData &t = target.picture;
    const int32_t dw = rect.right - rect.left, dh = rect.bottom - rect.top;
    if (dw <= 0 || dh <= 0) return;
    // The source is read in place, unless it is the target (whose old pixels
    // are read from a copy) or its memory is not all there.
    SourceView view;
    std::vector<uint8_t> copy;
    if (&source == &target || !ViewSource(s, &view)) {
        copy = PictureBytes(source);
        view = ViewCopy(s, copy);
    }
    uint8_t *base = nullptr;
    if (t.storage == PictureStorage::PackedDib) {
        base = static_cast<uint8_t *>(GlobalLock(t.global));
        if (base == nullptr) return;
        base += 40 + (t.depth == 1 ? 8 : 0);
    } else {
        base = t.sectionBits;
    }
    if (dw == s.width && dh == s.height && (t.depth == 24 || t.depth == 32))
        DrawUnscaled(t, base, s, view, rect);
    else
        DrawScaled(t, base, s, view, rect);
    if (t.storage == PictureStorage::PackedDib) GlobalUnlock(t.global);
}

}  // namespace vok::host
