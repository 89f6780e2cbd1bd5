// The calendar page's requests against a running vok serve: clicks raise the
// control's events and move its selection, properties are set by their
// declared type, days and handlers change what the control does, and values
// a property does not take are refused with 400.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <string>
#include <vector>

#include "serve_test_process.h"

namespace vok::test {
namespace {

// Control coordinates of the centre of the day cell in grid row `row` and
// column `column` (from 1), frame on, and of the next-month arrow.
struct Point {
    int x, y;
};
// Cells are 17 wide and 18 high, and the last 8 moves from a cell's corner to its middle. Row 3,
// column 4 gives x = 1 + 6 + 51 + 8 = 66 and y = 1 + 32 + 36 + 8 = 77, the numbers the MouseDown
// events below report.
Point DayCell(int row, int column) {
    return {1 + 6 + 17 * (column - 1) + 8, 1 + 32 + 18 * (row - 1) + 8};
}
constexpr Point kNextMonthArrow{129, 8};

// The string value of "key" in a JSON text, the first one found.
std::string JsonString(const std::string &json, const std::string &key) {
    // Matches quoted values only, so a bare number, true or null under the key also ends as
    // "(none)". The key goes into the pattern as it is and must hold no regex characters. The
    // match is case-sensitive, which keeps selectedDate and SelectedDate apart.
    std::smatch found;
    if (!std::regex_search(json, found, std::regex("\"" + key + "\":\"([^\"]*)\"")))
        return "(none)";
    return found[1];
}

// The "text" of every logged event, in order (only events carry "text").
std::vector<std::string> EventTexts(const std::string &json) {
    std::vector<std::string> texts;
    // A named object because the iterator keeps a pointer to the expression, which must outlive
    // the loop.
    const std::regex text("\"text\":\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), text);
         it != std::sregex_iterator(); ++it)
        texts.push_back((*it)[1]);
    return texts;
}

std::vector<std::string> Without(const std::vector<std::string> &texts, const std::string &prefix) {
    // Drops the texts that begin with the prefix; rfind with position 0 can match nowhere but at
    // the start. The tests use it to leave out QueryDayEnabled, so that the remaining events can
    // be compared by position.
    std::vector<std::string> kept;
    for (const std::string &t : texts)
        if (t.rfind(prefix, 0) != 0) kept.push_back(t);
    return kept;
}

class ServeCalendar : public ::testing::Test {
protected:
    // Uses EXPECT because ASSERT returns from the function, which a constructor does not allow.
    // today_ is the day that the fresh control has selected, the baseline against which tests see
    // whether a click moved the selection.
    ServeCalendar() : client_("127.0.0.1", server_.port()) {
        auto overview = client_.Get("/api/calendar");
        EXPECT_TRUE(overview && overview->status == 200);
        if (overview) today_ = JsonString(overview->body, "selectedDate");
    }

    // POSTs `json` and answers the status and the body.
    std::pair<int, std::string> Post(const std::string &path, const std::string &json) {
        // Status 0 stands for no answer at all, so the caller's comparison fails with a message
        // instead of reading an empty result.
        auto answer = client_.Post(path.c_str(), json, "application/json");
        if (!answer) return {0, ""};
        return {answer->status, answer->body};
    }
    // Sends the action to control 1 and returns the answer's body, which carries both the events
    // raised and the control's new state.
    std::string Click(Point at, const std::string &action = "click") {
        auto [status, body] =
            Post("/api/calendar/input", "{\"control\":1,\"action\":\"" + action +
                                            "\",\"x\":" + std::to_string(at.x) +
                                            ",\"y\":" + std::to_string(at.y) + "}");
        EXPECT_EQ(status, 200) << body;
        return body;
    }
    // Pastes name and value into the JSON without escaping, so neither may hold a quote or a
    // backslash. Pass 400 as expected to get the refusal's message back.
    std::string Set(const std::string &name, const std::string &value, int expected = 200) {
        auto [status, body] = Post("/api/calendar/property", "{\"control\":1,\"name\":\"" + name +
                                                                 "\",\"value\":\"" + value + "\"}");
        EXPECT_EQ(status, expected) << name << "=" << value << ": " << body;
        return body;
    }

