/* The GDI object functions. DIB sections are the only GDI objects here. */
#include <string.h>

#include "dib_section.h"

/* A null buffer asks for the size that a full answer takes. */
int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    DIBSECTION section;
    if (size < 0 || !dib_section_describe(object, &section)) {
        return 0;
    }
    if (buffer == NULL) {
        return (int)sizeof(DIBSECTION);
    }
    if ((size_t)size >= sizeof(DIBSECTION)) {
        memcpy(buffer, &section, sizeof(DIBSECTION));
        return (int)sizeof(DIBSECTION);
    }
    if ((size_t)size >= sizeof(BITMAP)) {
        memcpy(buffer, &section.dsBm, sizeof(BITMAP));
        return (int)sizeof(BITMAP);
    }
    return 0;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) { return dib_section_delete(object); }
