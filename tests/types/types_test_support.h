// Helpers shared by the VokTypes tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "support.h"

namespace vok::test {

// The Integer an address should read as: its 32 bits where it fits in 32
// bits (always on the 32-bit build), else 0, never a cut address.
inline int32_t ExpectedAddressInteger(const void *address) {
    uint64_t value = reinterpret_cast<uintptr_t>(address);
    if (value > 0xFFFFFFFFull) return 0;
    uint32_t low = static_cast<uint32_t>(value);
    int32_t asInteger;
    std::memcpy(&asInteger, &low, 4);
    return asInteger;
}

// The memory an Integer address names (null for 0).
inline const uint8_t *AddressFromInteger(int32_t integer) {
    return reinterpret_cast<const uint8_t *>(
        static_cast<uintptr_t>(static_cast<uint32_t>(integer)));
}

// `count` signed words read from `bytes`.
inline std::vector<int32_t> Words(const uint8_t *bytes, size_t count) {
    std::vector<int32_t> words(count);
    std::memcpy(words.data(), bytes, 4 * count);
    return words;
}

class TypesTest : public HostTest {
protected:
    int32_t Int(VokObject o, const char *property) {
        host::Value v = H().GetProperty(o, property);
        EXPECT_EQ(v.kind, host::ValueKind::Integer);
        return v.integer;
    }
    VokObject Obj(VokObject o, const char *property) {
        host::Value v = H().GetProperty(o, property);
        EXPECT_EQ(v.kind, host::ValueKind::Object);
        return v.object;
    }
    std::vector<int32_t> DataWords(VokObject o, size_t count) {
        return Words(H().InstanceData(o), count);
    }
};

}  // namespace vok::test
