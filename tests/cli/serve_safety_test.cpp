// What vok serve does with requests it must not serve and with its own end:
// no path leaves the gallery folder, oversized and malformed requests get a
// status and a message, a non-loopback address is warned about, and Ctrl-C
// stops it with exit status 0 after a clean audit.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "serve_test_process.h"

namespace vok::test {
namespace {

// Gives 0 for an answer that is empty, shorter than 12 bytes or not HTTP/1.1, so a dropped
// connection shows up as a plain mismatch with the wanted status. The prefix takes bytes 0 to 8,
// so the three digits are bytes 9 to 11.
int StatusOf(const std::string &raw) {
    // "HTTP/1.1 413 Payload Too Large"
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || raw.size() < 12) return 0;
    return std::stoi(raw.substr(9, 3));
}

TEST(ServeSafety, NoRequestPathReachesAFileOutsideTheGallery) {
    ServeProcess server;
    TempFolder outside;
    WriteBytes(outside.File("secret.txt"), {'s', 'e', 'c', 'r', 'e', 't'});
    // Both link names lie inside the gallery and hold no dot-dot, so checking the request text
    // alone would let them through. Only their targets lie outside, one by way of a folder and one
    // as a file.
    std::filesystem::create_symlink(outside.path(), server.gallery().File("link"));
    std::filesystem::create_symlink(outside.File("secret.txt"),
                                    server.gallery().File("secret.txt"));
    std::filesystem::create_directory(server.gallery().File("sub"));
    WriteBytes(server.gallery().File("sub/a.txt"), {'a'});
    struct Case {
        const char *path;
        int status;
    };
    // A path whose form points elsewhere gets 400: dot-dot segments, plain or percent-encoded, a
    // second slash that makes the rest absolute, or a backslash. For example, %2ftmp%2fsecret.txt
    // decodes to /tmp/secret.txt. A path of proper form that names nothing to serve gets 404, and
    // that covers the links, a missing file and a folder.
    const Case cases[] = {
        {"/gallery/", 200},
        {"/gallery/index.html", 200},
        {"/gallery/sub/a.txt", 200},
        {"/gallery/../secret.txt", 400},
        {"/gallery/%2e%2e/secret.txt", 400},
        {"/gallery/sub/..%2f..%2fsecret.txt", 400},
        {"/gallery/%2ftmp%2fsecret.txt", 400},
        {"/gallery//etc/passwd", 400},
        {"/gallery/sub%5c..%5csecret.txt", 400},
        {"/gallery/link/secret.txt", 404},
        {"/gallery/secret.txt", 404},
        {"/gallery/missing.png", 404},
        {"/gallery/sub", 404},
        {"/static/..%2fstyle.css", 404},
        {"/nothing", 404},
    };
    for (const Case &c : cases) {
        // The path goes out byte for byte, so the dot segments and escapes reach the server just
        // as the table spells them.
        const std::string raw =
            RawExchange(server.port(), std::string("GET ") + c.path +
                                           " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(StatusOf(raw), c.status) << c.path << "\n" << raw.substr(0, 200);
        EXPECT_EQ(raw.find("secret\n"), std::string::npos);
        // The outside file holds nothing but this word, so if it were served the word would follow
        // the blank line that ends the head.
        EXPECT_EQ(raw.find("\r\n\r\nsecret"), std::string::npos) << c.path;
    }
    httplib::Client client("127.0.0.1", server.port());
    auto index = client.Get("/gallery/");
    ASSERT_TRUE(index);
    // This text comes from the index.html that the ServeProcess constructor writes, so finding it
    // shows the gallery is still served after all the refusals.
    EXPECT_NE(index->body.find("gallery of the test"), std::string::npos);
    EXPECT_EQ(server.Stop(SIGINT), 0) << server.err();
}

TEST(ServeSafety, OversizedAndMalformedRequestsGetAStatusAndTheServerGoesOn) {
    ServeProcess server;
    struct Case {
        std::string request;
        int status;
    };
    // The lengths given for the two JSON bodies match the bytes sent, 5 and 10, so those requests
    // are complete and the content is what gets refused: one object breaks off after its colon,
    // the other has bytes in a string that are not UTF-8. The DELETE names a path that answers
    // GET.
    const Case cases[] = {
        // A body above the 64 MiB cap from a client that asks first:
        // refused before it is sent.
        {"POST /api/calendar/input HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
         "Content-Length: 67108865\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n",
         413},
        {"GARBAGE\r\n\r\n", 400},
        {"POST /api/calendar/input HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
         "Content-Length: 5\r\nConnection: close\r\n\r\n{\"a\":",
         400},
        {"POST /api/calendar/input HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
         "Content-Length: 10\r\nConnection: close\r\n\r\n{\"x\":\"\xff\xfe\"}",
         400},
        {"DELETE /api/calendar HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
    };
    for (const Case &c : cases) {
        // Each request has a connection of its own, so a refusal that closes one cannot disturb
        // the next case.
        const std::string raw = RawExchange(server.port(), c.request);
        EXPECT_EQ(StatusOf(raw), c.status) << c.request.substr(0, 60) << "\n" << raw.substr(0, 300);
    }
    // A body above the cap that is sent: read, thrown away, refused.
    httplib::Client client("127.0.0.1", server.port());
    // 64 << 20 is 67108864, so this body is one byte above the cap, the same size the first case
    // of the table only announces.
    auto large =
        client.Post("/api/calendar/input", std::string((64u << 20) + 1, ' '), "application/json");
    // True means that a response arrived, whatever its status. A connection cut during the upload
    // would fail here, before the result is dereferenced.
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);
    EXPECT_EQ(large->body, "413 request too large\n");
    // Still serving, with a message in the JSON errors.
    auto answer = client.Post("/api/calendar/input", "{\"control\":1,", "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    // The body sent is 13 bytes long, at offsets 0 to 12. Offset 13 is therefore its end, where
    // the key after the comma should begin.
    EXPECT_EQ(answer->body, "{\"error\":\"malformed JSON at byte 13: expected a string\"}");
    EXPECT_EQ(server.Stop(SIGINT), 0) << server.err();
}

TEST(ServeSafety, CtrlCAndSigtermStopItWithACleanAudit) {
    for (int signal : {SIGINT, SIGTERM}) {
        // A new process for each signal, since a ServeProcess can be stopped only once.
        ServeProcess server;
        httplib::Client client("127.0.0.1", server.port());
        // Controls, days and a remade control: all of it must be released.
        ASSERT_TRUE(client.Get("/api/calendar"));
        ASSERT_TRUE(client.Post("/api/calendar/add", "{}", "application/json"));
        ASSERT_TRUE(client.Post("/api/calendar/day",
                                "{\"control\":1,\"list\":\"special\",\"date\":\"0000-12-25\","
                                "\"action\":\"add\"}",
                                "application/json"));
        ASSERT_TRUE(client.Post("/api/calendar/handler",
                                "{\"control\":2,\"event\":\"MouseDown\",\"action\":\"none\"}",
                                "application/json"));
        auto click = client.Post("/api/calendar/input",
                                 "{\"control\":1,\"action\":\"click\",\"x\":66,\"y\":77}",
                                 "application/json");
        ASSERT_TRUE(click);
        // An empty list would mean that the click reached nothing, and the shutdown would then be
        // tested with less state than intended.
        EXPECT_NE(click->body.find("\"messages\":[]"), std::string::npos) << click->body;
        EXPECT_EQ(server.Stop(signal), 0) << server.err();
        // The whole output is compared, so an extra line fails too. Both signals give the same
        // text, and out() has the last two lines only after Stop has read them.
        EXPECT_EQ(server.out(), server.firstLine() +
                                    "\nvok serve: Ctrl-C stops the server\n"
                                    "vok serve: stopped\n");
        EXPECT_EQ(server.err(), "");
    }
}

TEST(ServeSafety, ItPrintsItsAddressAndWarnsOfAnAddressBeyondThisMachine) {
    ServeProcess server;
    // The port was itself parsed from this line, so the comparison fixes the text around the
    // number: nothing may follow the closing slash.
    EXPECT_EQ(server.firstLine(),
              "vok serve: http://127.0.0.1:" + std::to_string(server.port()) + "/");
    // The server is started with port 0, which lets the system choose, and it must print the port
    // it got rather than the 0 it was given.
    EXPECT_GT(server.port(), 0);
    EXPECT_EQ(server.Stop(SIGINT), 0);
    // A loopback address must bring no warning. Reading after Stop takes in whatever was written
    // during shutdown as well.
    EXPECT_EQ(server.err(), "");

    // An address of the documentation range is no address of this machine:
    // the warning comes, and then the refusal to listen.
    const VokResult refused =
        RunVok({"serve", "--host", "192.0.2.1", "--port", "0", "--out", server.gallery().path()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("vok serve: warning: listening on 192.0.2.1, not only on this "
                               "machine"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("ssh -L 8080:127.0.0.1:8080"), std::string::npos);
    EXPECT_NE(refused.err.find("vok: serve: cannot listen on 192.0.2.1:0"), std::string::npos)
        << refused.err;
    // No address line may appear for a server that never listened.
    EXPECT_EQ(refused.out, "");

    // In turn: a port one above the highest, 65535, a port that is no number, an option given to a
    // command that does not take it, and a stray word.
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"serve", "--port", "65536"},
          std::vector<std::string>{"serve", "--port", "http"},
          std::vector<std::string>{"call", "--port", "8080"},
          std::vector<std::string>{"serve", "extra"}}) {
        const VokResult bad = RunVok(words);
        EXPECT_EQ(bad.exitCode, 2) << words[1];
        // With a start of 0, rfind can match only at the beginning, so this tests for a prefix.
        EXPECT_EQ(bad.err.rfind("vok: ", 0), 0u) << bad.err;
    }
}

}  // namespace
}  // namespace vok::test
