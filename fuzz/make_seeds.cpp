// Writes the seed corpora of the fuzz targets into a folder (fuzz/corpus):
//   picture_file/     small BMP, PNG and JPEG files of every form the readers
//                     take (made with libpng and libjpeg, and by hand for BMP)
//   text_values/      argument words of every kind
//   picture_methods/  one start for each picture method and host generation
//   date_dictionary/  the documented DateDictionary cases as operation lists
//   calendar_control/ CalendarControl cases as operation lists, on every host
// Usage: fuzz_make_seeds FOLDER. The seeds are committed; this program is
// only for making them again after the input layout of a target changes.
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>

#include "bmp_io.h"
#include "dib.h"
#include "image_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// mkdir makes one level of folder, so the parent must exist: main creates the root before the
// first call. Its result is ignored, since a folder left from an earlier run makes it fail
// harmlessly and each further file in the same folder does the same.
void Write(const std::string &folder, const std::string &name, const Bytes &bytes) {
    mkdir(folder.c_str(), 0755);
    vok::cli::WriteFileBytes(folder + "/" + name, bytes);
}

// ---- BMP ---------------------------------------------------------------------

vok::cli::Dib Pattern(int32_t width, int32_t height, int32_t depth, bool bottomUp) {
    // The size of the buffer is MakeDib's choice; the loop below goes by pixels.size() and so
    // needs to know nothing of depth or row padding.
    vok::cli::Dib dib = vok::cli::MakeDib(width, height, depth, bottomUp);
    // Byte i becomes (i * 37 + 11) modulo 256: 11, 48, 85, 122, 159, 196, 233, then 270, which
    // wraps to 14. No randomness is involved, so making the seeds again gives the same pixels.
    for (size_t i = 0; i < dib.pixels.size(); ++i)
        dib.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    return dib;
}

// Overwrites four bytes in place, lowest byte first, as BMP stores its numbers: 0x00FF0000 becomes
// 00 00 FF 00. It neither grows the vector nor checks it, so b must already hold at + 4 bytes.
void PutU32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A 32-bit BMP with BI_BITFIELDS masks after a 40-byte header.
Bytes BitfieldsBmp() {
    // Relies on EncodeBmp giving a 14-byte file header and a 40-byte info header with the pixels
    // straight after them, which puts the pixels at 54.
    Bytes b = vok::cli::EncodeBmp(Pattern(2, 2, 32, true));
    Bytes masks(12);
    PutU32(masks, 0, 0x00FF0000u);
    PutU32(masks, 4, 0x0000FF00u);
    PutU32(masks, 8, 0x000000FFu);
    // The masks go between the headers and the pixels, which move from 54 to 66. The header fields
    // are patched after this insertion, because the file size must count the 12 new bytes.
    b.insert(b.begin() + 54, masks.begin(), masks.end());
    PutU32(b, 2, uint32_t(b.size()));
    // The pixel offset has to skip the masks as well; with the old 54 a reader would take the
    // masks for the first three pixels.
    PutU32(b, 10, 54 + 12);
    // Compression 3 is BI_BITFIELDS. Without it the 12 bytes after the header would not be read as
    // masks.
    PutU32(b, 30, 3);
    return b;
}

// A 24-bit BMP with a 124-byte (version 5) header.
Bytes Version5Bmp() {
    Bytes b = vok::cli::EncodeBmp(Pattern(3, 1, 24, false));
    // Grows the 40-byte header to 124 bytes with 84 zeros at its end. The first 40 bytes keep
    // their places, so the width, height and depth EncodeBmp wrote stay valid.
    b.insert(b.begin() + 54, 124 - 40, 0);
    PutU32(b, 2, uint32_t(b.size()));
    // Pixels now start at 14 + 124 = 138. This offset and the header size set next must agree with
    // the number of bytes inserted above.
    PutU32(b, 10, 14 + 124);
    PutU32(b, 14, 124);
    return b;
}

// A BMP of any kind the reader converts: the file header, an info header of
// `headerSize` bytes (12 for OS/2) with `masks` in it or after it, `entries`
// grey colour table entries and `pixels` as the pixel data.
Bytes KindBmp(uint32_t headerSize, int32_t width, int32_t height, uint16_t depth,
              uint32_t compression, const std::vector<uint32_t> &masks, uint32_t entries,
              const Bytes &pixels) {
    // Starts with the two headers zeroed, so that a field not set below reads as 0. The parts are
    // then appended in file order: masks, colour table, pixels. The headerSize must be 12 or at
    // least 40, because the longer branch writes up to byte 49.
    Bytes b(14 + headerSize, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutU32(b, 14, headerSize);
    // The OS/2 header keeps width and height as 16-bit numbers at 18 and 20, planes at 22 and
    // depth at 24. It has no place for a compression or an entry count, so those arguments are not
    // written for it.
    if (headerSize == 12) {
        b[18] = uint8_t(width);
        b[19] = uint8_t(width >> 8);
        b[20] = uint8_t(height);
        b[21] = uint8_t(height >> 8);
        b[22] = 1;
        b[24] = uint8_t(depth);
    } else {
        // A negative height passes through the unsigned cast unchanged in its bits, and marks a
        // top-down picture: -3 is stored as FD FF FF FF.
        PutU32(b, 18, uint32_t(width));
        PutU32(b, 22, uint32_t(height));
        b[26] = 1;
        b[28] = uint8_t(depth);
        PutU32(b, 30, compression);
        PutU32(b, 46, entries);
    }
    // After a 40-byte header each mask extends the file by four bytes. A longer header has the
    // mask fields inside it, from byte 54, so it must have room: the 56-byte header ends at 14 +
    // 56 = 70, exactly where a fourth mask ends.
    for (size_t i = 0; i < masks.size(); ++i) {
        if (headerSize == 40) b.resize(b.size() + 4);
        PutU32(b, headerSize == 40 ? b.size() - 4 : 54 + 4 * i, masks[i]);
    }
    // The divisor is at least 1, so a table of one entry does not divide by zero. The three bytes
    // of an entry differ: the first rises, the second falls and the third steps by 40 modulo 256.
    // Entry 1 of 16 is 17, 238, 40.
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t grey = uint8_t(i * 255 / (entries > 1 ? entries - 1 : 1));
        b.insert(b.end(), {grey, uint8_t(255 - grey), uint8_t(i * 40)});
        // Info headers use four-byte table entries, the OS/2 header three-byte ones. Two OS/2
        // entries therefore take 6 bytes, and their pixels start at 26 + 6 = 32.
        if (headerSize != 12) b.push_back(0);
    }
    // Taken once masks and table are in place and before the pixels are added, so it is the true
    // start of the pixel data whatever the header and table sizes were.
    const size_t offset = b.size();
    b.insert(b.end(), pixels.begin(), pixels.end());
    PutU32(b, 2, uint32_t(b.size()));
    PutU32(b, 10, uint32_t(offset));
    return b;
}

// `count` pattern bytes, each below `limit`.
Bytes PatternBytes(size_t count, unsigned limit) {
    // The limit must not be 0. For 8-bit pictures with a 16-entry table the callers pass 16, so
    // each pixel names an existing entry (48 becomes 0). At 4 bits the full 256 will do, since a
    // nibble is below 16 anyway.
    Bytes b(count);
    for (size_t i = 0; i < count; ++i) b[i] = uint8_t((i * 37 + 11) % limit);
    return b;
}

