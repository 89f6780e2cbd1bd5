// CharUpperA, GetSysColor, GetDoubleClickTime and GetTickCount.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "vok/win32.h"

namespace {

struct UpperCase {
    const char *text;
    const char *upper;
};

TEST(CharUpper, UpperCasesTextInPlace) {
    const UpperCase cases[] = {
        {"", ""},
        {"mon", "MON"},
        {"abc-XYZ 09 az{`", "ABC-XYZ 09 AZ{`"},
        {"M\xC3\xA4r", "M\xC3\x84R"},              // ä in UTF-8
        {"\xC3\xA0\xC3\xBE", "\xC3\x80\xC3\x9E"},  // à and þ, the ends of the range
        {"\xC3\xB7\xC3\x9F", "\xC3\xB7\xC3\x9F"},  // ÷ and ß stay
        {"\xC3\xBF", "\xC5\xB8"},                  // ÿ to Ÿ, beyond Latin-1
        {"\xC5\x9Br", "\xC5\x9AR"},                // ś of the Polish "śr"
        {"\xCE\xB1\xCF\x89", "\xCE\x91\xCE\xA9"},  // Greek α and ω
        {"\xE1\xBA\xA1", "\xE1\xBA\xA0"},          // ạ, three bytes
        {"\xE4x", "\xE4X"},                        // a lone high byte stays
        {"\xC3", "\xC3"},                          // a cut sequence stays
        {"\xC5\x84", "\xC5\x83"},                  // ń
        {"\xC4\xB1", "\xC4\xB1"},    // dotless ı: its upper case I is one byte, so it stays
        {"\xC0\x80x", "\xC0\x80X"},  // an overlong NUL is no character: bytes stay
    };
    for (const UpperCase &c : cases) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        std::strcpy(buffer, c.text);
        EXPECT_EQ(CharUpperA(buffer), buffer);
        EXPECT_STREQ(buffer, c.upper) << c.text;
        EXPECT_EQ(buffer[std::strlen(c.text) + 1], '#');  // nothing past the NUL
    }
}

TEST(CharUpper, SingleCharacterInTheLowWord) {
    auto upper = [](unsigned char c) {
        return reinterpret_cast<std::uintptr_t>(
            CharUpperA(reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(c))));
    };
    EXPECT_EQ(upper('a'), std::uintptr_t{'A'});
    EXPECT_EQ(upper('z'), std::uintptr_t{'Z'});
    EXPECT_EQ(upper('Q'), std::uintptr_t{'Q'});
    EXPECT_EQ(upper('1'), std::uintptr_t{'1'});
    EXPECT_EQ(upper(0xE4), std::uintptr_t{0xE4});
}

TEST(SystemColors, ClassicColoursAsBGR) {
    const struct {
        int index;
        DWORD color;
    } cases[] = {
        {COLOR_WINDOW, 0x00FFFFFFu},    {COLOR_WINDOWTEXT, 0x00000000u},
        {COLOR_HIGHLIGHT, 0x00D77800u}, {COLOR_HIGHLIGHTTEXT, 0x00FFFFFFu},
        {COLOR_BTNFACE, 0x00F0F0F0u},   {COLOR_GRAYTEXT, 0x006D6D6Du},
        {COLOR_BTNSHADOW, 0x00A0A0A0u}, {COLOR_BTNHIGHLIGHT, 0x00FFFFFFu},
        {COLOR_INFOBK, 0x00E1FFFFu},    {COLOR_MENUBAR, 0x00F0F0F0u},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetSysColor(c.index), c.color) << "index " << c.index;
    }
    for (int index = COLOR_SCROLLBAR; index <= COLOR_MENUBAR; ++index) {
        EXPECT_EQ(GetSysColor(index) >> 24, 0u) << "index " << index;
    }
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(COLOR_MENUBAR + 1), 0u);
}

TEST(DoubleClick, TimeIs500Milliseconds) { EXPECT_EQ(GetDoubleClickTime(), 500u); }

DWORD MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

TEST(TickCount, ReadsTheMonotonicClockInMilliseconds) {
    // The tick lies between two readings of the same clock taken around it;
    // the differences are unsigned 32-bit, as callers compute them.
    DWORD before = MonotonicMilliseconds();
    DWORD tick = GetTickCount();
    DWORD after = MonotonicMilliseconds();
    EXPECT_LE(static_cast<DWORD>(tick - before), static_cast<DWORD>(after - before));
    DWORD later = GetTickCount();
    EXPECT_LT(static_cast<DWORD>(later - tick), 0x80000000u);  // never runs backwards
}

TEST(TickCount, AnswersTheSteeredValueUntilReleased) {
    VokSteerTickCount(TRUE, 0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    VokSteerTickCount(TRUE, 5u);  // wrapped past zero
    EXPECT_EQ(GetTickCount(), 5u);
    VokSteerTickCount(FALSE, 0);
    DWORD before = MonotonicMilliseconds();
    DWORD tick = GetTickCount();
    DWORD after = MonotonicMilliseconds();
    EXPECT_LE(static_cast<DWORD>(tick - before), static_cast<DWORD>(after - before));
}

}  // namespace
