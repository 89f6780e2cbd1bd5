// Dates through the host's Date type: the control does no calendar
// arithmetic of its own; month lengths, leap years and weekdays are the
// host's.
#pragma once

#include <cstdint>

#include "vok/plugin_abi.h"

namespace vok::calendar {

enum DateFieldNumber : int32_t {
    kYearField = 0,
    kMonthField = 1,
    kDayField = 2,
    kWeekdayField = 6
};

// The normalised fields of a date (weekday 1 = Sunday .. 7 = Saturday).
struct DateFields {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t weekday = 0;
};

// A scratch Date made with PluginNewInstance("Date"), holding one reference
// that the destructor gives back. Set leaves the date (year, month, day)
// normalised as a whole, whatever the instance held before. ok() is false when the host
// made no instance or lacks the date field services; the date then reads as
// all zeros and setting it does nothing.
class ScratchDate {
public:
    ScratchDate();
    ScratchDate(int32_t year, int32_t month, int32_t day);
    ~ScratchDate();
    ScratchDate(const ScratchDate &) = delete;
    ScratchDate &operator=(const ScratchDate &) = delete;

    bool ok() const { return date_ != nullptr; }
    void Set(int32_t year, int32_t month, int32_t day);
    void SetField(int32_t field, int32_t value);
    int32_t Field(int32_t field) const;
    DateFields Fields() const;
    // Gives up the reference to the caller; the scratch date is then empty.
    VokDate Take();

private:
    VokDate date_ = nullptr;
};

// MakeDate: the fields of (year, month, day) normalised by the host's Date;
// nullopt-like all-zero fields (ok false) without a usable Date.
bool MakeDate(int32_t year, int32_t month, int32_t day, DateFields &out);

// True when (y, m, d), compared as plain integers year first, lies strictly
// before (after) the limit's date. A nil limit is no limit: false.
bool IsBeforeDate(int32_t y, int32_t m, int32_t d, VokDate limit);
bool IsAfterDate(int32_t y, int32_t m, int32_t d, VokDate limit);

// A new Date with (year, month, day) set in this order, owned by the caller;
// null when the host cannot make one.
VokDate NewDateValue(int32_t year, int32_t month, int32_t day);

}  // namespace vok::calendar