// KindBmp does not check the pixel count against the picture, so each call has to pass whole rows,
// padded to four bytes. For 5 x 3 at 4 bits, 20 bits need 3 bytes, padded to 4, and three rows
// make 12.
void WriteBmpKindSeeds(const std::string &files) {
    // 5 x 3 palette pictures: rows of 4 bytes (4 bits) and 8 bytes (8 bits).
    Write(files, "bmp-4bit-5x3.bmp", KindBmp(40, 5, 3, 4, 0, {}, 16, PatternBytes(12, 256)));
    // At 8 bits a row of 5 is padded to 8 bytes, hence 24 for three rows. The height of -3 stores
    // the same rows from the top down.
    Write(files, "bmp-8bit-5x3-top-down.bmp",
          KindBmp(40, 5, -3, 8, 0, {}, 16, PatternBytes(24, 16)));
    // With a 124-byte header the colour table follows at 138 and, being 16 entries of four bytes,
    // puts the pixels at 202.
    Write(files, "bmp-8bit-v5-header.bmp", KindBmp(124, 5, 3, 8, 0, {}, 16, PatternBytes(24, 16)));
    // Encoded runs, an absolute run with its padding, a delta, end of line
    // and end of bitmap.
    Write(files, "bmp-rle8-6x4.bmp",
          KindBmp(40, 6, 4, 8, 1, {}, 16,
                  {4, 3, 2, 9, 0, 0, 0, 3, 1, 2, 5, 0, 2, 7, 0, 2, 0, 1, 1, 4, 0, 0, 6, 15, 0, 1}));
    // Read in order: seven pixels alternating 1 and 2, end of line; an absolute run of five (3, 4,
    // 5, 6, 7) in three bytes and one of padding; a delta of one to the right and none down; end
    // of line; the two pixels A and B; end of bitmap.
    Write(files, "bmp-rle4-7x3.bmp",
          KindBmp(40, 7, 3, 4, 2, {}, 16,
                  {7, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 2, 1, 0, 0, 0, 2, 0xAB, 0, 1}));
    // Compression 0 at 16 bits means five bits for each colour, so no masks are given. Four pixels
    // make an 8-byte row that needs no padding.
    Write(files, "bmp-16bit-555-4x2.bmp", KindBmp(40, 4, 2, 16, 0, {}, 0, PatternBytes(16, 256)));
    // Three 16-bit pixels take 6 bytes, so each row carries 2 bytes of padding. The masks give
    // green six bits, against five for red and blue.
    Write(files, "bmp-16bit-565-masks-3x2.bmp",
          KindBmp(40, 3, 2, 16, 3, {0xF800, 0x07E0, 0x001F}, 0, PatternBytes(16, 256)));
    // The 108-byte header has the four masks inside it, from byte 54 to 69, the fourth being
    // alpha. The pixels therefore start right after the header, at 122.
    Write(files, "bmp-16bit-4444-v4-header.bmp",
          KindBmp(108, 3, -2, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0, PatternBytes(16, 256)));
    // Each mask is ten bits wide, so a colour does not fit a byte and does not start on a byte
    // boundary; the top two bits of a pixel belong to no mask.
    Write(files, "bmp-32bit-10bit-masks.bmp",
          KindBmp(40, 2, 2, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0, PatternBytes(16, 256)));
    // Compression 6 differs from 3 in having a fourth, alpha mask after the 40-byte header. The
    // four masks take 16 bytes and the pixels start at 70.
    Write(files, "bmp-32bit-rgba-alpha-masks.bmp",
          KindBmp(40, 2, 2, 32, 6, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}, 0,
                  PatternBytes(16, 256)));
    // The masks are in the reverse byte order of a usual BMP: red is the lowest byte of the pixel
    // and alpha the highest.
    Write(files, "bmp-32bit-56-byte-header.bmp",
          KindBmp(56, 2, 2, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, 0,
                  PatternBytes(16, 256)));
    // Nine 1-bit pixels need a second byte, and the row is padded to 4, so two rows take 8 bytes.
    Write(files, "bmp-os2-1bit-9x2.bmp", KindBmp(12, 9, 2, 1, 0, {}, 2, PatternBytes(8, 256)));
    Write(files, "bmp-os2-4bit-3x2.bmp", KindBmp(12, 3, 2, 4, 0, {}, 16, PatternBytes(8, 256)));
    // The limit of 16 keeps the 8-bit indexes inside the 16 table entries; the 4-bit picture above
    // needs no such limit.
    Write(files, "bmp-os2-8bit-3x2.bmp", KindBmp(12, 3, 2, 8, 0, {}, 16, PatternBytes(8, 16)));
    Write(files, "bmp-os2-24bit-2x2.bmp", KindBmp(12, 2, 2, 24, 0, {}, 0, PatternBytes(16, 256)));
}

// ---- PNG -----------------------------------------------------------------------

struct PngOut {
    // The encoded file so far, in the order in which libpng hands its pieces to PngWrite.
    Bytes bytes;
};

// libpng calls this many times for one picture, with pieces of any size, so it appends. The I/O
// pointer is the PngOut that MakePng registers with png_set_write_fn, which must live until the
// last write.
void PngWrite(png_structp png, png_bytep data, size_t n) {
    auto *out = static_cast<PngOut *>(png_get_io_ptr(png));
    out->bytes.insert(out->bytes.end(), data, data + n);
}
// Nothing to flush, as the bytes go to memory. It still has to be passed: given a null flush
// function, libpng may fall back on its stdio one, which would take the PngOut for a FILE.
void PngFlush(png_structp) {}

// Encodes in memory: the callbacks gather the file in `out`, the header and palette are written
// first, then all rows at once, then the end chunk. Width, height, depth and colour type must be a
// combination PNG allows, for example a palette depth of at most 8.
Bytes MakePng(uint32_t width, uint32_t height, int bitDepth, int colourType, bool interlaced) {
    PngOut out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, width, height, bitDepth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {250, 250, 250}};
        // PNG allows no more palette entries than the depth can index, so 1 bit gets the first 2
        // colours and deeper pictures get all 4.
        png_set_PLTE(png, info, palette, 1 << std::min(bitDepth, 2));
    }
    png_write_info(png, info);
    // A palette or grey pixel is a single sample; alpha adds one to grey or to RGB.
    int channels = colourType == PNG_COLOR_TYPE_RGB          ? 3
                   : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                   : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                             : 1;
    // Rounded up to whole bytes, since PNG packs small samples: nine 1-bit pixels give (9 + 7) / 8
    // = 2 bytes, and three 16-bit grey ones give (48 + 7) / 8 = 6.
    size_t rowBytes = (size_t(width) * size_t(channels) * size_t(bitDepth) + 7) / 8;
    std::vector<Bytes> rows(height, Bytes(rowBytes));
    for (uint32_t y = 0; y < height; ++y)
        for (size_t x = 0; x < rowBytes; ++x) rows[y][x] = uint8_t(x * 29 + y * 53 + 7);
    // At more than 2 bits an index could exceed the 4 palette entries, so each byte is cut to
    // 0..3. At 1 or 2 bits any bit pattern names an existing entry.
    if (colourType == PNG_COLOR_TYPE_PALETTE && bitDepth > 2)
        for (auto &row : rows)
            for (auto &b : row) b &= 3;
    // The pointers lead into the buffers of `rows`, so rows must not be resized between here and
    // png_write_image.
    std::vector<png_bytep> pointers;
    for (auto &row : rows) pointers.push_back(row.data());
    // Takes the whole picture and makes the interlacing passes itself, so interlaced and plain
    // pictures need no separate code here.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    // Frees both libpng structs; the encoded bytes are in `out`, outside them, and stay valid.
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

