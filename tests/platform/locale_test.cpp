// GetLocaleInfoA: English names in the "C" locale, the return-length
// contract, the environment's locale, and refused queries.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vok/win32.h"

// glibc's newlocale keeps a copy of LOCPATH that it never frees, once per
// call while LOCPATH is set (as these tests set it). That leak is the C
// library's; the leak checker of the sanitizer build is told to pass over it.
extern "C" const char *__lsan_default_suppressions() { return "leak:argz_add_sep\n"; }

namespace {

// Sets LC_ALL (and LOCPATH, for the locales compiled for these tests) for
// one test and puts back what was there.
class LocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        Save("LC_ALL", savedAll_);
        Save("LOCPATH", savedPath_);
        Use("C");
    }
    void TearDown() override {
        Restore("LC_ALL", savedAll_);
        Restore("LOCPATH", savedPath_);
    }
    static void Use(const char *name) { setenv("LC_ALL", name, 1); }
    // Points the C library at the test locales; false when that locale was
    // not compiled (no localedef or no locale sources on this machine).
    static bool UseTestLocale(const char *name) {
        setenv("LOCPATH", VOK_TEST_LOCALE_DIR, 1);
        locale_t probe = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(0));
        if (probe == static_cast<locale_t>(0)) {
            return false;
        }
        freelocale(probe);
        Use(name);
        return true;
    }

private:
    static void Save(const char *name, std::optional<std::string> &slot) {
        const char *value = std::getenv(name);
        slot = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char *name, const std::optional<std::string> &slot) {
        if (slot) {
            setenv(name, slot->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> savedAll_;
    std::optional<std::string> savedPath_;
};

std::string Query(LCTYPE type, LCID locale = LOCALE_USER_DEFAULT) {
    char buffer[64];
    std::memset(buffer, 0x7F, sizeof buffer);
    int written = GetLocaleInfoA(locale, type, buffer, sizeof buffer);
    if (written <= 0) {
        return "<failed>";
    }
    EXPECT_EQ(static_cast<size_t>(written), std::strlen(buffer) + 1) << "type " << type;
    return std::string(buffer);
}

using Names = const char *const[];

TEST_F(LocaleEnvironment, CLocaleNamesAreEnglishMondayFirst) {
    static Names days = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                         "Friday", "Saturday", "Sunday"};
    static Names short_days = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static Names months = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
    static Names short_months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Query(LOCALE_SDAYNAME1 + i), days[i]);
        EXPECT_EQ(Query(LOCALE_SABBREVDAYNAME1 + i), short_days[i]);
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(Query(LOCALE_SMONTHNAME1 + i), months[i]);
        EXPECT_EQ(Query(LOCALE_SABBREVMONTHNAME1 + i), short_months[i]);
    }
    EXPECT_EQ(Query(LOCALE_IFIRSTDAYOFWEEK), "6");  // Sunday
}

TEST_F(LocaleEnvironment, ReturnLengthFollowsTheWin32Contract) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // Capacity 0 asks for the size, NUL included, and writes nothing.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, buffer, 0), 7);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, nullptr, 0), 7);
    EXPECT_EQ(buffer[0], 'x');
    // One byte short fails and writes nothing.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, buffer, 6), 0);
    EXPECT_EQ(buffer[0], 'x');
    // Exactly enough.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, buffer, 7), 7);
    EXPECT_STREQ(buffer, "Monday");
    EXPECT_EQ(buffer[7], 'x');
    // The calendar's query: abbreviations into 10 bytes.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1 + 6, buffer, 10), 4);
    EXPECT_STREQ(buffer, "Sun");
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, buffer, 0), 2);
    // Nonsense capacities.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, buffer, -1), 0);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, nullptr, 10), 0);
}

TEST_F(LocaleEnvironment, UnknownItemsAndLocalesFail) {
    char buffer[16];
    for (LCTYPE type : {0x0u, 0x29u, 0x50u, 0x1000u, 0x100Bu}) {
        EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer), 0) << type;
    }
    EXPECT_EQ(GetLocaleInfoA(0x0409u, LOCALE_SDAYNAME1, buffer, sizeof buffer), 0);
    // The flag that skips user overrides changes nothing here.
    EXPECT_EQ(Query(LOCALE_SDAYNAME1 | LOCALE_NOUSEROVERRIDE), "Monday");
    EXPECT_EQ(Query(LOCALE_SMONTHNAME1, LOCALE_SYSTEM_DEFAULT), "January");
}

