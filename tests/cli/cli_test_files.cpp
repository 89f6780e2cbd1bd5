/*
 * Builds picture files in memory, byte by byte or with libpng and libjpeg, and runs the vok
 * executable as a child process. The tests write the built files to a temporary folder with
 * WriteBytes and pass their paths to vok. RunVok sends the child's two output streams to files in
 * a folder of its own and reads them back once the child has ended. The places of vok and of the
 * fixture plug-ins are worked out from the running test's own path, so the working directory does
 * not matter.
 */
#include "cli_test_files.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// POSIX leaves it to the program to declare this. RunVok passes it on so that vok sees the same
// environment as the test.
extern char **environ;

namespace vok::test {

namespace {

// readlink does not write a terminating zero, so the length comes from its result; a failure gives
// an empty string. The part from the last slash on is cut off: "/b/tests/t" becomes "/b/tests".
std::string ExecutableFolder() {
    char path[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string s(path, n > 0 ? size_t(n) : 0);
    return s.substr(0, s.find_last_of('/'));
}

// BMP fields are little-endian. Shifting the bytes out one at a time gives the same file whatever
// the byte order of the machine: 24 is stored as 18 00 in hexadecimal.
void PutU16(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// libpng calls this repeatedly with pieces of the file. The vector is the pointer that MakePng
// gave to png_set_write_fn, so it must outlive the writing.
void AppendToVector(png_structp png, png_bytep data, size_t length) {
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

}  // namespace

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vok-cli-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in a
    // zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempFolder::~TempFolder() {
    // The overload with an error code is used because an exception must not leave a destructor. A
    // failed removal goes unreported.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> ReadBytes(const std::string &path) {
    // A file that cannot be opened gives an empty vector, the same as an empty file. Tests use
    // this to check that no output was written.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Rounds the bits of a row up to whole 32-bit words, then counts bytes. Width 5 at 24 bits is 120
// bits; (120 + 31) / 32 is 4 words, so 16 bytes. The division must come before the multiplication
// by 4, as it does the rounding.
int32_t AlignedStride(int32_t width, int32_t depth) { return (width * depth + 31) / 32 * 4; }

std::vector<uint8_t> HandMadeBmp(int32_t width, int32_t height, int32_t depth, bool bottomUp,
                                 std::vector<uint8_t> pixels) {
    const uint32_t stride = uint32_t(AlignedStride(width, depth));
    const uint32_t imageBytes = stride * uint32_t(height);
    // The pixels start after 14 bytes of file header and 40 of picture header, plus two 4-byte
    // colours at 1 bit: 54 or 62.
    const uint32_t offset = 54 + (depth == 1 ? 8 : 0);
    if (pixels.empty())
        for (uint32_t i = 0; i < imageBytes; ++i) pixels.push_back(uint8_t(7 * i + 3));
    std::vector<uint8_t> file = {'B', 'M'};
    PutU32(file, offset + imageBytes);
    PutU32(file, 0);
    PutU32(file, offset);
    PutU32(file, 40);
    PutU32(file, uint32_t(width));
    // A negative height marks rows stored from the top down; the cast keeps its two's complement
    // bits.
    PutU32(file, uint32_t(bottomUp ? height : -height));
    PutU16(file, 1);
    PutU16(file, uint32_t(depth));
    PutU32(file, 0);
    PutU32(file, imageBytes);
    PutU32(file, 2835);
    PutU32(file, 2835);
    PutU32(file, depth == 1 ? 2 : 0);
    PutU32(file, 0);
    if (depth == 1) {
        PutU32(file, 0x00000000);
        PutU32(file, 0x00FFFFFF);
    }
    // Given pixels are appended as they are, so they must already hold stride * height bytes,
    // padding included, to agree with the sizes in the header.
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

std::vector<uint8_t> MakePng(int32_t width, int32_t height, int channels,
                             const std::vector<uint8_t> &pixels) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where its structures are released
    // before the exception is thrown.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed");
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed with no padding, width * channels bytes each, unlike the rows of
    // HandMadeBmp.
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data() +
                                                 size_t(y) * size_t(width) * size_t(channels)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> MakeJpeg(int32_t width, int32_t height, int channels,
                              const std::vector<uint8_t> &pixels) {
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it.
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = channels;
    jpeg.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They also set a quality
    // of their own, so the call for quality 100 must come after.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 100, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(jpeg.next_scanline) *
                                                                size_t(width) * size_t(channels));
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    // libjpeg allocated the buffer with malloc, and its final address and size are known after
    // jpeg_finish_compress. The bytes are copied out before it is freed.
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

VokResult RunVok(const std::vector<std::string> &arguments) {
    TempFolder capture;
    const std::string outPath = capture.File("stdout"), errPath = capture.File("stderr");
    const std::string vok = ExecutableFolder() + "/vok";
    std::vector<std::string> words = {vok};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // The pointers refer to the strings in `words`, which must not change or go away before the
    // spawn. No shell is involved, so spaces and quotes in an argument reach vok unchanged.
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A command that reads standard input meets its end at once and does not wait for a terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Files, not pipes, take the output: vok can write any amount to both streams without blocking
    // while the test just waits.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, vok.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + vok);
    int status = 0;
    waitpid(pid, &status, 0);

    VokResult result;
    // A child killed by a signal is reported as a shell would do it, so signal 11 gives 139 and
    // cannot be mistaken for vok's own small exit codes.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    auto out = ReadBytes(outPath), err = ReadBytes(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

std::string FixturePluginFolder() { return ExecutableFolder() + "/../test-plugins"; }

}  // namespace vok::test
