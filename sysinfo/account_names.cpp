#include "account_names.h"

#include "host_string.h"

namespace vok::sysinfo {

VokString UserNameString(AccountNameQuery query) {
    char buffer[kUserNameBytes];
    DWORD count = kUserNameBytes;
    if (!query(buffer, &count)) return nullptr;
    // A count outside the buffer would read past it; 0 has no terminator to drop.
    if (count == 0 || count > kUserNameBytes) return nullptr;
    return BuildHostString(buffer, static_cast<int32_t>(count - 1), kAccountNameEncoding);
}

VokString ComputerNameString(AccountNameQuery query) {
    char buffer[kComputerNameBytes] = {};
    DWORD length = kComputerNameCapacity;
    if (!query(buffer, &length)) return nullptr;
    if (length > kComputerNameCapacity) return nullptr;
    return BuildHostString(buffer, static_cast<int32_t>(length), kAccountNameEncoding);
}

}  // namespace vok::sysinfo
