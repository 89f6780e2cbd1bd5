// The method page's requests, served by a server of the test's own on
// 127.0.0.1 with one host: the listing, calls whose results are the bytes
// vok call writes, nil and refused results, progress read while the host is
// held, every malformed or oversized request answered with its status and a
// message, and the host's audit clean after every call.
#include "serve_methods.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <thread>

#include "call_command.h"
#include "cli_test_files.h"
#include "host_pictures.h"
#include "image_file.h"
#include "serve_method_call.h"
#include "serve_method_state.h"
#include "support.h"

namespace vok::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string Text(const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }

// The string value of the first "key":"..." in a JSON text, with \\ and \"
// read back; empty when absent.
std::string JsonString(const std::string &json, const std::string &key) {
    const std::string start = "\"" + key + "\":\"";
    size_t at = json.find(start);
    if (at == std::string::npos) return "";
    std::string value;
    for (at += start.size(); at < json.size() && json[at] != '"'; ++at) {
        // Steps over the backslash and keeps the character behind it. That is right for a quote or
        // a backslash; any other escape loses its meaning, so \n would read as n.
        if (json[at] == '\\' && at + 1 < json.size()) ++at;
        value += json[at];
    }
    return value;
}

httplib::MultipartFormDataItems Fields(const std::vector<std::pair<std::string, std::string>> &words) {
    // Items stay in the order given and a name may occur twice, which the test of a repeated
    // method field needs. The empty file name and content type make each one a plain form word.
    httplib::MultipartFormDataItems items;
    for (const auto &[name, value] : words) items.push_back({name, value, "", ""});
    return items;
}

httplib::MultipartFormData Upload(const std::string &name, const std::vector<uint8_t> &bytes,
                                  const std::string &fileName) {
    return {name, Text(bytes), fileName, "application/octet-stream"};
}