    // Must stay declared before client_: members are built in this order, and the client needs the
    // port of a server that already runs.
    ServeProcess server_;
    httplib::Client client_;
    std::string today_;
};

TEST_F(ServeCalendar, AClickOnADayRaisesItsEventsInOrderAndSelectsIt) {
    const std::string body = Click(DayCell(3, 4));
    // The queries are filtered out here and looked at separately below, where their place in the
    // full list matters.
    const std::vector<std::string> events = Without(EventTexts(body), "QueryDayEnabled");
    ASSERT_GE(events.size(), 2u) << body;
    EXPECT_EQ(events[0], "MouseDown 66 77");
    std::smatch day;
    // The groups are day, month and year. The closing 3 is the weekday counted from Sunday as 0:
    // the week starts on Sunday by default, so column 4 is 0 + 3, a Wednesday.
    ASSERT_TRUE(std::regex_match(events[1], day, std::regex("DayClicked (\\d+) (\\d+) (\\d+) 3")))
        << events[1];
    // Ten characters of YYYY-MM-DD and the ending zero fit in 16. The date is built from the
    // event, so the test does not depend on the month in which it runs.
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", std::stoi(day[3]), std::stoi(day[2]),
                  std::stoi(day[1]));
    EXPECT_EQ(JsonString(body, "selectedDate"), expected);
    // Two different keys of the same answer: the selection as the page reports it, and the
    // control's own property. They have to agree.
    EXPECT_EQ(JsonString(body, "SelectedDate"), expected);
    // SelectedChanged follows unless the day was selected already.
    if (today_ != expected) {
        ASSERT_EQ(events.size(), 3u) << body;
        EXPECT_EQ(events[2], "SelectedChanged");
    }
    // The clicked day's QueryDayEnabled comes between MouseDown and DayClicked.
    const std::vector<std::string> all = EventTexts(body);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[1], "QueryDayEnabled " + std::string(day[1]) + " " + std::string(day[2]) + " " +
                          std::string(day[3]));
    // A page opened later gets them too, oldest first.
    auto overview = client_.Get("/api/calendar");
    ASSERT_TRUE(overview);
    // Reading from "recent" onwards keeps event texts elsewhere in the answer out of the
    // comparison. The server is new for this test, so the list holds this click's events and no
    // others.
    const size_t recent = overview->body.find("\"recent\":[");
    ASSERT_NE(recent, std::string::npos);
    EXPECT_EQ(EventTexts(overview->body.substr(recent)), all);
}

TEST_F(ServeCalendar, TheNextMonthArrowShowsTheNextMonthInTheTitle) {
    static const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // today_ is YYYY-MM-DD, so the year is the first four characters and the month the two from
    // index 5.
    const int year = std::stoi(today_.substr(0, 4)), month = std::stoi(today_.substr(5, 2));
    const std::string body = Click(kNextMonthArrow);
    // December wraps into the next year: 12 % 12 + 1 = 1 with the year raised by one, while March
    // gives 3 % 12 + 1 = 4 in the same year.
    const int nextMonth = month % 12 + 1, nextYear = year + (month == 12 ? 1 : 0);
    EXPECT_EQ(JsonString(body, "shownMonth"),
              std::string(kMonths[nextMonth - 1]) + " " + std::to_string(nextYear));
    // The arrow moves the selection along with the month, hence SelectedChanged, but it is no day
    // cell, so no DayClicked appears.
    EXPECT_EQ(Without(EventTexts(body), "QueryDayEnabled"),
              (std::vector<std::string>{"MouseDown 129 8", "SelectedChanged"}));
}

