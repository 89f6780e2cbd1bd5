// The platform table, the decimal writer and the version text, driven with
// records filled by hand.
#include "version_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "in_process_host.h"

namespace vok::sysinfo {
namespace {

// The versions are taken as signed and stored as unsigned words, so -1 becomes 0xFFFFFFFF, which
// the writer is expected to print as "-1" again. The record starts zeroed and strncpy leaves the
// last byte alone, so the name field stays terminated however long csdVersion is.
OSVERSIONINFOA Record(DWORD platformId, int32_t major, int32_t minor, const char *csdVersion = "") {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwPlatformId = platformId;
    info.dwMajorVersion = static_cast<DWORD>(major);
    info.dwMinorVersion = static_cast<DWORD>(minor);
    std::strncpy(info.szCSDVersion, csdVersion, sizeof info.szCSDVersion - 1);
    return info;
}

std::string Decimal(int32_t value) {
    // Twelve bytes are exactly enough for the longest number: "-2147483648" has 11 characters,
    // plus the terminator.
    char digits[12];
    TextBuffer buffer{digits, sizeof digits, 0, false};
    AppendDecimal(buffer, value);
    Terminate(buffer);
    EXPECT_FALSE(buffer.overflowed);
    return digits;
}

TEST(DecimalWriter, WritesSignedNumbersWithoutLeadingZeros) {
    // The cases cover the edges of digit writing: zero still needs one digit, 10 and 1000000000
    // must keep their trailing zeros, and INT_MIN has no positive counterpart in 32 bits, so
    // simply negating it would overflow.
    const std::pair<int32_t, const char *> cases[] = {
        {0, "0"},
        {5, "5"},
        {10, "10"},
        {100, "100"},
        {1000000000, "1000000000"},
        {1234567890, "1234567890"},
        {INT_MAX, "2147483647"},
        {-1, "-1"},
        {-10, "-10"},
        {-1000000000, "-1000000000"},
        {INT_MIN, "-2147483648"},
    };
    for (const auto &[value, text] : cases) EXPECT_EQ(Decimal(value), text);
}

TEST(TextBuffer, LeavesOutWhatDoesNotFitAndNeverWritesPastTheEnd) {
    char bytes[6];
    // The buffer is told of five bytes while the array has six. The sixth keeps its '#' unless
    // something writes past the stated capacity.
    std::memset(bytes, '#', sizeof bytes);
    TextBuffer buffer{bytes, 5, 0, false};  // four characters and the terminator
    AppendText(buffer, "abc");
    // The number is left out whole: although "4" would still fit after "abc", a cut number must
    // not appear.
    AppendDecimal(buffer, 42);  // would need six bytes with the terminator
    EXPECT_TRUE(buffer.overflowed);
    // "d" alone would fit, as "abcd" and the terminator take five bytes, but the overflow mark
    // stays set and blocks later text.
    AppendText(buffer, "d");  // nothing more once something was left out
    Terminate(buffer);
    EXPECT_STREQ(bytes, "abc");
    EXPECT_EQ(bytes[5], '#');
}

// An absent name does not mean an absent text: those cases still expect the numbers, with a blank
// in front.
struct VersionCase {
    DWORD platformId;
    int32_t major;
    int32_t minor;
    std::optional<std::string> name;  // nullopt: no platform name
    std::string text;
};

// Each record goes through both functions, so the name alone and the name inside the version text
// are checked against the same case.
class PlatformTable : public ::testing::TestWithParam<VersionCase> {};

TEST_P(PlatformTable, GivesNameAndVersionText) {
    const VersionCase c = GetParam();
    OSVERSIONINFOA info = Record(c.platformId, c.major, c.minor);
    std::string_view name = PlatformName(info);
    if (c.name) {
        EXPECT_EQ(name, *c.name);
    } else {
        EXPECT_TRUE(name.empty());
    }
    char buffer[kVersionTextBytes];
    ASSERT_TRUE(WriteVersionText(info, buffer));
    EXPECT_EQ(std::string(buffer), c.text);
}

// Ids 0 to 2 have names; 3 and 0xFFFFFFFF stand for ids outside the table and give texts such as "
// 5.1". The longest text counts 10 for "Windows NT", 1 for the blank, 11 for each number and 1 for
// the dot, which makes 34.
INSTANTIATE_TEST_SUITE_P(
    Records, PlatformTable,
    ::testing::Values(
        VersionCase{0, 3, 10, "Win32s", "Win32s 3.10"},
        VersionCase{1, 4, 10, "Windows", "Windows 4.10"},
        VersionCase{1, 4, 0, "Windows", "Windows 4.0"},
        VersionCase{2, 5, 1, "Windows NT", "Windows NT 5.1"},
        VersionCase{2, 10, 5, "Windows NT", "Windows NT 10.5"},
        VersionCase{3, 5, 1, std::nullopt, " 5.1"}, VersionCase{3, 6, 0, std::nullopt, " 6.0"},
        VersionCase{0xFFFFFFFFu, 0, 0, std::nullopt, " 0.0"},
        VersionCase{2, -1, -5, "Windows NT", "Windows NT -1.-5"},
        VersionCase{2, INT_MAX, INT_MIN, "Windows NT", "Windows NT 2147483647.-2147483648"},
        // The longest text there is: 34 characters and the terminator.
        VersionCase{2, INT_MIN, INT_MIN, "Windows NT", "Windows NT -2147483648.-2147483648"}));

#ifdef VOK_PLATFORM_ID_NATIVE
// On the native system layer the kernel names itself.
TEST(NativePlatform, NameIsTheKernelsAndTextItsFirstTwoNumbers) {
    // For this platform id the name comes from szCSDVersion and not from the table.
    OSVERSIONINFOA info = Record(VOK_PLATFORM_ID_NATIVE, 6, 1, "Linux");
    EXPECT_EQ(PlatformName(info), "Linux");
    char buffer[kVersionTextBytes];
    ASSERT_TRUE(WriteVersionText(info, buffer));
    EXPECT_STREQ(buffer, "Linux 6.1");
}

TEST(NativePlatform, AKernelNameThatCannotFitGivesNoTextRatherThanACutOne) {
    char buffer[kVersionTextBytes];
    // 15 characters and the longest numbers fill the buffer exactly.
    OSVERSIONINFOA fits = Record(VOK_PLATFORM_ID_NATIVE, INT_MIN, INT_MIN, "ABCDEFGHIJKLMNO");
    // 15 + 1 + 11 + 1 + 11 gives 39 characters, or 40 bytes with the terminator.
    ASSERT_TRUE(WriteVersionText(fits, buffer));
    EXPECT_STREQ(buffer, "ABCDEFGHIJKLMNO -2147483648.-2147483648");
    // One more letter needs 41 bytes. The call must then fail and leave an empty string, replacing
    // the text of the previous call.
    OSVERSIONINFOA tooLong = Record(VOK_PLATFORM_ID_NATIVE, INT_MIN, INT_MIN, "ABCDEFGHIJKLMNOP");
    EXPECT_FALSE(WriteVersionText(tooLong, buffer));
    EXPECT_STREQ(buffer, "");
    // A long name with short numbers still fits.
    OSVERSIONINFOA longName = Record(VOK_PLATFORM_ID_NATIVE, 6, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // 26 letters and " 6.1" make 30 characters: the limit applies to the whole text and not to the
    // name alone.
    ASSERT_TRUE(WriteVersionText(longName, buffer));
    EXPECT_STREQ(buffer, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 6.1");
}

TEST(NativePlatform, AnUnterminatedNameIsReadToTheEndOfItsField) {
    OSVERSIONINFOA info = Record(VOK_PLATFORM_ID_NATIVE, 6, 1);
    // Every byte of the field is filled, so no terminator is left and PlatformName has to stop at
    // the field's size. A name that long cannot fit the version buffer either, hence the failure
    // below.
    std::memset(info.szCSDVersion, 'K', sizeof info.szCSDVersion);
    EXPECT_EQ(PlatformName(info), std::string(sizeof info.szCSDVersion, 'K'));
    char buffer[kVersionTextBytes];
    EXPECT_FALSE(WriteVersionText(info, buffer));
}
#endif

// The same records through the host: strings marked 0x600, nil for no name.
class SystemTextStrings : public test::InProcessHost {};

TEST_F(SystemTextStrings, AreMarkedAndNilWithoutAName) {
    Text name = Take(PlatformNameString(Record(2, 5, 1)));
    EXPECT_FALSE(name.nil);
    EXPECT_EQ(name.bytes, "Windows NT");
    EXPECT_EQ(name.encoding, 0x600u);
    Text text = Take(VersionTextString(Record(2, 5, 1)));
    EXPECT_EQ(text.bytes, "Windows NT 5.1");
    EXPECT_EQ(text.encoding, 0x600u);

    // Platform id 3 has no name, so the name string is nil, while the version text is still built
    // and starts with its blank.
    EXPECT_TRUE(Take(PlatformNameString(Record(3, 5, 1))).nil);
    Text unlisted = Take(VersionTextString(Record(3, 5, 1)));
    EXPECT_FALSE(unlisted.nil);
    EXPECT_EQ(unlisted.bytes, " 5.1");
    EXPECT_EQ(unlisted.encoding, 0x600u);
}

}  // namespace
}  // namespace vok::sysinfo