class ServeMethods : public HostTest {
protected:
    // The order matters: the plug-ins are loaded before the context is made from the host, the
    // routes exist before the server listens, and the port is bound before the thread starts.
    // Binding first means that the port is known and a client can connect as soon as the thread
    // runs.
    void SetUp() override {
        StartHost({"VokEffects", "VokEffects3", "VokRotation", "VokTypes", "VokVMFilters"});
        H().LoadPlugin(TestPluginPath("VokFixture"));
        context_ = std::make_unique<cli::ServeContext>(H(), options_);
        cli::AddMethodRoutes(server_, *context_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        // Thirty seconds leave room for a slow call, yet a server that hangs still ends in a
        // failed test.
        client_->set_read_timeout(30, 0);
    }
    // stop() has to come before join(), because the thread sits in listen_after_bind until then.
    // The context goes once no handler can be using it, and the host last. joinable() covers a
    // SetUp that failed before the thread was started.
    void TearDown() override {
        server_.stop();
        if (thread_.joinable()) thread_.join();
        client_.reset();
        context_.reset();
        HostTest::TearDown();
    }

    // Posts a call; fails the test when no answer comes.
    httplib::Result Call(const httplib::MultipartFormDataItems &items) {
        auto result = client_->Post("/api/methods/call", items);
        EXPECT_TRUE(result) << httplib::to_string(result.error());
        // Every call gives back everything it made.
        EXPECT_EQ(H().LiveObjectCount(), 0u);
        return result;
    }
    // Checks the status and returns the body as bytes, so that pictures can be compared directly.
    // Without an answer the result is empty and the test has already failed.
    std::vector<uint8_t> Get(const std::string &path, int status = 200) {
        auto result = client_->Get(path.c_str());
        EXPECT_TRUE(result) << path;
        if (!result) return {};
        EXPECT_EQ(result->status, status) << path << ": " << result->body;
        return std::vector<uint8_t>(result->body.begin(), result->body.end());
    }

    // What vok call writes to result.png for `words`, the files they name
    // being in `folder`.
    std::vector<uint8_t> VokCallPng(const TempFolder &folder, const std::string &method,
                                    const std::vector<std::string> &words, int32_t depth = 32) {
        // Runs the command's own code on the same host, with the folder and depth that the command
        // line would give it. The returned file is thus an independent expectation for what the
        // server sends.
        cli::ArgumentContext arguments(H());
        arguments.fileFolder = folder.path();
        arguments.decode.depth = depth;
        std::FILE *progress = std::tmpfile();  // where `log` writes
        arguments.progressStream = progress;
        std::ostringstream out, err;
        cli::CallRequest request{method, words, folder.File("result.png")};
        // The command reports failure by its return value; its error text is shown when that is
        // not 0.
        EXPECT_EQ(cli::PerformCall(arguments, request, out, err), 0) << err.str();
        std::fclose(progress);
        return ReadBytes(folder.File("result.png"));
    }

    // Tests change maxPixels here after SetUp and expect the next request to obey it, so the
    // context has to see this object and not a copy made at the start.
    cli::Options options_;
    std::unique_ptr<cli::ServeContext> context_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(ServeMethods, TheListingHasEveryPictureMethodWithItsFormAndTheSamples) {
    const std::string json = Text(Get("/api/methods"));
    EXPECT_THAT(json, HasSubstr(
        R"({"name":"InvertPicture","plugin":"VokEffects","declaration":"InvertPicture(p as Picture,)"
        R"(mask as Picture,progress as IProgressHandler) as Picture","returns":"Picture",)"
        R"("description":"Every colour byte v becomes 255 - v.","parameters":[)"
        R"({"name":"p","type":"Picture","input":"picture","default":"sample.bmp"},)"
        R"({"name":"mask","type":"Picture","input":"picture","default":"nil"},)"
        R"({"name":"progress","type":"IProgressHandler","input":"progress","default":"bar"}]})"));
    // One method parameter for each further kind of input, showing that the declared type decides
    // which input the page offers.
    EXPECT_THAT(json, HasSubstr(R"({"name":"backColor","type":"Color","input":"color",)"));
    EXPECT_THAT(json, HasSubstr(R"({"name":"opacity","type":"Double","input":"double",)"));
    EXPECT_THAT(json, HasSubstr(R"({"name":"location","type":"Point","input":"point",)"));
    // A method that takes a picture but returns none is a picture method too.
    EXPECT_THAT(json, HasSubstr(R"("name":"FixtureLockOnly")"));
    // Neither of these may be listed; FixtureAdd, for one, can be called with two numbers and has
    // no picture in it.
    EXPECT_THAT(json, Not(HasSubstr(R"("name":"FixtureAdd")")));
    EXPECT_THAT(json, Not(HasSubstr(R"("name":"UsesCoreTypeClasses")")));
    EXPECT_THAT(json, HasSubstr(R"({"name":"mask.bmp","caption":"mask.bmp: 1-bit mask, white = set",)"
                                R"("png":"/api/methods/samples/mask.png","bmp":"/api/methods/samples/mask.bmp"})"));
    // 67108864 is 64 x 1024 x 1024, the upload bound that a later test puts back as 64u << 20.
    EXPECT_THAT(json, HasSubstr(R"("maxUploadBytes":67108864,"maxPixels":178956970,"hostVersion":"6.0")"));

    // The samples are the files vok demo writes, and the page is served.
    EXPECT_EQ(Get("/api/methods/samples/sample.bmp"), cli::SampleFiles()[0].bmp);
    EXPECT_EQ(Get("/api/methods/samples/sample.png"), cli::SampleFiles()[0].png);
    // The sample routes serve known names; any other is 404.
    Get("/api/methods/samples/secret.bmp", 404);
    EXPECT_THAT(Text(Get("/methods")), HasSubstr("<html"));
}

// Each call's result, fetched as PNG, is the file vok call writes for the
// same words, and the page's command line is what repeats it.
TEST_F(ServeMethods, AResultIsTheFileVokCallWritesForTheSameWords) {
    TempFolder folder;
    for (const cli::SampleFile &sample : cli::SampleFiles()) WriteBytes(folder.File(sample.name), sample.bmp);
    std::vector<uint8_t> photo(40 * 30 * 3);
    // A row is 40 x 3 = 120 bytes, so i / 120 is the row number. The sum wraps at 256: byte 240 is
    // 8880 + 2 = 8882, stored as 178. Neighbouring rows therefore differ, and a shifted or flipped
    // result cannot pass unnoticed.
    for (size_t i = 0; i < photo.size(); ++i) photo[i] = uint8_t(i * 37 + i / 120);
    const std::vector<uint8_t> png = MakePng(40, 30, 3, photo);
    // The blank in the name is deliberate: the command line has to quote it.
    WriteBytes(folder.File("my photo.png"), png);

    struct Case {
        std::string method;
        std::vector<std::string> words;  // "my photo.png" is uploaded, the rest are words
        int32_t depth;
        std::string command;
    };
    // The words serve twice, as form fields for the server and as arguments for VokCallPng. The
    // last column is the command expected from the page, with the uploaded file under its own
    // name.
    const Case cases[] = {
        {"InvertPicture", {"sample.bmp", "nil", "bar"}, 32,
         "vok call InvertPicture sample.bmp nil bar -o result.png"},
        {"Brightness", {"my photo.png", "-60", "mask.bmp", "nil"}, 24,
         "vok call Brightness 'my photo.png' -60 mask.bmp nil -o result.png --depth 24"},
        {"RotatePicture", {"my photo.png", "30", "0x336699", "1", "log"}, 32,
         "vok call RotatePicture 'my photo.png' 30 0x336699 1 log -o result.png"},
        {"Blend", {"sample.bmp", "overlay.bmp", "0.5", "nil", "40,30", "240,140", "nil"}, 32,
         "vok call Blend sample.bmp overlay.bmp 0.5 nil 40,30 240,140 nil -o result.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        httplib::MultipartFormDataItems items = Fields({{"method", c.method}});
        // 32 is the default and is not sent, and its command must then carry no --depth; the row
        // with 24 expects --depth 24 at the end.
        if (c.depth != 32) items.push_back({"depth", std::to_string(c.depth), "", ""});
        for (size_t i = 0; i < c.words.size(); ++i) {
            const std::string name = "arg" + std::to_string(i);
            // The photo goes up as a file and everything else as a word, including the sample
            // pictures, which the server knows by name.
            items.push_back(c.words[i] == "my photo.png" ? Upload(name, png, "my photo.png")
                                                          : httplib::MultipartFormData{name, c.words[i], "", ""});
        }
        auto answer = Call(items);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200) << answer->body;
        EXPECT_EQ(JsonString(answer->body, "command"), c.command);
        EXPECT_THAT(answer->body, HasSubstr(R"("messages":[],"audit":[])"));
        // The answer holds a link to the picture and not the picture itself, so the PNG takes a
        // second request.
        const std::vector<uint8_t> served = Get(JsonString(answer->body, "png"));
        EXPECT_EQ(served, VokCallPng(folder, c.method, c.words, c.depth));
        EXPECT_EQ(H().LiveObjectCount(), 0u);
    }
}

TEST_F(ServeMethods, ThePageShowsSizesDepthsAndOffersTheDibAsItIs) {
    // The sample has 32 bits and 24 are asked for, so the input and the result in the answer must
    // show different depths.
    auto answer = Call(Fields({{"method", "EnsurePictureBits"}, {"arg0", "sample.bmp"}, {"arg1", "24"}}));
    ASSERT_TRUE(answer);
    EXPECT_THAT(answer->body,
                HasSubstr(R"("inputs":[{"parameter":"src","name":"sample.bmp","width":320,)"
                          R"("height":200,"depth":32,"bottomUp":true}])"));
    EXPECT_THAT(answer->body, HasSubstr(R"("width":320,"height":200,"depth":24,"bottomUp":true,)"));

    // The BMP is the result's DIB as the host holds it.
    const cli::Dib sample = cli::DecodePictureBytes(cli::SampleFiles()[0].bmp, "sample.bmp", {});
    // Repeats the same call directly on the host to get an expectation that did not pass through
    // the server. The sample is copied because the new picture takes over the DIB it is given.
    VokPicture source = cli::NewHostPicture(H(), cli::Dib(sample), false, "sample.bmp");
    const host::Value direct = H().Call("EnsurePictureBits", {host::Value::Object(source), host::Value::Int(24)});
    const std::vector<uint8_t> expected =
        cli::EncodePicture(cli::ImageFormat::Bmp, cli::DibFromHostPicture(H(), direct.object), {}, "x.bmp");
    // The test owns both pictures and gives them back, but only after the result has been encoded
    // into bytes of its own.
    H().Release(direct.object);
    H().Release(source);
    const std::string bmp = JsonString(answer->body, "bmp");
    EXPECT_EQ(Get(bmp), expected);
    // Without the query the link shows the picture; with it the server adds a header that makes a
    // browser save the file, named after the method and the result's id.
    auto download = client_->Get((bmp + "?download=1").c_str());
    ASSERT_TRUE(download);
    EXPECT_EQ(download->get_header_value("Content-Disposition"),
              "attachment; filename=\"EnsurePictureBits-" + JsonString(answer->body, "id") + ".bmp\"");
    // The path is well formed but no result has this id, hence 404.
    Get("/api/methods/results/999.png", 404);
}

TEST_F(ServeMethods, NilAndRefusedPicturesAreMessagesNotFailures) {
    // A width of 0 makes the method return nil. That is an ordinary outcome of a call, so the
    // status stays 200 and the page gets a message.
    auto nil = Call(Fields({{"method", "FixtureNewPicture"}, {"arg0", "0"}, {"arg1", "5"}}));
    ASSERT_TRUE(nil);
    EXPECT_EQ(nil->status, 200);
    EXPECT_THAT(nil->body, HasSubstr(R"("result":{"kind":"nil"},"messages":["FixtureNewPicture returned nil"])"));

    // A new picture above --max-pixels is refused by the host: numbers in a
    // request cannot make it allocate without bound.
    options_.maxPixels = 1000;
    // 100 x 11 is 1100 pixels and over the bound of 1000; 100 x 10 further down is exactly 1000
    // and allowed. The refusal reaches the method as nil, so both messages are expected, in that
    // order.
    auto refused = Call(Fields({{"method", "FixtureNewPicture"}, {"arg0", "100"}, {"arg1", "11"}}));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 200);
    EXPECT_THAT(refused->body,
                HasSubstr(R"("messages":["FixtureNewPicture returned nil","the host refused a new )"
                          R"(picture of 100 x 11 at 32 bits: more than 1000 pixels)"));
    // The lowered bound belongs to the command, since without it the same words would give a
    // picture.
    EXPECT_THAT(JsonString(refused->body, "command"), HasSubstr("--max-pixels 1000"));
    auto allowed = Call(Fields({{"method", "FixtureNewPicture"}, {"arg0", "100"}, {"arg1", "10"}}));
    ASSERT_TRUE(allowed);
    EXPECT_THAT(allowed->body, HasSubstr(R"("kind":"picture")"));
}