// ---- JPEG ------------------------------------------------------------------------

Bytes MakeJpeg(int width, int height, J_COLOR_SPACE space, int components, bool progressive) {
    // Encodes in memory with libjpeg. The order of the calls matters: error manager, create,
    // destination, picture description, defaults, then the settings that change the defaults, and
    // start. `components` must fit `space`: 3 for RGB, 1 for grey, 4 for CMYK.
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    // Must be set before jpeg_create_compress, which already reports errors through it. The
    // standard manager prints a message and exits the process on a fatal error, so no error path
    // follows here.
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates one itself and enlarges it as needed. `buffer` and
    // `size` are given by address and hold their final values once jpeg_finish_compress has run.
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = components;
    jpeg.in_color_space = space;
    // Chooses the defaults from in_color_space, so that must be set already. Quality and
    // progression come after it, or it would overwrite them.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 50, TRUE);
    if (progressive) jpeg_simple_progression(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);
    Bytes row(size_t(width) * size_t(components));
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and varies the pattern
    // from row to row. One row buffer is enough, as each row is compressed from it before it is
    // filled again.
    while (jpeg.next_scanline < jpeg.image_height) {
        for (size_t x = 0; x < row.size(); ++x) row[x] = uint8_t(x * 19 + jpeg.next_scanline * 41);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    // Copied out before the free: the buffer came from libjpeg's malloc, belongs to the caller,
    // and is not released by jpeg_destroy_compress.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// ---- Picture methods ---------------------------------------------------------------

// The first bytes of a picture_methods input choose the host (version and
// missing services), what newPicture makes, the packed description type,
// the failing newPicture call and the method; random bytes choose the rest.
Bytes MethodSeed(uint8_t host, uint8_t method, std::mt19937 &rng, size_t tail) {
    // The method number must stay at index 5, after the five choices for the host and the
    // pictures. The zeros between pick the first choice, the same as an exhausted input would.
    Bytes b = {host, 0, 0, 0, 0, method};
    // The generator is shared by reference, so each seed gets the next stretch of its sequence.
    // The low 8 bits of each number are kept.
    for (size_t i = 0; i < tail; ++i) b.push_back(uint8_t(rng()));
    return b;
}

// ---- Date dictionary ----------------------------------------------------------------

// A date_dictionary input: a byte for the release order at the end, then
// operations, each its number in date_dictionary_fuzzer.cpp's Op followed by
// its choices. Fields and Dates are given exactly (choice 0, resp. 1, then
// day, month and year as 32-bit little-endian integers); a value byte of 2
// makes a new variant, 1 and an index reuse a variant the input holds.
class DictionarySeed {
public:
    // The release order has to be the first byte, so it is set here, ahead of any operation.
    explicit DictionarySeed(uint8_t releaseOrder = 0) : bytes_{releaseOrder} {}

    // The operations return the object itself, so a seed is written as one chain, in the order in
    // which the operations are to run.
    DictionarySeed &NewDictionary() { return Op(0); }
    DictionarySeed &NewBareDictionary() { return Op(1); }
    DictionarySeed &Reconstruct(uint8_t dictionary) { return Op(2).Put(dictionary); }
    // Sixteen bytes: operation, dictionary, the 2 for a new variant, the 0 for exact fields and
    // three integers. Add(0, 25, 12, 2005) gives 3, 0, 2, 0, then 25 0 0 0, 12 0 0 0 and 213 7 0
    // 0.
    DictionarySeed &Add(uint8_t dictionary, int32_t day, int32_t month, int32_t year) {
        return Op(3).Put(dictionary).Put(2).Fields(day, month, year);
    }
    // The same operation as Add, with 1 and an index in place of the 2. This is how one variant
    // gets under several dates or into several dictionaries.
    DictionarySeed &AddAgain(uint8_t dictionary, uint8_t heldVariant, int32_t day, int32_t month,
                             int32_t year) {
        return Op(3).Put(dictionary).Put(1).Put(heldVariant).Fields(day, month, year);
    }
    // Operation 4 takes its key as a Date, so the choice byte before the integers is 1, where
    // Fields writes 0.
    DictionarySeed &AddDate(uint8_t dictionary, int32_t day, int32_t month, int32_t year) {
        return Op(4).Put(dictionary).Put(2).Put(1).Int(day).Int(month).Int(year);
    }
    // Choice 0 stands for no Date, and no integers may follow it; they would be read as the next
    // operations.
    DictionarySeed &AddNilDate(uint8_t dictionary) { return Op(4).Put(dictionary).Put(2).Put(0); }
    DictionarySeed &Item(uint8_t dictionary, int32_t day, int32_t month, int32_t year) {
        return Op(5).Put(dictionary).Fields(day, month, year);
    }
    DictionarySeed &ItemDate(uint8_t dictionary, int32_t day, int32_t month, int32_t year) {
        return Op(6).Put(dictionary).Put(1).Int(day).Int(month).Int(year);
    }
    // The 2 announces an index given as a full 32-bit integer, so indexes outside the table or
    // below zero can be written too.
    DictionarySeed &ItemAt(uint8_t dictionary, int32_t index) {
        return Op(7).Put(dictionary).Put(2).Int(index);
    }
    DictionarySeed &ItemEveryIndex(uint8_t dictionary) { return Op(8).Put(dictionary); }
    DictionarySeed &Remove(uint8_t dictionary, int32_t day, int32_t month, int32_t year) {
        return Op(9).Put(dictionary).Fields(day, month, year);
    }
    DictionarySeed &Count(uint8_t dictionary) { return Op(11).Put(dictionary); }
    DictionarySeed &ReleaseVariant(uint8_t heldVariant) { return Op(12).Put(heldVariant); }
    DictionarySeed &ReleaseDictionary(uint8_t dictionary) { return Op(13).Put(dictionary); }
    DictionarySeed &NewControl() { return Op(14); }
    DictionarySeed &Open(uint8_t control) { return Op(15).Put(control); }
    DictionarySeed &Close(uint8_t control) { return Op(16).Put(control); }
    // which: 0 SpecialDays, 1 MarkedDays.
    DictionarySeed &ReadDays(uint8_t control, uint8_t which) {
        return Op(17).Put(control).Put(which);
    }
    // Bit 0 of the second byte names the property and bit 1 is set for an assignment, giving 2 or
    // 3; the index of the dictionary follows. ReadDays writes bare 0 or 1 and has no index.
    DictionarySeed &AssignDays(uint8_t control, uint8_t which, uint8_t dictionary) {
        return Op(18).Put(control).Put(uint8_t(which | 2)).Put(dictionary);
    }
    DictionarySeed &ReleaseControl(uint8_t control) { return Op(19).Put(control); }

    // A reference into this object. A chain on a temporary may be passed to Write directly, since
    // the temporary lives to the end of that statement; to keep the bytes longer, copy them.
    const Bytes &bytes() const { return bytes_; }

private:
    // Writes a plain byte like Put. The input has no lengths or separators, so an operation with
    // one operand too many or too few shifts the meaning of everything after it.
    DictionarySeed &Op(uint8_t op) { return Put(op); }
    DictionarySeed &Put(uint8_t b) {
        bytes_.push_back(b);
        return *this;
    }
    // Goes through uint32_t so that negative numbers shift as plain bits: -1 becomes four bytes of
    // 0xFF, and FuzzInput::I32 reads it back as -1.
    DictionarySeed &Int(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    // Day comes first here, then month and year; the Fields of CalendarSeed starts with the year
    // and has another choice byte.
    DictionarySeed &Fields(int32_t day, int32_t month, int32_t year) {
        return Put(0).Int(day).Int(month).Int(year);
    }
    Bytes bytes_;
};

void WriteDictionarySeeds(const std::string &folder) {
    // Long runs of random operations, for the mutations to start from busy
    // tables and controls.
    std::mt19937 rng(20261224);
    // One generator runs through all three files, so they differ from each other but come out the
    // same each time: the sequence of std::mt19937 is fixed by the C++ standard. The first byte of
    // each is its release order.
    for (int k = 1; k <= 3; ++k) {
        Bytes random(700);
        for (auto &b : random) b = uint8_t(rng());
        Write(folder, "random-operations-" + std::to_string(k), random);
    }
    Write(folder, "new-dictionary-empty",
          DictionarySeed().NewDictionary().Count(0).ItemAt(0, 0).ItemEveryIndex(0).bytes());
    Write(folder, "add-twice-keeps-first",
          DictionarySeed()
              .NewDictionary()
              .Add(0, 25, 12, 2005)
              .Item(0, 25, 12, 2005)
              .ItemDate(0, 25, 12, 2005)
              .Add(0, 25, 12, 2005)
              .Item(0, 25, 12, 2005)
              .Count(0)
              .bytes());
    // z and w fall into bucket 1 of 50; w goes into z's chain.
    DictionarySeed collision;
    // The chained calls return `collision` itself, so these operations stay in it for the next
    // seed to build on.
    collision.NewDictionary().Add(0, 1, 1, 2005).Add(0, 1, 2, 2005).ItemAt(0, 0).ItemAt(0, 1);
    // Written halfway: the next file repeats these operations from the start and goes on with the
    // removal, so it reaches the same chain first.
    Write(folder, "bucket-1-collision-z-w", collision.bytes());
    // Removing z leaves a marker; z again goes to the end of the chain.
    collision.Remove(0, 1, 1, 2005)
        .Count(0)
        .ItemAt(0, 0)
        .Item(0, 1, 1, 2005)
        .Add(0, 1, 1, 2005)
        .ItemEveryIndex(0);
    Write(folder, "remove-and-add-again", collision.bytes());
    // Three dates fall on day 31 and two on 2 March, with years from 0 to 2004. The removal takes
    // the second of the three day-31 dates added, so the last read meets a gap between its
    // neighbours.
    Write(folder, "grouped-by-day-number",
          DictionarySeed(3)
              .NewDictionary()
              .Add(0, 31, 12, 1999)
              .Add(0, 2, 3, 2004)
              .Add(0, 31, 1, 2000)
              .Add(0, 1, 7, 1990)
              .AddDate(0, 2, 3, 1810)
              .Add(0, 31, 5, 0)
              .Remove(0, 31, 1, 2000)
              .ItemEveryIndex(0)
              .bytes());
    // Taken as day + 100 * month + 10000 * year, the triples (-1, 0, 0), (9999, 0, -1) and (99,
    // -1, 0) all come to -1. The first is removed before the third is looked up.
    Write(folder, "key-minus-one-and-negative-years",
          DictionarySeed(1)
              .NewDictionary()
              .Add(0, -1, 0, 0)
              .Add(0, 1, 1, -1)
              .Add(0, 25, 12, -2005)
              .Add(0, 9999, 0, -1)
              .Item(0, -1, 0, 0)
              .ItemEveryIndex(0)
              .Remove(0, -1, 0, 0)
              .Item(0, 99, -1, 0)
              .ItemEveryIndex(0)
              .bytes());
    // Count, a read by index and an add with a nil Date all come before the first add with a real
    // date. Reconstruct then runs on a dictionary that has been filled, and Count follows it.
    Write(folder, "bare-dictionary-first-add",
          DictionarySeed(4)
              .NewBareDictionary()
              .Count(0)
              .ItemAt(0, 0)
              .AddNilDate(0)
              .Count(0)
              .Add(0, 1, 1, 2005)
              .Add(0, 1, 2, 2005)
              .ItemEveryIndex(0)
              .Reconstruct(0)
              .Count(0)
              .bytes());
    // The first Add makes held variant 0, and each AddAgain refers to it by that index. The input
    // then releases its own hold, so the later lookup depends on what the tables themselves keep.
    Write(folder, "one-value-in-two-tables",
          DictionarySeed(2)
              .NewDictionary()
              .NewDictionary()
              .Add(0, 4, 7, 1776)
              .AddAgain(1, 0, 4, 7, 1776)
              .AddAgain(1, 0, 14, 7, 1789)
              .AddAgain(0, 0, 4, 7, 1776)
              .ReleaseVariant(0)
              .Remove(1, 14, 7, 1789)
              .Item(0, 4, 7, 1776)
              .ReleaseDictionary(0)
              .ItemEveryIndex(0)
              .bytes());
    // Two reads of SpecialDays share the control's table of 40 buckets.
    Write(folder, "special-days-read-twice",
          DictionarySeed()
              .NewControl()
              .ReadDays(0, 0)
              .Open(0)
              .ReadDays(0, 0)
              .ReadDays(0, 0)
              .Add(0, 25, 12, 0)
              .Add(1, 5, 12, 0)
              .Add(1, 25, 11, 0)
              .Item(1, 25, 12, 0)
              .ItemEveryIndex(0)
              .Count(1)
              .bytes());
    // One dictionary assigned to two controls: releasing it and closing one
    // control leaves the table to the other.
    Write(folder, "one-dictionary-two-controls",
          DictionarySeed(5)
              .NewDictionary()
              .Add(0, 24, 12, 2026)
              .NewControl()
              .NewControl()
              .Open(0)
              .Open(1)
              .AssignDays(0, 0, 0)
              .AssignDays(1, 0, 0)
              .ReleaseDictionary(0)
              .Close(0)
              .ReadDays(1, 0)
              .ItemEveryIndex(0)
              .ReadDays(0, 0)
              .bytes());
    // The assignment comes before the first Open and again after Close, with a second Open behind
    // it. The control is released before the last Count, which goes to a dictionary.
    Write(folder, "marked-days-before-open-and-after-close",
          DictionarySeed(4)
              .NewDictionary()
              .Add(0, 1, 5, 2026)
              .NewControl()
              .AssignDays(0, 1, 0)
              .Open(0)
              .ReadDays(0, 1)
              .Add(1, 2, 5, 2026)
              .ItemEveryIndex(0)
              .Close(0)
              .ReadDays(0, 1)
              .AssignDays(0, 1, 0)
              .Open(0)
              .ReadDays(0, 0)
              .ReleaseControl(0)
              .Count(0)
              .bytes());
}

// ---- Calendar control ----------------------------------------------------------------

// A calendar_control input: the host's kind (0xF8 + k insists on kind k:
// version 5.0, 5.2, 5.5, 6.0 for k % 4, the design environment for k >= 4),
// the instance fill, today, the tick count and the release order, then
// operations, each its number in calendar_control_fuzzer.cpp's table
// followed by its choices. Numbers, dates and behaviours are given exactly;
// clicks aim at a day cell or at a header zone; control 0 is the first made.
class CalendarSeed {
public:
    // Header zones of ChooseClick: previous month, next month, year field,
    // year field low, year up, year down.
    enum Zone : uint8_t { kPrevMonth, kNextMonth, kYearField, kYearLow, kYearUp, kYearDown };
    // Properties in registration order.
    enum Property : uint8_t {
        // The values are written out because not all registered properties are listed here: 12,
        // 13, 16 and others have no name. A property added to this list needs its own registration
        // number, not the next free one.
        kInitMinYear = 0,
        kInitMinMonth = 1,
        kInitMinDay = 2,
        kInitMaxYear = 3,
        kInitMaxMonth = 4,
        kInitMaxDay = 5,
        kInitSelectedYear = 6,
        kInitSelectedMonth = 7,
        kInitSelectedDay = 8,
        kFirstDayOfWeek = 9,
        kAutoLocalize = 10,
        kDrawOutOfBounds = 11,
        kDrawFrame = 14,
        kMarkStyle = 15,
        kHideYearArrows = 17,
        kSundayEnabled = 18,
        kSaturdayEnabled = 24,
        kSundaySpecial = 25,
        kSpecialWDayStyle = 32,
        kMinDate = 33,
        kMaxDate = 34,
        kSelectedDate = 35,
        kSpecialDays = 37,
        kMarkedDays = 38,
    };
    // Events in declaration order, as bits of a handler mask.
    enum Event : uint8_t {
        // The value serves twice: as the bit in NewControl's mask and as the position in the order
        // its handlers are written. The loop there runs over exactly these seven, and the mask
        // byte has room for eight.
        kSelectedChanged,
        kYearFieldClicked,
        kMouseExit,
        kDayClicked,
        kDayDoubleClicked,
        kMouseDown,
        kQueryDayEnabled
    };
    // A handler: mode 0 answers, 1 cancels, 2 acts, 3 (QueryDayEnabled)
    // answers false for days with day % modulus == rest. Actions: 0 MinDate,
    // 1 MaxDate (nil when value % 4 == 0), 2 SelectedDate, 3 FirstDayOfWeek,
    // 4 DrawOutOfBounds, 5 a weekday's Enabled, 6 enabled, 7 DrawFrame, 8
    // HideYearArrows, 9 DayName(value % 9), 10 MinDate a held Date.
    struct Handler {
        // The defaults make a handler that answers with index 1, which is 1, so a default Handler
        // lets the event pass. Modulus 2 with rest 0 means the even days once the mode is 3.
        uint8_t mode = 0;
        uint8_t answer = 1;  // index into the answers: 0, 1, 1, 0, -1, 2, 256, INT_MIN
        uint8_t modulus = 2;
        uint8_t rest = 0;
        uint8_t action = 0;
        int32_t value = 0;
        int32_t year = 2005, month = 3, day = 15;
    };

    // The first byte is 0xF8 plus the kind, so kind 3 is 0xFB and kind 7 is 0xFF. The kind must be
    // at most 7, as 8 would wrap the byte to 0. These five bytes come before all operations.
    CalendarSeed(uint8_t hostKind, uint8_t fill = 0, uint8_t today = 1, uint8_t ticks = 0,
                 uint8_t release = 0)
        : bytes_{uint8_t(0xF8 + hostKind), fill, today, ticks, release} {}

    // A control with handlers for the events of `handlers` (bits by Event).
    CalendarSeed &NewControl(const std::vector<std::pair<Event, Handler>> &handlers = {}) {
        // Handlers for DayClicked (3) and MouseDown (5) give 8 + 32 = 40.
        uint8_t mask = 0;
        for (const auto &h : handlers) mask |= uint8_t(1u << h.first);
        Op(0).Put(mask);
        // Handlers are written by ascending event number, whatever their order in the list, so
        // that they line up with the bits of the mask. An event may be listed once at most: a
        // second handler for it would add bytes with no bit of its own.
        for (int e = 0; e < 7; ++e)
            for (const auto &h : handlers)
                if (h.first == e) PutHandler(h.second);
        return *this;
    }
    CalendarSeed &Open(uint8_t control) { return Op(1).Put(control); }
    CalendarSeed &Close(uint8_t control) { return Op(2).Put(control); }
    CalendarSeed &Release(uint8_t control) { return Op(3).Put(control); }
    // The four setters for values share operation 4 but write different bytes after the property
    // number: 3 and an integer, a single byte, 2 and date fields, or 0 for nil. Nothing here
    // checks the pairing, so the setter has to suit the type of the property.
    CalendarSeed &SetInteger(uint8_t control, Property p, int32_t v) {
        return Op(4).Put(control).Put(p).Integer(v);
    }
    CalendarSeed &SetBoolean(uint8_t control, Property p, bool v) {
        return Op(4).Put(control).Put(p).Put(v ? 1 : 0);
    }
    CalendarSeed &SetDate(uint8_t control, Property p, int32_t year, int32_t month, int32_t day) {
        return Op(4).Put(control).Put(p).Put(2).Fields(year, month, day);
    }
    CalendarSeed &SetNilDate(uint8_t control, Property p) {
        return Op(4).Put(control).Put(p).Put(0);
    }
    // A dictionary the input holds (index among those it holds), or a new one.
    CalendarSeed &SetHeldDictionary(uint8_t control, Property p, uint8_t held) {
        return Op(4).Put(control).Put(p).Put(1).Put(held);
    }
    // Choice 3 makes the dictionary with a table and 4 makes it without one; neither takes an
    // index, unlike the 1 for a held dictionary.
    CalendarSeed &SetNewDictionary(uint8_t control, Property p, bool table) {
        return Op(4).Put(control).Put(p).Put(table ? 3 : 4);
    }
    CalendarSeed &Get(uint8_t control, Property p) { return Op(5).Put(control).Put(p); }
    // The operation number carries the difference between the two kinds of click, 7 for contextual
    // and 6 for plain; the bytes for the target are the same.
    CalendarSeed &ClickCell(uint8_t control, uint8_t column, uint8_t row, bool contextual = false) {
        return Op(contextual ? 7 : 6).Put(control).Cell(column, row);
    }
    CalendarSeed &ClickZone(uint8_t control, Zone z, bool contextual = false) {
        return Op(contextual ? 7 : 6).Put(control).ZoneAt(z);
    }
    // wait: index into 0, 1, half, DoubleClickTime - 1, DoubleClickTime, + 1.
    CalendarSeed &DoubleClickCell(uint8_t control, uint8_t column, uint8_t row, uint8_t wait) {
        // The target comes before the wait. With wait 3 the second click falls one tick below the
        // double-click time, and with 5 one tick above it.
        return Op(8).Put(control).Cell(column, row).Put(wait).Put(1);
    }
    CalendarSeed &MoveToZone(uint8_t control, Zone z) { return Op(9).Put(control).ZoneAt(z); }
    CalendarSeed &MoveToCell(uint8_t control, uint8_t column, uint8_t row) {
        return Op(9).Put(control).Cell(column, row);
    }
    CalendarSeed &Exit(uint8_t control) { return Op(10).Put(control); }
    CalendarSeed &Paint(uint8_t control) { return Op(11).Put(control); }
    CalendarSeed &PaintOffscreen(uint8_t control) { return Op(12).Put(control); }
    CalendarSeed &Enable(uint8_t control, bool enabled) {
        return Op(13).Put(control).Put(enabled ? 1 : 0);
    }
    // The cast keeps the 32 bits, so 0xFFFFFFF0 is written as F0 FF FF FF.
    CalendarSeed &AdvanceTicks(uint32_t ms) { return Op(14).Put(0).Int(int32_t(ms)); }
    // which: 0 SpecialDays, 1 MarkedDays; year 0 for every year.
    CalendarSeed &AddDay(uint8_t control, uint8_t which, int32_t year, int32_t month, int32_t day) {
        return Op(15).Put(control).Put(which).Fields(year, month, day).Put(1).Put(1);
    }
    // A new String `text` (one of ChooseText's: 0 "", 1 "X", 2 "Mo", 3 "Ä",
    // 4 "€", 5 "Tuesday", 6 "abcdefghijk", 7 "1"), or nil.
    CalendarSeed &AssignName(uint8_t control, bool months, int32_t number, int text) {
        // The name's number goes through Integer and may lie outside the valid names. A negative
        // `text` ends the operation with a single 0 for nil; otherwise 2 and the index of the text
        // follow.
        Op(16).Put(control).Put(months ? 1 : 0).Put(0).Integer(number);
        return text < 0 ? Put(0) : Put(2).Put(uint8_t(text));
    }
    CalendarSeed &ReadName(uint8_t control, bool months, int32_t number) {
        return Op(17).Put(control).Put(months ? 1 : 0).Put(0).Integer(number);
    }
    CalendarSeed &NewDate(int32_t year, int32_t month, int32_t day) {
        return Op(18).Fields(year, month, day);
    }
    // field 0 year, 1 month, 2 day of a Date the input holds.
    CalendarSeed &ChangeDate(uint8_t held, uint8_t field, int32_t value) {
        return Op(19).Put(held).Put(field).Integer(value);
    }
    CalendarSeed &DictionaryFrom(uint8_t control, uint8_t which) {
        // Both bytes leave 2 when divided by 3. They differ in bit 2, which has the value 4: set
        // in 5, clear in 2.
        return Op(20).Put(which ? 5 : 2).Put(control);  // b % 3 == 2, which in bit 2
    }
    CalendarSeed &SetBounds(uint8_t control, int16_t left, int16_t top) {
        return Op(22).Put(control).Put(1).Short(left).Short(top);
    }
    // The event goes in as its plain number here, not as a bit as in NewControl's mask, and
    // exactly one handler follows.
    CalendarSeed &InstallHandler(uint8_t control, Event e, const Handler &h) {
        return Op(23).Put(control).Put(e).PutHandler(h);
    }
    CalendarSeed &AddToHeldDictionary(uint8_t held, int32_t year, int32_t month, int32_t day) {
        return Op(25).Put(held).Put(0).Fields(year, month, day).Put(1);
    }

    const Bytes &bytes() const { return bytes_; }

private:
    CalendarSeed &Op(uint8_t op) { return Put(op); }
    CalendarSeed &Put(uint8_t b) {
        bytes_.push_back(b);
        return *this;
    }
    // The same little-endian form as in DictionarySeed, matching FuzzInput::U32.
    CalendarSeed &Int(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    // Range(-32768, ...) reads two bytes: the offset from -32768.
    CalendarSeed &Short(int16_t v) {
        // Adding in 32 bits keeps the sum from overflowing: -32768 becomes 0 and is written 00 00,
        // while 32000 becomes 64768 and is written 00 FD. FuzzInput::Range takes the low byte
        // first and adds the offset to its lower bound.
        const uint16_t raw = uint16_t(int32_t(v) + 32768);
        return Put(uint8_t(raw)).Put(uint8_t(raw >> 8));
    }
    // The leading 3 selects an integer given exactly, in the four bytes after it.
    CalendarSeed &Integer(int32_t v) { return Put(3).Int(v); }
    // One choice byte covers all three numbers, so they go through Int and not through Integer,
    // which would put a 3 before each.
    CalendarSeed &Fields(int32_t year, int32_t month, int32_t day) {
        return Put(3).Int(year).Int(month).Int(day);
    }
    // The middle of the cell's band.
    CalendarSeed &Cell(uint8_t column, uint8_t row) {
        return Put(0).Put(column).Put(row).Put(8).Put(8);
    }
    // The 1 tells a header zone from a day cell, for which Cell writes 0. Both forms have a fixed
    // length: four bytes here, five for a cell.
    CalendarSeed &ZoneAt(Zone z) { return Put(1).Put(z).Put(3).Put(3); }
    CalendarSeed &PutHandler(const Handler &h) {
        // The modulus is stored less 2, so it must be at least 2: the default gives 0, but 1 would
        // wrap to 255.
        Put(h.mode).Put(h.answer).Put(uint8_t(h.modulus - 2)).Put(h.rest).Put(h.action);
        // Value and date are written for each handler, even when its mode makes no use of them. A
        // handler thus has a fixed length of 5 + 5 + 13 = 23 bytes.
        return Integer(h.value).Fields(h.year, h.month, h.day);
    }
    Bytes bytes_;
};

void WriteCalendarSeeds(const std::string &folder) {
    using S = CalendarSeed;
    const S::Handler answer{};  // answers 1 (true)
    S::Handler cancel;
    cancel.mode = 1;
    S::Handler refuse;  // QueryDayEnabled: false for even days
    refuse.mode = 3;
    S::Handler minDateLater;  // sets MinDate to 20 March 2005 while it runs
    minDateLater.mode = 2;
    minDateLater.action = 0;
    // Must not be a multiple of 4, or the action would set a nil date and the fields below would
    // go unused.
    minDateLater.value = 1;
    minDateLater.year = 2005, minDateLater.month = 3, minDateLater.day = 20;
    S::Handler disables;  // disables its control while it runs
    disables.mode = 2;
    disables.action = 6;
    // With action 6 this is the new enabled state, so 0 disables.
    disables.value = 0;
    const std::vector<std::pair<S::Event, S::Handler>> everyEvent = {
        {S::kSelectedChanged, answer}, {S::kYearFieldClicked, answer}, {S::kMouseExit, answer},
        {S::kDayClicked, answer},      {S::kDayDoubleClicked, answer}, {S::kMouseDown, answer},
        {S::kQueryDayEnabled, answer}};

    // Long runs of random operations, on a built application and in the
    // design environment.
    std::mt19937 rng(20261225);
    // Seeds 1 and 3 use host kind 3, version 6.0 as a built application; seed 2 uses kind 7, which
    // is 6.0 in the design environment.
    for (int k = 1; k <= 3; ++k) {
        // A copy, since bytes() refers into a temporary that ends with this statement. It holds
        // the five leading bytes, so the host kind is certain and only the 600 bytes after them
        // are random.
        Bytes random = S(uint8_t(k == 2 ? 7 : 3)).bytes();
        for (int i = 0; i < 600; ++i) random.push_back(uint8_t(rng()));
        Write(folder, "random-operations-" + std::to_string(k), random);
    }
    // One control painted on every host kind, today 31 March 2005.
    for (uint8_t kind = 0; kind < 8; ++kind)
        Write(folder, "paint-host-kind-" + std::to_string(kind),
              S(kind).NewControl(everyEvent).Open(0).Paint(0).PaintOffscreen(0).bytes());
    // The same cell is clicked twice, then two double clicks wait one tick less and one tick more
    // than the double-click time. The last click is contextual.
    Write(folder, "click-days-and-double-click",
          S(3).NewControl(everyEvent)
              .Open(0)
              .Paint(0)
              .ClickCell(0, 3, 2)
              .ClickCell(0, 3, 2)
              .DoubleClickCell(0, 4, 2, 3)
              .DoubleClickCell(0, 4, 2, 5)
              .ClickCell(0, 2, 1, true)
              .bytes());
    // The limits leave March to May 2005. Counted from March, the one step back and the third step
    // forward would leave that range. The nil MinDate comes late, so that the three reads show the
    // state after a limit is withdrawn.
    Write(folder, "arrows-year-field-and-limits",
          S(3).NewControl(everyEvent)
              .Open(0)
              .SetDate(0, S::kMinDate, 2005, 3, 15)
              .SetDate(0, S::kMaxDate, 2005, 5, 2)
              .Paint(0)
              .ClickZone(0, S::kPrevMonth)
              .ClickZone(0, S::kNextMonth)
              .ClickZone(0, S::kNextMonth)
              .ClickZone(0, S::kNextMonth)
              .MoveToZone(0, S::kYearField)
              .ClickZone(0, S::kYearUp)
              .ClickZone(0, S::kYearDown)
              .ClickZone(0, S::kYearField)
              .ClickZone(0, S::kYearField, true)
              .Exit(0)
              .SetNilDate(0, S::kMinDate)
              .Get(0, S::kMinDate)
              .Get(0, S::kMaxDate)
              .Get(0, S::kSelectedDate)
              .bytes());
    // Two controls cancel at different points: the first at MouseDown, with a DayClicked handler
    // behind it, the second at DayClicked. The same cell is clicked on both.
    Write(folder, "handlers-cancel",
          S(2).NewControl({{S::kMouseDown, cancel}, {S::kDayClicked, answer}})
              .NewControl({{S::kDayClicked, cancel}, {S::kYearFieldClicked, cancel}})
              .Open(0)
              .Open(1)
              .ClickCell(0, 1, 2)
              .ClickCell(1, 1, 2)
              .ClickZone(1, S::kYearField)
              .bytes());
    // QueryDayEnabled is asked about days while the control works, so the handler moves MinDate in
    // the middle of that work. The click and the second paint then run with the new limit.
    Write(folder, "handler-sets-min-date-while-painted",
          S(3).NewControl({{S::kQueryDayEnabled, minDateLater}, {S::kSelectedChanged, answer}})
              .Open(0)
              .Paint(0)
              .ClickCell(0, 2, 1)
              .Paint(0)
              .bytes());
    // The first click runs the handler that disables the control, so the second click and the move
    // come to a disabled one. After Enable the same cell is clicked again.
    Write(folder, "handler-disables-during-click",
          S(3).NewControl({{S::kMouseDown, disables}, {S::kQueryDayEnabled, refuse}})
              .Open(0)
              .Paint(0)
              .ClickCell(0, 2, 2)
              .ClickCell(0, 3, 2)
              .MoveToZone(0, S::kYearField)
              .Enable(0, true)
              .ClickCell(0, 3, 2)
              .bytes());
    // One special day is added before Open and one after. The year 0 in 25 March makes it apply to
    // every year. The second paint repeats the first with other mark and weekday styles.
    Write(folder, "special-and-marked-days",
          S(3).NewControl(everyEvent)
              .AddDay(0, 0, 2005, 3, 17)
              .Open(0)
              .AddDay(0, 0, 0, 3, 25)
              .AddDay(0, 1, 2005, 3, 8)
              .SetBoolean(0, S::kSundaySpecial, true)
              .SetInteger(0, S::kSpecialWDayStyle, 2)
              .SetInteger(0, S::kMarkStyle, 1)
              .SetBoolean(0, S::kDrawOutOfBounds, true)
              .Paint(0)
              .SetInteger(0, S::kMarkStyle, 0)
              .SetInteger(0, S::kSpecialWDayStyle, 7)
              .Paint(0)
              .Get(0, S::kSpecialDays)
              .Get(0, S::kMarkedDays)
              .bytes());
    // Weekday 0 and month 13 lie outside the valid names and are both assigned and read. Name 2 is
    // set to nil. AutoLocalize is switched on and off again between reads of the same weekday
    // name.
    Write(folder, "names-assigned-and-read",
          S(1).NewControl()
              .AssignName(0, false, 1, 4)
              .AssignName(0, true, 3, 6)
              .AssignName(0, false, 2, -1)
              .AssignName(0, true, 13, 1)
              .AssignName(0, false, 0, 1)
              .ReadName(0, false, 1)
              .ReadName(0, false, 2)
              .ReadName(0, true, 3)
              .ReadName(0, true, 12)
              .ReadName(0, true, 13)
              .ReadName(0, false, 0)
              .Open(0)
              .Paint(0)
              .SetBoolean(0, S::kAutoLocalize, true)
              .ReadName(0, false, 1)
              .SetBoolean(0, S::kAutoLocalize, false)
              .ReadName(0, false, 1)
              .bytes());
    // The pointer moves to the year field while the control is enabled, and the control is then
    // disabled before the pointer moves away to a cell.
    Write(folder, "disabled-control",
          S(3).NewControl(everyEvent)
              .Open(0)
              .Paint(0)
              .Enable(0, false)
              .ClickCell(0, 2, 2)
              .ClickZone(0, S::kNextMonth)
              .MoveToZone(0, S::kYearField)
              .Exit(0)
              .Paint(0)
              .Enable(0, true)
              .MoveToZone(0, S::kYearField)
              .Enable(0, false)
              .MoveToCell(0, 1, 1)
              .bytes());
    // The initial settings are made before Open. They ask for 30 February 2004, a date that does
    // not exist, between limits of 10 February and 5 March; month 14 is asked for later, when the
    // control is already open.
    Write(folder, "design-environment-initial-settings",
          S(7).NewControl(everyEvent)
              .SetInteger(0, S::kInitMinYear, 2004)
              .SetInteger(0, S::kInitMinMonth, 2)
              .SetInteger(0, S::kInitMinDay, 10)
              .SetInteger(0, S::kInitMaxYear, 2004)
              .SetInteger(0, S::kInitMaxMonth, 3)
              .SetInteger(0, S::kInitMaxDay, 5)
              .SetInteger(0, S::kInitSelectedYear, 2004)
              .SetInteger(0, S::kInitSelectedMonth, 2)
              .SetInteger(0, S::kInitSelectedDay, 30)
              .Open(0)
              .Paint(0)
              .Get(0, S::kMinDate)
              .SetDate(0, S::kMinDate, 2004, 1, 1)
              .PaintOffscreen(0)
              .Get(0, S::kMinDate)
              .SetInteger(0, S::kInitSelectedMonth, 14)
              .Paint(0)
              .bytes());
    // The dictionary read from control 0's MarkedDays becomes control 1's SpecialDays and is then
    // changed through the input's own reference. A held Date gets day 40. Control 0 is closed and
    // later released, with control 1 painted in between.
    Write(folder, "shared-dictionary-and-dates",
          S(3, 0, 0)
              .NewControl(everyEvent)
              .NewControl(everyEvent)
              .Open(0)
              .Open(1)
              .DictionaryFrom(0, 1)
              .SetHeldDictionary(1, S::kSpecialDays, 0)
              .AddToHeldDictionary(0, 2026, 12, 24)
              .NewDate(2026, 12, 5)
              .SetDate(0, S::kMinDate, 2026, 12, 1)
              .SetNewDictionary(1, S::kMarkedDays, false)
              .Paint(0)
              .ChangeDate(1, 2, 40)
              .Paint(1)
              .Close(0)
              .Get(0, S::kMinDate)
              .Paint(1)
              .Release(0)
              .bytes());
    // Added modulo 2^32, 0xFFFFFFF0 moves a 32-bit tick count back by 16, so after the 50 ticks
    // before it the count ends 34 above the first click.
    Write(folder, "ticks-wrap-double-click",
          S(3, 0, 1, 2)
              .NewControl(everyEvent)
              .Open(0)
              .ClickCell(0, 3, 2)
              .AdvanceTicks(50)
              .ClickCell(0, 3, 2)
              .AdvanceTicks(0xFFFFFFF0u)
              .DoubleClickCell(0, 3, 2, 1)
              .bytes());
    Write(folder, "first-day-frame-bounds-and-far-clicks",
          S(0, 2)
              .NewControl(everyEvent)
              .SetInteger(0, S::kFirstDayOfWeek, 1)
              .SetInteger(0, S::kFirstDayOfWeek, 7)
              .SetInteger(0, S::kFirstDayOfWeek, -1)
              .SetBoolean(0, S::kDrawFrame, false)
              .SetBoolean(0, S::kHideYearArrows, true)
              .SetBounds(0, -32768, 32000)
              .Paint(0)
              .PaintOffscreen(0)
              .ClickCell(0, 0, 0)
              .ClickCell(0, 6, 5)
              .MoveToZone(0, S::kYearField)
              .bytes());
}

}  // namespace

// Takes one argument, the root folder, and gives each target a folder of its own below it. Returns
// 2 on wrong usage and 0 once all seeds are written.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    // Must come before the first Write, which creates the target's folder but not the root above
    // it.
    mkdir(root.c_str(), 0755);

    const std::string files = root + "/picture_file";
    Write(files, "bmp-1bit-5x3-bottom-up.bmp", vok::cli::EncodeBmp(Pattern(5, 3, 1, true)));
    Write(files, "bmp-24bit-3x2-top-down.bmp", vok::cli::EncodeBmp(Pattern(3, 2, 24, false)));
    Write(files, "bmp-32bit-2x2.bmp", vok::cli::EncodeBmp(Pattern(2, 2, 32, true)));
    Write(files, "bmp-32bit-bitfields.bmp", BitfieldsBmp());
    Write(files, "bmp-24bit-v5-header.bmp", Version5Bmp());
    WriteBmpKindSeeds(files);
    Write(files, "png-rgb-4x3.png", MakePng(4, 3, 8, PNG_COLOR_TYPE_RGB, false));
    // Nine 1-bit pixels run over into a second byte, so each row ends in seven unused bits.
    Write(files, "png-palette-1bit-9x2.png", MakePng(9, 2, 1, PNG_COLOR_TYPE_PALETTE, false));
    Write(files, "png-grey-16bit-3x3.png", MakePng(3, 3, 16, PNG_COLOR_TYPE_GRAY, false));
    Write(files, "png-rgba-interlaced-5x5.png", MakePng(5, 5, 8, PNG_COLOR_TYPE_RGB_ALPHA, true));
    Write(files, "png-grey-alpha-2x2.png", MakePng(2, 2, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false));
    Write(files, "jpeg-colour-8x8.jpg", MakeJpeg(8, 8, JCS_RGB, 3, false));
    Write(files, "jpeg-grey-16x8.jpg", MakeJpeg(16, 8, JCS_GRAYSCALE, 1, false));
    // At 9 x 9 the picture is one pixel larger than a block of 8 in both directions, so its last
    // blocks are only partly covered.
    Write(files, "jpeg-progressive-9x9.jpg", MakeJpeg(9, 9, JCS_RGB, 3, true));
    Write(files, "jpeg-cmyk-8x8.jpg", MakeJpeg(8, 8, JCS_CMYK, 4, false));

    const std::string words = root + "/text_values";
    const char *kWords[][2] = {
        {"integer", "42"},
        {"negative", "-7"},
        {"plus", "+3"},
        {"fraction", "0.5"},
        {"exponent", "1e3"},
        {"colour-0x", "0xFF00fF"},
        {"colour-basic", "&h1a2B3c"},
        {"point", "3,-4"},
        {"boolean", "true"},
        {"int-overflow", "2147483648"},
        {"huge-double", "1e308"},
        {"tiny-double", "4.9e-324"},
    };
    // The length comes from strlen, so the files hold the characters without the terminating zero.
    for (const auto &w : kWords) Write(words, w[0], Bytes(w[1], w[1] + std::strlen(w[1])));

    // Hosts 0 (6.0), 4 (4.0, the building finishers) and 2 (5.2, class data
    // at 28); 17 picture methods are registered today.
    const std::string methods = root + "/picture_methods";
    // One generator serves all 3 * 17 = 51 seeds in loop order. Adding a method or a host in the
    // middle therefore changes the random tails of the seeds that follow it.
    std::mt19937 rng(20260101);
    // The elements are spelled as uint8_t so that the list and `host` have the type MethodSeed
    // takes, with no narrowing.
    for (uint8_t host : {uint8_t{0}, uint8_t{4}, uint8_t{2}})
        for (uint8_t m = 0; m < 17; ++m) {
            char name[64];
            // Two digits for the method keep the names in numeric order when sorted:
            // host0-method02 comes before host0-method10.
            std::snprintf(name, sizeof name, "host%u-method%02u", unsigned(host), unsigned(m));
            Write(methods, name, MethodSeed(host, m, rng, 80));
        }

    WriteDictionarySeeds(root + "/date_dictionary");
    WriteCalendarSeeds(root + "/calendar_control");
    return 0;
}