TEST_F(ServeCalendar, PropertiesAreSetByTheirDeclaredType) {
    struct Case {
        const char *name, *value, *readBack;
    };
    // The rows are applied in order to one control, so later ones replace earlier ones. The last
    // FirstDayOfWeek must stay 2, since the click after the loop counts on it. Names are taken in
    // either case, both colour spellings read back as 0x, and nil empties a date.
    const Case cases[] = {
        {"FirstDayOfWeek", "Monday", "1"},
        {"FirstDayOfWeek", "saturday", "6"},
        {"FirstDayOfWeek", "2", "2"},
        {"DrawOutOfBounds", "true", "true"},
        {"BackColor", "#102030", "0x102030"},
        {"BackColor", "&h0000FF", "0x0000FF"},
        {"MarkStyle", "Bold", "1"},
        {"SpecialWDayStyle", "Both", "2"},
        {"MinDate", "2020-01-05", "2020-01-05"},
        {"MinDate", "nil", "nil"},
        {"InitMinYear", "-3", "-3"},
    };
    for (const Case &c : cases) {
        const std::string body = Set(c.name, c.value);
        EXPECT_EQ(JsonString(body, c.name), c.readBack) << c.name << "=" << c.value;
    }
    // FirstDayOfWeek 2: column 4 of the grid is a Friday.
    const std::vector<std::string> events =
        Without(EventTexts(Click(DayCell(3, 4))), "QueryDayEnabled");
    ASSERT_GE(events.size(), 2u);
    // The closing 5 is the weekday counted from Sunday as 0: the week now starts at 2, and column
    // 4 lies three days on, 2 + 3 = 5.
    EXPECT_TRUE(std::regex_match(events[1], std::regex("DayClicked \\d+ \\d+ \\d+ 5")))
        << events[1];
}

TEST_F(ServeCalendar, ValuesAPropertyDoesNotTakeAreRefusedWith400) {
    struct Case {
        const char *name, *value, *message;
    };
    // Each message is a fragment that shows why the value was refused. 2021 is no leap year, so 29
    // February is no date. SpecialDays exists but is refused for its type, unlike NoSuchProperty,
    // which is refused for its name.
    const Case cases[] = {
        {"FirstDayOfWeek", "Moonday", "not an Integer or one of Sunday"},
        {"DrawFrame", "maybe", "not a Boolean"},
        {"BackColor", "red", "not a Color"},
        {"MinDate", "2021-02-29", "not a Date"},
        {"NoSuchProperty", "1", "has no property NoSuchProperty"},
        {"SpecialDays", "2020-01-01", "is a DateDictionary"},
    };
    for (const Case &c : cases) {
        const std::string body = Set(c.name, c.value, 400);
        EXPECT_NE(body.find(c.message), std::string::npos) << c.name << ": " << body;
    }
    // Nothing changed.
    const std::string body = Click({0, 0});
    // The click is there to fetch the state; these are the values the control started with, so no
    // refused request got as far as changing one.
    EXPECT_EQ(JsonString(body, "FirstDayOfWeek"), "0");
    EXPECT_EQ(JsonString(body, "DrawFrame"), "true");
    EXPECT_EQ(JsonString(body, "MinDate"), "nil");
}