TEST_F(ServeMethods, TheAuditsFindingsOfACallAreShownWithIt) {
    // Announces that the audit is going to find something. These calls misuse their pictures on
    // purpose, and the clean audit expected elsewhere does not hold for them.
    ExpectAuditProblems();
    // Posted without the Call helper, which would also demand that no object is left alive.
    auto answer = client_->Post("/api/methods/call",
                                Fields({{"method", "FixtureLockOnly"}, {"arg0", "sample.bmp"}}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_THAT(answer->body, HasSubstr(R"("result":{"kind":"value","text":"320"})"));
    EXPECT_THAT(answer->body, HasSubstr(": description locked 1 times"));
    // A plug-in that releases its argument twice: the host records the
    // second release, and the page's own release after it.
    auto twice = client_->Post("/api/methods/call",
                               Fields({{"method", "FixtureDoubleRelease"}, {"arg0", "sample.bmp"}}));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->status, 200);
    EXPECT_THAT(twice->body, HasSubstr(R"("result":{"kind":"none"})"));
    // The whole start of the list is compared, so the plug-in's extra release has to be its first
    // entry; the next check finds the page's own release after it.
    EXPECT_THAT(twice->body, HasSubstr(R"("audit":["REALUnlockObject: release below zero of #)"));
    EXPECT_THAT(twice->body, HasSubstr(R"(","Release: release below zero of #)"));
    // Only what this call did: a clean call after it reports nothing.
    auto clean = Call(Fields({{"method", "FlipVertical"}, {"arg0", "sample.bmp"}, {"arg1", "nil"}}));
    ASSERT_TRUE(clean);
    EXPECT_THAT(clean->body, HasSubstr(R"("audit":[])"));
}

TEST_F(ServeMethods, ProgressAndTheListingAreReadWhileAnotherRequestHoldsTheHost) {
    // Holding the mutex here plays the part of another request that is busy in the host.
    std::unique_lock<std::mutex> held(context_->hostMutex);
    // Filled by the other thread and read after join(), which is what makes it usable without a
    // lock.
    std::optional<httplib::Result> answer;
    std::thread caller([&] {
        // The thread has its own client, because client_ is needed at the same time for reading
        // the progress.
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(30, 0);
        answer.emplace(client.Post("/api/methods/call",
                             Fields({{"method", "InvertPicture"}, {"arg0", "sample.bmp"},
                                     {"arg1", "nil"}, {"arg2", "bar"}, {"progress", "k-1"}})));
    });
    // The call waits for the host; its progress is read all the same.
    std::string state;
    // Tries up to 500 times with 10 ms between, about five seconds. The first reads may come
    // before the call has registered its key; they get no 200 and are simply repeated.
    for (int i = 0; i < 500 && state != "waiting"; ++i) {
        auto progress = client_->Get("/api/methods/progress/k-1");
        if (progress && progress->status == 200) state = JsonString(progress->body, "state");
        if (state != "waiting") std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(state, "waiting");
    // Nor does the listing wait for the host.
    EXPECT_THAT(Text(Get("/api/methods")), HasSubstr(R"("name":"InvertPicture")"));
    // Has to come before join(): the call cannot finish while this thread holds the host.
    held.unlock();
    caller.join();
    // The first test is that the thread stored a result, the second that this result holds an
    // answer.
    ASSERT_TRUE(answer && *answer);
    // InvertPicture reports rows 0, 20, ..., 180 and then (200, 200).
    EXPECT_THAT((*answer)->body, HasSubstr(R"("progress":{"reports":11,"value":200,"total":200})"));
    // The progress stays readable after the call has ended, with the same numbers as in the call's
    // own answer.
    EXPECT_EQ(Text(Get("/api/methods/progress/k-1")),
              R"({"state":"done","value":200,"total":200,"reports":11})");
    // A key that no call has used is 404.
    Get("/api/methods/progress/unknown", 404);
}

TEST_F(ServeMethods, MalformedRequestsGet400WithAMessage) {
    // Half a PNG still has the right signature, so it is recognised as a picture and fails later,
    // while being decoded. This takes another path than notes.txt, which is refused as no picture
    // file at all.
    const std::vector<uint8_t> truncated = [] {
        std::vector<uint8_t> png = MakePng(8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 90));
        png.resize(png.size() / 2);
        return png;
    }();
    struct Case {
        httplib::MultipartFormDataItems items;
        std::string message;
    };
    // Several rows send a bad field and no arguments, yet expect the message about the field: the
    // form is checked before arguments are counted. Gaps count too, since arg0, arg2 and arg3 are
    // three arguments but arg1 is missing. 1e999 is written like a number but is too large for a
    // double.
    const Case cases[] = {
        {Fields({{"method", "Nope"}}), "no picture method named Nope is registered"},
        {Fields({{"method", "FixtureAdd"}, {"arg0", "1"}, {"arg1", "2"}}),
         "no picture method named FixtureAdd"},
        {Fields({{"arg0", "sample.bmp"}}), "missing field method"},
        {Fields({{"method", "InvertPicture"}, {"arg0", "sample.bmp"}, {"arg1", "nil"}}),
         "InvertPicture takes 3 arguments, 2 given"},
        {Fields({{"method", "InvertPicture"}, {"arg0", "sample.bmp"}, {"arg2", "nil"}, {"arg3", "nil"}}),
         "missing field arg1"},
        {Fields({{"method", "InvertPicture"}, {"method", "FlipVertical"}}), "field method given twice"},
        {Fields({{"method", "InvertPicture"}, {"colour", "red"}}), "unknown field colour"},
        {Fields({{"method", "InvertPicture"}, {"depth", "8"}}), "field depth: 32, 24 or 1, not '8'"},
        {Fields({{"method", "InvertPicture"}, {"progress", "../x"}}), "field progress:"},
        {Fields({{"method", "Brightness"}, {"arg0", "sample.bmp"}, {"arg1", "ten"}, {"arg2", "nil"}, {"arg3", "nil"}}),
         "Brightness: Value as Integer: expected a whole number, not 'ten'"},
        {Fields({{"method", "RotatePicture"}, {"arg0", "sample.bmp"}, {"arg1", "1e999"}, {"arg2", "0"},
                 {"arg3", "0"}, {"arg4", "nil"}}),
         "RotatePicture: angle as Double: expected a number, not '1e999'"},
        {Fields({{"method", "RotatePicture"}, {"arg0", "sample.bmp"}, {"arg1", "10"}, {"arg2", "blue"},
                 {"arg3", "0"}, {"arg4", "nil"}}),
         "backColor as Color: expected a colour 0xRRGGBB or &hRRGGBB, not 'blue'"},
        {Fields({{"method", "FlipVertical"}, {"arg0", "sample.bmp"}, {"arg1", "loud"}}),
         "FlipVertical: progress as IProgressHandler: expected nil, bar or log, not 'loud'"},
        {Fields({{"method", "Blend"}, {"arg0", "sample.bmp"}, {"arg1", "nil"}, {"arg2", "1"}, {"arg3", "nil"},
                 {"arg4", "3;4"}, {"arg5", "nil"}, {"arg6", "nil"}}),
         "Blend: location as Point: expected X,Y or nil, not '3;4'"},
        // A word never names a file: only the samples and nil.
        {Fields({{"method", "FlipVertical"}, {"arg0", "/etc/passwd"}, {"arg1", "nil"}}),
         "FlipVertical: src as Picture: expected an uploaded picture file, nil or a built-in sample "
         "(sample.bmp, mask.bmp, overlay.bmp, framed.bmp), not '/etc/passwd'"},
        {{{"method", "FlipVertical", "", ""}, Upload("arg0", {'h', 'i'}, "notes.txt"), {"arg1", "nil", "", ""}},
         "notes.txt: not a PNG, BMP or JPEG file"},
        {{{"method", "FlipVertical", "", ""}, Upload("arg0", truncated, "../../cut.png"), {"arg1", "nil", "", ""}},
         "cut.png: "},
        {{{"method", "Brightness", "", ""}, {"arg0", "sample.bmp", "", ""}, Upload("arg1", {'1'}, "one"),
          {"arg2", "nil", "", ""}, {"arg3", "nil", "", ""}},
         "Brightness: Value as Integer: a word, not an uploaded file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // Going through Call also checks that a refused request leaves no object behind, even if
        // an earlier argument had already become a picture.
        auto answer = Call(c.items);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_THAT(JsonString(answer->body, "error"), HasSubstr(c.message));
    }

    // Bodies that are not a form at all.
    struct Raw {
        std::string body, type, message;
    };
    // The first body lacks its closing boundary and the second names no boundary at all. JSON is
    // refused by its type. The last is a form the server does take, so it gets as far as looking
    // up the method.
    const Raw raws[] = {
        {"--x\r\nContent-Disposition: form-data; name=\"method\"\r\n\r\nInvertPicture\r\n",
         "multipart/form-data; boundary=x", "malformed multipart/form-data body"},
        {"garbage", "multipart/form-data", "malformed multipart/form-data body"},
        {R"({"method":"InvertPicture"})", "application/json", "send the call as multipart/form-data"},
        {"method=Nope", "application/x-www-form-urlencoded", "no picture method named Nope"},
    };
    for (const Raw &raw : raws) {
        SCOPED_TRACE(raw.message);
        auto answer = client_->Post("/api/methods/call", raw.body, raw.type.c_str());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_THAT(JsonString(answer->body, "error"), HasSubstr(raw.message));
    }
    // A body of many tiny fields is refused before they take memory.
    httplib::MultipartFormDataItems many = Fields({{"method", "FlipVertical"}});
    // The method and 100 arguments make 101 fields, well over the 64 allowed.
    for (int i = 0; i < 100; ++i) many.push_back({"arg" + std::to_string(i), "nil", "", ""});
    std::string encoded_many = "method=FlipVertical";
    for (int i = 0; i < 100; ++i) encoded_many += "&arg" + std::to_string(i) + "=nil";
    // The two encodings are sent in turn, and the bound and its message have to be the same for
    // both.
    for (bool multipart : {true, false}) {
        auto answer = multipart ? client_->Post("/api/methods/call", many)
                                : client_->Post("/api/methods/call", encoded_many,
                                                "application/x-www-form-urlencoded");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_EQ(JsonString(answer->body, "error"), "more than 64 fields in the form");
    }

    // A URL-encoded form with words only is a call like any other.
    auto encoded = client_->Post("/api/methods/call",
                                 "method=FlipVertical&arg0=sample.bmp&arg1=nil",
                                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->status, 200) << encoded->body;
    // Checked by hand because this call did not go through the helper.
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

TEST_F(ServeMethods, OversizedUploadsGet413BeforeAnythingIsDecoded) {
    // Lowered for this test so that 8000 bytes are already too many. It is set on the context
    // while no request is running.
    context_->maxUploadBytes = 4096;
    auto big = Call({{"method", "FlipVertical", "", ""},
                     Upload("arg0", std::vector<uint8_t>(8000, 7), "big.bmp"),
                     {"arg1", "nil", "", ""}});
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_EQ(JsonString(big->body, "error"), "the request is larger than 4096 bytes, the most vok serve takes");

    // --max-pixels: a header declaring more is refused before decoding, even
    // when the file behind it is tiny (a BMP claiming 60000 x 60000).
    context_->maxUploadBytes = 64u << 20;
    // Small enough for a picture of 50 x 50 = 2500 pixels to exceed it, while its PNG stays far
    // below the upload bound, so the refusal must come from the pixel count.
    options_.maxPixels = 2000;
    const std::vector<uint8_t> png = MakePng(50, 50, 3, std::vector<uint8_t>(50 * 50 * 3, 1));
    // Starts as a real 2 x 2 BMP. Its width and height are 4-byte numbers at offsets 18 and 22,
    // after the 14-byte file header and the 4-byte size of the next one, and overwriting them
    // leaves the rest of the file tiny.
    std::vector<uint8_t> bomb = HandMadeBmp(2, 2, 24, true);
    const int32_t huge = 60000;
    std::memcpy(&bomb[18], &huge, 4);
    std::memcpy(&bomb[22], &huge, 4);
    struct Case {
        std::vector<uint8_t> file;
        std::string message;
    };
    // 60000 x 60000 is 3600000000, more than a signed 32-bit number holds, so the product has to
    // be formed in a wider type. The BMP is sent under a .png name, which shows that the bytes
    // decide the format.
    const Case cases[] = {
        {png, "wide.png: the picture is 50 x 50 = 2500 pixels, more than 2000"},
        {bomb, "wide.png: the picture is 60000 x 60000 = 3600000000 pixels, more than 2000"},
    };
    for (const Case &c : cases) {
        auto answer = Call({{"method", "FlipVertical", "", ""}, Upload("arg0", c.file, "wide.png"),
                            {"arg1", "nil", "", ""}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 413);
        EXPECT_THAT(JsonString(answer->body, "error"), HasSubstr(c.message));
    }
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

TEST_F(ServeMethods, UploadNamesAreWrittenAsAShellWouldTakeThem) {
    const std::vector<uint8_t> png = MakePng(4, 4, 3, std::vector<uint8_t>(48, 200));
    // Folders are cut off, also with backslashes. "./" keeps a name from being read as an option
    // or as the word nil. An apostrophe closes the quoting, is escaped and opens it again, and an
    // empty name becomes "upload".
    const std::pair<std::string, std::string> names[] = {
        {"C:\\Users\\me\\photo.png", "photo.png"},
        {"-flip.png", "./-flip.png"},
        {"nil", "./nil"},
        {"it's.png", "'it'\\''s.png'"},
        {"", "upload"},
    };
    for (const auto &[sent, word] : names) {
        auto answer = Call({{"method", "FlipVertical", "", ""}, Upload("arg0", png, sent),
                            {"arg1", "nil", "", ""}});
        ASSERT_TRUE(answer);
        // JsonString undoes the JSON escaping first, so the command is compared as a user would
        // paste it.
        EXPECT_EQ(JsonString(answer->body, "command"), "vok call FlipVertical " + word + " nil -o result.png")
            << sent;
    }
}

TEST(ServeMethodState, TheStoreKeepsTheNewestResultsWithinItsBounds) {
    cli::ResultStore store;
    // Ids count up from 1. Nine are added and only "1" is gone, so the default store keeps eight.
    for (int i = 0; i < 9; ++i) store.Add("M", cli::MakeDib(2, 2, 32, true));
    EXPECT_EQ(store.Find("1"), nullptr);
    ASSERT_NE(store.Find("2"), nullptr);
    EXPECT_EQ(store.Find("9")->picture.width, 2);
    // Past the byte bound the oldest go; the newest stays, however large.
    cli::ResultStore small(8, 1000);
    small.Add("M", cli::MakeDib(10, 10, 32, true));  // 400 bytes
    // Two pictures are 10 x 10 x 4 x 2 = 800 bytes, within the bound of 1000, so the first is
    // still there.
    small.Add("M", cli::MakeDib(10, 10, 32, true));
    EXPECT_NE(small.Find("1"), nullptr);
    // A third makes 1200, and dropping the oldest brings the store back to 800.
    small.Add("M", cli::MakeDib(10, 10, 32, true));
    EXPECT_EQ(small.Find("1"), nullptr);
    EXPECT_NE(small.Find("2"), nullptr);
    // 20 x 20 x 4 = 1600 bytes exceed the bound even alone. The older ones all go, and this one
    // has to stay so that its link in the answer works.
    const std::string large = small.Add("M", cli::MakeDib(20, 20, 32, true));
    EXPECT_EQ(small.Find("3"), nullptr);
    EXPECT_NE(small.Find(large), nullptr);

    cli::ProgressBoard board;
    // A key becomes part of a path, so an empty one, a blank, a slash and a letter outside ASCII
    // are refused; the length may be 64 but not 65.
    for (const char *key : {"", "a b", "x/y", "ä"}) EXPECT_FALSE(cli::ProgressBoard::IsValidKey(key)) << key;
    EXPECT_TRUE(cli::ProgressBoard::IsValidKey(std::string(64, 'a')));
    EXPECT_FALSE(cli::ProgressBoard::IsValidKey(std::string(65, 'a')));
    // The loop runs to kKept inclusive and so begins one key more than the board keeps, which
    // pushes out the oldest, k0.
    for (size_t i = 0; i <= cli::ProgressBoard::kKept; ++i) board.Begin("k" + std::to_string(i));
    EXPECT_FALSE(board.Find("k0"));
    // Each report replaces the value and raises the count: after 3 and 5 the value is 5 and the
    // count 2. Reports do not move the phase, which is still the one Begin set.
    board.Report("k1", 3, 9);
    board.Report("k1", 5, 9);
    auto progress = board.Find("k1");
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->phase, cli::CallProgress::Phase::Preparing);
    EXPECT_EQ(progress->value, 5);
    EXPECT_EQ(progress->reports, 2);
    // Beginning a key again starts it afresh, so a page that reuses its key does not see the
    // counts of the call before.
    board.Begin("k1");
    EXPECT_EQ(board.Find("k1")->reports, 0);
}

}  // namespace
}  // namespace vok::test
