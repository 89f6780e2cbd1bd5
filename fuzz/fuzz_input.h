// Reading structured choices out of a fuzzer's bytes. Every read succeeds: an
// exhausted input answers zeros, so any byte string is a valid input and a
// shorter one simply takes the first choice everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vok::fuzz {

// Reads ahead through the input; owns nothing, the bytes must outlive it.
class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    size_t remaining() const { return size_ - offset_; }

    uint8_t Byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    bool Bool() { return (Byte() & 1) != 0; }

    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{Byte()} << (8 * i);
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }

    double Double() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= uint64_t{Byte()} << (8 * i);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // A value in [lo, hi]; REQUIRES lo <= hi and hi - lo < 2^32.
    int64_t Range(int64_t lo, int64_t hi) {
        uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
        uint64_t raw = span <= 256     ? Byte()
                       : span <= 65536 ? (uint64_t{Byte()} | uint64_t{Byte()} << 8)
                                       : U32();
        return lo + static_cast<int64_t>(raw % span);
    }

    // One entry of a table.
    template <typename T, size_t N>
    const T &Pick(const T (&table)[N]) {
        return table[Byte() % N];
    }

    // Up to `count` bytes (fewer when the input runs out), zero-padded to
    // `count` when `pad` is set.
    std::vector<uint8_t> Bytes(size_t count, bool pad) {
        size_t n = count < remaining() ? count : remaining();
        std::vector<uint8_t> out(data_ + offset_, data_ + offset_ + n);
        offset_ += n;
        if (pad) out.resize(count, 0);
        return out;
    }

    // Everything not read yet.
    std::vector<uint8_t> Rest() { return Bytes(remaining(), false); }

private:
    const uint8_t *data_;
    size_t size_;
    size_t offset_ = 0;
};

}  // namespace vok::fuzz
