// Date services: fields 0 year, 1 month, 2 day, 6 weekday; setting a field
// normalises out-of-range values like the host's Date.
#include "calendar_math.h"
#include "service_table.h"
#include "state.h"

namespace vok::host {

namespace {
Host::State &S() { return Host::Current()->state(); }

// Made out of line, so that the setter holds no string of its own (see
// Host::State::Violation).
[[gnu::cold, gnu::noinline]] void FieldViolation(Host::State &s, int32_t field) {
    s.Violation("dateFieldSetter: field " + std::to_string(field) + " cannot be set");
}

int32_t dateFieldGetter(VokDate date, int32_t field) {
    ObjectRecord *r = S().Expect(date, ObjectKind::Date, "dateFieldGetter");
    if (r == nullptr) return 0;
    switch (field) {
        case 0:
            return r->date.year;
        case 1:
            return r->date.month;
        case 2:
            return r->date.day;
        case 6:
            return Weekday(r->date);
        default:
            return 0;  // hours, minutes, seconds: dates carry none
    }
}

void dateFieldSetter(VokDate date, int32_t field, int32_t value) {
    Host::State &s = S();
    if (s.RecordsCalls()) s.LogNumbers("dateFieldSetter", s.Id(date), field, value);
    ObjectRecord *r = s.Expect(date, ObjectKind::Date, "dateFieldSetter");
    if (r == nullptr) return;
    CalendarDate d = r->date;
    switch (field) {
        case 0:
            r->date = Normalise(value, d.month, d.day);
            break;
        case 1:
            r->date = Normalise(d.year, value, d.day);
            break;
        case 2:
            r->date = Normalise(d.year, d.month, value);
            break;
        default:
            FieldViolation(s, field);
    }
}
}  // namespace

void AddDateServices(ServiceTable &t) {
    t["dateFieldGetter"] = reinterpret_cast<void *>(&dateFieldGetter);
    t["dateFieldSetter"] = reinterpret_cast<void *>(&dateFieldSetter);
}

}  // namespace vok::host
