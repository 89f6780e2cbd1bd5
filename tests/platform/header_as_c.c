/* The Win32 layer's header compiled as C, and a round trip through it. */
#include <string.h>

#include "vok/win32.h"

int vok_platform_header_round_trip_in_c(void) {
    HGLOBAL memory = GlobalAlloc(GHND, 16);
    char *text = (char *)GlobalLock(memory);
    if (text == NULL) {
        return 0;
    }
    strcpy(text, "abc");
    CharUpperA(text);
    int same = strcmp(text, "ABC") == 0;
    GlobalUnlock(memory);
    return same && GlobalFree(memory) == NULL;
}
