// The command line: commands, positional words, options anywhere, and
// usage errors for what does not fit.
#include "command_line.h"

#include <gtest/gtest.h>

#include "cli_error.h"

namespace vok::test {
namespace {

using cli::Options;
using cli::ParseCommandLine;

// Options may stand before the command, between its words or after them. "-40" stays a positional
// word although it starts with a dash, and values are taken both as "--depth 24" and as
// "--depth=24".
TEST(CommandLine, SplitsCommandWordsAndOptions) {
    Options o = ParseCommandLine({"--host-version", "5.2", "call", "Brightness", "in.png", "-40",
                                  "nil", "bar", "-o", "out.png", "--depth=24", "--top-down",
                                  "--section", "--plugins", "p"});
    EXPECT_EQ(o.command, "call");
    EXPECT_EQ(o.positionals,
              (std::vector<std::string>{"Brightness", "in.png", "-40", "nil", "bar"}));
    EXPECT_EQ(o.hostVersion, 5.2);
    EXPECT_EQ(o.output, "out.png");
    EXPECT_EQ(o.depth, 24);
    EXPECT_TRUE(o.topDown);
    EXPECT_TRUE(o.section);
    EXPECT_EQ(o.pluginFolder, "p");
    // A single dash is an ordinary word, here the input, and also a valid value for -o.
    Options piped = ParseCommandLine({"call", "InvertPicture", "-", "nil", "nil", "-o", "-",
                                      "--format", "jpeg", "--quality", "75"});
    EXPECT_EQ(piped.positionals, (std::vector<std::string>{"InvertPicture", "-", "nil", "nil"}));
    EXPECT_EQ(piped.output, "-");
    EXPECT_EQ(piped.format, "jpeg");
    EXPECT_EQ(piped.quality, 75);
    EXPECT_EQ(ParseCommandLine({"call"}).quality, 90);
}

// An option that is not given keeps its default, and the parser does not need to know whether a
// command will use it. The last line checks that a given folder replaces the default.
TEST(CommandLine, HasDefaults) {
    Options o = ParseCommandLine({"demo"});
    EXPECT_EQ(o.hostVersion, 6.0);
    EXPECT_EQ(o.outFolder, "demo-out");
    EXPECT_EQ(o.depth, 32);
    EXPECT_FALSE(o.topDown);
    EXPECT_TRUE(o.pluginFolder.empty());
    EXPECT_EQ(ParseCommandLine({"demo", "--out", "x"}).outFolder, "x");
}

// The double dash itself is dropped, and what follows is positional even if it looks like an
// option, so a file name may begin with dashes.
TEST(CommandLine, DoubleDashEndsTheOptions) {
    Options o = ParseCommandLine({"call", "M", "--", "--odd-file.bmp"});
    EXPECT_EQ(o.positionals, (std::vector<std::string>{"M", "--odd-file.bmp"}));
}

// Help is taken without any command, and also after a command whose own words are still absent.
TEST(CommandLine, HelpIsAnOption) {
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
    EXPECT_TRUE(ParseCommandLine({"call", "-h"}).help);
}

// One command line that must be refused, and the whole text of the error, without the "vok: " that
// the program prints before it.
struct BadCase {
    std::vector<std::string> words;
    const char *message;
};

class CommandLineUsage : public ::testing::TestWithParam<BadCase> {};

TEST_P(CommandLineUsage, IsRefusedWithItsMessage) {
    try {
        ParseCommandLine(GetParam().words);
        // Reached when nothing was thrown; without it, a bad command line that is accepted would
        // pass the test.
        ADD_FAILURE() << "accepted";
    } catch (const cli::CliError &error) {
        EXPECT_EQ(error.exitCode(), 2);
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// Some cases sit on an edge. "inf" and "nan" are texts that the usual number parsers accept, so
// they need a refusal of their own. An option that takes a value uses the next word even if it
// starts with a dash, so "--host-version -1" complains of the value and not of an unknown option.
// Limits are tried just outside the range: 0 and 101 for quality, -1 and 65536 for the port.
// "--host=" gives an empty value, which differs from giving none. Options known to the parser are
// still refused with a command they do not belong to.
INSTANTIATE_TEST_SUITE_P(
    Errors, CommandLineUsage,
    ::testing::Values(
        BadCase{{"call", "--frobnicate"}, "unknown option --frobnicate (see vok --help)"},
        BadCase{{"call", "M", "-x"}, "unknown option -x (see vok --help)"},
        BadCase{{"call", "M", "-o"}, "option -o needs a value"},
        BadCase{{"call", "--depth", "8"}, "--depth: must be 32, 24 or 1, not 8"},
        BadCase{{"--host-version", "six", "list"}, "--host-version: not a version number: six"},
        BadCase{{"--host-version", "-1", "list"}, "--host-version: not a version number: -1"},
        BadCase{{"--host-version", "inf", "list"}, "--host-version: not a version number: inf"},
        BadCase{{"--host-version", "nan", "list"}, "--host-version: not a version number: nan"},
        BadCase{{"call", "--quality", "0"}, "--quality: must be a whole number 1 to 100, not 0"},
        BadCase{{"call", "--quality=101"}, "--quality: must be a whole number 1 to 100, not 101"},
        BadCase{{"call", "--format", "tiff"}, "--format: must be png, bmp or jpeg, not tiff"},
        BadCase{{"calendar", "--quality", "50"}, "option --quality is only for vok call"},
        BadCase{{"list", "-o", "x.png"}, "option -o is only for vok call and vok calendar"},
        BadCase{{"call", "M", "--out", "d"}, "option --out is only for vok demo and vok serve"},
        BadCase{{"serve", "--port", "65536"},
                "--port: must be a whole number 0 to 65535, not 65536"},
        BadCase{{"serve", "--port=-1"}, "--port: must be a whole number 0 to 65535, not -1"},
        BadCase{{"serve", "--host="}, "--host: needs an address, e.g. 127.0.0.1"},
        BadCase{{"demo", "--port", "80"}, "option --port is only for vok serve"},
        BadCase{{"call", "--host", "::1"}, "option --host is only for vok serve"},
        BadCase{{"call", "--top-down=yes"}, "option --top-down takes no value"}));

}  // namespace
}  // namespace vok::test
