// An address as the 32-bit BASIC Integer that IntPtr and IntHandle declare.
#pragma once

#include <cstdint>

namespace vok::types {

// On the 32-bit build every address fits: its 32 bits are the Integer
// (addresses above 2 GiB read as negative Integers, the same bits the host
// sees). On a 64-bit build an address beyond 32 bits cannot be expressed as an
// Integer and gives 0 instead of a truncated value, which would name some
// other memory; 0 is never the address of instance data, so a caller can tell.
inline int32_t AddressAsInteger(uintptr_t address) {
    if constexpr (sizeof(uintptr_t) > 4) {
        if (address > uintptr_t{0xFFFFFFFFu}) return 0;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(address));
}

}  // namespace vok::types
