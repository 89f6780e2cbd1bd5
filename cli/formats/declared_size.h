// The picture size that a file's header declares, read before anything is
// decoded, so that a small file claiming a huge picture is refused before
// its pixels are allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vok::cli {

// The default of --max-pixels: the decompression-bomb limit common picture
// libraries use (about 179 million pixels, 0.7 GB at 32 bits).
constexpr int64_t kDefaultMaxPixels = 178956970;

struct DeclaredSize {
    int64_t width = 0;
    int64_t height = 0;
    int64_t Pixels() const { return width * height; }
};

// Width and height as the header says them, without checking them: the PNG
// IHDR, the first JPEG frame header (SOF), the BMP info or OS/2 core header
// (absolute height). nullopt when the bytes hold no such header, which the
// decoder then reports.
std::optional<DeclaredSize> ReadDeclaredSize(const std::vector<uint8_t> &file);

}  // namespace vok::cli
