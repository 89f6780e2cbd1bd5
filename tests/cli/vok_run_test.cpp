// The built vok end to end: exit codes, exact messages on stderr, output
// files byte for byte, progress lines, the host's audit, and the demo.
#include <gtest/gtest.h>

#include "cli_test_files.h"
#include "png_io.h"

namespace vok::test {
namespace {

// Both the wrong-argument-count message and the list output are checked against this text, so it
// must match the plug-in's declaration character for character.
const char kInvertDeclaration[] =
    "InvertPicture(p as Picture,mask as Picture,progress as IProgressHandler) as Picture";

TEST(VokRun, HelpPrintsUsage) {
    // rfind with position 0 can match only at the very start, which makes it a prefix test; the
    // rest of the usage text is free to change.
    for (const char *word : {"--help", "help", "-h"}) {
        VokResult r = RunVok({word});
        EXPECT_EQ(r.exitCode, 0) << word;
        EXPECT_EQ(r.out.rfind("usage: vok ", 0), 0u) << word;
        EXPECT_EQ(r.err, "");
    }
    // Running with no words prints the same usage, but as an error: on stderr and with exit code
    // 2.
    VokResult none = RunVok({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.err.rfind("usage: vok ", 0), 0u);
}

// `words` is the command line after the program name, and `err` is the whole of stderr, not a part
// of it.
struct UsageCase {
    std::vector<std::string> words;
    std::string err;
};

class VokUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(VokUsage, ExitsTwoWithOneLine) {
    VokResult r = RunVok(GetParam().words);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, GetParam().err);
    EXPECT_EQ(r.out, "");
}

// The call with three nils and no -o would return nil and exit with 1 if it were made. Expecting 2
// and the -o message fixes the order: a missing output file is reported before the method runs.
INSTANTIATE_TEST_SUITE_P(
    Errors, VokUsage,
    ::testing::Values(
        UsageCase{{"frobnicate"}, "vok: unknown command frobnicate (see vok --help)\n"},
        UsageCase{{"call"}, "vok: call needs a METHOD and its arguments (see vok list)\n"},
        UsageCase{{"call", "NoSuchMethod", "1"},
                  "vok: no method named NoSuchMethod is registered (see vok list)\n"},
        UsageCase{{"call", "InvertPicture", "nil", "nil", "-o", "out.png"},
                  std::string("vok: InvertPicture takes 3 arguments, 2 given: ") +
                      kInvertDeclaration + "\n"},
        UsageCase{{"call", "InvertPicture", "nil", "nil", "nil"},
                  "vok: InvertPicture returns a picture: name the output file with -o OUT.png, "
                  "-o OUT.jpg or -o OUT.bmp (or -o - with --format)\n"},
        UsageCase{{"call", "InvertPicture", "nil", "nil", "nil", "-o", "out.tiff"},
                  "vok: out.tiff: unknown output format (use a .bmp, .png, .jpg or .jpeg file "
                  "name)\n"},
        UsageCase{{"call", "InvertPicture", "nil", "nil", "loud", "-o", "out.png"},
                  "vok: InvertPicture: progress as IProgressHandler: expected nil, bar or log, not "
                  "'loud'\n"},
        UsageCase{{"--plugins", "/nonexistent-vok-plugins", "list"},
                  "vok: /nonexistent-vok-plugins: cannot open the plug-in folder\n"}));

TEST(VokRun, FileErrorsNameTheFileAndTheFault) {
    TempFolder folder;
    std::vector<uint8_t> bmp = HandMadeBmp(5, 3, 24, true);
    WriteBytes(folder.File("cut.bmp"), std::vector<uint8_t>(bmp.begin(), bmp.end() - 10));
    // A 2 x 2 RGB picture needs 2 * 2 * 3 = 12 colour bytes; their value does not matter here.
    std::vector<uint8_t> png = MakePng(2, 2, 3, std::vector<uint8_t>(12, 7));
    // The closing IEND chunk of a PNG is 12 bytes long, so cutting 20 removes it and the last 8
    // bytes of the chunk before it.
    WriteBytes(folder.File("cut.png"), std::vector<uint8_t>(png.begin(), png.end() - 20));
    // The name says PNG but the bytes begin like a GIF, so the extension alone must not get the
    // file accepted.
    WriteBytes(folder.File("photo.png"), {'G', 'I', 'F', '8', '9', 'a', 0, 0});
    std::vector<uint8_t> deep = HandMadeBmp(2, 2, 24, true);
    // Offset 28 is the low byte of the bit depth in a BMP header: 14 bytes of file header, then 14
    // into the info header. 7 is not a depth that BMP has.
    deep[28] = 7;
    WriteBytes(folder.File("deep.bmp"), deep);

    // missing.png is never written, so its fault is the system's own text for a file that does not
    // exist.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cut.bmp", "truncated BMP file"},
        {"cut.png", "truncated PNG file"},
        {"photo.png", "not a PNG, BMP or JPEG file"},
        {"deep.bmp", "unsupported BMP depth 7 (vok reads 1, 4, 8, 16, 24 and 32 bits)"},
        {"missing.png", "cannot open: No such file or directory"},
    };
    for (const auto &[name, fault] : cases) {
        VokResult r = RunVok({"call", "InvertPicture", folder.File(name), "nil", "nil", "-o",
                              folder.File("out.png")});
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_EQ(r.err, "vok: " + folder.File(name) + ": " + fault + "\n");
    }
}

// A nil result is a valid answer and not a usage error, so it has its own exit code, 1, and its
// message has no "vok: " in front.
TEST(VokRun, NilResultExitsOne) {
    TempFolder folder;
    VokResult r =
        RunVok({"call", "InvertPicture", "nil", "nil", "nil", "-o", folder.File("out.png")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "InvertPicture returned nil\n");
    // ReadBytes gives an empty vector here, which shows that no picture was written for the nil
    // result.
    EXPECT_TRUE(ReadBytes(folder.File("out.png")).empty());
}

// `height` is always positive here; `bottomUp` alone decides the row order, which a BMP header
// records as the sign of the height.
struct InvertCase {
    int32_t width, height, depth;
    bool bottomUp;
};

class VokInvert : public ::testing::TestWithParam<InvertCase> {};

TEST_P(VokInvert, BmpResultHasEveryColourByteInverted) {
    const InvertCase c = GetParam();
    TempFolder folder;
    const std::vector<uint8_t> in = HandMadeBmp(c.width, c.height, c.depth, c.bottomUp);
    WriteBytes(folder.File("in.bmp"), in);
    VokResult r = RunVok({"call", "InvertPicture", folder.File("in.bmp"), "nil", "nil", "-o",
                          folder.File("out.bmp")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    const std::vector<uint8_t> out = ReadBytes(folder.File("out.bmp"));
    // The sizes must agree before the loops below use one offset for both files.
    ASSERT_EQ(out.size(), in.size());
    // The result is what the host's newPicture makes, always bottom-up; the
    // plug-in writes it row by row in storage order, so only the sign of the
    // height can differ from the source's header.
    std::vector<uint8_t> header(in.begin(), in.begin() + 54);
    // The height is a little-endian 32-bit number at offset 22. A top-down source of 3 rows holds
    // -3 (FD FF FF FF), and the expected header holds 3 (03 00 00 00). Writing one byte is enough
    // while the heights stay below 256.
    header[22] = uint8_t(c.height);
    header[23] = header[24] = header[25] = 0;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 54), header);
    // The stride is the row length with padding to a multiple of 4: 5 pixels at 24 bits are 15
    // bytes and take 16.
    const int32_t stride = AlignedStride(c.width, c.depth), bytesPerPixel = c.depth / 8;
    for (int32_t row = 0; row < c.height; ++row)
        for (int32_t x = 0; x < c.width; ++x)
            for (int32_t k = 0; k < 3; ++k) {
                // At 24 bits and width 5, row 1, x 2, byte 0 is at 54 + 16 + 6 = 76. Only three
                // bytes of a pixel are visited, so the fourth byte of a 32-bit pixel and the row
                // padding are not compared.
                size_t at = 54 + size_t(row) * size_t(stride) + size_t(x * bytesPerPixel + k);
                ASSERT_EQ(out[at], 255 - in[at]) << "row " << row << " x " << x << " byte " << k;
            }
}

// Width 5 at 24 bits leaves a padding byte in each row, while 4 pixels at 32 bits fill their 16
// bytes exactly; each is run in both row orders.
INSTANTIATE_TEST_SUITE_P(Depths, VokInvert,
                         ::testing::Values(InvertCase{5, 3, 24, true}, InvertCase{5, 3, 24, false},
                                           InvertCase{4, 3, 32, true},
                                           InvertCase{4, 3, 32, false}));

// 45 is not a multiple of 20, so the final report at 45 is separate from the regular ones at 0, 20
// and 40.
TEST(VokRun, LogProgressReportsEveryTwentyRowsAndTheEnd) {
    TempFolder folder;
    WriteBytes(folder.File("in.bmp"), HandMadeBmp(3, 45, 32, true));
    VokResult r = RunVok({"call", "InvertPicture", folder.File("in.bmp"), "nil", "log", "-o",
                          folder.File("out.bmp")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "progress 0 45\nprogress 20 45\nprogress 40 45\nprogress 45 45\n");
}

// RunVok captures stderr, so it is not a terminal. The picture is the one that gives four lines
// with "log", so the silence does not come from a lack of progress.
TEST(VokRun, BarProgressDrawsNothingWhenStderrIsAFile) {
    TempFolder folder;
    WriteBytes(folder.File("in.bmp"), HandMadeBmp(3, 45, 32, true));
    VokResult r = RunVok({"call", "InvertPicture", folder.File("in.bmp"), "nil", "bar", "-o",
                          folder.File("out.bmp")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
}

TEST(VokRun, PngInputTakesTheAskedDepthAndRowOrder) {
    TempFolder folder;
    // 1 x 2: top (10, 20, 30), bottom (200, 100, 0)
    WriteBytes(folder.File("in.png"), MakePng(1, 2, 3, {10, 20, 30, 200, 100, 0}));
    VokResult r = RunVok({"call", "InvertPicture", folder.File("in.png"), "nil", "nil", "--depth",
                          "24", "--top-down", "-o", folder.File("out.bmp")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<uint8_t> out = ReadBytes(folder.File("out.bmp"));
    // One 24-bit pixel is 3 bytes, padded to 4, so two rows add 8 bytes to the 54 of the headers.
    ASSERT_EQ(out.size(), 54u + 8);
    EXPECT_EQ(out[28], 24);  // depth
    // The top-down source's stored row 0 (its top row) is inverted into the
    // result's stored row 0, which in the host's bottom-up result is the bottom.
    EXPECT_EQ(out[22], 2);
    // The top pixel (10, 20, 30) inverts to (245, 235, 225) and is stored blue first.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 54, out.begin() + 57),
              (std::vector<uint8_t>{225, 235, 245}));
    // The second row starts at 54 + 4 = 58. The bottom pixel (200, 100, 0) inverts to (55, 155,
    // 255), again stored blue first.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 58, out.begin() + 61),
              (std::vector<uint8_t>{255, 155, 55}));
}

TEST(VokRun, PngOutputShowsTheInvertedColours) {
    TempFolder folder;
    WriteBytes(folder.File("in.png"), MakePng(2, 1, 3, {0, 128, 255, 1, 2, 3}));
    VokResult r = RunVok({"call", "InvertPicture", folder.File("in.png"), "nil", "nil", "-o",
                          folder.File("out.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    cli::ColourImage out = cli::DecodePng(ReadBytes(folder.File("out.png")), "out.png");
    // (0, 128, 255) inverts to (255, 127, 0) and (1, 2, 3) to (254, 253, 252); the decoded picture
    // lists each as blue, green, red.
    EXPECT_EQ(out.bgr, (std::vector<uint8_t>{0, 127, 255, 252, 253, 254}));
}

// RotatePicture gives nil for an angle it cannot reduce, as the plug-in does
// for every non-finite angle.
TEST(VokRun, NonFiniteAnglesReachRotatePicture) {
    TempFolder folder;
    WriteBytes(folder.File("in.bmp"), HandMadeBmp(4, 3, 32, true));
    for (const char *angle : {"inf", "-inf", "nan"}) {
        VokResult r = RunVok({"call", "RotatePicture", folder.File("in.bmp"), angle, "0x000000",
                              "0", "nil", "-o", folder.File("out.bmp")});
        // Exit code 1, not 2, shows that the word was accepted as a double and that the method
        // itself answered nil.
        EXPECT_EQ(r.exitCode, 1) << angle;
        EXPECT_EQ(r.err, "RotatePicture returned nil\n") << angle;
    }
    // The same call with an ordinary angle succeeds, so the nils above are due to the angle and
    // not to the other arguments.
    VokResult finite = RunVok({"call", "RotatePicture", folder.File("in.bmp"), "90", "0x000000",
                               "0", "nil", "-o", folder.File("out.bmp")});
    EXPECT_EQ(finite.exitCode, 0) << finite.err;
}

TEST(VokRun, ListShowsEveryPlugInAndItsDeclarations) {
    VokResult r = RunVok({"list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The search stops at the bracket, so what the line says after it is not fixed by this test.
    // The declaration below is matched up to its line end.
    EXPECT_NE(r.out.find("VokEffects ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("  method ") + kInvertDeclaration + "\n"), std::string::npos)
        << r.out;
}

TEST(VokRun, ListShowsTheCalendarWithItsNamedValuesAndEvents) {
    VokResult r = RunVok({"list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Each line is looked for on its own, with its indent and most with their line end. Their
    // order, and which type a member is listed under, are not checked.
    for (const char *line :
         {"  class DateDictionary\n", "  control CalendarControl\n",
          "    property MarkStyle as Integer (0 Red Under Mark, 1 Bold)\n",
          "    property SpecialWDayStyle as Integer (0 Days, 1 DayHeaders, 2 Both)\n",
          "    property SelectedDate as Date\n", "    property SpecialDays as DateDictionary\n",
          "    method DayName(dayNo as Integer) as String\n",
          "    event QueryDayEnabled(day as Integer,month as Integer,year as Integer) as Boolean\n",
          "    method Item(index as Integer) as Variant\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST(VokRun, ListAtAnOldHostShowsTheProgressInterface) {
    VokResult r = RunVok({"--host-version", "5.0", "list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Both lines are in one search string, so the method has to stand directly below its
    // interface.
    EXPECT_NE(r.out.find("  interface IProgressHandler\n    method OnProgress(value as "
                         "Integer,total as Integer)\n"),
              std::string::npos)
        << r.out;
}

TEST(VokRun, ListAtAVeryOldHostShowsPictureMethodsAreNotRegistered) {
    VokResult r = RunVok({"--host-version", "3.9", "list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    size_t effects = r.out.find("VokEffects (");
    ASSERT_NE(effects, std::string::npos) << r.out;
    // `next` is the start of the line after the plug-in's heading, where its first entry would be.
    size_t next = r.out.find('\n', effects) + 1;
    // 41 is the length of the expected text, so whatever follows on that line is ignored.
    EXPECT_EQ(r.out.compare(next, 41, "  (registers nothing at host version 3.9)"), 0) << r.out;
}

// The fixture plug-in has methods of every simple kind and methods that
// misbehave on purpose.
struct FixtureCase {
    // `out` is compared whole but `errPrefix` only as a beginning, because an audit message goes
    // on with details that the table does not fix.
    std::vector<std::string> words;
    int exitCode;
    std::string out;
    std::string errPrefix;
};

class VokFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(VokFixture, PrintsResultsAndReportsTheAudit) {
    // The plug-in folder goes first because it is an option of vok itself; a case may add
    // --host-version after it, still ahead of the command.
    std::vector<std::string> words = {"--plugins", FixturePluginFolder()};
    words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
    VokResult r = RunVok(words);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.err.substr(0, GetParam().errPrefix.size()), GetParam().errPrefix) << r.err;
    // An empty prefix matches any text, so a case that expects silence needs this check of its
    // own.
    if (GetParam().errPrefix.empty()) {
        EXPECT_EQ(r.err, "");
    }
}

// The arguments are chosen to show mix-ups. The FixtureMix results fit weights of 1, 10, 100 and
// 1000: 1 + 5 + 200 + 3000 = 3206, so swapped arguments would change the sum. Likewise the point
// 3,4 gives 3004 and -3,4 gives -3000 + 4 = -2996. FixtureLeak still prints its result, and the
// audit then turns the exit code into 3.
INSTANTIATE_TEST_SUITE_P(
    Results, VokFixture,
    ::testing::Values(
        FixtureCase{{"call", "FixtureAdd", "2", "3"}, 0, "5\n", ""},
        FixtureCase{{"call", "FixtureMix", "1", "0.5", "2", "3"}, 0, "3206\n", ""},
        FixtureCase{{"call", "FixtureMix", "0", "0.05", "0", "0"}, 0, "0.5\n", ""},
        // Non-finite doubles reach the plug-in, and its non-finite results print as
        // the same words.
        FixtureCase{{"call", "FixtureMix", "0", "inf", "0", "0"}, 0, "inf\n", ""},
        FixtureCase{{"call", "FixtureMix", "0", "0", "0", "-Infinity"}, 0, "-inf\n", ""},
        FixtureCase{{"call", "FixtureMix", "0", "NaN", "0", "0"}, 0, "nan\n", ""},
        FixtureCase{{"call", "FixtureMix", "0", "inf", "0", "-inf"}, 0, "nan\n", ""},
        FixtureCase{{"call", "FixtureAdd", "inf", "3"},
                    2,
                    "",
                    "vok: FixtureAdd: a as Integer: expected a whole number, not 'inf'\n"},
        FixtureCase{{"call", "FixtureSwapColor", "&h123456"}, 0, "0x563412\n", ""},
        FixtureCase{{"call", "FixtureIsPositive", "-4"}, 0, "false\n", ""},
        FixtureCase{{"call", "FixtureReadPoint", "3,4"}, 0, "3004\n", ""},
        FixtureCase{
            {"--host-version", "5.2", "call", "FixtureReadPoint", "-3,4"}, 0, "-2996\n", ""},
        FixtureCase{{"--host-version", "5.2", "call", "FixtureDataOffset"}, 0, "28\n", ""},
        FixtureCase{{"call", "FixtureSame", "nil"}, 1, "", "FixtureSame returned nil\n"},
        FixtureCase{{"call", "FixtureAdd", "2", "x3"},
                    2,
                    "",
                    "vok: FixtureAdd: b as Integer: expected a whole number, not 'x3'\n"},
        FixtureCase{{"call", "FixtureAdd", "2", "3", "-o", "x.png"},
                    2,
                    "",
                    "vok: -o is for methods that return a picture; FixtureAdd(a as Integer,b as "
                    "Integer) as Integer\n"},
        FixtureCase{{"call", "FixtureLeak", "3"}, 3, "1\n", "vok: host audit: "}));

TEST(VokRun, EveryAuditProblemIsOneLine) {
    VokResult r = RunVok({"--plugins", FixturePluginFolder(), "call", "FixtureLeak", "3"});
    ASSERT_EQ(r.exitCode, 3);
    ASSERT_FALSE(r.err.empty());
    size_t lines = 0;
    // `at` moves from one line start to the next and ends at the size of the text, after the last
    // newline. 17 is the length of the audit prefix, which each line must repeat.
    for (size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1, ++lines)
        EXPECT_EQ(r.err.compare(at, 17, "vok: host audit: "), 0) << r.err;
    EXPECT_GE(lines, 1u);
}

TEST(VokRun, DemoWritesTheGalleryWithInputsCallsAndResults) {
    TempFolder folder;
    const std::string out = folder.File("gallery");
    VokResult r = RunVok({"demo", "--out", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("wrote " + out + "/index.html\n"), std::string::npos) << r.out;
    std::vector<uint8_t> page = ReadBytes(out + "/index.html");
    std::string html(page.begin(), page.end());
    // The page shows the commands with bare file names, without the gallery's path, so the text is
    // the same wherever the gallery is written.
    EXPECT_NE(html.find("<code>vok call InvertPicture sample.bmp nil nil -o invert.png</code>"),
              std::string::npos);
    EXPECT_NE(
        html.find("<code>vok call InvertPicture sample.bmp mask.bmp nil -o invert-mask.png</code>"),
        std::string::npos);
    for (const char *file :
         {"sample.png", "sample.bmp", "mask.png", "mask.bmp", "invert.png", "invert-mask.png"}) {
        std::vector<uint8_t> bytes = ReadBytes(out + "/" + file);
        // A missing file reads as empty, and a BMP of headers alone has 54 bytes; both fall below
        // this limit.
        EXPECT_GT(bytes.size(), 100u) << file;
    }
    // The masked result equals the sample where the mask is clear (a corner)
    // and is inverted where it is set (the centre of the disc).
    cli::ColourImage sample = cli::DecodePng(ReadBytes(out + "/sample.png"), "sample.png");
    cli::ColourImage masked =
        cli::DecodePng(ReadBytes(out + "/invert-mask.png"), "invert-mask.png");
    // Equal sizes are required first, since the offsets below index both pictures.
    ASSERT_EQ(masked.bgr.size(), sample.bgr.size());
    // The sample is 320 pixels wide, so a pixel starts at (y * 320 + x) * 3: the corner (5, 5) is
    // byte 4815 and the centre (150, 100) is byte 96450. Only the blue byte of each is compared.
    const size_t corner = (5 * 320 + 5) * 3, centre = (100 * 320 + 150) * 3;
    EXPECT_EQ(masked.bgr[corner], sample.bgr[corner]);
    EXPECT_EQ(masked.bgr[centre], 255 - sample.bgr[centre]);
}

}  // namespace
}  // namespace vok::test
