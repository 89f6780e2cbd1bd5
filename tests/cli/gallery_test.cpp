// The demo's gallery page and command lines.
#include "gallery.h"

#include <gtest/gtest.h>

#include "demo_command.h"

namespace vok::test {
namespace {

TEST(Gallery, EscapesEverythingItShows) {
    // One string holds all five characters that get an entity, with plain letters between them
    // that must pass through unchanged.
    EXPECT_EQ(cli::HtmlEscape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
}

TEST(Gallery, ShowsInputCallAndResultOfEachEntry) {
    cli::GalleryPage page;
    page.title = "Demo <1>";
    page.samples.push_back({"sample.png", "the sample"});
    cli::GalleryEntry entry;
    entry.title = "InvertPicture";
    entry.description = "inverted";
    entry.command = "vok call InvertPicture sample.bmp nil nil -o invert.png";
    entry.inputs.push_back({"sample.png", "sample.bmp"});
    entry.results.push_back({"invert.png", "result: invert.png"});
    page.entries.push_back(entry);
    // An entry without command, inputs or results stands for a function that could not be run; its
    // note is what the page has to show.
    cli::GalleryEntry skipped;
    skipped.title = "GrayScale";
    skipped.note = "GrayScale is not registered by the loaded plug-ins: skipped.";
    page.entries.push_back(skipped);

    std::string html = cli::RenderGallery(page);
    EXPECT_NE(html.find("<title>Demo &lt;1&gt;</title>"), std::string::npos);
    EXPECT_NE(html.find("<code>vok call InvertPicture sample.bmp nil nil -o invert.png</code>"),
              std::string::npos);
    EXPECT_NE(html.find("<img src=\"invert.png\""), std::string::npos);
    EXPECT_NE(
        html.find(
            "<p class=\"note\">GrayScale is not registered by the loaded plug-ins: skipped.</p>"),
        std::string::npos);
    // input, call, result in that order
    size_t input = html.find("<img src=\"sample.png\" alt=\"sample.bmp\"");
    size_t call = html.find("<code>vok call InvertPicture");
    size_t result = html.find("<img src=\"invert.png\"");
    // A missing input or command would be npos and fail one of the two comparisons. A missing
    // result would pass the second one, but the earlier search for the same image catches that.
    EXPECT_LT(input, call);
    EXPECT_LT(call, result);
}

TEST(Gallery, CommandLinesQuoteWhatTheShellWouldChange) {
    EXPECT_EQ(cli::ShellWord("sample.bmp"), "sample.bmp");
    EXPECT_EQ(cli::ShellWord("40,30"), "40,30");
    EXPECT_EQ(cli::ShellWord("-60"), "-60");
    // Unquoted, the ampersand would end the command and send it to the background.
    EXPECT_EQ(cli::ShellWord("&hFFFFFF"), "'&hFFFFFF'");
    // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote is
    // added and the word is reopened: 'it'\''s'.
    EXPECT_EQ(cli::ShellWord("it's"), "'it'\\''s'");
    // Without quotes an empty argument would vanish and the arguments after it would move up one
    // place.
    EXPECT_EQ(cli::ShellWord(""), "''");
    EXPECT_EQ(
        cli::CallCommandLine("TrimPicture", {"framed.bmp", "&hFFFFFF", "0", "nil"}, "trim.png"),
        "vok call TrimPicture framed.bmp '&hFFFFFF' 0 nil -o trim.png");
    // An empty output name means no -o at all, not -o with an empty word.
    EXPECT_EQ(cli::CallCommandLine("UsernameQel", {}, ""), "vok call UsernameQel");
}

}  // namespace
}  // namespace vok::test
