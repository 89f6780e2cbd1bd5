// Writes the seed corpora of the fuzz targets into a folder (fuzz/corpus):
//   picture_file/     small BMP, PNG and JPEG files of every form the readers
//                     take (made with libpng and libjpeg, and by hand for BMP)
//   text_values/      argument words of every kind
//   picture_methods/  one start for each picture method and host generation
//   date_dictionary/  the documented DateDictionary cases as operation lists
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

void Write(const std::string &folder, const std::string &name, const Bytes &bytes) {
    mkdir(folder.c_str(), 0755);
    vok::cli::WriteFileBytes(folder + "/" + name, bytes);
}

// ---- BMP ---------------------------------------------------------------------

vok::cli::Dib Pattern(int32_t width, int32_t height, int32_t depth, bool bottomUp) {
    vok::cli::Dib dib = vok::cli::MakeDib(width, height, depth, bottomUp);
    for (size_t i = 0; i < dib.pixels.size(); ++i)
        dib.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    return dib;
}

void PutU32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A 32-bit BMP with BI_BITFIELDS masks after a 40-byte header.
Bytes BitfieldsBmp() {
    Bytes b = vok::cli::EncodeBmp(Pattern(2, 2, 32, true));
    Bytes masks(12);
    PutU32(masks, 0, 0x00FF0000u);
    PutU32(masks, 4, 0x0000FF00u);
    PutU32(masks, 8, 0x000000FFu);
    b.insert(b.begin() + 54, masks.begin(), masks.end());
    PutU32(b, 2, uint32_t(b.size()));
    PutU32(b, 10, 54 + 12);
    PutU32(b, 30, 3);
    return b;
}

// A 24-bit BMP with a 124-byte (version 5) header.
Bytes Version5Bmp() {
    Bytes b = vok::cli::EncodeBmp(Pattern(3, 1, 24, false));
    b.insert(b.begin() + 54, 124 - 40, 0);
    PutU32(b, 2, uint32_t(b.size()));
    PutU32(b, 10, 14 + 124);
    PutU32(b, 14, 124);
    return b;
}

// ---- PNG -----------------------------------------------------------------------

struct PngOut {
    Bytes bytes;
};

