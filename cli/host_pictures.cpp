/*
 * Loads picture files into host pictures and writes host pictures back to files. LoadHostPicture
 * reads the head of the stream, detects the format and passes stream and bytes on to LoadBmp or
 * LoadCompressed, which fill the host's memory directly. What these cannot handle goes to
 * DecodeWhole, which continues from the bytes already read, because standard input cannot be
 * rewound. In the other direction the host's description is checked first, then its rows are
 * copied into a Dib or lent to one. Host errors become file errors when loading and kExitAudit
 * errors when reading a result.
 */
#include "host_pictures.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bmp_header.h"
#include "bmp_io.h"
#include "cli_error.h"
#include "declared_size.h"
#include "jpeg_io.h"
#include "png_io.h"

namespace vok::cli {

namespace {

// Enough for every BMP header and colour table in one read.
constexpr size_t kHeadBytes = 65536;
// One MiB above the pixel limit leaves room for headers and tables.
constexpr size_t kMaxFileBytes = kMaxPixelBytes + (size_t{1} << 20);

// Ignores the result of fclose, which is enough for reading; WriteBmpFile closes its file itself
// to see failures.
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Thrown by a row writer when the decoder finds another size than the
// header read first; the file is then decoded whole.
struct OtherSize {};

// Leaves pixels and colour table to the caller. LoadCompressed passes stride 0 and finds its rows
// through PictureRows::Row instead of computing addresses.
host::PictureRecipe RecipeFor(int32_t width, int32_t height, int32_t depth, bool bottomUp,
                              int32_t stride, bool section) {
    host::PictureRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.depth = depth;
    recipe.storage = section ? host::PictureStorage::DibSection : host::PictureStorage::PackedDib;
    recipe.bottomUp = bottomUp;
    recipe.stride = stride;
    return recipe;
}

// Translates only HostError. A FileError or OtherSize thrown inside `fill` is not caught here, and
// LoadCompressed depends on that.
VokPicture NewFilledPicture(host::Host &host, const host::PictureRecipe &recipe,
                            const std::function<void(const host::PictureRows &)> &fill,
                            const std::string &name) {
    try {
        return host.NewPicture(recipe, fill);
    } catch (const host::HostError &error) {
        throw FileError(name, std::string("the host refused the picture: ") + error.what());
    }
}

// Appends to what `bytes` already holds, so the head read earlier stays in front. The limit is
// tested after each block, so the vector passes it by about one block at most.
void ReadRest(std::FILE *stream, const std::string &name, std::vector<uint8_t> &bytes) {
    while (ReadMoreBytes(stream, name, kHeadBytes, bytes))
        if (bytes.size() > kMaxFileBytes) throw FileError(name, "file too large");
    // Repeated because the call that ends the loop may have added bytes too.
    if (bytes.size() > kMaxFileBytes) throw FileError(name, "file too large");
}

// `bytes` must hold everything taken from `stream` so far, from the first byte on.
VokPicture DecodeWhole(host::Host &host, std::FILE *stream, const std::string &name,
                       std::vector<uint8_t> &bytes, const DecodeOptions &options, bool section) {
    ReadRest(stream, name, bytes);
    Dib dib = DecodePictureBytes(bytes, name, options);
    // Assigning an empty vector gives the file's memory back before the host allocates the
    // picture; clear() would keep the capacity.
    bytes = std::vector<uint8_t>();
    return NewHostPicture(host, std::move(dib), section, name);
}

// Reads a little-endian number; the caller makes sure that four bytes exist at `at`. Bytes 36 04
// 00 00 in hex give 0x436, or 1078.
uint32_t U32At(const std::vector<uint8_t> &bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// A BMP kept as it is: the header from `head`, the rows read from the file
// into the picture. Anything else goes through DecodeWhole, whose messages
// are the reference.
VokPicture LoadBmp(host::Host &host, std::FILE *stream, const std::string &name,
                   std::vector<uint8_t> &head, bool ended, const DecodeOptions &options,
                   bool section) {
    if (!ended && head.size() >= 14) {
        // The 14-byte file header keeps the start of the pixels at byte 10. If that lies beyond
        // the head, the gap is read now, so that the header, the table and everything before the
        // pixels are in memory. With 65536 bytes read and pixels at 70000, 4464 more are
        // requested.
        const size_t pixelOffset = U32At(head, 10);
        if (pixelOffset > head.size() && pixelOffset <= kMaxFileBytes)
            ended = !ReadMoreBytes(stream, name, pixelOffset - head.size(), head);
    }
    BmpHeader header;
    try {
        header = ReadBmpHeader(head, name);
    } catch (const CliError &) {
        // When the stream has ended, `head` is the entire file and the error is final. Otherwise
        // the whole file is read and decoded again for the result or message.
        if (ended) throw;
        return DecodeWhole(host, stream, name, head, options, section);
    }
    auto geometry = ComputeDibGeometry(header.width, header.height, header.depth);
    // The direct path copies bytes unchanged, so a file that needs conversion cannot take it.
    if (!header.KeepsExactForm() || !geometry)
        return DecodeWhole(host, stream, name, head, options, section);

    host::PictureRecipe recipe = RecipeFor(header.width, header.height, header.depth,
                                           header.bottomUp, geometry->stride, section);
    // A one-bit picture uses two entries of four bytes; a file with just one entry copies only
    // that.
    if (header.depth == 1)
        std::memcpy(recipe.colorTable, &head[header.paletteStart],
                    std::min<size_t>(header.paletteEntries, 2) * 4);
    // The recipe has the file's own stride and row order, so the pixels go in as one block. The
    // part already in `head` comes first: with pixels at 62 and a head of 65536 bytes, that is up
    // to 65474 bytes. The stream then stands exactly at the remainder.
    auto fill = [&](const host::PictureRows &rows) {
        const size_t inHead = std::min(head.size() - header.pixelOffset, geometry->pixelBytes);
        std::memcpy(rows.base, head.data() + header.pixelOffset, inHead);
        const size_t rest = geometry->pixelBytes - inHead;
        if (rest > 0 && std::fread(rows.base + inHead, 1, rest, stream) != rest) {
            // A short read is either a device error or the end of the file, and only ferror tells
            // which.
            if (std::ferror(stream))
                throw FileError(name, std::string("cannot read: ") + std::strerror(errno));
            throw FileError(name, "truncated BMP file");
        }
    };
    return NewFilledPicture(host, recipe, fill, name);
}

// A PNG or JPEG decoded row by row into a picture of the size its header
// declares.
VokPicture LoadCompressed(host::Host &host, std::FILE *stream, const std::string &name,
                          std::vector<uint8_t> &bytes, ImageFormat format,
                          const DecodeOptions &options, bool section) {
    ReadRest(stream, name, bytes);
    CheckDeclaredSize(bytes, name, options);
    auto size = ReadDeclaredSize(bytes);
    // Tested before the casts below; DecodeWhole then decides the outcome or the message.
    if (!size || size->width > INT32_MAX || size->height > INT32_MAX)
        return DecodeWhole(host, stream, name, bytes, options, section);
    const auto width = int32_t(size->width), height = int32_t(size->height);
    // The decoders apply the 32-bit limit themselves, and the picture made here also has to fit at
    // its own depth.
    if (!ComputeDibGeometry(width, height, 32) || !ComputeDibGeometry(width, height, options.depth))
        return DecodeWhole(host, stream, name, bytes, options, section);

    host::PictureRecipe recipe =
        RecipeFor(width, height, options.depth, options.bottomUp, 0, section);
    auto fill = [&](const host::PictureRows &rows) {
        // Decoders count rows from the top. In a bottom-up picture of height 10, row 0 is stored
        // as row 9.
        ColourRowSink sink = [&](int32_t y, const uint8_t *bgr) {
            ColourRowToDib(bgr, width, options.depth,
                           rows.Row(options.bottomUp ? height - 1 - y : y));
        };
        const bool same = format == ImageFormat::Png
                              ? DecodePngRows(bytes, name, width, height, sink)
                              : DecodeJpegRows(bytes, name, width, height, sink);
        // The callback returns nothing, so an exception is the way to abandon a picture made with
        // the wrong size. No row has been written by then.
        if (!same) throw OtherSize{};
    };
    try {
        return NewFilledPicture(host, recipe, fill, name);
    } catch (const OtherSize &) {
        // `bytes` still holds the complete file and the stream is at its end, so nothing is lost
        // by starting over.
        return DecodeWhole(host, stream, name, bytes, options, section);
    }
}

void WriteBmpFile(const std::string &path, const Dib &dib) {
    const bool standard = path == kStandardStream;
    // Stays null for standard output, so that stdout is flushed below but not closed.
    FilePtr file(standard ? nullptr : std::fopen(path.c_str(), "wb"));
    std::FILE *stream = standard ? stdout : file.get();
    if (stream == nullptr)
        throw FileError(path, std::string("cannot write: ") + std::strerror(errno));
    bool written = true;
    WriteBmp(dib, [&](const uint8_t *bytes, size_t count) {
        // After the first failed write the later blocks are skipped and the failure is remembered.
        if (written) written = std::fwrite(bytes, 1, count, stream) == count;
    });
    // Buffered data may fail to reach the disk only at this point, so the result counts as part of
    // the write. release() keeps the deleter from closing the file a second time.
    const bool closed = standard ? std::fflush(stdout) == 0 : std::fclose(file.release()) == 0;
    if (!written || !closed)
        throw FileError(OutputName(path), std::string("cannot write: ") + std::strerror(errno));
}

}  // namespace

VokPicture NewHostPicture(host::Host &host, Dib &&dib, bool section, const std::string &name) {
    host::PictureRecipe recipe =
        RecipeFor(dib.width, dib.height, dib.depth, dib.bottomUp, dib.stride, section);
    recipe.pixels = std::move(dib.pixels);
    // The length is that of the recipe's table, so the Dib's table must be at least as long.
    std::memcpy(recipe.colorTable, dib.colorTable.data(), sizeof recipe.colorTable);
    try {
        return host.NewPicture(recipe);
    } catch (const host::HostError &error) {
        throw FileError(name, std::string("the host refused the picture: ") + error.what());
    }
}

VokPicture LoadHostPicture(host::Host &host, const std::string &path, const DecodeOptions &options,
                           bool section) {
    const std::string name = InputName(path);
    FilePtr file;
    // stdin is used without being put in `file`, so it is not closed on return.
    std::FILE *stream = stdin;
    if (path != kStandardStream) {
        file.reset(std::fopen(path.c_str(), "rb"));
        if (!file) throw FileError(path, std::string("cannot open: ") + std::strerror(errno));
        stream = file.get();
    }
    std::vector<uint8_t> head;
    // False from ReadMoreBytes means the stream is finished, which tells LoadBmp whether `head` is
    // the whole file.
    const bool ended = !ReadMoreBytes(stream, name, kHeadBytes, head);
    const ImageFormat format = SniffImageFormat(head);
    if (format == ImageFormat::Bmp) {
        // A BMP declares its size near the start, so the head is enough. LoadCompressed checks
        // after reading everything, since a JPEG can have long segments before its size.
        CheckDeclaredSize(head, name, options);
        return LoadBmp(host, stream, name, head, ended, options, section);
    }
    if (format == ImageFormat::Png || format == ImageFormat::Jpeg)
        return LoadCompressed(host, stream, name, head, format, options, section);
    return DecodeWhole(host, stream, name, head, options, section);
}

namespace {

// A result picture whose description the command cannot write is the host's
// fault: exit 3 with what the host described. `rowsPresent`: the caller's
// own check of the rows it was given.
void RequireUsableLayout(const host::PictureInfo &info, bool rowsPresent) {
    auto geometry = ComputeDibGeometry(info.width, info.height, info.depth);
    // Compares in bits and in 64-bit arithmetic. Five pixels of 24 bits need 120 bits, so a stride
    // of 16 bytes (128 bits) passes and one of 12 (96 bits) does not.
    const bool consistent = geometry && info.stride > 0 &&
                            int64_t(info.stride) * 8 >= int64_t(info.width) * info.depth &&
                            rowsPresent;
    if (!consistent)
        throw CliError(kExitAudit, "host: the result picture has an unusable layout (" +
                                       std::to_string(info.width) + " x " +
                                       std::to_string(info.height) + ", " +
                                       std::to_string(info.depth) + " bits, stride " +
                                       std::to_string(info.stride) + ")");
}

// A Dib of the picture's size, depth, row order, stride and colour table,
// without pixels.
Dib DibShapeOf(const host::PictureInfo &info) {
    // The caller adds either its own pixels or lent rows before using the result.
    Dib dib;
    dib.width = info.width;
    dib.height = info.height;
    dib.depth = info.depth;
    dib.bottomUp = info.bottomUp;
    dib.stride = info.stride;
    std::copy(std::begin(info.colorTable), std::end(info.colorTable), dib.colorTable.begin());
    return dib;
}

}  // namespace

Dib DibFromHostPicture(const host::Host &host, VokPicture picture) {
    host::PictureInfo info;
    try {
        info = host.Inspect(picture);
    } catch (const host::HostError &error) {
        throw CliError(kExitAudit,
                       std::string("host: cannot read the result picture: ") + error.what());
    }
    // The byte count must match exactly, so stride 16 and height 3 require 48 bytes. This runs
    // before the pixels are moved out of `info`.
    RequireUsableLayout(info, uint64_t(info.stride) * uint64_t(info.height) == info.pixels.size());
    Dib dib = DibShapeOf(info);
    dib.pixels = std::move(info.pixels);
    return dib;
}

void SaveHostPicture(const host::Host &host, VokPicture picture, const std::string &path,
                     ImageFormat format, const EncodeOptions &options) {
    auto write = [&](const host::PictureInfo &info, const host::PictureRows &rows) {
        // Comes before the output is opened, so an unusable picture leaves an existing file
        // untouched.
        RequireUsableLayout(info, rows.base != nullptr);
        Dib dib = DibShapeOf(info);
        // Borrowed from the host, so all encoding and writing happens inside this callback.
        dib.lentRows = rows.base;
        // A BMP is streamed from the rows, while other formats are encoded completely before
        // WriteFileBytes is called.
        if (format == ImageFormat::Bmp)
            WriteBmpFile(path, dib);
        else
            WriteFileBytes(path, EncodePicture(format, dib, options, OutputName(path)));
    };
    try {
        host.ReadRows(picture, write);
    } catch (const host::HostError &error) {
        throw CliError(kExitAudit,
                       std::string("host: cannot read the result picture: ") + error.what());
    }
}

}  // namespace vok::cli
