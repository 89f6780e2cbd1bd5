// The pieces of vok serve that every route relies on, in the process: the
// JSON it writes, the flat JSON objects it reads, base64, and the mapping of
// a gallery path to a file inside the folder.
#include "serve_http.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

#include "cli_test_files.h"
#include "serve_http_files.h"

namespace vok::test {
namespace {

using cli::RequestError;

TEST(ServeHttp, JsonTextIsEscapedAndStaysValidUtf8) {
    struct Case {
        std::string text, json;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nnext\ttab\x01", "\"line\\nnext\\u0009tab\\u0001\""},
        {"M\xc3\xa4rz \xe2\x82\xac", "\"M\xc3\xa4rz \xe2\x82\xac\""},  // valid UTF-8 passes
        {"bad \xff end", "\"bad \xef\xbf\xbd end\""},                  // invalid: U+FFFD
        {"cut \xc3", "\"cut \xef\xbf\xbd\""},
        {"over \xc0\xaf", "\"over \xef\xbf\xbd\xef\xbf\xbd\""},  // overlong form
    };
    for (const Case &c : cases) EXPECT_EQ(cli::JsonQuoted(c.text), c.json) << c.text;

    // The writer has to place the commas and colons itself, also after a nested array or object is
    // closed. Raw puts finished JSON in unquoted.
    cli::JsonWriter json;
    json.BeginObject().Key("a").Number(-3).Key("b").BeginArray().Bool(true).Null().String("x");
    json.EndArray().Key("c").Raw("{\"d\":1}").Key("e").BeginObject().EndObject().EndObject();
    EXPECT_EQ(json.text(), "{\"a\":-3,\"b\":[true,null,\"x\"],\"c\":{\"d\":1},\"e\":{}}");
}

cli::Parameters ParseJson(const std::string &body) {
    httplib::Request request;
    // The charset after the media type must not stop the body from being taken as JSON.
    request.set_header("Content-Type", "application/json; charset=utf-8");
    request.body = body;
    return cli::ParametersOf(request);
}

TEST(ServeHttp, FlatJsonObjectsAreReadAndEverythingElseIsRefused) {
    // Of a repeated key the last value wins. Numbers keep their written form, so -12.5e+3 is not
    // turned into -12500, and null becomes the word nil.
    const cli::Parameters got = ParseJson(
        " {\"s\":\"a\\u00e4\\ud83d\\ude00\\n\", \"n\":-12.5e+3, \"t\":true, \"f\":false, "
        "\"z\":null, \"s\":\"last\"} ");
    EXPECT_EQ(got,
              (cli::Parameters{
                  {"s", "last"}, {"n", "-12.5e+3"}, {"t", "true"}, {"f", "false"}, {"z", "nil"}}));
    // Tested by itself because the repeated key above hides this value. The surrogates combine to
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which is F0 9F 98 80 in UTF-8.
    EXPECT_EQ(ParseJson("{\"k\":\"a\\u00e4\\ud83d\\ude00\"}").at("k"), "a\xc3\xa4\xf0\x9f\x98\x80");
    EXPECT_TRUE(ParseJson("{}").empty());

    const char *bad[] = {
        "",
        "{",
        "{\"a\"}",
        "{\"a\":}",
        "{\"a\":1,}",
        "[1]",
        "{\"a\":[1]}",
        "{\"a\":{}}",
        "{\"a\":01}",
        "{\"a\":1.}",
        "{\"a\":-}",
        "{a:1}",
        "{\"a\":\"\x01\"}",
        "{\"a\":\"\\x\"}",
        "{\"a\":\"\\ud800\"}",
        "{\"a\":\"\\udc00\"}",
        "{\"a\":\"\xff\"}",
        "{\"a\":1} x",
        "{\"a\":tru}",
    };
    for (const char *body : bad) {
        try {
            ParseJson(body);
            // Reached only when nothing was thrown, so a bad body that is taken counts as a
            // failure.
            ADD_FAILURE() << "taken: " << body;
        } catch (const RequestError &error) {
            EXPECT_EQ(error.status(), 400) << body;
            // rfind returning 0 means that the message starts with this text; the byte number
            // after it is left open.
            EXPECT_EQ(std::string(error.what()).rfind("malformed JSON at byte ", 0), 0u)
                << body << ": " << error.what();
        }
    }
}

TEST(ServeHttp, ParametersComeFromTheQueryAndAFormAndOtherBodiesAreRefused) {
    httplib::Request request;
    request.params = {{"control", "2"}, {"x", "5"}};
    EXPECT_EQ(cli::RequiredInteger(cli::ParametersOf(request), "control", 1, 6), 2);
    // A missing optional parameter gives an empty result, where RequiredInteger would throw.
    EXPECT_FALSE(cli::OptionalInteger(cli::ParametersOf(request), "y", 0, 9));
    struct Case {
        const char *text;
        bool taken;
    };
    // Both ends of the range are included: 32767 is taken and 32768 is not. Signs other than
    // minus, blanks, exponents and hex are refused, and 99999999999 does not fit 32 bits.
    const Case numbers[] = {{"0", true},      {"-32768", true},       {"32767", true},
                            {"32768", false}, {"-32769", false},      {"1e3", false},
                            {"", false},      {"-", false},           {" 1", false},
                            {"+1", false},    {"99999999999", false}, {"0x10", false}};
    for (const Case &c : numbers) {
        request.params = {{"x", c.text}};
        const cli::Parameters parameters = cli::ParametersOf(request);
        if (c.taken) {
            EXPECT_EQ(cli::RequiredInteger(parameters, "x", -32768, 32767), std::stoi(c.text));
        } else {
            EXPECT_THROW(cli::RequiredInteger(parameters, "x", -32768, 32767), RequestError)
                << c.text;
        }
    }
    // The query is emptied so that nothing but the body's content type can cause the refusal.
    request.params = {};
    request.set_header("Content-Type", "text/plain");
    request.body = "x=1";
    EXPECT_THROW(cli::ParametersOf(request), RequestError);
}

TEST(ServeHttp, Base64FollowsTheStandardAlphabetAndPadding) {
    // One left-over byte is padded with two signs and two bytes with one. The last row reaches the
    // end of the alphabet: FF FE 00 splits into 63, 63, 56, 0, which is //4A. Its length is given
    // because the zero byte would end a C string.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto &[bytes, text] : cases) EXPECT_EQ(cli::Base64(bytes), text);
}

TEST(ServeHttp, AGalleryPathNamesAFileInsideTheFolderOrIsRefused) {
    TempFolder root, outside;
    WriteBytes(root.File("index.html"), {'i'});
    std::filesystem::create_directory(root.File("sub"));
    WriteBytes(root.File("sub/a.png"), {'a'});
    WriteBytes(root.File("sub/index.html"), {'s'});
    WriteBytes(outside.File("secret"), {'s'});
    // One link leads out of the folder and one stays inside. Both look harmless by name, so they
    // can be told apart only by resolving them.
    std::filesystem::create_symlink(outside.File("secret"), root.File("out"));
    std::filesystem::create_symlink(root.File("sub/a.png"), root.File("in"));
    // Results are compared with resolved paths, and the temporary folder may itself lie behind a
    // link.
    const std::filesystem::path base = std::filesystem::canonical(root.path());
    struct Case {
        const char *path;
        int status;  // 0: served, with `file`
        const char *file;
    };
    // Paths that are wrong as written get 400, and those that lead to no servable file get 404. A
    // folder is served through its index.html when the path ends in a slash, but "sub" without one
    // is 404.
    const Case cases[] = {
        {"", 0, "index.html"},
        {"sub/a.png", 0, "sub/a.png"},
        {"sub/", 0, "sub/index.html"},
        {"in", 0, "sub/a.png"},
        {"./sub//a.png", 0, "sub/a.png"},
        {"..", 400, ""},
        {"sub/../index.html", 400, ""},
        {"/etc/passwd", 400, ""},
        {"sub\\a.png", 400, ""},
        {"out", 404, ""},
        {"sub", 404, ""},
        {"missing", 404, ""},
    };
    for (const Case &c : cases) {
        try {
            const std::filesystem::path file = cli::ServedFile(root.path(), c.path);
            // Fails when a path that should be refused is served instead; the catch below checks
            // the opposite case.
            EXPECT_EQ(c.status, 0) << c.path;
            EXPECT_EQ(file, base / c.file) << c.path;
        } catch (const RequestError &error) {
            EXPECT_EQ(error.status(), c.status) << c.path << ": " << error.what();
        }
    }
    // The explicit length keeps the zero byte in the name; without it the string would end after
    // "a".
    EXPECT_THROW(cli::ServedFile(root.path(), std::string("a\0b", 3)), RequestError);
}

}  // namespace
}  // namespace vok::test
