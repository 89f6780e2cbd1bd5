// OSVersionStrQel and OSNameQel, from one GetVersionExA query each.
#include "functions.h"
#include "version_text.h"

namespace vok::sysinfo {
namespace {

// Fills the 148-byte record; false when the query fails.
bool QueryVersion(OSVERSIONINFOA &info) {
    info = OSVERSIONINFOA{};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExA(&info) != FALSE;
}

}  // namespace

VokString OSVersionStrQel() {
    OSVERSIONINFOA info;
    if (!QueryVersion(info)) return nullptr;
    return VersionTextString(info);
}

VokString OSNameQel() {
    OSVERSIONINFOA info;
    if (!QueryVersion(info)) return nullptr;
    return PlatformNameString(info);
}

}  // namespace vok::sysinfo
