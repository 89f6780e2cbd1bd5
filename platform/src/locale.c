/* GetLocaleInfoA: day and month names and the first day of the week, from the
 * LC_TIME locale that the environment names (LC_ALL, LC_TIME, LANG), or "C"
 * when that locale is not installed. The locale opened for the user's
 * settings is kept while those variables (and LOCPATH, where the C library
 * looks for locales) read the same, and opened afresh at the first query
 * after any of them changed, so a change of the environment is seen at the
 * next query as ever; opening one costs some ten times a query (a calendar
 * asks for its 19 names whenever a control is made). */
#define _GNU_SOURCE
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "vok/win32.h"

#define LOCALE_SDAYNAME7 (LOCALE_SDAYNAME1 + 6)
#define LOCALE_SABBREVDAYNAME7 (LOCALE_SABBREVDAYNAME1 + 6)
#define LOCALE_SMONTHNAME12 (LOCALE_SMONTHNAME1 + 11)
#define LOCALE_SABBREVMONTHNAME12 (LOCALE_SABBREVMONTHNAME1 + 11)

/* The variables that choose the user's LC_TIME locale and where it is
 * found. */
enum { kChoosers = 4 };
static const char *const kChooserNames[kChoosers] = {"LC_ALL", "LC_TIME", "LANG", "LOCPATH"};

/* The kept locales and the values of the choosers the user's one was opened
 * under (null: unset). Guarded by locale_mutex, which every query holds from
 * finding its locale until its answer is copied out. */
static pthread_mutex_t locale_mutex = PTHREAD_MUTEX_INITIALIZER;
static locale_t invariant_locale = (locale_t)0;
static locale_t user_locale = (locale_t)0;
static char *user_choosers[kChoosers];

static int same_text(const char *a, const char *b) {
    return a == NULL ? b == NULL : b != NULL && strcmp(a, b) == 0;
}

/* The user's locale, reopened when a chooser changed since it was opened;
 * when that locale is not installed, "C". REQUIRES: locale_mutex. */
static locale_t user_default_locale(void) {
    const char *now[kChoosers];
    int same = user_locale != (locale_t)0;
    for (int i = 0; i < kChoosers; ++i) {
        now[i] = getenv(kChooserNames[i]);
        same = same && same_text(now[i], user_choosers[i]);
    }
    if (same) {
        return user_locale;
    }
    char *copies[kChoosers];
    int copied = 1;
    for (int i = 0; i < kChoosers; ++i) {
        copies[i] = now[i] != NULL ? strdup(now[i]) : NULL;
        copied = copied && (now[i] == NULL || copies[i] != NULL);
    }
    locale_t found = newlocale(LC_TIME_MASK, "", (locale_t)0);
    if (found == (locale_t)0) {
        found = newlocale(LC_TIME_MASK, "C", (locale_t)0);
    }
    if (found == (locale_t)0 || !copied) {
        /* Nothing is kept: the next query tries again. */
        for (int i = 0; i < kChoosers; ++i) {
            free(copies[i]);
        }
        if (found != (locale_t)0 && !copied) {
            freelocale(found);
        }
        return (locale_t)0;
    }
    if (user_locale != (locale_t)0) {
        freelocale(user_locale);
    }
    user_locale = found;
    for (int i = 0; i < kChoosers; ++i) {
        free(user_choosers[i]);
        user_choosers[i] = copies[i];
    }
    return user_locale;
}

/* The Win32 ids with no language of their own stand for the user's locale:
 * the system default reads the same environment, there being no separate
 * system setting to ask. Ids of particular languages are not mapped to
 * locale names and fail. The answer is kept for later queries; null when
 * none can be opened. REQUIRES: locale_mutex. */
static locale_t kept_locale(LCID id) {
    if (id == LOCALE_INVARIANT) {
        if (invariant_locale == (locale_t)0) {
            invariant_locale = newlocale(LC_TIME_MASK, "C", (locale_t)0);
        }
        return invariant_locale;
    }
    if (id != LOCALE_USER_DEFAULT && id != LOCALE_SYSTEM_DEFAULT && id != 0) {
        return (locale_t)0;
    }
    return user_default_locale();
}

