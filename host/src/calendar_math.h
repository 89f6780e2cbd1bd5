// Proleptic Gregorian date arithmetic for the host's Date objects.
#pragma once

#include <cstdint>

#include "vok/host/host.h"

namespace vok::host {

// Days since 1970-01-01 of a valid date.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
CalendarDate CivilFromDays(int64_t days);
// Carries out-of-range months into years and out-of-range days into months
// (day 0 is the last day of the previous month; month 13 is January of the
// next year), as the host's Date does.
// A date that is already valid (month 1 to 12, day within its month, a
// 32-bit year) comes back as it is without the day count: the same fields
// NormalisePlain gives, which does the whole conversion for every date.
CalendarDate Normalise(int64_t year, int64_t month, int64_t day);
CalendarDate NormalisePlain(int64_t year, int64_t month, int64_t day);
// 1 = Sunday ... 7 = Saturday.
int32_t Weekday(const CalendarDate &date);

}  // namespace vok::host
