/* GetVersionExA: the running kernel's own name and release numbers. This
 * layer never reports a Windows platform id. */
#include <string.h>
#include <sys/utsname.h>

#include "vok/win32.h"

_Static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA is 148 bytes as on Win32");

/* Reads a decimal number at *text and moves past it; FALSE when no digit is
 * there. Values past the DWORD range read as its largest value. */
static BOOL read_number(const char **text, DWORD *value) {
    const char *at = *text;
    if (*at < '0' || *at > '9') {
        return FALSE;
    }
    DWORD number = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        DWORD digit = (DWORD)(*at - '0');
        number = number <= (0xFFFFFFFFu - digit) / 10u ? number * 10u + digit : 0xFFFFFFFFu;
    }
    *value = number;
    *text = at;
    return TRUE;
}

/* "6.1.0-18-amd64" gives 6, 1, 0; missing numbers stay 0. */
static void parse_release(const char *release, DWORD numbers[3]) {
    numbers[0] = numbers[1] = numbers[2] = 0;
    const char *at = release;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*at != '.') {
                return;
            }
            ++at;
        }
        if (!read_number(&at, &numbers[i])) {
            return;
        }
    }
}

BOOL WINAPI GetVersionExA(OSVERSIONINFOA *info) {
    if (info == NULL || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        return FALSE;
    }
    struct utsname system;
    if (uname(&system) != 0) {
        return FALSE;
    }
    DWORD numbers[3];
    parse_release(system.release, numbers);
    info->dwMajorVersion = numbers[0];
    info->dwMinorVersion = numbers[1];
    info->dwBuildNumber = numbers[2];
    info->dwPlatformId = VOK_PLATFORM_ID_NATIVE;
    size_t length = strnlen(system.sysname, sizeof system.sysname);
    if (length > sizeof info->szCSDVersion - 1) {
        length = sizeof info->szCSDVersion - 1;
    }
    memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    memcpy(info->szCSDVersion, system.sysname, length);
    return TRUE;
}
