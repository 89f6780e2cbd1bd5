/* CreateDIBSection: bitmaps whose pixel memory the caller reaches directly.
 *
 * Handled: BI_RGB at 1, 24 or 32 bits, bottom-up (positive height) or
 * top-down (negative height), rows padded to a multiple of 4 bytes. The
 * pixels are zeroed. hdc, the file-mapping section and its offset are not
 * used: the pixels always live in memory of their own. */
#include "dib_section.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "handle_table.h"

#define DIB_COLOR_TABLE_SIZE 2

typedef struct DibSection {
    BITMAPINFOHEADER header; /* biSize 40, biSizeImage the pixel bytes */
    LONG height;             /* rows, |biHeight| */
    LONG stride;
    void *bits;
    UINT color_count; /* 2 for 1-bit sections, else 0 */
    RGBQUAD colors[DIB_COLOR_TABLE_SIZE];
} DibSection;

static HandleTable dib_sections = HANDLE_TABLE_INIT;

/* Checks the header and works out the row stride and the pixel bytes, with
 * every product checked: the image must be describable by biSizeImage (a
 * 32-bit count) and the stride by bmWidthBytes (a signed 32-bit count). */
static BOOL measure(const BITMAPINFOHEADER *header, LONG *height, LONG *stride, DWORD *bytes) {
    if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biWidth <= 0 ||
        header->biHeight == 0 || header->biPlanes != 1 || header->biCompression != BI_RGB) {
        return FALSE;
    }
    WORD depth = header->biBitCount;
    if (depth != 1 && depth != 24 && depth != 32) {
        return FALSE;
    }
    int64_t rows = header->biHeight < 0 ? -(int64_t)header->biHeight : header->biHeight;
    int64_t row_bytes = ((int64_t)header->biWidth * depth + 31) / 32 * 4;
    if (row_bytes > INT32_MAX || rows > INT32_MAX || row_bytes * rows > UINT32_MAX) {
        return FALSE;
    }
    *height = (LONG)rows;
    *stride = (LONG)row_bytes;
    *bytes = (DWORD)(row_bytes * rows);
    return TRUE;
}

/* The caller's colour table starts biSize bytes into the info; biClrUsed,
 * when set, says how many entries it holds, so no more are read. */
static void keep_colors(DibSection *section, const BITMAPINFO *info) {
    memset(section->colors, 0, sizeof section->colors);
    section->color_count = 0;
    if (info->bmiHeader.biBitCount != 1) {
        return;
    }
    section->color_count = DIB_COLOR_TABLE_SIZE;
    DWORD given = info->bmiHeader.biClrUsed;
    if (given == 0 || given > DIB_COLOR_TABLE_SIZE) {
        given = DIB_COLOR_TABLE_SIZE;
    }
    const unsigned char *table = (const unsigned char *)info + info->bmiHeader.biSize;
    memcpy(section->colors, table, given * sizeof(RGBQUAD));
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO *info, UINT usage, void **bits,
                                HANDLE section, DWORD offset) {
    (void)hdc;
    (void)section;
    (void)offset;
    if (bits != NULL) {
        *bits = NULL;
    }
    LONG height = 0;
    LONG stride = 0;
    DWORD bytes = 0;
    /* DIB_PAL_COLORS would make the colour table palette indexes, which mean
     * nothing without a device context. */
    if (info == NULL || usage != DIB_RGB_COLORS ||
        !measure(&info->bmiHeader, &height, &stride, &bytes)) {
        return NULL;
    }
    DibSection *dib = malloc(sizeof *dib);
    if (dib == NULL) {
        return NULL;
    }
    dib->header = info->bmiHeader;
    dib->header.biSize = sizeof(BITMAPINFOHEADER);
    /* Always the true size, whatever the caller wrote there: readers derive
     * the row stride from it, so a wrong value would send them past the
     * pixels. */
    dib->header.biSizeImage = bytes;
    dib->height = height;
    dib->stride = stride;
    keep_colors(dib, info);
    dib->bits = calloc(1, bytes);
    if (dib->bits == NULL) {
        free(dib);
        return NULL;
    }
    handle_table_lock(&dib_sections);
    HBITMAP handle = handle_table_insert(&dib_sections, dib);
    handle_table_unlock(&dib_sections);
    if (handle == NULL) {
        free(dib->bits);
        free(dib);
        return NULL;
    }
    if (bits != NULL) {
        *bits = dib->bits;
    }
    return handle;
}

BOOL dib_section_describe(HGDIOBJ object, DIBSECTION *out) {
    handle_table_lock(&dib_sections);
    const DibSection *dib = handle_table_find(&dib_sections, object);
    if (dib != NULL) {
        memset(out, 0, sizeof *out);
        out->dsBm.bmType = 0;
        out->dsBm.bmWidth = dib->header.biWidth;
        out->dsBm.bmHeight = dib->height;
        out->dsBm.bmWidthBytes = dib->stride;
        out->dsBm.bmPlanes = 1;
        out->dsBm.bmBitsPixel = dib->header.biBitCount;
        out->dsBm.bmBits = dib->bits;
        out->dsBmih = dib->header;
        /* As on Windows, the header of a described section always carries a
         * positive height: the row order of a top-down section is not told. */
        out->dsBmih.biHeight = dib->height;
        out->dshSection = NULL;
        out->dsOffset = 0;
    }
    handle_table_unlock(&dib_sections);
    return dib != NULL;
}

BOOL dib_section_delete(HGDIOBJ object) {
    handle_table_lock(&dib_sections);
    DibSection *dib = handle_table_remove(&dib_sections, object);
    handle_table_unlock(&dib_sections);
    if (dib == NULL) {
        return FALSE;
    }
    free(dib->bits);
    free(dib);
    return TRUE;
}

UINT WINAPI VokGetDIBSectionColorTable(HBITMAP bitmap, UINT start, UINT count, RGBQUAD *colors) {
    UINT copied = 0;
    handle_table_lock(&dib_sections);
    const DibSection *dib = handle_table_find(&dib_sections, bitmap);
    if (dib != NULL && colors != NULL && start < dib->color_count) {
        copied = dib->color_count - start < count ? dib->color_count - start : count;
        memcpy(colors, dib->colors + start, copied * sizeof(RGBQUAD));
    }
    handle_table_unlock(&dib_sections);
    return copied;
}
