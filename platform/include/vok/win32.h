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

/* A new handle, or null. Moveable memory must be locked to be reached. */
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
 * sizeof(BITMAP)) for a DIB section; the bytes written, or 0. */
VOK_PLATFORM_API int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer);

/* ---- Locale and user interface --------------------------------------------- */

#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SDAYNAME1 0x002Au /* Monday; ..7 is Sunday */
#define LOCALE_SABBREVDAYNAME1 0x0031u
#define LOCALE_SMONTHNAME1 0x0038u
#define LOCALE_SABBREVMONTHNAME1 0x0044u
#define LOCALE_IFIRSTDAYOFWEEK 0x100Cu

VOK_PLATFORM_API int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int capacity);
VOK_PLATFORM_API LPSTR WINAPI CharUpperA(LPSTR text);
VOK_PLATFORM_API DWORD WINAPI GetSysColor(int index);
VOK_PLATFORM_API UINT WINAPI GetDoubleClickTime(void);
VOK_PLATFORM_API DWORD WINAPI GetTickCount(void);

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

VOK_PLATFORM_API void WINAPI GlobalMemoryStatus(MEMORYSTATUS *status);
VOK_PLATFORM_API BOOL WINAPI GlobalMemoryStatusEx(MEMORYSTATUSEX *status);
VOK_PLATFORM_API BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD capacity);
VOK_PLATFORM_API BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD capacity);
VOK_PLATFORM_API BOOL WINAPI GetVersionExA(OSVERSIONINFOA *info);

#ifdef __cplusplus
}
#endif

#endif /* _WIN32 */

#endif /* VOK_WIN32_H */
