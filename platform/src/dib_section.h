/* DIB sections as the GDI object functions see them. Internal to the
 * platform library. */
#ifndef VOK_PLATFORM_DIB_SECTION_H
#define VOK_PLATFORM_DIB_SECTION_H

#include "vok/win32.h"

/* Fills *out with the section's description; FALSE for an unknown handle. */
BOOL dib_section_describe(HGDIOBJ object, DIBSECTION *out);
/* Frees the section and its pixels; FALSE for an unknown handle. */
BOOL dib_section_delete(HGDIOBJ object);

#endif