TEST_F(ServeCalendar, MalformedCalendarRequestsAreRefusedWith400Or404) {
    struct Case {
        const char *path, *json;
        int status;
        const char *message;
    };
    // Malformed input and values outside a known set get 400, while a well-formed request for a
    // control that does not exist gets 404. The control "1e99" is 400 because it is no usable
    // number, so the lookup is never the reason.
    const Case cases[] = {
        {"/api/calendar/input", "{\"control\":1,\"action\":\"click\",\"x\":3", 400,
         "malformed JSON"},
        {"/api/calendar/input", "[1,2]", 400, "malformed JSON"},
        {"/api/calendar/input", "{\"control\":1,\"action\":\"click\",\"x\":{}}", 400, "nested"},
        {"/api/calendar/input", "{\"control\":1,\"action\":\"click\",\"x\":\"abc\",\"y\":1}", 400,
         "parameter x"},
        {"/api/calendar/input", "{\"control\":1,\"action\":\"click\",\"y\":1}", 400,
         "missing parameter x"},
        {"/api/calendar/input", "{\"control\":1,\"action\":\"jump\",\"x\":1,\"y\":1}", 400,
         "action"},
        {"/api/calendar/input", "{\"control\":99,\"action\":\"exit\"}", 404, "no control 99"},
        {"/api/calendar/input", "{\"control\":\"1e99\",\"action\":\"exit\"}", 400,
         "parameter control"},
        {"/api/calendar/day",
         "{\"control\":1,\"list\":\"special\",\"date\":\"2021-13-01\",\"action\":\"add\"}", 400,
         "not a day"},
        {"/api/calendar/day",
         "{\"control\":1,\"list\":\"holiday\",\"date\":\"2021-12-01\",\"action\":\"add\"}", 400,
         "special or marked"},
        {"/api/calendar/handler", "{\"control\":1,\"event\":\"DayClicked\",\"action\":\"maybe\"}",
         400, "action"},
        {"/api/calendar/handler", "{\"control\":1,\"event\":\"KeyDown\",\"action\":\"none\"}", 400,
         "has no event KeyDown"},
    };
    for (const Case &c : cases) {
        auto [status, body] = Post(c.path, c.json);
        EXPECT_EQ(status, c.status) << c.json << ": " << body;
        EXPECT_NE(body.find(c.message), std::string::npos) << c.json << ": " << body;
    }
    // The body would be a fine form; it is the content type that is refused.
    auto answer = client_.Post("/api/calendar/input", "control=1", "text/plain");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    // A form body and a query string are taken like JSON.
    answer = client_.Post("/api/calendar/input?control=1&action=move&x=5", "y=6",
                          "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << answer->body;
}

TEST_F(ServeCalendar, SpecialAndMarkedDaysAreAddedAndRemoved) {
    // The year 0000 must come back unchanged in the list, not turned into a real year.
    auto [status, body] =
        Post("/api/calendar/day",
             "{\"control\":1,\"list\":\"special\",\"date\":\"0000-12-25\",\"action\":\"add\"}");
    ASSERT_EQ(status, 200) << body;
    EXPECT_NE(body.find("\"special\":[\"0000-12-25\"]"), std::string::npos) << body;
    // std::tie assigns to the existing status and body; a second structured binding would have to
    // declare new names.
    std::tie(status, body) =
        Post("/api/calendar/day",
             "{\"control\":1,\"list\":\"marked\",\"date\":\"2030-01-02\",\"action\":\"add\"}");
    EXPECT_NE(body.find("\"marked\":[\"2030-01-02\"]"), std::string::npos) << body;
    std::tie(status, body) =
        Post("/api/calendar/day",
             "{\"control\":1,\"list\":\"special\",\"date\":\"0000-12-25\",\"action\":\"remove\"}");
    ASSERT_EQ(status, 200) << body;
    EXPECT_NE(body.find("\"special\":[]"), std::string::npos) << body;
    // The removal names the special list, so the day in the marked list has to survive it.
    EXPECT_NE(body.find("\"marked\":[\"2030-01-02\"]"), std::string::npos) << body;
}

// The three parts run on one server and build on each other: the second takes DayClicked away, so
// the third has to learn a cell's date from QueryDayEnabled instead.
TEST_F(ServeCalendar, HandlersCancelAnswerOrAreMissingAsTheyAreSet) {
    // Cancelled DayClicked: the day is not selected.
    auto [status, body] = Post("/api/calendar/handler",
                               "{\"control\":1,\"event\":\"DayClicked\",\"action\":\"cancel\"}");
    ASSERT_EQ(status, 200) << body;
    EXPECT_EQ(JsonString(body, "DayClicked"), "cancel");
    const Point other = DayCell(2, 1);
    body = Click(other);
    std::vector<std::string> events = Without(EventTexts(body), "QueryDayEnabled");
    // MouseDown and DayClicked, and nothing more: a SelectedChanged here would mean that the
    // cancelled click had still moved the selection.
    ASSERT_EQ(events.size(), 2u) << body;
    EXPECT_TRUE(events[1].rfind("DayClicked ", 0) == 0) << events[1];
    EXPECT_EQ(JsonString(body, "selectedDate"), today_);

    // No handler: a new control, which raises no DayClicked at all.
    std::tie(status, body) = Post("/api/calendar/handler",
                                  "{\"control\":1,\"event\":\"DayClicked\",\"action\":\"none\"}");
    ASSERT_EQ(status, 200) << body;
    EXPECT_NE(body.find("A new control was made"), std::string::npos) << body;
    body = Click(DayCell(2, 2));
    events = Without(EventTexts(body), "QueryDayEnabled");
    ASSERT_FALSE(events.empty());
    // The control is new, so the cancel set before no longer plays a part; the event has to be
    // absent, not merely without effect.
    for (const std::string &e : events) EXPECT_EQ(e.find("DayClicked"), std::string::npos) << e;

    // QueryDayEnabled answering false for the clicked day: nothing follows it.
    std::smatch query;
    // Clicks the cell once while its day is still enabled, to find out which date it shows. The
    // clicked day's query comes second, right after MouseDown.
    const std::vector<std::string> all = EventTexts(Click(DayCell(3, 3)));
    ASSERT_GE(all.size(), 2u);
    ASSERT_TRUE(
        std::regex_match(all[1], query, std::regex("QueryDayEnabled (\\d+) (\\d+) (\\d+)")));
    char date[16];
    // Turns day, month and year from the event into the YYYY-MM-DD form that the request takes.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", std::stoi(query[3]), std::stoi(query[2]),
                  std::stoi(query[1]));
    std::tie(status, body) =
        Post("/api/calendar/disabled-day",
             "{\"control\":1,\"date\":\"" + std::string(date) + "\",\"action\":\"add\"}");
    ASSERT_EQ(status, 200) << body;
    Click(DayCell(2, 2));  // away from the day, which stays selected otherwise
    // Takes the baseline after moving away; without that, a selection that stayed on the disabled
    // day would look the same as one that the click had set.
    const std::string before = JsonString(Click(DayCell(2, 2)), "selectedDate");
    body = Click(DayCell(3, 3));
    // Row 3, column 3 has its centre at 1 + 6 + 34 + 8 = 49 and 77. The press is still reported,
    // but a disabled day raises neither DayClicked nor SelectedChanged.
    EXPECT_EQ(Without(EventTexts(body), "QueryDayEnabled"),
              (std::vector<std::string>{"MouseDown 49 77"}));
    EXPECT_EQ(JsonString(body, "selectedDate"), before);
}

TEST_F(ServeCalendar, ControlsAreAddedSideBySideAndRemoved) {
    auto [status, body] = Post("/api/calendar/add", "{}");
    ASSERT_EQ(status, 200) << body;
    EXPECT_NE(body.find("\"id\":2"), std::string::npos);
    // Presses the next-month arrow of control 2 alone, which moves that control's selection.
    std::tie(status, body) =
        Post("/api/calendar/input", "{\"control\":2,\"action\":\"click\",\"x\":129,\"y\":8}");
    ASSERT_EQ(status, 200) << body;
    // Control 1 kept its month.
    auto overview = client_.Get("/api/calendar");
    ASSERT_TRUE(overview);
    // JsonString takes the first match, so this reads control 1 as long as the answer lists it
    // before control 2.
    EXPECT_EQ(JsonString(overview->body, "selectedDate"), today_);
    std::tie(status, body) = Post("/api/calendar/remove", "{\"control\":2}");
    EXPECT_EQ(status, 200) << body;
    // The id is well formed but no longer in use, hence 404 and not 400.
    std::tie(status, body) = Post("/api/calendar/input", "{\"control\":2,\"action\":\"exit\"}");
    EXPECT_EQ(status, 404) << body;
}

}  // namespace
}  // namespace vok::test