TEST_F(LocaleEnvironment, MissingLocaleFallsBackToEnglish) {
    Use("xx_XX.UTF-8");
    EXPECT_EQ(Query(LOCALE_SABBREVDAYNAME1), "Mon");
    EXPECT_EQ(Query(LOCALE_SABBREVMONTHNAME1 + 11), "Dec");
    EXPECT_EQ(Query(LOCALE_IFIRSTDAYOFWEEK), "6");
}

TEST_F(LocaleEnvironment, NamesComeFromTheEnvironmentsLocale) {
    if (!UseTestLocale("de_DE.UTF-8")) {
        GTEST_SKIP() << "de_DE.UTF-8 was not compiled for the tests";
    }
    EXPECT_EQ(Query(LOCALE_SDAYNAME1), "Montag");
    EXPECT_EQ(Query(LOCALE_SDAYNAME1 + 6), "Sonntag");
    EXPECT_EQ(Query(LOCALE_SABBREVDAYNAME1 + 2), "Mi");
    EXPECT_EQ(Query(LOCALE_SMONTHNAME1 + 2), "M\xC3\xA4rz");
    EXPECT_EQ(Query(LOCALE_SABBREVMONTHNAME1 + 2), "M\xC3\xA4r");
    EXPECT_EQ(Query(LOCALE_IFIRSTDAYOFWEEK), "0");  // Monday
    // The invariant locale stays English whatever the environment says.
    EXPECT_EQ(Query(LOCALE_SDAYNAME1, LOCALE_INVARIANT), "Monday");
    EXPECT_EQ(Query(LOCALE_IFIRSTDAYOFWEEK, LOCALE_INVARIANT), "6");
}

// The locale kept between queries follows every variable that chooses it:
// LC_ALL changed, changed back and unset for LC_TIME, and LOCPATH pointed
// where the locale is not.
TEST_F(LocaleEnvironment, AKeptLocaleFollowsTheEnvironmentAtTheNextQuery) {
    if (!UseTestLocale("de_DE.UTF-8")) {
        GTEST_SKIP() << "de_DE.UTF-8 was not compiled for the tests";
    }
    const char *savedTime = std::getenv("LC_TIME");
    const std::optional<std::string> time =
        savedTime != nullptr ? std::optional<std::string>(savedTime) : std::nullopt;
    EXPECT_EQ(Query(LOCALE_SDAYNAME1), "Montag");
    EXPECT_EQ(Query(LOCALE_SDAYNAME1 + 1), "Dienstag");
    Use("C");
    EXPECT_EQ(Query(LOCALE_SDAYNAME1), "Monday");
    Use("de_DE.UTF-8");
    EXPECT_EQ(Query(LOCALE_SMONTHNAME1 + 11), "Dezember");
    unsetenv("LC_ALL");
    setenv("LC_TIME", "C", 1);
    EXPECT_EQ(Query(LOCALE_SMONTHNAME1 + 11), "December");
    setenv("LC_TIME", "de_DE.UTF-8", 1);
    EXPECT_EQ(Query(LOCALE_SABBREVDAYNAME1 + 2), "Mi");
    Use("de_DE.UTF-8");
    setenv("LOCPATH", "/nonexistent-vok-locales", 1);
    EXPECT_EQ(Query(LOCALE_SDAYNAME1), "Monday");
    if (time)
        setenv("LC_TIME", time->c_str(), 1);
    else
        unsetenv("LC_TIME");
}

// Queries from several threads at once all get their own answers whole.
TEST_F(LocaleEnvironment, ThreadsMayQueryAtOnce) {
    const std::vector<std::string> days = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            char buffer[32];
            for (int i = 0; i < 2000; ++i) {
                const int day = (i + t) % 7;
                const LCID id = i % 3 == 0 ? LOCALE_INVARIANT : LOCALE_USER_DEFAULT;
                const int n = GetLocaleInfoA(id, LOCALE_SDAYNAME1 + static_cast<LCTYPE>(day),
                                             buffer, sizeof buffer);
                if (n != static_cast<int>(days[day].size()) + 1 || days[day] != buffer) ++wrong[t];
            }
        });
    }
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST_F(LocaleEnvironment, MonthNamesAreTheFormsThatStandAlone) {
    if (!UseTestLocale("pl_PL.UTF-8")) {
        GTEST_SKIP() << "pl_PL.UTF-8 was not compiled for the tests";
    }
    // Not the genitive "stycznia" used inside a date.
    EXPECT_EQ(Query(LOCALE_SMONTHNAME1), "stycze\xC5\x84");
    EXPECT_EQ(Query(LOCALE_SABBREVMONTHNAME1 + 9), "pa\xC5\xBA");
    EXPECT_EQ(Query(LOCALE_IFIRSTDAYOFWEEK), "0");
}

}  // namespace
