/* The Win32 calls the suite uses, under their Win32 names.
 *
 * On Windows this is the real API. Elsewhere it is our own layer (the
 * vokplatform shared library, which the host and every plug-in link, so a
 * handle made by the host is the one a plug-in locks). The declarations below
 * are written from the Win32 contracts the suite relies on; they are not a
 * copy of any platform header. Compiles as C and as C++. */
#ifndef VOK_WIN32_H
#define VOK_WIN32_H

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VOK_PLATFORM_API __attribute__((visibility("default")))
#ifndef WINAPI
#define WINAPI
#endif

typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int32_t BOOL;
typedef uint32_t UINT;
typedef size_t SIZE_T;
typedef uint64_t DWORDLONG;
typedef void *LPVOID;
typedef void *HANDLE;
typedef void *HGLOBAL;
typedef void *HGDIOBJ;
typedef void *HBITMAP;
typedef void *HDC;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef DWORD *LPDWORD;
typedef DWORD LCID;
typedef DWORD LCTYPE;
typedef DWORD COLORREF; /* 0x00BBGGRR */

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

/* ---- Global memory -------------------------------------------------------- */

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GMEM_LOCKCOUNT 0x00FFu
#define GMEM_INVALID_HANDLE 0x8000u

/* A new handle, or null. Moveable memory must be locked to be reached.
 * Here GMEM_FIXED gives such a handle too: the handle is never the block's
 * address, so every caller locks (the suite always does). Handles are never
 * reused, so a freed one stays unknown. */
VOK_PLATFORM_API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
/* Null on success; the handle back when it is unknown. */
VOK_PLATFORM_API HGLOBAL WINAPI GlobalFree(HGLOBAL memory);
/* Bytes of the block; 0 for an unknown handle. */
VOK_PLATFORM_API SIZE_T WINAPI GlobalSize(HGLOBAL memory);
/* The block's address and one more lock; null for an unknown or freed handle. */
VOK_PLATFORM_API LPVOID WINAPI GlobalLock(HGLOBAL memory);
/* One lock less; nonzero while locks remain. Unlocking an unlocked block
 * fails (0) and leaves the count at 0. */
VOK_PLATFORM_API BOOL WINAPI GlobalUnlock(HGLOBAL memory);
/* The lock count in the low byte; GMEM_INVALID_HANDLE for an unknown handle. */
VOK_PLATFORM_API UINT WINAPI GlobalFlags(HGLOBAL memory);

/* ---- Bitmaps --------------------------------------------------------------- */

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP;

typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION;

#define BI_RGB 0u
#define DIB_RGB_COLORS 0u

/* A DIB section of the header's size and depth (1, 24 or 32 bits); its
 * pixels are reached through *bits. hdc, section and offset are ignored. */
VOK_PLATFORM_API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO *info, UINT usage,
                                                 void **bits, HANDLE section, DWORD offset);
/* Nonzero when the object was deleted. */
VOK_PLATFORM_API BOOL WINAPI DeleteObject(HGDIOBJ object);
/* Fills a DIBSECTION (size >= sizeof(DIBSECTION)) or a BITMAP (size >=
 * sizeof(BITMAP)) for a DIB section; the bytes written, or 0. A null buffer
 * answers sizeof(DIBSECTION). Note sizeof(DIBSECTION) is 84 only in 32-bit
 * builds (104 in 64-bit ones): pass sizeof, not 84. dsBmih.biSizeImage is
 * always the true pixel byte count (stride x rows). */
VOK_PLATFORM_API int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
/* Linux-only extra, shaped like GetDIBColorTable but taking the section
 * itself (there are no device contexts here): copies up to `count` colour
 * table entries from `start` and answers how many were copied. A 1-bit
 * section has two entries; 24- and 32-bit sections have none. */
VOK_PLATFORM_API UINT WINAPI VokGetDIBSectionColorTable(HBITMAP bitmap, UINT start, UINT count,
                                                        RGBQUAD *colors);

/* ---- Locale and user interface --------------------------------------------- */

#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_INVARIANT 0x007Fu
#define LOCALE_SDAYNAME1 0x002Au /* Monday; ..7 is Sunday */
#define LOCALE_SABBREVDAYNAME1 0x0031u
#define LOCALE_SMONTHNAME1 0x0038u
#define LOCALE_SABBREVMONTHNAME1 0x0044u
#define LOCALE_IFIRSTDAYOFWEEK 0x100Cu
#define LOCALE_NOUSEROVERRIDE 0x80000000u

