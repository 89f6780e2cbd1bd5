// Pictures' bytes copied once: straight into memory the caller holds, or
// from it into a new picture, never through a vector first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state.h"

namespace vok::host {

// A packed DIB's 40-byte header, then (for 1 bit) its two-entry colour
// table, then the pixel rows.
constexpr size_t kDibHeaderBytes = 40;
inline size_t DibPixelOffset(int32_t depth) { return kDibHeaderBytes + (depth == 1 ? 8 : 0); }

// The bytes PictureBytes answers: header, 1-bit colour table, rows.
size_t PackedByteCount(const PictureData &picture);

// Writes those bytes (what PictureBytes answers) into `out`, which holds
// PackedByteCount bytes.
void WritePictureBytes(const ObjectRecord &record, uint8_t *out);

// A new picture of `recipe` (whose pixels must be empty) whose rows are a
// copy of the stride x height bytes at `pixels`, copied once; nil when the
// host refuses the recipe. The caller owns its one reference.
VokPicture CreatePictureCopying(Host::State &state, const PictureRecipe &recipe,
                                const uint8_t *pixels);

}  // namespace vok::host
