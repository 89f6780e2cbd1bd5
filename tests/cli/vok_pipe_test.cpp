// vok call in a pipeline: a picture read from standard input ("-"), the
// result written to standard output (-o - --format F), and the messages
// that name stdin and stdout.
#include <gtest/gtest.h>

#include "bmp_io.h"
#include "cli_test_files.h"
#include "png_io.h"
#include "vok_pipe_run.h"

namespace vok::test {
namespace {

// A 5 x 3 24-bit BMP and the same colours as a PNG, top row first.
struct Inputs {
    TempFolder folder;
    Inputs() {
        // The last argument false stores the rows top-down; true gives the usual bottom-up order.
        WriteBytes(folder.File("in.bmp"), HandMadeBmp(5, 3, 24, false));
        // The PNG's colours are taken from the BMP by decoding it, not written out a second time,
        // so the two inputs cannot drift apart.
        cli::ColourImage colours =
            cli::ColourFromDib(cli::DecodeBmp(ReadBytes(folder.File("in.bmp")), "in.bmp"));
        std::vector<uint8_t> rgb(colours.bgr.size());
        // Decoded pixels are blue, green, red and a PNG wants red, green, blue, so the outer bytes
        // of each three change places. 5 x 3 pixels make 45 bytes with no row padding.
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = colours.bgr[i + 2];
            rgb[i + 1] = colours.bgr[i + 1];
            rgb[i + 2] = colours.bgr[i];
        }
        WriteBytes(folder.File("in.png"), MakePng(5, 3, 3, rgb));
    }
};

// The two nil words are the mask and the progress handler; the options in `rest` follow the
// method's arguments.
std::vector<std::string> Invert(const std::string &source, const std::vector<std::string> &rest) {
    std::vector<std::string> words = {"call", "InvertPicture", source, "nil", "nil"};
    words.insert(words.end(), rest.begin(), rest.end());
    return words;
}

class PipeInput : public ::testing::TestWithParam<const char *> {};

// The same picture is inverted twice, once by path with an empty standard input and once through
// "-", and the two output files must match byte for byte.
TEST_P(PipeInput, StandardInputGivesTheSameResultAsTheFile) {
    Inputs inputs;
    const std::string in = inputs.folder.File(GetParam());
    PipeResult byName =
        RunVokPiped(Invert(in, {"-o", inputs.folder.File("named.bmp")}), "/dev/null");
    ASSERT_EQ(byName.exitCode, 0) << byName.err;
    PipeResult piped = RunVokPiped(Invert("-", {"-o", inputs.folder.File("piped.bmp")}), in);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_TRUE(piped.out.empty());
    const std::vector<uint8_t> result = ReadBytes(inputs.folder.File("piped.bmp"));
    // 54 bytes are the BMP headers alone. Without this check two missing or empty files would
    // compare equal and the test would pass.
    EXPECT_GT(result.size(), 54u);
    EXPECT_EQ(result, ReadBytes(inputs.folder.File("named.bmp")));
}

INSTANTIATE_TEST_SUITE_P(Formats, PipeInput, ::testing::Values("in.bmp", "in.png"));

// The format goes to --format and the extension to the -o file name; both must choose the same
// encoder. The JPG and .jpeg pair covers the other spelling and upper case.
struct OutputCase {
    const char *format;
    const char *extension;
};

class PipeOutput : public ::testing::TestWithParam<OutputCase> {};

// Comparing the captured bytes with the named file also catches stray text: a single message
// printed on standard output would make them differ.
TEST_P(PipeOutput, StandardOutputHoldsOnlyTheFileThatOWouldWrite) {
    Inputs inputs;
    const std::string in = inputs.folder.File("in.bmp");
    const std::string named = inputs.folder.File(std::string("named") + GetParam().extension);
    ASSERT_EQ(RunVokPiped(Invert(in, {"-o", named}), "/dev/null").exitCode, 0);
    PipeResult piped =
        RunVokPiped(Invert(in, {"-o", "-", "--format", GetParam().format}), "/dev/null");
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_GT(piped.out.size(), 54u);
    EXPECT_EQ(piped.out, ReadBytes(named));
}

INSTANTIATE_TEST_SUITE_P(Formats, PipeOutput,
                         ::testing::Values(OutputCase{"png", ".png"}, OutputCase{"bmp", ".bmp"},
                                           OutputCase{"jpeg", ".jpg"}, OutputCase{"JPG", ".jpeg"}));

TEST(Pipe, BothWaysAtOnce) {
    Inputs inputs;
    PipeResult r =
        RunVokPiped(Invert("-", {"-o", "-", "--format", "png"}), inputs.folder.File("in.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The input is decoded again so that both pictures are compared as colours in the same row
    // order. PNG loses nothing, so each byte must be exactly 255 minus its source, such as 10 to
    // 245.
    cli::ColourImage in = cli::DecodePng(ReadBytes(inputs.folder.File("in.png")), "in.png");
    cli::ColourImage out = cli::DecodePng(r.out, "stdout");
    ASSERT_EQ(out.width, 5);
    ASSERT_EQ(out.height, 3);
    ASSERT_EQ(out.bgr.size(), in.bgr.size());
    for (size_t i = 0; i < in.bgr.size(); ++i) EXPECT_EQ(out.bgr[i], 255 - in.bgr[i]) << i;
}

// The word OUT in `words` stands for an output path. The cases are built before the test has its
// temporary folder, so the real path is put in when the test runs.
struct PipeErrorCase {
    std::vector<std::string> words;
    std::string input;  // a file name in the folder, or /dev/null
    std::string err;
};

class PipeError : public ::testing::TestWithParam<PipeErrorCase> {};

TEST_P(PipeError, ExitsTwoNamingTheStream) {
    TempFolder folder;
    WriteBytes(folder.File("gif"), {'G', 'I', 'F', '8', '9', 'a', 0, 0});
    std::vector<uint8_t> bmp = HandMadeBmp(5, 3, 24, true);
    // Rows of 5 pixels at 24 bits take 15 bytes, padded to 16, so the whole file is 54 + 48 = 102
    // bytes. Cutting 10 leaves the headers intact and the last stored row short.
    WriteBytes(folder.File("cut"), std::vector<uint8_t>(bmp.begin(), bmp.end() - 10));
    std::vector<std::string> words;
    for (const std::string &word : GetParam().words)
        words.push_back(word == "OUT" ? folder.File("out.png") : word);
    const std::string input =
        GetParam().input[0] == '/' ? GetParam().input : folder.File(GetParam().input);
    PipeResult r = RunVokPiped(words, input);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, GetParam().err);
    // This holds for the "-o -" cases too: a failed run must not leave part of a picture in the
    // pipeline.
    EXPECT_TRUE(r.out.empty());
}

// An empty input gets the same message as an unknown format. The cases with a nil source would end
// in a nil result and exit code 1 if the call were made, so exit code 2 shows that the options are
// checked before it.
INSTANTIATE_TEST_SUITE_P(
    Errors, PipeError,
    ::testing::Values(
        PipeErrorCase{Invert("-", {"-o", "OUT"}), "gif",
                      "vok: stdin: not a PNG, BMP or JPEG file\n"},
        PipeErrorCase{Invert("-", {"-o", "OUT"}), "/dev/null",
                      "vok: stdin: not a PNG, BMP or JPEG file\n"},
        PipeErrorCase{Invert("-", {"-o", "-", "--format", "png"}), "cut",
                      "vok: stdin: truncated BMP file\n"},
        PipeErrorCase{{"call", "InvertPicture", "-", "-", "nil", "-o", "OUT"},
                      "cut",
                      "vok: only one picture can be read from standard input (-), 2 given\n"},
        PipeErrorCase{Invert("nil", {"-o", "-"}), "/dev/null",
                      "vok: -o - writes the picture to standard output: name its format with "
                      "--format png, bmp or jpeg\n"},
        PipeErrorCase{Invert("nil", {"-o", "OUT", "--format", "png"}), "/dev/null",
                      "vok: --format is for -o - (a file's format comes from its extension)\n"},
        PipeErrorCase{Invert("nil", {"-o", "-", "--format", "gif"}), "/dev/null",
                      "vok: --format: must be png, bmp or jpeg, not gif\n"},
        PipeErrorCase{
            {"--plugins", FixturePluginFolder(), "call", "FixtureAdd", "2", "3", "--format", "png"},
            "/dev/null",
            "vok: --format is for -o - (a file's format comes from its extension)\n"}));

// /dev/full can be opened but fails every write with "no space left", so the error appears at the
// write and not at the open.
TEST(Pipe, AFailedWriteNamesStdout) {
    TempFolder folder;
    WriteBytes(folder.File("in.bmp"), HandMadeBmp(5, 3, 24, true));
    PipeResult r = RunVokPiped(Invert(folder.File("in.bmp"), {"-o", "-", "--format", "bmp"}),
                               "/dev/null", "/dev/full");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "vok: stdout: cannot write: No space left on device\n");
}

// FixtureAdd takes integers, so the dash reaches the number parser as ordinary text and is refused
// there.
TEST(Pipe, ADashOnlyMeansStandardInputForAPicture) {
    PipeResult r = RunVokPiped({"--plugins", FixturePluginFolder(), "call", "FixtureAdd", "-", "3"},
                               "/dev/null");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "vok: FixtureAdd: a as Integer: expected a whole number, not '-'\n");
}

}  // namespace
}  // namespace vok::test
