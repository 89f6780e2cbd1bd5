// Helpers for the vok tests: temporary folders, hand-made BMP files, PNG and
// JPEG files made with libpng and libjpeg, and running the built vok.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vok::test {

// A fresh folder under the temporary directory, removed with its contents.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<uint8_t> ReadBytes(const std::string &path);
void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes);

// A BMP file written field by field: 40-byte header, two colour table
// entries for 1 bit (black, white), rows of DWORD-aligned stride whose every
// byte, padding included, is `pixels` in storage order (or a pattern
// 7 * i + 3 when `pixels` is empty).
std::vector<uint8_t> HandMadeBmp(int32_t width, int32_t height, int32_t depth, bool bottomUp,
                                 std::vector<uint8_t> pixels = {});
int32_t AlignedStride(int32_t width, int32_t depth);

// An 8-bit RGB (channels = 3) or RGBA (4) PNG of top-down `pixels`.
std::vector<uint8_t> MakePng(int32_t width, int32_t height, int channels,
                             const std::vector<uint8_t> &pixels);
// A JPEG of top-down RGB `pixels` (or grey with channels = 1) at quality 100.
std::vector<uint8_t> MakeJpeg(int32_t width, int32_t height, int channels,
                              const std::vector<uint8_t> &pixels);

struct VokResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the vok built beside the test executable with `arguments`.
VokResult RunVok(const std::vector<std::string> &arguments);

// The folder of the fixture plug-in, a plug-in that misbehaves on purpose.
std::string FixturePluginFolder();

}  // namespace vok::test
