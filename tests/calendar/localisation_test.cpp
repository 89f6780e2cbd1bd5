// AutoLocalize: day initials and month names from the user's locale, the
// English names back when it is turned off, and nothing fetched when it is
// set to the value it has. On Linux the locale is the environment's (two
// real locales are compiled for these tests); on Windows the user's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <cstdlib>
#include <optional>

// glibc's newlocale keeps a copy of LOCPATH that it never frees, once per
// call while LOCPATH is set (as these tests set it). That leak is the C
// library's; the leak checker of the sanitizer build is told to pass over it.
extern "C" const char *__lsan_default_suppressions() { return "leak:argz_add_sep\n"; }
#endif

namespace vok::test {
namespace {

const std::vector<std::string> kEnglishDays = {"S", "M", "T", "W", "T", "F", "S"};
const std::vector<std::string> kEnglishMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct LocaleNames {
    std::vector<std::string> days;     // initials, Sunday first
    std::vector<std::string> letters;  // the same letters in lower case
    std::vector<std::string> months;
};

// A test name from a locale name: "de_DE.UTF-8" gives "deDE".
std::string Label(const char *locale) {
    std::string label;
    for (const char *c = locale; *c != '\0' && *c != '.'; ++c)
        if (*c != '_') label += *c;
    return label;
}

#ifndef _WIN32

// Bytes of the UTF-8 character at the start of `text` (1 for a stray byte).
size_t CharacterBytes(const std::string &text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (text.size() < n) return 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
    return n;
}

uint32_t DecodeFirst(const std::string &text) {
    const size_t n = CharacterBytes(text);
    const auto byte = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(text[i]));
    };
    if (n == 1) return byte(0);
    uint32_t c = byte(0) & (0x7Fu >> n);
    for (size_t i = 1; i < n; ++i) c = (c << 6) | (byte(i) & 0x3F);
    return c;
}

std::string Encode(uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The names as the C library gives them for `name`: the first letter of
// each abbreviated day name in upper case, and the abbreviated month names
// as they stand alone (a title, not inside a date).
LocaleNames NamesOfLocale(const char *name) {
    LocaleNames names;
    locale_t locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return names;
    for (int w = 0; w < 7; ++w) {
        const std::string day = nl_langinfo_l(ABDAY_1 + w, locale);  // ABDAY_1 is Sunday
        const auto first = static_cast<wint_t>(DecodeFirst(day));
        names.days.push_back(Encode(static_cast<uint32_t>(towupper_l(first, locale))));
        names.letters.push_back(Encode(static_cast<uint32_t>(towlower_l(first, locale))));
    }
    for (int i = 0; i < 12; ++i) {
#ifdef ALTMON_1
        names.months.push_back(nl_langinfo_l(_NL_ABALTMON_1 + i, locale));
#else
        names.months.push_back(nl_langinfo_l(ABMON_1 + i, locale));
#endif
    }
    freelocale(locale);
    return names;
}

class EnvironmentVariable {
public:
    explicit EnvironmentVariable(const char *name) : name_(name) {
        const char *value = std::getenv(name);
        if (value != nullptr) saved_ = value;
    }
    ~EnvironmentVariable() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    void Set(const char *value) { setenv(name_, value, 1); }

private:
    const char *name_;
    std::optional<std::string> saved_;
};

class Localisation : public CalendarTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        locPath_.Set(VOK_CALENDAR_LOCALE_DIR);
        locale_t probe =
            newlocale(LC_TIME_MASK | LC_CTYPE_MASK, GetParam(), static_cast<locale_t>(0));
        if (probe == static_cast<locale_t>(0))
            GTEST_SKIP() << GetParam() << " was not compiled for the tests";
        freelocale(probe);
        all_.Set(GetParam());
        expected_ = NamesOfLocale(GetParam());
        letterCase_ = newlocale(LC_CTYPE_MASK, GetParam(), static_cast<locale_t>(0));
        StartCalendar();
    }
    void TearDown() override {
        CalendarTest::TearDown();
        if (letterCase_ != static_cast<locale_t>(0)) freelocale(letterCase_);
    }
    const LocaleNames &Expected() const { return expected_; }
    // The initial letter of `text` in lower case.
    std::string Letter(const std::string &text) const {
        const auto first = static_cast<wint_t>(DecodeFirst(text));
        return Encode(static_cast<uint32_t>(towlower_l(first, letterCase_)));
    }

private:
    EnvironmentVariable all_{"LC_ALL"};
    EnvironmentVariable locPath_{"LOCPATH"};
    LocaleNames expected_;
    locale_t letterCase_ = static_cast<locale_t>(0);
};

#define VOK_LOCALES ::testing::Values("C", "de_DE.UTF-8", "pl_PL.UTF-8")
#define VOK_UPPER_CASE_LOCALES ::testing::Values("C", "de_DE.UTF-8")

