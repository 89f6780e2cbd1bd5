// The user and computer names as host strings, from a name query shaped like
// GetUserNameA and GetComputerNameA (buffer, address of its capacity), so a
// test can hand in a query of its own.
#pragma once

#include "vok/plugin_abi.h"
#include "vok/win32.h"

namespace vok::sysinfo {

typedef BOOL(WINAPI *AccountNameQuery)(LPSTR buffer, LPDWORD capacity);

constexpr DWORD kUserNameBytes = 256;
constexpr DWORD kComputerNameBytes = 64;
constexpr DWORD kComputerNameCapacity = 63;

// Calls `query` with a 256-byte buffer and capacity 256; on success the
// capacity word holds the bytes written with the terminator. A new host
// string (encoding 0, owned by the caller) of the name without its
// terminator; nil when the query fails or reports no byte or more bytes than
// the buffer has.
VokString UserNameString(AccountNameQuery query);

// Calls `query` with a zeroed 64-byte buffer and capacity 63; on success the
// capacity word holds the name's length. A new host string (encoding 0, owned
// by the caller) of that length; nil when the query fails, the name is empty,
// or the length reported exceeds the capacity offered.
VokString ComputerNameString(AccountNameQuery query);

}  // namespace vok::sysinfo
