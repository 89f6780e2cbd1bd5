// The size a picture file's header declares, read before decoding, and
// --max-pixels refusing a file by that size before its pixels are made.
#include "declared_size.h"

#include <gtest/gtest.h>

#include "cli_test_files.h"
#include "vok_pipe_run.h"

namespace vok::test {
namespace {

// PNG stores numbers with the high byte first. The four bytes at `at` are overwritten, so they
// must already exist: 20000 becomes 00 00 4E 20 in hexadecimal.
void PutBig32(std::vector<uint8_t> &file, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// The offset of the first frame header's height in a JPEG made by MakeJpeg.
size_t JpegHeightAt(const std::vector<uint8_t> &file) {
    // The search starts after the two-byte start marker. FF C0 opens a baseline frame header; two
    // length bytes and one precision byte follow, so the height lies 5 bytes after the marker's
    // start and the width 7. The bound on `at` keeps all four of those bytes inside the file.
    for (size_t at = 2; at + 8 < file.size(); ++at)
        if (file[at] == 0xFF && file[at + 1] == 0xC0) return at + 5;
    // Zero cannot be a real result, as the smallest offset that can be found is 7.
    return 0;
}

// A PNG whose IHDR claims `width` x `height` (its checksum then no longer matches).
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> file = MakePng(2, 2, 3, std::vector<uint8_t>(12, 9));
    // The width follows 8 signature bytes, the 4-byte chunk length and the 4-byte chunk name, so
    // it is at 16 and the height at 20.
    PutBig32(file, 16, width);
    PutBig32(file, 20, height);
    return file;
}

// Starts from a real 8 x 8 grey picture and changes just the frame header, where the height comes
// before the width. The compressed data still describes 8 x 8, so a test can claim a huge size
// with a tiny file.
std::vector<uint8_t> JpegClaiming(uint16_t width, uint16_t height) {
    std::vector<uint8_t> file = MakeJpeg(8, 8, 1, std::vector<uint8_t>(64, 9));
    const size_t at = JpegHeightAt(file);
    file[at] = uint8_t(height >> 8);
    file[at + 1] = uint8_t(height);
    file[at + 2] = uint8_t(width >> 8);
    file[at + 3] = uint8_t(width);
    return file;
}

// The older BMP header is 12 bytes long and has 16-bit sizes, low byte first: 300 is stored as 2C
// 01 in hexadecimal. The file ends at byte 26, where the pixels would start, because reading the
// size needs no rows.
std::vector<uint8_t> Os2Bmp(uint16_t width, uint16_t height) {
    return {'B',
            'M',
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            26,
            0,
            0,
            0,
            12,
            0,
            0,
            0,
            uint8_t(width),
            uint8_t(width >> 8),
            uint8_t(height),
            uint8_t(height >> 8),
            1,
            0,
            24,
            0};
}

// The sizes are 64-bit so that a claimed width of 0xFFFFFFFF compares as a large positive number.
struct SizeCase {
    const char *name;
    std::vector<uint8_t> file;
    int64_t width, height;
};

// The top-down BMP stores its height as -4 and must be reported as 4. The claimed sizes near the
// top of each format's range show that they are not cut short or read as negative.
TEST(DeclaredSize, ReadsTheHeaderOfEveryFormat) {
    const std::vector<SizeCase> cases = {
        {"png", MakePng(5, 3, 3, std::vector<uint8_t>(45, 1)), 5, 3},
        {"png claiming", PngClaiming(0xFFFFFFFFu, 70000), 0xFFFFFFFFll, 70000},
        {"jpeg", MakeJpeg(17, 9, 3, std::vector<uint8_t>(17 * 9 * 3, 1)), 17, 9},
        {"jpeg claiming", JpegClaiming(65535, 60000), 65535, 60000},
        {"bmp bottom-up", HandMadeBmp(6, 4, 24, true), 6, 4},
        {"bmp top-down", HandMadeBmp(6, 4, 32, false), 6, 4},
        {"os/2 bmp", Os2Bmp(300, 200), 300, 200},
    };
    for (const SizeCase &c : cases) {
        auto size = cli::ReadDeclaredSize(c.file);
        // Stops the test here if there is no size, because the next lines dereference it.
        ASSERT_TRUE(size.has_value()) << c.name;
        EXPECT_EQ(size->width, c.width) << c.name;
        EXPECT_EQ(size->height, c.height) << c.name;
    }
}

// The files are cut where it matters. Twenty bytes of PNG hold the width but not the height, and
// the JPEG ends one byte into the length of its frame header, so the marker is found but no size
// follows. The last one has the BMP signature and little else.
TEST(DeclaredSize, NoHeaderNoSize) {
    const std::vector<uint8_t> png = MakePng(1, 1, 3, {1, 2, 3});
    const std::vector<uint8_t> jpeg = MakeJpeg(8, 8, 1, std::vector<uint8_t>(64, 9));
    const std::vector<std::vector<uint8_t>> files = {
        {},
        {'G', 'I', 'F', '8', '9', 'a'},
        std::vector<uint8_t>(png.begin(), png.begin() + 20),
        std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(JpegHeightAt(jpeg)) - 2),
        {0xFF, 0xD8, 0xFF, 0xDA, 0, 2},  // a scan before any frame header
        {'B', 'M', 0, 0},
    };
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_FALSE(cli::ReadDeclaredSize(files[i]).has_value()) << "file " << i;
}

// `fault` is the part of the message after the file's path, which is not known until the temporary
// folder exists.
struct RefusalCase {
    const char *file;
    std::vector<std::string> options;
    std::string fault;
};

class MaxPixels : public ::testing::TestWithParam<RefusalCase> {};

// The three files are written for each case, and the case picks one by name. The run must end with
// exit code 2 and exactly one line of error.
TEST_P(MaxPixels, RefusesByTheDeclaredSizeBeforeDecoding) {
    TempFolder folder;
    WriteBytes(folder.File("huge.png"), PngClaiming(20000, 20000));
    WriteBytes(folder.File("huge.jpg"), JpegClaiming(60000, 60000));
    WriteBytes(folder.File("small.bmp"), HandMadeBmp(5, 3, 24, true));
    std::vector<std::string> words = {
        "call", "InvertPicture",       folder.File(GetParam().file), "nil", "nil",
        "-o",   folder.File("out.bmp")};
    words.insert(words.end(), GetParam().options.begin(), GetParam().options.end());
    VokResult r = RunVok(words);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "vok: " + folder.File(GetParam().file) + ": " + GetParam().fault + "\n");
    // ReadBytes gives nothing for a file that does not exist, so this holds when vok left no
    // output behind.
    EXPECT_TRUE(ReadBytes(folder.File("out.bmp")).empty());
}