void PngWrite(png_structp png, png_bytep data, size_t n) {
    auto *out = static_cast<PngOut *>(png_get_io_ptr(png));
    out->bytes.insert(out->bytes.end(), data, data + n);
}
void PngFlush(png_structp) {}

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
        png_set_PLTE(png, info, palette, 1 << std::min(bitDepth, 2));
    }
    png_write_info(png, info);
    int channels = colourType == PNG_COLOR_TYPE_RGB          ? 3
                   : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                   : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                             : 1;
    size_t rowBytes = (size_t(width) * size_t(channels) * size_t(bitDepth) + 7) / 8;
    std::vector<Bytes> rows(height, Bytes(rowBytes));
    for (uint32_t y = 0; y < height; ++y)
        for (size_t x = 0; x < rowBytes; ++x) rows[y][x] = uint8_t(x * 29 + y * 53 + 7);
    if (colourType == PNG_COLOR_TYPE_PALETTE && bitDepth > 2)
        for (auto &row : rows)
            for (auto &b : row) b &= 3;
    std::vector<png_bytep> pointers;
    for (auto &row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

// ---- JPEG ------------------------------------------------------------------------

Bytes MakeJpeg(int width, int height, J_COLOR_SPACE space, int components, bool progressive) {
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = components;
    jpeg.in_color_space = space;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 50, TRUE);
    if (progressive) jpeg_simple_progression(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);
    Bytes row(size_t(width) * size_t(components));
    while (jpeg.next_scanline < jpeg.image_height) {
        for (size_t x = 0; x < row.size(); ++x) row[x] = uint8_t(x * 19 + jpeg.next_scanline * 41);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// ---- Picture methods ---------------------------------------------------------------

// The first bytes of a picture_methods input choose the host (version and
// missing services), what newPicture makes, the packed description type,
// the failing newPicture call and the method; random bytes choose the rest.
Bytes MethodSeed(uint8_t host, uint8_t method, std::mt19937 &rng, size_t tail) {
    Bytes b = {host, 0, 0, 0, 0, method};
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
    explicit DictionarySeed(uint8_t releaseOrder = 0) : bytes_{releaseOrder} {}

    DictionarySeed &NewDictionary() { return Op(0); }
    DictionarySeed &NewBareDictionary() { return Op(1); }
    DictionarySeed &Reconstruct(uint8_t dictionary) { return Op(2).Put(dictionary); }
    DictionarySeed &Add(uint8_t dictionary, int32_t day, int32_t month, int32_t year) {
        return Op(3).Put(dictionary).Put(2).Fields(day, month, year);
    }
    DictionarySeed &AddAgain(uint8_t dictionary, uint8_t heldVariant, int32_t day, int32_t month,
                             int32_t year) {
        return Op(3).Put(dictionary).Put(1).Put(heldVariant).Fields(day, month, year);
    }
    DictionarySeed &AddDate(uint8_t dictionary, int32_t day, int32_t month, int32_t year) {
        return Op(4).Put(dictionary).Put(2).Put(1).Int(day).Int(month).Int(year);
    }
    DictionarySeed &AddNilDate(uint8_t dictionary) { return Op(4).Put(dictionary).Put(2).Put(0); }
    DictionarySeed &Item(uint8_t dictionary, int32_t day, int32_t month, int32_t year) {
        return Op(5).Put(dictionary).Fields(day, month, year);
    }
    DictionarySeed &ItemDate(uint8_t dictionary, int32_t day, int32_t month, int32_t year) {
        return Op(6).Put(dictionary).Put(1).Int(day).Int(month).Int(year);
    }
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
    DictionarySeed &AssignDays(uint8_t control, uint8_t which, uint8_t dictionary) {
        return Op(18).Put(control).Put(uint8_t(which | 2)).Put(dictionary);
    }
    DictionarySeed &ReleaseControl(uint8_t control) { return Op(19).Put(control); }

    const Bytes &bytes() const { return bytes_; }

private:
    DictionarySeed &Op(uint8_t op) { return Put(op); }
    DictionarySeed &Put(uint8_t b) {
        bytes_.push_back(b);
        return *this;
    }
    DictionarySeed &Int(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    DictionarySeed &Fields(int32_t day, int32_t month, int32_t year) {
        return Put(0).Int(day).Int(month).Int(year);
    }
    Bytes bytes_;
};

void WriteDictionarySeeds(const std::string &folder) {
    // Long runs of random operations, for the mutations to start from busy
    // tables and controls.
    std::mt19937 rng(20261224);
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
    collision.NewDictionary().Add(0, 1, 1, 2005).Add(0, 1, 2, 2005).ItemAt(0, 0).ItemAt(0, 1);
    Write(folder, "bucket-1-collision-z-w", collision.bytes());
    // Removing z leaves a marker; z again goes to the end of the chain.
    collision.Remove(0, 1, 1, 2005)
        .Count(0)
        .ItemAt(0, 0)
        .Item(0, 1, 1, 2005)
        .Add(0, 1, 1, 2005)
        .ItemEveryIndex(0);
    Write(folder, "remove-and-add-again", collision.bytes());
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

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    mkdir(root.c_str(), 0755);

    const std::string files = root + "/picture_file";
    Write(files, "bmp-1bit-5x3-bottom-up.bmp", vok::cli::EncodeBmp(Pattern(5, 3, 1, true)));
    Write(files, "bmp-24bit-3x2-top-down.bmp", vok::cli::EncodeBmp(Pattern(3, 2, 24, false)));
    Write(files, "bmp-32bit-2x2.bmp", vok::cli::EncodeBmp(Pattern(2, 2, 32, true)));
    Write(files, "bmp-32bit-bitfields.bmp", BitfieldsBmp());
    Write(files, "bmp-24bit-v5-header.bmp", Version5Bmp());
    Write(files, "png-rgb-4x3.png", MakePng(4, 3, 8, PNG_COLOR_TYPE_RGB, false));
    Write(files, "png-palette-1bit-9x2.png", MakePng(9, 2, 1, PNG_COLOR_TYPE_PALETTE, false));
    Write(files, "png-grey-16bit-3x3.png", MakePng(3, 3, 16, PNG_COLOR_TYPE_GRAY, false));
    Write(files, "png-rgba-interlaced-5x5.png", MakePng(5, 5, 8, PNG_COLOR_TYPE_RGB_ALPHA, true));
    Write(files, "png-grey-alpha-2x2.png", MakePng(2, 2, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false));
    Write(files, "jpeg-colour-8x8.jpg", MakeJpeg(8, 8, JCS_RGB, 3, false));
    Write(files, "jpeg-grey-16x8.jpg", MakeJpeg(16, 8, JCS_GRAYSCALE, 1, false));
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
    for (const auto &w : kWords) Write(words, w[0], Bytes(w[1], w[1] + std::strlen(w[1])));

    // Hosts 0 (6.0), 4 (4.0, the building finishers) and 2 (5.2, class data
    // at 28); 17 picture methods are registered today.
    const std::string methods = root + "/picture_methods";
    std::mt19937 rng(20260101);
    for (uint8_t host : {uint8_t{0}, uint8_t{4}, uint8_t{2}})
        for (uint8_t m = 0; m < 17; ++m) {
            char name[64];
            std::snprintf(name, sizeof name, "host%u-method%02u", unsigned(host), unsigned(m));
            Write(methods, name, MethodSeed(host, m, rng, 80));
        }

    WriteDictionarySeeds(root + "/date_dictionary");
    return 0;
}
