// A host with VokRotation loaded, its three methods called through it, and
// 32-bit pictures written and read as rows of pixel words.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "support.h"
#include "vok/host/host.h"

namespace vok::test {

// A 32-bit pixel as a little-endian word: blue in bits 0-7, then green, red
// and the fourth byte.
using Word = uint32_t;
using WordRows = std::vector<std::vector<Word>>;
using Reports = std::vector<std::pair<int32_t, int32_t>>;

// A 32-bit picture whose stored rows are `rows` (all of one width), each row
// followed by `paddingBytes` bytes of `paddingFill`.
inline host::PictureRecipe Picture32(const WordRows &rows, bool bottomUp = true,
                                     int32_t paddingBytes = 0, uint8_t paddingFill = 0xEE) {
    host::PictureRecipe s;
    s.width = static_cast<int32_t>(rows.at(0).size());
    s.height = static_cast<int32_t>(rows.size());
    s.depth = 32;
    s.bottomUp = bottomUp;
    s.stride = s.width * 4 + paddingBytes;
    s.pixels.assign(static_cast<size_t>(s.stride) * rows.size(), paddingFill);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t x = 0; x < rows[r].size(); ++x)
            for (int k = 0; k < 4; ++k)
                s.pixels[r * static_cast<size_t>(s.stride) + x * 4 + k] =
                    static_cast<uint8_t>(rows[r][x] >> (8 * k));
    return s;
}

// The stored rows of a 24- or 32-bit picture as words (24 bits: fourth byte 0).
inline WordRows StoredWords(const host::PictureInfo &info) {
    WordRows rows(static_cast<size_t>(info.height),
                  std::vector<Word>(static_cast<size_t>(info.width)));
    const int bytes = info.depth / 8;
    for (int32_t r = 0; r < info.height; ++r)
        for (int32_t x = 0; x < info.width; ++x)
            for (int k = 0; k < bytes; ++k)
                rows[r][x] |= static_cast<Word>(info.At(r, x, k)) << (8 * k);
    return rows;
}

// The rows as the screen shows them, top row first.
inline WordRows ScreenWords(const host::PictureInfo &info) {
    WordRows rows = StoredWords(info);
    if (info.bottomUp) return WordRows(rows.rbegin(), rows.rend());
    return rows;
}

// The bytes after the pixels of each stored row.
inline std::vector<uint8_t> PaddingBytes(const host::PictureInfo &info) {
    std::vector<uint8_t> out;
    const size_t rowBytes = info.depth == 1 ? (static_cast<size_t>(info.width) + 7) / 8
                                            : static_cast<size_t>(info.width) * (info.depth / 8);
    for (int32_t r = 0; r < info.height; ++r)
        for (size_t k = rowBytes; k < static_cast<size_t>(info.stride); ++k)
            out.push_back(info.pixels[static_cast<size_t>(r) * info.stride + k]);
    return out;
}

inline int CountCalls(const host::Host &h, const std::string &name) {
    int n = 0;
    for (const auto &c : h.serviceCalls()) n += c.service == name ? 1 : 0;
    return n;
}

// The (width, height, depth) of every newPicture call so far.
inline std::vector<std::vector<int64_t>> NewPictureCalls(const host::Host &h) {
    std::vector<std::vector<int64_t>> out;
    for (const auto &c : h.serviceCalls())
        if (c.service == "newPicture") out.push_back(c.arguments);
    return out;
}

class RotationTest : public HostTest {
protected:
    // New pictures are packed and bottom-up like the real host's, every byte
    // 0xCD, so bytes a method leaves alone are visible.
    static host::HostConfig Config(double version = 6.0) {
        host::HostConfig c;
        c.version = version;
        c.newPictures.fill = 0xCD;
        return c;
    }
    void Start(host::HostConfig config = Config()) { StartHost(config, {"VokRotation"}); }

public:
    // The three methods, called through the host by their declarations.
    VokPicture Rotate(VokPicture src, double angle, uint32_t backColor = 0, int32_t method = 0,
                      VokObject progress = nullptr) {
        return H()
            .Call("RotatePicture", {host::Value::Object(src), host::Value::Dbl(angle),
                                    host::Value::Colour(backColor), host::Value::Int(method),
                                    host::Value::Object(progress)})
            .object;
    }
    VokPicture FlipHorizontal(VokPicture src, VokObject progress = nullptr) {
        return H()
            .Call("FlipHorizontal", {host::Value::Object(src), host::Value::Object(progress)})
            .object;
    }
    VokPicture FlipVertical(VokPicture src, VokObject progress = nullptr) {
        return H()
            .Call("FlipVertical", {host::Value::Object(src), host::Value::Object(progress)})
            .object;
    }

protected:
    // A source picture that the audit watches for changes.
    VokPicture Source(const host::PictureRecipe &picture) {
        VokPicture p = H().NewPicture(picture);
        H().WatchUnchanged(p);
        return p;
    }

    void Release(std::initializer_list<VokObject> objects) {
        for (VokObject o : objects)
            if (o != nullptr) H().Release(o);
    }
};

// The 3 x 2 example: stored rows [a b c] and [d e f], every byte distinct.
constexpr Word kA = 0x04030201, kB = 0x14131211, kC = 0x24232221, kD = 0x34333231, kE = 0x44434241,
               kF = 0x54535251;
inline WordRows ThreeByTwo() { return {{kA, kB, kC}, {kD, kE, kF}}; }

}  // namespace vok::test