// Without the check, the PNG would fail its header checksum and the JPEG
// would be too large for the 1 GiB cap: the messages show the size came first.
INSTANTIATE_TEST_SUITE_P(
    Files, MaxPixels,
    ::testing::Values(
        RefusalCase{"huge.png",
                    {},
                    "the picture is 20000 x 20000 = 400000000 pixels, more than 178956970 "
                    "(--max-pixels raises the limit)"},
        RefusalCase{"huge.jpg",
                    {"--max-pixels", "2000000000"},
                    "the picture is 60000 x 60000 = 3600000000 pixels, more than 2000000000 "
                    "(--max-pixels raises the limit)"},
        RefusalCase{"small.bmp",
                    {"--max-pixels=14"},
                    "the picture is 5 x 3 = 15 pixels, more than 14 (--max-pixels raises the "
                    "limit)"}));

// The limit is inclusive: 5 x 3 is 15 pixels, taken at 15 here and refused at 14 above. The output
// must be as long as the input, 54 header bytes and three rows of 16, or 102 bytes.
TEST(MaxPixelsLimit, APictureOfExactlyTheLimitIsTaken) {
    TempFolder folder;
    WriteBytes(folder.File("small.bmp"), HandMadeBmp(5, 3, 24, true));
    VokResult r = RunVok({"call", "InvertPicture", folder.File("small.bmp"), "nil", "nil", "-o",
                          folder.File("out.bmp"), "--max-pixels", "15"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(folder.File("out.bmp")).size(), HandMadeBmp(5, 3, 24, true).size());
}

// There is no path to name when the input is a dash, so the message says stdin. Standard output
// would carry the picture, and it must stay empty so that a reader further along does not receive
// part of one.
TEST(MaxPixelsLimit, OnStandardInputTheMessageNamesStdin) {
    TempFolder folder;
    WriteBytes(folder.File("huge.png"), PngClaiming(20000, 20000));
    PipeResult r =
        RunVokPiped({"call", "InvertPicture", "-", "nil", "nil", "-o", "-", "--format", "png"},
                    folder.File("huge.png"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "vok: stdin: the picture is 20000 x 20000 = 400000000 pixels, more than 178956970 "
              "(--max-pixels raises the limit)\n");
    EXPECT_TRUE(r.out.empty());
}

// 2147483648 is one more than the largest 32-bit signed integer, and 0 is one less than the
// smallest limit allowed. The message repeats the text as it was typed.
TEST(MaxPixelsLimit, BadLimitsAreUsageErrors) {
    for (const char *limit : {"0", "-5", "many", "1.5", "2147483648"}) {
        VokResult r = RunVok(
            {"call", "InvertPicture", "nil", "nil", "nil", "-o", "out.bmp", "--max-pixels", limit});
        EXPECT_EQ(r.exitCode, 2) << limit;
        EXPECT_EQ(r.err, std::string("vok: --max-pixels: must be a whole number 1 to 2147483647, "
                                     "not ") +
                             limit + "\n");
    }
}

}  // namespace
}  // namespace vok::test
