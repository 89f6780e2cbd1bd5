#include "dates.h"

#include "calendar_services.h"

namespace vok::calendar {

ScratchDate::ScratchDate() {
    date_ = NewInstance("Date");
    if (date_ != nullptr && !HasDateFields()) {
        UnlockObject(date_);
        date_ = nullptr;
    }
}

ScratchDate::ScratchDate(int32_t year, int32_t month, int32_t day) : ScratchDate() {
    Set(year, month, day);
}

ScratchDate::~ScratchDate() { UnlockObject(date_); }

// A host Date normalises after each field it is given. Starting from the
// date a new instance holds (today), setting the month first could overflow a
// day such as the 31st into the month after, so the day is set to 1 before
// the year and the month, and to its value last: the result is then the date
// normalised as a whole, whatever the instance held.
void ScratchDate::Set(int32_t year, int32_t month, int32_t day) {
    SetField(kDayField, 1);
    SetField(kYearField, year);
    SetField(kMonthField, month);
    SetField(kDayField, day);
}

void ScratchDate::SetField(int32_t field, int32_t value) {
    if (date_ != nullptr) SetDateField(date_, field, value);
}

int32_t ScratchDate::Field(int32_t field) const {
    return date_ != nullptr ? DateField(date_, field) : 0;
}

DateFields ScratchDate::Fields() const {
    return {Field(kYearField), Field(kMonthField), Field(kDayField), Field(kWeekdayField)};
}

VokDate ScratchDate::Take() {
    VokDate taken = date_;
    date_ = nullptr;
    return taken;
}

bool MakeDate(int32_t year, int32_t month, int32_t day, DateFields &out) {
    ScratchDate scratch(year, month, day);
    out = scratch.Fields();
    return scratch.ok();
}

namespace {
// -1, 0 or 1 as (y, m, d) lies before, on or after the date.
int CompareWith(int32_t y, int32_t m, int32_t d, VokDate date) {
    const int32_t fields[3] = {DateField(date, kYearField), DateField(date, kMonthField),
                               DateField(date, kDayField)};
    const int32_t given[3] = {y, m, d};
    for (int i = 0; i < 3; ++i)
        if (given[i] != fields[i]) return given[i] < fields[i] ? -1 : 1;
    return 0;
}
}  // namespace

bool IsBeforeDate(int32_t y, int32_t m, int32_t d, VokDate limit) {
    return limit != nullptr && HasDateFields() && CompareWith(y, m, d, limit) < 0;
}

bool IsAfterDate(int32_t y, int32_t m, int32_t d, VokDate limit) {
    return limit != nullptr && HasDateFields() && CompareWith(y, m, d, limit) > 0;
}

VokDate NewDateValue(int32_t year, int32_t month, int32_t day) {
    ScratchDate date(year, month, day);
    return date.Take();
}

}  // namespace vok::calendar
