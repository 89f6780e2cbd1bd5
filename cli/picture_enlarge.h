// Enlarging a picture for people to look at: every pixel becomes a square of
// pixels (nearest neighbour), so nothing is blended.
#pragma once

#include <cstdint>
#include <optional>

#include "dib.h"

namespace vok::cli {

// `dib` enlarged `factor` times in each direction, with the same depth, row
// order and colour table; factor 1 gives a copy. Nullopt when the factor is
// below 1 or the enlarged picture would be larger than ComputeDibGeometry
// allows. REQUIRES: `dib` is consistent (stride and pixel bytes fit its
// width, height and depth).
std::optional<Dib> EnlargeDib(const Dib &dib, int32_t factor);

}  // namespace vok::cli