#else  // _WIN32

// The user's names as Windows gives them: the upper-cased first character
// of each abbreviated day name (Monday is the first of them), the whole
// abbreviated month names.
LocaleNames UserLocaleNames() {
    LocaleNames names;
    names.days.resize(7);
    for (int i = 0; i < 7; ++i) {
        char buffer[64] = {};
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1 + i, buffer, sizeof buffer);
        CharUpperA(buffer);
        names.days[(i + 1) % 7] = std::string(buffer, CharNextA(buffer) - buffer);
    }
    for (int i = 0; i < 12; ++i) {
        char buffer[64] = {};
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME1 + i, buffer, sizeof buffer);
        names.months.push_back(buffer);
    }
    names.letters = names.days;
    return names;
}

class Localisation : public CalendarTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        expected_ = UserLocaleNames();
        StartCalendar();
    }
    const LocaleNames &Expected() const { return expected_; }
    std::string Letter(const std::string &text) const { return text; }

private:
    LocaleNames expected_;
};

#define VOK_LOCALES ::testing::Values("UserDefault")
#define VOK_UPPER_CASE_LOCALES ::testing::Values("UserDefault")

#endif

// Each initial is the first letter of the locale's abbreviated day name,
// whole however many bytes it takes; months are the locale's abbreviations.
TEST_P(Localisation, AutoLocalizeTakesTheLocalesNames) {
    VokObject control = NewControl();
    SetBool(control, "AutoLocalize", true);
    EXPECT_EQ(Byte(control, at::kAutoLocalize), 1);
    const std::vector<std::string> days = DayNames(control);
    ASSERT_EQ(days.size(), 7u);
    for (size_t w = 0; w < 7; ++w) {
        SCOPED_TRACE("day " + std::to_string(w + 1));
#ifndef _WIN32
        EXPECT_EQ(CharacterBytes(days[w]), days[w].size()) << days[w];
#endif
        EXPECT_EQ(Letter(days[w]), Expected().letters[w]);
    }
    EXPECT_EQ(MonthNames(control), Expected().months);
}

class UpperCaseInitials : public Localisation {};

TEST_P(UpperCaseInitials, DayInitialsAreUpperCase) {
    VokObject control = NewControl();
    SetBool(control, "AutoLocalize", true);
    EXPECT_EQ(DayNames(control), Expected().days);
}

INSTANTIATE_TEST_SUITE_P(Locales, UpperCaseInitials, VOK_UPPER_CASE_LOCALES,
                         [](const auto &info) { return Label(info.param); });
#ifndef _WIN32
// Letters beyond Latin-1: the Polish initial of Wednesday ("śr") is "Ś".
INSTANTIATE_TEST_SUITE_P(LettersBeyondLatin1, UpperCaseInitials,
                         ::testing::Values("pl_PL.UTF-8"),
                         [](const auto &info) { return Label(info.param); });
#endif

TEST_P(Localisation, TurningItOffBringsBackEnglishOverAssignedNames) {
    VokObject control = NewControl();
    SetBool(control, "AutoLocalize", true);
    AssignName(control, "DayName", 3, Own(H().NewString("Xy")));
    AssignName(control, "MonthName", 5, Own(H().NewString("Zz")));
    SetBool(control, "AutoLocalize", false);
    EXPECT_EQ(Byte(control, at::kAutoLocalize), 0);
    EXPECT_EQ(DayNames(control), kEnglishDays);
    EXPECT_EQ(MonthNames(control), kEnglishMonths);
}

TEST_P(Localisation, SettingTheValueItHasFetchesNothing) {
    VokObject control = NewControl();
    H().ClearServiceCalls();
    SetBool(control, "AutoLocalize", false);
    EXPECT_EQ(CallsNamed(H(), {"REALBuildString", "REALUnlockString"}).size(), 0u);
    EXPECT_EQ(DayNames(control), kEnglishDays);
    SetBool(control, "AutoLocalize", true);
    const std::vector<std::string> days = DayNames(control);
    const std::vector<std::string> months = MonthNames(control);
    VokObject first = Own(H().CallInstanceMethod(control, "DayName", {host::Value::Int(1)}).object);
    H().ClearServiceCalls();
    SetBool(control, "AutoLocalize", true);
    EXPECT_EQ(CallsNamed(H(), {"REALBuildString", "REALUnlockString"}).size(), 0u);
    VokObject again = Own(H().CallInstanceMethod(control, "DayName", {host::Value::Int(1)}).object);
    EXPECT_EQ(again, first);
    EXPECT_EQ(DayNames(control), days);
    EXPECT_EQ(MonthNames(control), months);
}

INSTANTIATE_TEST_SUITE_P(Locales, Localisation, VOK_LOCALES,
                         [](const auto &info) { return Label(info.param); });

}  // namespace
}  // namespace vok::test
