// Addresses as 32-bit Integers: exact where they fit, 0 where they do not.
#include "address_integer.h"

#include <gtest/gtest.h>

#include <climits>

namespace vok::types {
namespace {

struct AddressCase {
    uint64_t address;
    int32_t integer;
};

TEST(AddressAsInteger, KeepsEveryThirtyTwoBitAddressExactly) {
    // Addresses from 0x80000000 up keep their bits and read as negative: 0xFFFFFFF0 is 2^32 - 16,
    // so it becomes -16.
    const AddressCase cases[] = {
        {0x1000u, 0x1000},  {0x7FFFFFFFu, INT_MAX}, {0x80000000u, INT_MIN},
        {0xFFFFFFF0u, -16}, {0xFFFFFFFFu, -1},      {0x12345678u, 0x12345678},
    };
    for (const AddressCase &c : cases)
        EXPECT_EQ(AddressAsInteger(static_cast<uintptr_t>(c.address)), c.integer)
            << std::hex << c.address;
}

TEST(AddressAsInteger, GivesZeroForAddressesBeyondThirtyTwoBits) {
    // With a 32-bit uintptr_t the casts below would cut the addresses before the function saw
    // them.
    if (sizeof(uintptr_t) == 4) GTEST_SKIP() << "every address fits on this build";
    // Plain truncation would turn 0x100001000 into 0x1000, a believable but wrong address; the
    // result must be 0 instead.
    const uint64_t cases[] = {0x100000000ull, 0x100001000ull, 0x7FFF12345678ull, 0x55555555A000ull};
    for (uint64_t address : cases)
        EXPECT_EQ(AddressAsInteger(static_cast<uintptr_t>(address)), 0) << std::hex << address;
}

}  // namespace
}  // namespace vok::types
