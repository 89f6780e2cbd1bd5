/* GetUserNameA and GetComputerNameA: the process's user and the host, by
 * their real names. */
#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "vok/win32.h"

/* Copies name (with its NUL) when `capacity` holds it. TRUE when copied;
 * either way *needed is the byte count with the NUL. */
static BOOL copy_name(const char *name, LPSTR buffer, DWORD capacity, DWORD *needed) {
    size_t bytes = strlen(name) + 1;
    if (bytes > 0xFFFFFFFFu) {
        *needed = 0xFFFFFFFFu;
        return FALSE;
    }
    *needed = (DWORD)bytes;
    if (buffer == NULL || capacity < bytes) {
        return FALSE;
    }
    memcpy(buffer, name, bytes);
    return TRUE;
}

/* The effective user's passwd entry read into *storage (which the caller
 * frees), or null when the user has no entry. */
static const char *effective_user_name(char **storage) {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    size_t size = suggested > 0 ? (size_t)suggested : 1024;
    *storage = NULL;
    for (;;) {
        char *grown = realloc(*storage, size);
        if (grown == NULL) {
            return NULL;
        }
        *storage = grown;
        struct passwd entry;
        struct passwd *found = NULL;
        int error = getpwuid_r(geteuid(), &entry, *storage, size, &found);
        if (error == 0) {
            return found != NULL ? found->pw_name : NULL;
        }
        if (error != ERANGE || size > ((size_t)1 << 20)) {
            return NULL;
        }
        size *= 2;
    }
}

/* A user without a passwd entry has no name to give; the call fails rather
 * than make one up. */
BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD capacity) {
    if (capacity == NULL) {
        return FALSE;
    }
    char *storage = NULL;
    const char *name = effective_user_name(&storage);
    BOOL copied = FALSE;
    if (name != NULL) {
        DWORD needed = 0;
        copied = copy_name(name, buffer, *capacity, &needed);
        *capacity = needed;
    }
    free(storage);
    return copied;
}

/* The host name as the kernel holds it (uname's nodename, what gethostname
 * answers), case and length as they are. */
BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD capacity) {
    if (capacity == NULL) {
        return FALSE;
    }
    struct utsname system;
    if (uname(&system) != 0) {
        return FALSE;
    }
    DWORD needed = 0;
    BOOL copied = copy_name(system.nodename, buffer, *capacity, &needed);
    *capacity = copied ? needed - 1 : needed;
    return copied;
}
