/*
 * Turns JPEG bytes in memory into blue, green, red rows, and DIBs back into JPEG bytes, through
 * libjpeg. Both decoding functions run DecodeInto, which fills a picture or feeds a sink;
 * EncodeJpeg runs EncodeInto. Each call has its own state struct, which the libjpeg callbacks
 * reach through the error manager pointer. Once the jump point is set, a fatal error jumps back to
 * it, the libjpeg object is destroyed and false is returned. Only then does the outer function
 * throw, so these errors do not unwind through libjpeg's C frames.
 */
#include "jpeg_io.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "cli_error.h"

namespace vok::cli {

namespace {

// The error manager comes first so libjpeg's pointer to it is also ours.
struct JpegReadState {
    jpeg_error_mgr errors;
    jpeg_decompress_struct jpeg;
    jmp_buf jump;
    bool truncated = false;
    bool tooLarge = false;
    char message[JMSG_LENGTH_MAX] = {};
    ColourImage image;
    // Raw four-byte samples of one CMYK row; other files decode straight into the output row.
    std::vector<uint8_t> row;
    // With a sink, rows go to it one by one instead of into `image`.
    const ColourRowSink *sink = nullptr;
    int32_t expectedWidth = 0, expectedHeight = 0;
    // Tells a size mismatch from a finished decode, since DecodeInto returns true for both.
    bool otherSize = false;
    std::vector<uint8_t> colours;  // one converted row for the sink
};

// libjpeg requires that error_exit does not return, so this keeps the text and jumps to the setjmp
// in DecodeInto.
void OnError(j_common_ptr jpeg) {
    auto *state = reinterpret_cast<JpegReadState *>(jpeg->err);
    jpeg->err->format_message(jpeg, state->message);
    longjmp(state->jump, 1);
}

// libjpeg only warns when the data ends early and then fills the rest with
// grey; a cut file must fail instead.
void OnMessage(j_common_ptr jpeg, int level) {
    auto *state = reinterpret_cast<JpegReadState *>(jpeg->err);
    // Warnings come with level -1 and trace messages with 0 or more. Other warnings are dropped
    // and decoding goes on.
    if (level < 0 && jpeg->err->msg_code == JWRN_JPEG_EOF) {
        state->truncated = true;
        longjmp(state->jump, 1);
    }
}

bool DecodeInto(JpegReadState *state, const std::vector<uint8_t> *file) {
    jpeg_decompress_struct &jpeg = state->jpeg;
    jpeg.err = jpeg_std_error(&state->errors);
    state->errors.error_exit = OnError;
    state->errors.emit_message = OnMessage;
    jpeg_create_decompress(&jpeg);
    if (setjmp(state->jump)) {
        jpeg_destroy_decompress(&jpeg);
        return false;
    }
    jpeg_mem_src(&jpeg, file->data(), static_cast<unsigned long>(file->size()));
    jpeg_read_header(&jpeg, TRUE);

    const JDIMENSION width = jpeg.image_width, height = jpeg.image_height;
    // Tested before the casts to int32_t and before a buffer is sized from what the header claims.
    if (width > 0x7fffffffu || height > 0x7fffffffu ||
        !ComputeDibGeometry(int32_t(width), int32_t(height), 32)) {
        state->tooLarge = true;
        jpeg_destroy_decompress(&jpeg);
        return false;
    }
    // libjpeg converts YCCK to CMYK but not CMYK to RGB, so these two kinds are finished by hand
    // below. Grey and colour files come out as three bytes per pixel.
    const bool cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
    jpeg.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    const ColourRowSink *sink = state->sink;
    // Compared before decompression starts, so a mismatch reaches the caller before the sink has
    // seen a row.
    if (sink != nullptr &&
        (int64_t(width) != state->expectedWidth || int64_t(height) != state->expectedHeight)) {
        state->otherSize = true;
        jpeg_destroy_decompress(&jpeg);
        return true;
    }
    jpeg_start_decompress(&jpeg);
    if (sink == nullptr) {
        state->image.width = int32_t(width);
        state->image.height = int32_t(height);
        state->image.bgr.resize(size_t(width) * size_t(height) * 3);
    } else {
        state->colours.resize(size_t(width) * 3);
    }
    state->row.resize(size_t(width) * size_t(jpeg.output_components));

    while (jpeg.output_scanline < height) {
        // Reading a scanline advances output_scanline, so the row number is taken first.
        const JDIMENSION y = jpeg.output_scanline;
        uint8_t *out = sink != nullptr ? state->colours.data()
                                       : state->image.bgr.data() + size_t(y) * size_t(width) * 3;
        JSAMPROW target = cmyk ? state->row.data() : out;
        jpeg_read_scanlines(&jpeg, &target, 1);
        if (cmyk) {
            // Adobe writes CMYK inverted, so each channel times K is the colour.
            const uint8_t *in = state->row.data();
            uint8_t *colour = out;
            for (JDIMENSION x = 0; x < width; ++x, in += 4, colour += 3) {
                // The samples are cyan, magenta, yellow, black while the output starts with blue,
                // hence in[2] first. A yellow sample of 200 with a black sample of 128 gives 200 *
                // 128 / 255 = 100.
                colour[0] = uint8_t(in[2] * in[3] / 255);
                colour[1] = uint8_t(in[1] * in[3] / 255);
                colour[2] = uint8_t(in[0] * in[3] / 255);
            }
        }
        // The sink has to use the row during the call, as the next row overwrites the same buffer.
        if (sink != nullptr) (*sink)(int32_t(y), out);
    }
    // Reads on to the end marker, so a file cut after its last row still fails, although a sink
    // has had the rows by then.
    jpeg_finish_decompress(&jpeg);
    jpeg_destroy_decompress(&jpeg);
    return true;
}

// The error manager comes first here too; the output buffer is libjpeg's
// (jpeg_mem_dest) and is freed by the caller.
struct JpegWriteState {
    jpeg_error_mgr errors;
    jpeg_compress_struct jpeg;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    // Null with size 0 makes jpeg_mem_dest allocate with malloc, which is why EncodeJpeg releases
    // it with std::free.
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> row;  // one converted row for 1-bit pictures
};

void OnWriteError(j_common_ptr jpeg) {
    auto *state = reinterpret_cast<JpegWriteState *>(jpeg->err);
    jpeg->err->format_message(jpeg, state->message);
    longjmp(state->jump, 1);
}

// Replaces the default handler, which would print warnings to stderr.
void IgnoreMessage(j_common_ptr, int) {}

bool EncodeInto(JpegWriteState *state, const Dib *dib, int quality) {
    jpeg_compress_struct &jpeg = state->jpeg;
    jpeg.err = jpeg_std_error(&state->errors);
    state->errors.error_exit = OnWriteError;
    state->errors.emit_message = IgnoreMessage;
    jpeg_create_compress(&jpeg);
    if (setjmp(state->jump)) {
        jpeg_destroy_compress(&jpeg);
        return false;
    }
    // Buffer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&jpeg, &state->buffer, &state->size);
    jpeg.image_width = JDIMENSION(dib->width);
    jpeg.image_height = JDIMENSION(dib->height);
    jpeg.input_components = dib->depth == 32 ? 4 : 3;
    jpeg.in_color_space = dib->depth == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    // The defaults depend on in_color_space and also set a quality, so they go after the first and
    // before jpeg_set_quality.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, quality, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    if (dib->depth == 1) state->row.resize(size_t(dib->width) * 3);
    while (jpeg.next_scanline < jpeg.image_height) {
        const uint8_t *stored = dib->Row(dib->StoredRow(int32_t(jpeg.next_scanline)));
        JSAMPROW row = const_cast<JSAMPROW>(stored);
        if (dib->depth == 1) {
            uint8_t *out = state->row.data();
            for (int32_t x = 0; x < dib->width; ++x, out += 3) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
                const int bit = (stored[x / 8] >> (7 - x % 8)) & 1;
                const uint8_t *colour = dib->colorTable.data() + 4 * bit;
                out[0] = colour[0];
                out[1] = colour[1];
                out[2] = colour[2];
            }
            row = state->row.data();
        }
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    return true;
}

}  // namespace

namespace {
// The first two cases leave `message` empty, so they are tested before it is used.
[[noreturn]] void ThrowReadError(const JpegReadState &state, const std::string &name) {
    if (state.truncated) throw FileError(name, "truncated JPEG file");
    if (state.tooLarge) throw FileError(name, "JPEG picture too large");
    throw FileError(name, std::string("corrupt JPEG file: ") + state.message);
}
}  // namespace

ColourImage DecodeJpeg(const std::vector<uint8_t> &file, const std::string &name) {
    JpegReadState state;
    if (DecodeInto(&state, &file)) return std::move(state.image);
    ThrowReadError(state, name);
}

bool DecodeJpegRows(const std::vector<uint8_t> &file, const std::string &name, int32_t width,
                    int32_t height, const ColourRowSink &sink) {
    JpegReadState state;
    state.sink = &sink;
    state.expectedWidth = width;
    state.expectedHeight = height;
    if (DecodeInto(&state, &file)) return !state.otherSize;
    ThrowReadError(state, name);
}

std::vector<uint8_t> EncodeJpeg(const Dib &dib, int quality, const std::string &name) {
    JpegWriteState state;
    const bool encoded = EncodeInto(&state, &dib, quality);
    std::vector<uint8_t> file;
    if (encoded) file.assign(state.buffer, state.buffer + state.size);
    std::free(state.buffer);
    if (!encoded) throw FileError(name, std::string("cannot encode JPEG: ") + state.message);
    return file;
}

}  // namespace vok::cli
