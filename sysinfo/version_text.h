// The platform name and version text, worked out from a filled GetVersionExA
// record, so they can be driven with records filled by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vok/plugin_abi.h"
#include "vok/win32.h"

namespace vok::sysinfo {

// The version text's buffer: "Windows NT", a blank, two signed 32-bit numbers
// and a point fit with the terminator.
constexpr size_t kVersionTextBytes = 40;

// The platform name for the record's dwPlatformId: 0 "Win32s", 1 "Windows",
// 2 "Windows NT"; on a system layer that reports the native kernel
// (VOK_PLATFORM_ID_NATIVE), the kernel's own name that it put in
// szCSDVersion; empty (no name) for any other value. The view points into
// static text or into `info`.
std::string_view PlatformName(const OSVERSIONINFOA &info);

// Text written into a fixed buffer, never past it: `capacity` includes the
// terminator, and `overflowed` is set once something did not fit (that piece
// is then left out whole).
struct TextBuffer {
    char *data;
    size_t capacity;
    size_t length;
    bool overflowed;
};

void AppendText(TextBuffer &buffer, std::string_view text);
// `value` in decimal: "-" first when negative, no leading zeros, "0" for zero,
// no width or fill; INT_MIN gives "-2147483648".
void AppendDecimal(TextBuffer &buffer, int32_t value);
// Writes the terminator after the text (the buffer's capacity is at least 1).
void Terminate(TextBuffer &buffer);

// Writes the platform name (nothing for an unlisted platform), a blank,
// dwMajorVersion, a point and dwMinorVersion, each version as a signed 32-bit
// number, then the terminator. False, with the empty text in the buffer, when
// the text does not fit: only a kernel name longer than 15 characters with
// long version numbers can cause that, and a cut name would be a wrong name.
bool WriteVersionText(const OSVERSIONINFOA &info, char (&buffer)[kVersionTextBytes]);

// Host strings marked with kSystemTextEncoding, owned by the caller: the
// platform name (nil for an unlisted platform) and the version text (nil when
// it does not fit), nil also when the host builds no string.
VokString PlatformNameString(const OSVERSIONINFOA &info);
VokString VersionTextString(const OSVERSIONINFOA &info);

}  // namespace vok::sysinfo
