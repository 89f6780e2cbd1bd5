// BuildHostString against a host: what is handed over, what comes back.
#include "host_string.h"

#include <gtest/gtest.h>

#include "in_process_host.h"

namespace vok::sysinfo {
namespace {

class HostString : public test::InProcessHost {};

TEST_F(HostString, BuildsExactlyTheBytesAndMarksThem) {
    H().ClearServiceCalls();
    // The text has six characters but the length passed is 3, so the count and not the terminator
    // decides where the string ends.
    VokString s = BuildHostString("abcdef", 3, 0x600);
    ASSERT_NE(s, nullptr);
    const auto &calls = H().serviceCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].service, "REALBuildString");
    EXPECT_EQ(calls[0].arguments, (std::vector<int64_t>{3}));
    EXPECT_EQ(calls[1].service, "REALSetStringEncoding");
    // The checks that use s come before Take, because Take releases it.
    EXPECT_EQ(calls[1].arguments, (std::vector<int64_t>{H().IdOf(s), 0x600}));
    Text t = Take(s);
    EXPECT_EQ(t.bytes, "abc");
    EXPECT_EQ(t.encoding, 0x600u);
}

TEST_F(HostString, TerminatedTextUsesItsLengthUpToTheTerminator) {
    // The embedded zero ends the text after six bytes, so "tail" must not appear in the result.
    Text t = Take(BuildHostStringTerminated("Win32s\0tail", 0x600));
    EXPECT_EQ(t.bytes, "Win32s");
    EXPECT_EQ(t.encoding, 0x600u);
}

TEST_F(HostString, NoTextOrNoLengthIsNilWithoutAskingTheHost) {
    H().ClearServiceCalls();
    // Each call breaks one condition: null text, zero length, negative length, then null and empty
    // text for the terminated form. The log was cleared first, so an empty log afterwards shows
    // that no service was called.
    EXPECT_EQ(BuildHostString(nullptr, 4, 0), nullptr);
    EXPECT_EQ(BuildHostString("abc", 0, 0), nullptr);
    EXPECT_EQ(BuildHostString("abc", -1, 0), nullptr);
    EXPECT_EQ(BuildHostStringTerminated(nullptr, 0), nullptr);
    EXPECT_EQ(BuildHostStringTerminated("", 0), nullptr);
    EXPECT_TRUE(H().serviceCalls().empty());
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

}  // namespace
}  // namespace vok::sysinfo