/* Day names (SDAYNAME1..7, Monday..Sunday, and their abbreviations), month
 * names (1..12 and abbreviations) and IFIRSTDAYOFWEEK ("0" Monday .. "6"
 * Sunday) of the LC_TIME locale that the environment names, or of "C" when it
 * names none that is installed; LOCALE_INVARIANT always answers "C". Texts
 * are in that locale's own character set (UTF-8 for a UTF-8 locale).
 * Answers the chars written including the NUL; with capacity 0, the size
 * needed; 0 for a too small buffer (left untouched) or an unknown item. */
VOK_PLATFORM_API int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int capacity);
/* Upper-cases the NUL-terminated text in place and answers it: ASCII letters,
 * and the Latin-1 letters written as two-byte UTF-8 (U+00E0..U+00FE but
 * U+00F7), which keep their length. A value below 0x10000 is one character,
 * answered upper-cased (ASCII) in the same form. */
VOK_PLATFORM_API LPSTR WINAPI CharUpperA(LPSTR text);
/* The classic Windows colours, fixed, as 0x00BBGGRR; 0 for an unknown index. */
VOK_PLATFORM_API DWORD WINAPI GetSysColor(int index);
/* 500 milliseconds. */
VOK_PLATFORM_API UINT WINAPI GetDoubleClickTime(void);
/* Milliseconds of the monotonic clock, wrapping in 32 bits. */
VOK_PLATFORM_API DWORD WINAPI GetTickCount(void);
/* Not Win32: a host that keeps its own clock (for repeatable double clicks)
 * steers GetTickCount. While `steered` is TRUE, GetTickCount answers `ticks`;
 * FALSE gives the monotonic clock back. */
VOK_PLATFORM_API void WINAPI VokSteerTickCount(BOOL steered, DWORD ticks);
/* Not Win32: the bytes of every global-memory block allocated and not yet
 * freed, and (when `blocks` is not null) how many blocks that is. For leak
 * checks in tests. */
VOK_PLATFORM_API SIZE_T WINAPI VokGlobalMemoryInUse(SIZE_T *blocks);

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_BTNSHADOW 16
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_GRAYTEXT 17

/* ---- System queries ---------------------------------------------------------- */

typedef struct tagMEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
} MEMORYSTATUS;

typedef struct tagMEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX;

typedef struct tagOSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
} OSVERSIONINFOA;

/* The dwPlatformId that GetVersionExA reports here: this layer never claims to
 * be Windows (whose ids are 0 to 2). szCSDVersion then holds the kernel's own
 * name (uname's sysname, e.g. "Linux") and the version numbers are the
 * kernel release's. */
#define VOK_PLATFORM_ID_NATIVE 0x100u

/* The real system's figures: physical memory (total, and available as the
 * kernel estimates it), the commit limit as physical memory plus swap, and
 * the process's user address space (RLIMIT_AS when finite, else the
 * architecture's user-space size) less what is mapped. Sets dwLength. Values
 * that do not fit SIZE_T (32-bit builds) read as its largest value. */
VOK_PLATFORM_API void WINAPI GlobalMemoryStatus(MEMORYSTATUS *status);
/* The same in 64-bit fields; FALSE unless dwLength is sizeof(MEMORYSTATUSEX). */
VOK_PLATFORM_API BOOL WINAPI GlobalMemoryStatusEx(MEMORYSTATUSEX *status);
/* The name of the process's effective user. On success *capacity = bytes
 * written including the NUL; too small: FALSE and *capacity = bytes needed. */
VOK_PLATFORM_API BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD capacity);
/* The host name. On success *capacity = its length without the NUL; too
 * small: FALSE and *capacity = bytes needed including the NUL. */
VOK_PLATFORM_API BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD capacity);
/* The running kernel's release numbers (major, minor, build = the first three
 * numbers of uname's release), dwPlatformId VOK_PLATFORM_ID_NATIVE and the
 * kernel's name in szCSDVersion. FALSE unless dwOSVersionInfoSize is
 * sizeof(OSVERSIONINFOA). */
VOK_PLATFORM_API BOOL WINAPI GetVersionExA(OSVERSIONINFOA *info);

#ifdef __cplusplus
}
#endif

#endif /* _WIN32 */

#endif /* VOK_WIN32_H */
