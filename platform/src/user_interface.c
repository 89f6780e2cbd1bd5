/* User-interface queries: system colours, the double-click time, and
 * upper-casing of text. There is no desktop to ask, so the colours and the
 * double-click time are the classic Windows defaults. */
#include <stdint.h>

#include "vok/win32.h"

#define DOUBLE_CLICK_MILLISECONDS 500u

/* 0x00BBGGRR, indexed by COLOR_ number; index 25 has no colour. */
static const COLORREF system_colors[] = {
    0x00C8C8C8u, /* COLOR_SCROLLBAR */
    0x00000000u, /* COLOR_BACKGROUND */
    0x00D1B499u, /* COLOR_ACTIVECAPTION */
    0x00DBCDBFu, /* COLOR_INACTIVECAPTION */
    0x00F0F0F0u, /* COLOR_MENU */
    0x00FFFFFFu, /* COLOR_WINDOW */
    0x00646464u, /* COLOR_WINDOWFRAME */
    0x00000000u, /* COLOR_MENUTEXT */
    0x00000000u, /* COLOR_WINDOWTEXT */
    0x00000000u, /* COLOR_CAPTIONTEXT */
    0x00B4B4B4u, /* COLOR_ACTIVEBORDER */
    0x00FCF7F4u, /* COLOR_INACTIVEBORDER */
    0x00ABABABu, /* COLOR_APPWORKSPACE */
    0x00D77800u, /* COLOR_HIGHLIGHT */
    0x00FFFFFFu, /* COLOR_HIGHLIGHTTEXT */
    0x00F0F0F0u, /* COLOR_BTNFACE */
    0x00A0A0A0u, /* COLOR_BTNSHADOW */
    0x006D6D6Du, /* COLOR_GRAYTEXT */
    0x00000000u, /* COLOR_BTNTEXT */
    0x00544E43u, /* COLOR_INACTIVECAPTIONTEXT */
    0x00FFFFFFu, /* COLOR_BTNHIGHLIGHT */
    0x00696969u, /* COLOR_3DDKSHADOW */
    0x00E3E3E3u, /* COLOR_3DLIGHT */
    0x00000000u, /* COLOR_INFOTEXT */
    0x00E1FFFFu, /* COLOR_INFOBK */
    0x00000000u, /* unused */
    0x00CC6600u, /* COLOR_HOTLIGHT */
    0x00EAD1B9u, /* COLOR_GRADIENTACTIVECAPTION */
    0x00F2E4D7u, /* COLOR_GRADIENTINACTIVECAPTION */
    0x00D77800u, /* COLOR_MENUHILIGHT */
    0x00F0F0F0u, /* COLOR_MENUBAR */
};

DWORD WINAPI GetSysColor(int index) {
    if (index < 0 || (size_t)index >= sizeof system_colors / sizeof system_colors[0]) {
        return 0;
    }
    return system_colors[index];
}

UINT WINAPI GetDoubleClickTime(void) { return DOUBLE_CLICK_MILLISECONDS; }

static unsigned char upper_ascii(unsigned char c) {
    return c >= 'a' && c <= 'z' ? (unsigned char)(c - 'a' + 'A') : c;
}

/* Texts here are UTF-8 (the locales' names are), so Latin-1 letters are
 * upper-cased in their two-byte form, C3 A0..C3 BE (but C3 B7, the division
 * sign) to C3 80..C3 9E; lone bytes of 0x80 and above are left alone, since
 * changing them could break a multi-byte character. */
LPSTR WINAPI CharUpperA(LPSTR text) {
    uintptr_t value = (uintptr_t)text;
    if ((value >> 16) == 0) {
        /* One character in the low byte; a pointer is never this small. */
        return (LPSTR)(uintptr_t)upper_ascii((unsigned char)(value & 0xFFu));
    }
    unsigned char *byte = (unsigned char *)text;
    for (; *byte != 0; ++byte) {
        if (byte[0] == 0xC3u && byte[1] >= 0xA0u && byte[1] <= 0xBEu && byte[1] != 0xB7u) {
            byte[1] = (unsigned char)(byte[1] - 0x20u);
            ++byte;
        } else {
            *byte = upper_ascii(*byte);
        }
    }
    return text;
}
