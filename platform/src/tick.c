/* GetTickCount: milliseconds of the monotonic clock (time since boot, not
 * counting suspend), wrapping in 32 bits as the Win32 count does, unless a
 * host steers it. The plug-ins and the host run on one thread, so the steered
 * value needs no synchronisation. */
#include <stdint.h>
#include <time.h>

#include "vok/win32.h"

static BOOL tick_steered = FALSE;
static DWORD steered_ticks = 0;

void WINAPI VokSteerTickCount(BOOL steered, DWORD ticks) {
    tick_steered = steered;
    steered_ticks = ticks;
}

DWORD WINAPI GetTickCount(void) {
    if (tick_steered) {
        return steered_ticks;
    }
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return 0;
    }
    uint64_t milliseconds = (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
    return (DWORD)milliseconds;
}
