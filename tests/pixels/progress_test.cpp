// Progress through the host: the row walk reports after every 20th row and
// the finisher closes with (total, total); handlers that cannot report give
// an empty sink.
#include <gtest/gtest.h>

#include "picture_builders.h"
#include "support.h"

namespace vok::test {
namespace {

using host::Value;

class Progress : public HostTest {
protected:
    // Takes the configuration before the plug-in is loaded, so a service named as missing is
    // absent from the start.
    void Start(host::HostConfig config = {}) {
        StartHost(config, {});
        H().LoadPlugin(TestPluginPath("VokPixelsProbe"));
    }
};

struct WalkCase {
    const char *name;
    int32_t rows;
    int32_t total;
    Reports expected;
};

class RowWalk : public Progress, public ::testing::WithParamInterface<WalkCase> {};

// `rows` drives the walk while `total` is only passed on in the reports. The last pair expected
// comes from ProbeWalk's own closing report, not from WalkRows.
TEST_P(RowWalk, ReportsEveryTwentiethRowThenTheTotal) {
    const WalkCase &c = GetParam();
    Start();
    VokObject handler = H().NewProgressHandler();
    Value processed =
        H().Call("ProbeWalk", {Value::Int(c.rows), Value::Int(c.total), Value::Object(handler)});
    EXPECT_EQ(processed.integer, c.rows);
    EXPECT_EQ(H().ProgressReports(handler), c.expected);
    H().Release(handler);
}

// The walk reports row indexes 0, 20, 40 and so on below the row count. Twenty rows end at index
// 19, so the 20 there is the closing report; twenty-one rows give both. With no rows only the
// closing pair is left.
INSTANTIATE_TEST_SUITE_P(
    Walks, RowWalk,
    ::testing::Values(WalkCase{"FortyFiveRows", 45, 45, {{0, 45}, {20, 45}, {40, 45}, {45, 45}}},
                      WalkCase{"OneRow", 1, 1, {{0, 1}, {1, 1}}},
                      WalkCase{"TwentyRows", 20, 20, {{0, 20}, {20, 20}}},
                      WalkCase{"TwentyOneRows", 21, 21, {{0, 21}, {20, 21}, {21, 21}}},
                      WalkCase{"NoRows", 0, 0, {{0, 0}}},
                      WalkCase{"OwnTotal", 41, 7, {{0, 7}, {20, 7}, {40, 7}, {7, 7}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Progress, OnlyProgressHandlersReport) {
    Start();
    VokObject handler = H().NewProgressHandler();
    VokObject plain = H().NewPlainObject({1, 2, 3, 4});
    EXPECT_EQ(H().Call("ProbeSinkReports", {Value::Object(handler)}).integer, 1);
    // The pair is the fixed (7, 9) that ProbeSinkReports sends, so the report really reached the
    // handler.
    EXPECT_EQ(H().ProgressReports(handler), (Reports{{7, 9}}));
    EXPECT_EQ(H().Call("ProbeSinkReports", {Value::Object(plain)}).integer, 0);
    // Clears the lookups made for the two objects above, which would otherwise be counted below.
    H().ClearServiceCalls();
    EXPECT_EQ(H().Call("ProbeSinkReports", {Value::Object(nullptr)}).integer, 0);
    // A nil handler is not even asked about.
    EXPECT_EQ(CountCalls(H(), "GetInterfaceRoutine"), 0);
    H().Release(handler);
    H().Release(plain);
}

TEST_F(Progress, HostWithoutInterfaceRoutinesGivesEmptySinksAndIsAskedAgain) {
    host::HostConfig config;
    config.missingServices = {"GetInterfaceRoutine"};
    Start(config);
    VokObject handler = H().NewProgressHandler();
    // A baseline, because loading the plug-in may already have looked the service up.
    const int before = H().LookupCount("GetInterfaceRoutine");
    EXPECT_EQ(
        H().Call("ProbeWalk", {Value::Int(45), Value::Int(45), Value::Object(handler)}).integer,
        45);
    EXPECT_EQ(H().Call("ProbeSinkReports", {Value::Object(handler)}).integer, 0);
    EXPECT_TRUE(H().ProgressReports(handler).empty());
    // The two probe calls resolve one sink each. A failed lookup is not remembered, so each asks
    // the host again.
    EXPECT_EQ(H().LookupCount("GetInterfaceRoutine"), before + 2);
    H().Release(handler);
}

}  // namespace
}  // namespace vok::test
