// The one-letter day names over the columns and the month names of the
// title: English by default, the user's locale on request, any text the
// program assigns through DayName and MonthName.
#include <cstring>

#include "calendar_services.h"
#include "control.h"
#include "vok/win32.h"

namespace vok::calendar {

namespace {

constexpr const char *kDayInitials[7] = {"S", "M", "T", "W", "T", "F", "S"};
constexpr const char *kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr LCID kUserDefaultLocale = 0x400;
constexpr LCTYPE kFirstAbbreviatedDay = 0x31;    // Monday; 0x37 is Sunday
constexpr LCTYPE kFirstAbbreviatedMonth = 0x44;  // January

// The locale's text for `type`, whole however long it is, NUL-terminated in
// `text`; false when the query fails. The text is asked for at the length
// the system says it needs (at most 256 bytes, kept on the stack: nineteen
// names a localisation), so a long abbreviation is never cut or refused for
// want of room.
struct LocaleName {
    char text[258];
};
bool LocaleText(LCTYPE type, LocaleName &name) {
    int needed = GetLocaleInfoA(kUserDefaultLocale, type, nullptr, 0);
    if (needed <= 1 || needed > 256) return false;
    std::memset(name.text, 0, static_cast<size_t>(needed) + 1);
    if (GetLocaleInfoA(kUserDefaultLocale, type, name.text, needed) <= 1) return false;
    name.text[needed] = '\0';
    return true;
}

// Bytes of the first character of a NUL-terminated text: on Windows in the
// system's code page, elsewhere in UTF-8 (a lead byte and its continuation
// bytes; a malformed sequence counts one byte).
size_t FirstCharacterBytes(const char *text) {
#ifdef _WIN32
    const char *next = CharNextA(text);
    return static_cast<size_t>(next - text);
#else
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
    return length;
#endif
}

// Name `index` of the day names (0 Sunday) or, with `months`, of the month
// names (0 January). Reached by index: the block may lie only 4-byte aligned.
VokString NameAt(const CalendarState &s, bool months, int32_t index) {
    return months ? s.monthNames[index] : s.dayHeaders[index];
}

void StoreName(CalendarState &s, bool months, int32_t index, VokString name) {
    if (months)
        s.monthNames[index] = name;
    else
        s.dayHeaders[index] = name;
}

// The name `number` (1-based) with a reference added for the caller; nil
// outside 1 to 7 (1 to 12 for months).
VokString GetName(VokControl instance, bool months, int32_t number) {
    if (number < 1 || number > (months ? 12 : 7) || !CanHoldStrings()) return nullptr;
    VokString name = NameAt(StateOf(instance), months, number - 1);
    LockString(name);
    return name;
}

// Holds `text` as the name `number`; ignored outside the range. Nothing is
// redrawn.
void AssignName(VokControl instance, bool months, int32_t number, VokString text) {
    if (number < 1 || number > (months ? 12 : 7) || !CanHoldStrings()) return;
    CalendarState &s = StateOf(instance);
    LockString(text);  // first, in case the text is the name held already
    UnlockString(NameAt(s, months, number - 1));
    StoreName(s, months, number - 1, text);
}

}  // namespace

void ReleaseNames(CalendarState &s) {
    for (int i = 0; i < 7; ++i) {
        UnlockString(s.dayHeaders[i]);
        s.dayHeaders[i] = nullptr;
    }
    for (int i = 0; i < 12; ++i) {
        UnlockString(s.monthNames[i]);
        s.monthNames[i] = nullptr;
    }
}

void SetDefaultNames(CalendarState &s, bool firstTime) {
    if (!firstTime) ReleaseNames(s);
    for (int i = 0; i < 7; ++i) s.dayHeaders[i] = BuildString(kDayInitials[i], 1);
    for (int i = 0; i < 12; ++i) s.monthNames[i] = BuildString(kMonthAbbreviations[i], 3);
}

// Day initials are the upper-cased first character of the abbreviated day
// names (the whole character, so a name starting with a multi-byte letter
// gives that letter, not a cut byte); months are the whole abbreviations in
// the locale's own case. Any name the locale does not give keeps the English
// default, so the control never shows an empty or missing name.
void LocalizeNames(CalendarState &s) {
    ReleaseNames(s);
    for (LCTYPE type = kFirstAbbreviatedDay; type <= kFirstAbbreviatedDay + 6; ++type) {
        const int index = static_cast<int>((type - kFirstAbbreviatedDay + 1) % 7);
        LocaleName name;
        if (!LocaleText(type, name)) {
            s.dayHeaders[index] = BuildString(kDayInitials[index], 1);
            continue;
        }
        CharUpperA(name.text);
        s.dayHeaders[index] =
            BuildString(name.text, static_cast<int32_t>(FirstCharacterBytes(name.text)));
    }
    for (int i = 0; i < 12; ++i) {
        LocaleName name;
        if (!LocaleText(kFirstAbbreviatedMonth + static_cast<LCTYPE>(i), name)) {
            s.monthNames[i] = BuildString(kMonthAbbreviations[i], 3);
            continue;
        }
        s.monthNames[i] = BuildString(name.text, static_cast<int32_t>(std::strlen(name.text)));
    }
}

VokString DayNameGetter(VokControl instance, int32_t dayNo) {
    return GetName(instance, false, dayNo);
}
void DayNameSetter(VokControl instance, int32_t dayNo, VokString text) {
    AssignName(instance, false, dayNo, text);
}
VokString MonthNameGetter(VokControl instance, int32_t monthNo) {
    return GetName(instance, true, monthNo);
}
void MonthNameSetter(VokControl instance, int32_t monthNo, VokString text) {
    AssignName(instance, true, monthNo, text);
}

}  // namespace vok::calendar
