// Small pictures for the VokEffects3 tests: plain images in memory, turned
// into host pictures and read back, and the fixture that loads the plug-in.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace vok::test {

// Pixel rows in storage order, `stride` bytes each. For 24 and 32 bits a
// pixel is blue, green, red (and a fourth byte); for 1 bit the leftmost pixel
// is the most significant bit of a row's first byte.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 24;
    bool bottomUp = true;
    int32_t stride = 0;
    std::vector<uint8_t> bytes;

    size_t BytesPerPixel() const { return static_cast<size_t>(depth) / 8; }
    size_t Offset(int32_t r, int32_t x, int k) const {
        return static_cast<size_t>(r) * static_cast<size_t>(stride) +
               static_cast<size_t>(x) * BytesPerPixel() + static_cast<size_t>(k);
    }
    uint8_t At(int32_t r, int32_t x, int k) const { return bytes.at(Offset(r, x, k)); }
    uint8_t &At(int32_t r, int32_t x, int k) { return bytes.at(Offset(r, x, k)); }
    bool Bit(int32_t r, int32_t x) const {
        return ((bytes.at(static_cast<size_t>(r) * stride + x / 8) >> (7 - x % 8)) & 1) != 0;
    }
    void SetBit(int32_t r, int32_t x, bool on) {
        uint8_t &b = bytes.at(static_cast<size_t>(r) * stride + x / 8);
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (x % 8));
        b = static_cast<uint8_t>(on ? (b | bit) : (b & ~bit));
    }
};

// An image of `fill` bytes with the host's DWORD-aligned stride plus
// `extraStride` bytes of padding per row.
Image BlankImage(int32_t width, int32_t height, int32_t depth, bool bottomUp, uint8_t fill = 0,
                 int32_t extraStride = 0);
// Every byte, padding included, random.
Image RandomImage(std::mt19937 &rng, int32_t width, int32_t height, int32_t depth, bool bottomUp,
                  int32_t extraStride = 0);

// The expected colour bytes of a result: blue, green, red of every pixel,
// stored row by stored row.
struct ColorBytes {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgr;

    uint8_t At(int32_t r, int32_t x, int k) const {
        return bgr.at((static_cast<size_t>(r) * width + x) * 3 + k);
    }
    uint8_t &At(int32_t r, int32_t x, int k) {
        return bgr.at((static_cast<size_t>(r) * width + x) * 3 + k);
    }
};

ColorBytes SourceColors(const Image &image);

// A plug-in test host: the new pictures that the plug-in makes are filled
// with kNewPictureFill and carry kExtraRowBytes of padding, so bytes that are
// never written show.
class Effects3Test : public HostTest {
protected:
    static constexpr uint8_t kNewPictureFill = 0xA5;
    static constexpr int32_t kExtraRowBytes = 3;

    void StartEffects3(double version = 6.0);
    void StartEffects3(host::HostConfig config);

    // A host picture with the image's bytes; the caller releases it.
    VokPicture MakePicture(const Image &image,
                           host::PictureStorage storage = host::PictureStorage::PackedDib);
    Image Read(VokPicture picture);

    // Checks that `picture` is width x height of `depth` with exactly the
    // expected colour bytes, and that every other byte (the fourth byte of a
    // 32-bit pixel, the row padding) kept the new picture's fill.
    void ExpectResult(VokPicture picture, int32_t depth, const ColorBytes &expected,
                      const std::string &what = "");

    host::Value Pic(VokPicture p) { return host::Value::Object(p); }
    VokPicture CallPicture(const std::string &method, const std::vector<host::Value> &arguments);

    VokPicture MotionBlur(VokPicture src, int32_t repetitions, double angle, int32_t distance,
                          int32_t blurType, VokPicture mask = nullptr,
                          VokObject progress = nullptr);
    VokPicture BilinearScale(VokPicture src, int32_t width, int32_t height,
                             VokObject progress = nullptr);
    VokPicture StretchHorizontal(VokPicture src, int32_t width, VokObject progress = nullptr);
    VokPicture StretchVertical(VokPicture src, int32_t height, VokObject progress = nullptr);

    // Service names of the calls logged since the last ClearServiceCalls.
    std::vector<std::string> ServiceNames();
    int CountCalls(const std::string &service);
};

using Reports = std::vector<std::pair<int32_t, int32_t>>;

// The row-walk reports of `count` rows or columns of a total, then the
// closing report (closing, closing).
Reports WalkReports(int32_t count, int32_t total, int32_t closing);

}  // namespace vok::test
