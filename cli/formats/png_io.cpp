/*
 * Decodes PNG bytes into blue, green, red rows and encodes DIBs as PNG, using libpng with memory
 * in place of files. DecodeInto and EncodeInto own the libpng structs and destroy them on each way
 * out. The callbacks reach the per-call state through libpng's error and I/O pointers. A libpng
 * error stores its text there and jumps to the setjmp in the running function, which returns
 * false, and the public function then throws. With a sink, a non-interlaced file needs one row
 * buffer, while an interlaced one is decoded whole and then handed over.
 */
#include "png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "cli_error.h"

namespace vok::cli {

namespace {

// Everything the libpng callbacks touch lives here, outside the frames that
// setjmp returns into, so no local is left indeterminate after a longjmp.
struct PngReadState {
    const std::vector<uint8_t> *file = nullptr;
    // Next unread byte; ReadFromMemory keeps it at or below the file's size.
    size_t offset = 0;
    bool truncated = false;
    bool tooLarge = false;
    std::string message;
    ColourImage image;
    // Pointers into image.bgr, valid only while that vector is not resized.
    std::vector<png_bytep> rows;
    // With a sink, rows go to it one by one instead of into `image`.
    const ColourRowSink *sink = nullptr;
    int32_t expectedWidth = 0, expectedHeight = 0;
    bool otherSize = false;
    std::vector<uint8_t> row;
};

struct PngWriteState {
    std::vector<uint8_t> out;
    std::string message;
    std::vector<png_bytep> rows;
};

// libpng requires that an error callback does not return, so the text is stored before the jump.
void OnReadError(png_structp png, png_const_charp message) {
    auto *state = static_cast<PngReadState *>(png_get_error_ptr(png));
    state->message = message ? message : "";
    png_longjmp(png, 1);
}

void OnWriteError(png_structp png, png_const_charp message) {
    auto *state = static_cast<PngWriteState *>(png_get_error_ptr(png));
    state->message = message ? message : "";
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep data, size_t length) {
    auto *state = static_cast<PngReadState *>(png_get_io_ptr(png));
    // Subtracting from the size cannot overflow as offset + length could. With 100 bytes, offset
    // 96 and length 8, only 4 are left and the file counts as truncated.
    if (state->file->size() - state->offset < length) {
        // Set first because png_error does not return; ThrowReadError picks its message by this
        // flag.
        state->truncated = true;
        png_error(png, "unexpected end of file");
    }
    std::memcpy(data, state->file->data() + state->offset, length);
    state->offset += length;
}

void WriteToMemory(png_structp png, png_bytep data, size_t length) {
    auto *state = static_cast<PngWriteState *>(png_get_io_ptr(png));
    state->out.insert(state->out.end(), data, data + length);
}

// Given explicitly because for a null flush function libpng falls back to its own, which treats
// the I/O pointer as a FILE.
void FlushNothing(png_structp) {}

// Decodes into state->image; false on any libpng error.
bool DecodeInto(PngReadState *state) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnReadError, IgnoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // `png` and `info` are set before this point and not changed until they are destroyed, so they
    // are still usable after a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, state, ReadFromMemory);
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (width > 0x7fffffffu || height > 0x7fffffffu ||
        !ComputeDibGeometry(int32_t(width), int32_t(height), 32)) {
        // Raising a libpng error reuses the cleanup at the setjmp.
        state->tooLarge = true;
        png_error(png, "picture too large");
    }

    // These steps bring each colour type to 8-bit blue, green, red: palettes and small grey depths
    // are expanded, 16-bit samples cut to 8, grey tripled and alpha removed.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_bgr(png);
    // Has to precede png_read_update_info. It returns 1 for a plain file and 7 for an interlaced
    // one.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The buffers below hold exactly three bytes per pixel, 15 for a width of 5, so a longer row
    // would be written past their end.
    if (png_get_rowbytes(png, info) != size_t(width) * 3) png_error(png, "unexpected row layout");

    if (state->sink != nullptr) {
        if (int64_t(width) != state->expectedWidth || int64_t(height) != state->expectedHeight) {
            // Not an error: the structs are released and DecodePngRows turns the flag into false.
            state->otherSize = true;
            png_destroy_read_struct(&png, &info, nullptr);
            return true;
        }
        if (passes == 1) {
            state->row.resize(size_t(width) * 3);
            for (png_uint_32 y = 0; y < height; ++y) {
                png_read_row(png, state->row.data(), nullptr);
                (*state->sink)(int32_t(y), state->row.data());
            }
            // Reads the chunks after the pixels up to the end chunk, so a file cut there fails
            // even though the sink has had its rows.
            png_read_end(png, nullptr);
            png_destroy_read_struct(&png, &info, nullptr);
            return true;
        }
    }

