/*
 * Builds the enlarged picture row by row. EnlargeDib checks the size and allocates the target,
 * then EnlargeRow fills screen row y from source row y / factor: with factor 3, rows 0 to 2 all
 * come from row 0.
 */
#include "picture_enlarge.h"

#include <cstring>

namespace vok::cli {

namespace {

// One enlarged screen row from a source row: each pixel `factor` times.
void EnlargeRow(const uint8_t *source, uint8_t *target, int32_t width, int32_t depth,
                int32_t factor) {
    if (depth == 1) {
        for (int32_t x = 0; x < width; ++x) {
            const bool set = (source[x >> 3] >> (7 - (x & 7))) & 1;
            // Only set bits are written, so the target row must start out all zero.
            if (!set) continue;
            for (int32_t k = 0; k < factor; ++k) {
                const int32_t t = x * factor + k;
                // The leftmost pixel is the high bit: with factor 3, source pixel 3 sets bits 9 to
                // 11, masks 0x40, 0x20 and 0x10 of byte 1.
                target[t >> 3] |= uint8_t(0x80u >> (t & 7));
            }
        }
        return;
    }
    const size_t bytes = size_t(depth / 8);
    for (int32_t x = 0; x < width; ++x)
        for (int32_t k = 0; k < factor; ++k)
            std::memcpy(target + (size_t(x) * size_t(factor) + size_t(k)) * bytes,
                        source + size_t(x) * bytes, bytes);
}

}  // namespace

std::optional<Dib> EnlargeDib(const Dib &dib, int32_t factor) {
    // Dividing the limit instead of multiplying keeps the products below from overflowing; testing
    // the factor first keeps zero out of the division.
    if (factor < 1 || dib.width > INT32_MAX / factor || dib.height > INT32_MAX / factor)
        return std::nullopt;
    const int32_t width = dib.width * factor, height = dib.height * factor;
    if (!ComputeDibGeometry(width, height, dib.depth)) return std::nullopt;
    Dib large = MakeDib(width, height, dib.depth, dib.bottomUp);
    large.colorTable = dib.colorTable;
    // Screen rows, so the row order stays as it is in both pictures.
    for (int32_t y = 0; y < height; ++y)
        EnlargeRow(dib.Row(dib.StoredRow(y / factor)), large.Row(large.StoredRow(y)), dib.width,
                   dib.depth, factor);
    return large;
}

}  // namespace vok::cli
