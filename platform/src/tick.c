/* GetTickCount: milliseconds of the monotonic clock (time since boot, not
 * counting suspend), wrapping in 32 bits as the Win32 count does. */
#include <stdint.h>
#include <time.h>

#include "vok/win32.h"

DWORD WINAPI GetTickCount(void) {
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return 0;
    }
    uint64_t milliseconds = (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
    return (DWORD)milliseconds;
}