    // Reached without a sink, or with one when the file is interlaced.
    state->image.width = int32_t(width);
    state->image.height = int32_t(height);
    state->image.bgr.resize(size_t(width) * size_t(height) * 3);
    state->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        state->rows[y] = state->image.bgr.data() + size_t(y) * size_t(width) * 3;
    // Runs all interlace passes itself, which is why it needs every row's address at once.
    png_read_image(png, state->rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    if (state->sink != nullptr) {
        // Interlaced rows are complete only after the last pass.
        for (png_uint_32 y = 0; y < height; ++y) (*state->sink)(int32_t(y), state->rows[y]);
        // Frees the pixels the sink has already received; the pointers in state->rows are dead
        // from here on.
        state->image = ColourImage{};
    }
    return true;
}

bool EncodeInto(PngWriteState *state, const Dib *dib) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, state, OnWriteError, IgnoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, state, WriteToMemory, FlushNothing);
    // One-bit rows are passed on unchanged, as PNG also puts the leftmost pixel in the highest
    // bit. Only the colour table is converted.
    if (dib->depth == 1) {
        png_set_IHDR(png, info, png_uint_32(dib->width), png_uint_32(dib->height), 1,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_color palette[2];
        for (int i = 0; i < 2; ++i) {
            // Table entries are four bytes with blue first, so entry 1 has its red at byte 6.
            palette[i].blue = dib->colorTable[size_t(4 * i)];
            palette[i].green = dib->colorTable[size_t(4 * i + 1)];
            palette[i].red = dib->colorTable[size_t(4 * i + 2)];
        }
        png_set_PLTE(png, info, palette, 2);
    } else {
        png_set_IHDR(png, info, png_uint_32(dib->width), png_uint_32(dib->height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
    }
    png_write_info(png, info);
    // The header declares RGB while the rows start with blue; libpng swaps them on the way out.
    // The palette was already put in order above.
    if (dib->depth != 1) png_set_bgr(png);
    if (dib->depth == 32)
        png_set_filler(png, 0, PNG_FILLER_AFTER);  // on writing: drops the fourth byte

    // libpng copies each row before transforming it, so the rows stay untouched.
    state->rows.resize(size_t(dib->height));
    // PNG rows run from the top, so StoredRow gives each one's place in the DIB.
    for (int32_t y = 0; y < dib->height; ++y)
        state->rows[size_t(y)] = const_cast<png_bytep>(dib->Row(dib->StoredRow(y)));
    png_write_image(png, state->rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

namespace {
// Truncated and oversized files carry a libpng message too, so the flags are tested first to give
// the clearer text.
[[noreturn]] void ThrowReadError(const PngReadState &state, const std::string &name) {
    if (state.truncated) throw FileError(name, "truncated PNG file");
    if (state.tooLarge) throw FileError(name, "PNG picture too large");
    throw FileError(
        name, "corrupt PNG file: " + (state.message.empty() ? "libpng failed" : state.message));
}
}  // namespace

ColourImage DecodePng(const std::vector<uint8_t> &file, const std::string &name) {
    PngReadState state;
    state.file = &file;
    if (DecodeInto(&state)) return std::move(state.image);
    ThrowReadError(state, name);
}

bool DecodePngRows(const std::vector<uint8_t> &file, const std::string &name, int32_t width,
                   int32_t height, const ColourRowSink &sink) {
    PngReadState state;
    state.file = &file;
    state.sink = &sink;
    state.expectedWidth = width;
    state.expectedHeight = height;
    if (DecodeInto(&state)) return !state.otherSize;
    ThrowReadError(state, name);
}

std::vector<uint8_t> EncodePng(const Dib &dib, const std::string &name) {
    PngWriteState state;
    // Output written before a failure stays in `state` and is dropped with it.
    if (EncodeInto(&state, &dib)) return std::move(state.out);
    throw FileError(
        name, "cannot encode PNG: " + (state.message.empty() ? "libpng failed" : state.message));
}

}  // namespace vok::cli
