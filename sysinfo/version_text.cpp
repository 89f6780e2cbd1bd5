/*
 * Turns a filled version record into a platform name and a version text, and each of these into a
 * host string. The version text is built piece by piece in a fixed stack buffer; once a piece does
 * not fit, the overflow flag stays set and later pieces are dropped, so the flag needs testing
 * only once, at the end. Appending writes no terminator, so Terminate has to come last.
 */
#include "version_text.h"

#include <cstring>

#include "host_string.h"

namespace vok::sysinfo {
namespace {

struct PlatformEntry {
    DWORD platformId;
    const char *name;
};

const PlatformEntry kPlatformNames[] = {
    {0, "Win32s"},
    {1, "Windows"},
    {2, "Windows NT"},
};

const char kDigits[] = "0123456789ABCDEF";

}  // namespace

std::string_view PlatformName(const OSVERSIONINFOA &info) {
    for (const PlatformEntry &entry : kPlatformNames)
        if (entry.platformId == info.dwPlatformId) return entry.name;
#ifdef VOK_PLATFORM_ID_NATIVE
    // The kernel's name, up to its terminator or the end of the field.
    if (info.dwPlatformId == VOK_PLATFORM_ID_NATIVE)
        return std::string_view(info.szCSDVersion,
                                strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
#endif
    return {};
}

void AppendText(TextBuffer &buffer, std::string_view text) {
    if (text.empty()) return;  // an unlisted platform's name has no bytes at all
    // The comparison with >= keeps one byte for the terminator: with capacity 40 and length 38,
    // one character fits and two do not. Length stays below capacity, so the subtraction cannot
    // wrap.
    if (buffer.overflowed || text.size() >= buffer.capacity - buffer.length) {
        buffer.overflowed = true;
        return;
    }
    std::memcpy(buffer.data + buffer.length, text.data(), text.size());
    buffer.length += text.size();
}

void AppendDecimal(TextBuffer &buffer, int32_t value) {
    char digits[11];  // a sign and ten digits
    size_t count = 0;
    // The magnitude as unsigned, so INT_MIN needs no negation in int32_t.
    uint32_t rest = static_cast<uint32_t>(value);
    if (value < 0) {
        digits[count++] = '-';
        // Unsigned negation wraps to the magnitude: -5 arrives as 4294967291 and becomes 5, and
        // INT_MIN stays 2147483648.
        rest = 0u - rest;
    }
    bool written = false;
    for (uint32_t divisor = 1000000000u; divisor > 0; divisor /= 10) {
        uint32_t digit = (rest / divisor) % 10;
        // Zeros are skipped until a first digit is out, then kept: 1005 gives 1, 0, 0, 5. The last
        // divisor, 1, always writes its digit, so 0 gives "0".
        if (digit != 0 || written || divisor == 1) {
            digits[count++] = kDigits[digit];
            written = true;
        }
        rest %= divisor;
    }
    AppendText(buffer, std::string_view(digits, count));
}

void Terminate(TextBuffer &buffer) { buffer.data[buffer.length] = '\0'; }

bool WriteVersionText(const OSVERSIONINFOA &info, char (&buffer)[kVersionTextBytes]) {
    TextBuffer text{buffer, sizeof buffer, 0, false};
    AppendText(text, PlatformName(info));
    AppendText(text, " ");
    AppendDecimal(text, static_cast<int32_t>(info.dwMajorVersion));
    AppendText(text, ".");
    AppendDecimal(text, static_cast<int32_t>(info.dwMinorVersion));
    // Pieces that fitted before the overflow are dropped as well, so the caller sees an empty text
    // and not a partial one.
    if (text.overflowed) text.length = 0;
    Terminate(text);
    return !text.overflowed;
}

VokString PlatformNameString(const OSVERSIONINFOA &info) {
    std::string_view name = PlatformName(info);
    if (name.empty()) return nullptr;
    // The length is passed along because a name taken from szCSDVersion may fill the field with no
    // terminator after it.
    return BuildHostString(name.data(), static_cast<int32_t>(name.size()), kSystemTextEncoding);
}

VokString VersionTextString(const OSVERSIONINFOA &info) {
    char buffer[kVersionTextBytes];
    if (!WriteVersionText(info, buffer)) return nullptr;
    return BuildHostStringTerminated(buffer, kSystemTextEncoding);
}

}  // namespace vok::sysinfo
