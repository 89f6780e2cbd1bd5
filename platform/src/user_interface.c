/* User-interface queries: system colours, the double-click time, and
 * upper-casing of text. There is no desktop to ask, so the colours and the
 * double-click time are the classic Windows defaults. */
#define _GNU_SOURCE
#include <locale.h>
#include <stdint.h>
#include <wctype.h>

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

/* Texts here are UTF-8 (the locales' names are), so a letter is upper-cased
 * as a whole character, by the C library's Unicode case mapping, whenever its
 * upper case takes as many bytes (the text is changed in place and keeps its
 * length); a letter without such an upper case (the sharp s) and bytes that
 * do not form a character are left alone. Without the C library's UTF-8
 * locale only ASCII and Latin-1 letters are mapped. */
static locale_t utf8_locale(void) {
    static locale_t opened = (locale_t)0;
    static int tried = 0;
    if (!tried) {
        tried = 1;
        opened = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    }
    return opened;
}

/* Bytes of the well-formed UTF-8 character at `text` (2 to 4), and its code
 * point; 0 when the bytes there are no such character. */
static int decode_utf8(const unsigned char *text, uint32_t *code) {
    int length = text[0] >= 0xF0u ? 4 : text[0] >= 0xE0u ? 3 : text[0] >= 0xC2u ? 2 : 0;
    if (length == 0 || text[0] > 0xF4u) {
        return 0;
    }
    uint32_t value = text[0] & (0x7Fu >> length);
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0u) != 0x80u) {
            return 0;
        }
        value = (value << 6) | (text[i] & 0x3Fu);
    }
    static const uint32_t smallest[5] = {0, 0, 0x80u, 0x800u, 0x10000u};
    if (value < smallest[length] || value > 0x10FFFFu || (value >= 0xD800u && value <= 0xDFFFu)) {
        return 0;
    }
    *code = value;
    return length;
}

static int encoded_length(uint32_t code) {
    return code < 0x80u ? 1 : code < 0x800u ? 2 : code < 0x10000u ? 3 : 4;
}

static void encode_utf8(uint32_t code, int length, unsigned char *out) {
    static const unsigned char lead[5] = {0, 0, 0xC0u, 0xE0u, 0xF0u};
    for (int i = length - 1; i > 0; --i) {
        out[i] = (unsigned char)(0x80u | (code & 0x3Fu));
        code >>= 6;
    }
    out[0] = (unsigned char)(lead[length] | code);
}

static uint32_t upper_code(uint32_t code, locale_t locale) {
    if (locale != (locale_t)0) {
        return (uint32_t)towupper_l((wint_t)code, locale);
    }
    /* Latin-1 small letters but the division sign and y with diaeresis. */
    if (code >= 0xE0u && code <= 0xFEu && code != 0xF7u) {
        return code - 0x20u;
    }
    return code;
}

LPSTR WINAPI CharUpperA(LPSTR text) {
    uintptr_t value = (uintptr_t)text;
    if ((value >> 16) == 0) {
        /* One character in the low byte; a pointer is never this small. */
        return (LPSTR)(uintptr_t)upper_ascii((unsigned char)(value & 0xFFu));
    }
    locale_t locale = utf8_locale();
    unsigned char *byte = (unsigned char *)text;
    while (*byte != 0) {
        uint32_t code = 0;
        int length = decode_utf8(byte, &code);
        if (length == 0) {
            *byte = upper_ascii(*byte);
            ++byte;
            continue;
        }
        uint32_t upper = upper_code(code, locale);
        if (upper != code && encoded_length(upper) == length) {
            encode_utf8(upper, length, byte);
        }
        byte += length;
    }
    return text;
}
