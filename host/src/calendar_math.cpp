/*
 * Converts between calendar dates and a signed count of days, and builds the other date work on
 * that. Out-of-range months are folded into the year first, then days are counted on from the
 * first of that month and converted back; a date already valid skips this. All of it is integer
 * arithmetic without shared state.
 */
#include "calendar_math.h"

namespace vok::host {

namespace {
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

// Years run from March here, so a leap day falls last. 1970-01-01 becomes year 1969, era 4, day
// 135080 of the era, and the sum comes to 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CalendarDate CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing: the era's last day, 146096, gives 145999 / 365 =
    // 399, not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp + (mp < 10 ? 3 : -9);
    const int64_t y = yoe + era * 400 + (m <= 2);
    return {static_cast<int32_t>(y), static_cast<int32_t>(m), static_cast<int32_t>(d)};
}

CalendarDate Normalise(int64_t year, int64_t month, int64_t day) {
    if (year >= INT32_MIN && year <= INT32_MAX && month >= 1 && month <= 12 && day >= 1 &&
        day <= 31) {
        static const int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        if (day <= 28 || day <= (month == 2 && leap ? 29 : kLengths[month - 1]))
            return {static_cast<int32_t>(year), static_cast<int32_t>(month),
                    static_cast<int32_t>(day)};
    }
    return NormalisePlain(year, month, day);
}

CalendarDate NormalisePlain(int64_t year, int64_t month, int64_t day) {
    int64_t m0 = month - 1;
    year += FloorDiv(m0, 12);
    m0 -= FloorDiv(m0, 12) * 12;
    return CivilFromDays(DaysFromCivil(year, m0 + 1, 1) + (day - 1));
}

int32_t Weekday(const CalendarDate &date) {
    int64_t days = DaysFromCivil(date.year, date.month, date.day);  // 1970-01-01 was a Thursday
    int64_t w = (days + 4) % 7;
    // The remainder is negative before 1969-12-28: day -5 gives -1, then 6, a Saturday.
    if (w < 0) w += 7;
    return static_cast<int32_t>(w) + 1;
}

}  // namespace vok::host