/* Win32 counts Monday as day 1; the C library counts Sunday as day 1. */
static nl_item day_item(nl_item sunday_item, unsigned monday_based) {
    return sunday_item + (nl_item)((monday_based + 1) % 7);
}

/* Month names as they stand alone (a calendar's title), which is what Win32
 * answers; some locales inflect the MON_ forms for use inside a date. */
static nl_item month_item(BOOL abbreviated, unsigned index) {
#ifdef ALTMON_1
    return (abbreviated ? _NL_ABALTMON_1 : ALTMON_1) + (nl_item)index;
#else
    return (abbreviated ? ABMON_1 : MON_1) + (nl_item)index;
#endif
}

/* The first day of the week as Win32 writes it: "0" Monday .. "6" Sunday. */
static void first_day_of_week(locale_t locale, char out[2]) {
    unsigned monday_based = 6; /* Sunday, the "C" locale's answer */
#ifdef __GLIBC__
    /* The week's reference day is a date word, 19971130 (a Sunday) or
     * 19971201 (a Monday), carried in the bits of the answer itself; the
     * first weekday counts from it, 1 being the reference day. */
    union {
        const char *text;
        unsigned int word;
    } reference;
    reference.text = nl_langinfo_l(_NL_TIME_WEEK_1STDAY, locale);
    const char *first = nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, locale);
    unsigned reference_day = reference.word == 19971201u ? 0u : 6u;
    if (first != NULL && first[0] >= 1 && first[0] <= 7) {
        monday_based = (reference_day + (unsigned)(first[0] - 1)) % 7;
    }
#else
    (void)locale;
#endif
    out[0] = (char)('0' + monday_based);
    out[1] = '\0';
}

/* The Win32 return contract: chars written with the NUL; capacity 0 asks
 * for that count; a too small buffer fails and is not written. */
static int answer(const char *text, LPSTR data, int capacity) {
    size_t needed = strlen(text) + 1;
    if (needed > INT_MAX || capacity < 0) {
        return 0;
    }
    if (capacity == 0) {
        return (int)needed;
    }
    if (data == NULL || (size_t)capacity < needed) {
        return 0;
    }
    memcpy(data, text, needed);
    return (int)needed;
}

int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int capacity) {
    LCTYPE item = type & ~LOCALE_NOUSEROVERRIDE;
    BOOL known = (item >= LOCALE_SDAYNAME1 && item <= LOCALE_SABBREVMONTHNAME12) ||
                 item == LOCALE_IFIRSTDAYOFWEEK;
    if (!known) {
        return 0;
    }
    pthread_mutex_lock(&locale_mutex);
    locale_t opened = kept_locale(locale);
    if (opened == (locale_t)0) {
        pthread_mutex_unlock(&locale_mutex);
        return 0;
    }
    const char *text = NULL;
    char number[2];
    if (item <= LOCALE_SDAYNAME7) {
        text = nl_langinfo_l(day_item(DAY_1, item - LOCALE_SDAYNAME1), opened);
    } else if (item <= LOCALE_SABBREVDAYNAME7) {
        text = nl_langinfo_l(day_item(ABDAY_1, item - LOCALE_SABBREVDAYNAME1), opened);
    } else if (item <= LOCALE_SMONTHNAME12) {
        text = nl_langinfo_l(month_item(FALSE, item - LOCALE_SMONTHNAME1), opened);
    } else if (item <= LOCALE_SABBREVMONTHNAME12) {
        text = nl_langinfo_l(month_item(TRUE, item - LOCALE_SABBREVMONTHNAME1), opened);
    } else {
        first_day_of_week(opened, number);
        text = number;
    }
    int written = text != NULL ? answer(text, data, capacity) : 0;
    pthread_mutex_unlock(&locale_mutex);
    return written;
}
