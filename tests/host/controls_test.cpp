// Controls in the host: the behaviour slots over a control's life, the
// program's event handlers behind GetEventInstance, the raised-event log,
// controlEnabledGetter and REALinRuntime. The plug-in is VokControlFixture.
#include <gtest/gtest.h>

#include <functional>

#include "support.h"

namespace vok::test {
namespace {

using host::Value;

// No handler in these tests answers -1000, so Raise's result tells a missing handler apart from a
// handler that answered 0 or failed with 0.
constexpr int32_t kNoHandler = -1000;  // what the fixture's Raise answers without a handler
constexpr int32_t kConstructed = 101;  // FixtureThing's constructor in the fixture's call log
constexpr int32_t kDestructed = 102;

// FixtureGadget's events by index; index k < 5 takes k arguments.
enum GadgetEvent { kPing, kMoved, kResized, kPicked, kStamped, kAllowed, kEnding };

using EntryFn = int32_t (*)(VokObject);

// SetUp gives a test a fresh host with the fixture plug-in loaded, so the call log, the raised
// events and the token numbering start anew. The tests drive controls through H() and check them
// from two sides: what the plug-in noted (Calls) and what the host recorded (RaisedEvents,
// serviceCalls, violations).
class HostControls : public HostTest {
protected:
    void SetUp() override { Start({}); }

    void Start(const host::HostConfig &config) {
        // The old host must go first: make_unique would otherwise build the new one while the old
        // still lives, since the assignment destroys the old host last.
        host_.reset();
        host_ = std::make_unique<host::Host>(config);
        H().LoadPlugin(TestPluginPath("VokControlFixture"));
    }

    // The fixture's log of behaviour slots (by number) and class entry points.
    std::vector<int32_t> Calls() {
        // Reading goes through the plug-in's own global methods, so it needs a living host. It
        // does not empty the log: a second call returns the earlier entries followed by the new
        // ones, which is why the expected lists below grow.
        std::vector<int32_t> calls;
        int32_t n = H().Call("FixtureCallCount", {}).integer;
        for (int32_t k = 0; k < n; ++k)
            calls.push_back(H().Call("FixtureCallAt", {Value::Int(k)}).integer);
        return calls;
    }

    // Asks the gadget to raise event `index` with up to four arguments.
    int32_t Raise(VokObject gadget, int index, std::vector<int32_t> args = {}) {
        // The fixture's Raise method takes four integers whatever the event, so missing ones are
        // filled with 0 and surplus ones dropped. {640, 480} travels as 640, 480, 0, 0, yet the
        // handler of Resized sees just the first two.
        args.resize(4, 0);
        return H()
            .CallInstanceMethod(gadget, "Raise",
                                {Value::Int(index), Value::Int(args[0]), Value::Int(args[1]),
                                 Value::Int(args[2]), Value::Int(args[3])})
            .integer;
    }

    // The class must be registered, as the result of FindClass is dereferenced unchecked; an index
    // past its events throws from at().
    intptr_t Token(const std::string &className, size_t eventIndex) {
        return H().FindClass(className)->events.at(eventIndex).token;
    }

    // Calls the service directly, as a plug-in would, so a test can pass handles and tokens that
    // the fixture itself would not. A refused request answers null.
    void *EventInstance(VokObject control, intptr_t token) {
        return Service<GetEventInstanceFn>("GetEventInstance")(control, token);
    }

    // A handler answering `answer`.
    static host::EventHandler Answering(int32_t answer) {
        // The answer is captured by value, because the host keeps the handler long after this
        // function has returned.
        return [answer](VokObject, const std::vector<int32_t> &) { return answer; };
    }
};

// ---- Life cycle ---------------------------------------------------------------

// A property the class lacks, or a value of another kind, is refused with a
// text naming the class and the property; the property keeps its value.
TEST_F(HostControls, PropertyAccessRefusalsNameClassAndProperty) {
    VokObject gadget = H().NewInstance("FixtureGadget");
    ASSERT_NE(gadget, nullptr);
    // Turns the outcome into text: a call that goes through yields "(no refusal)" and shows up as
    // a readable mismatch. Exceptions other than HostError pass through and fail the test.
    const auto refusal = [](const std::function<void()> &call) -> std::string {
        try {
            call();
        } catch (const host::HostError &e) {
            return e.what();
        }
        return "(no refusal)";
    };
    EXPECT_EQ(refusal([&] { H().SetProperty(gadget, "Missing", Value::Int(1)); }),
              "FixtureGadget has no property Missing");
    EXPECT_EQ(refusal([&] { H().GetProperty(gadget, "Valuf"); }),
              "FixtureGadget has no property Valuf");
    EXPECT_EQ(refusal([&] { H().SetProperty(gadget, "Value", Value::Bool(true)); }),
              "FixtureGadget.Value takes Integer");
    // Still the 7 that initialise wrote, so the refused Boolean did not get converted and stored.
    EXPECT_EQ(H().GetProperty(gadget, "Value").integer, 7);
    H().Release(gadget);
}

TEST_F(HostControls, SlotsRunInLifeCycleOrder) {
    VokObject gadget = H().NewInstance("FixtureGadget");
    ASSERT_NE(gadget, nullptr);
    // The behaviour slots appear in the log by number: 1 is initialise, 10 open, 11 close and 2
    // finalise.
    EXPECT_EQ(Calls(), (std::vector<int32_t>{1}));
    EXPECT_EQ(H().GetProperty(gadget, "Value").integer, 7);  // written by initialise
    EXPECT_FALSE(H().IsOpen(gadget));
    H().OpenControl(gadget);
    EXPECT_TRUE(H().IsOpen(gadget));
    H().CloseControl(gadget);
    EXPECT_FALSE(H().IsOpen(gadget));
    // A closed control can be opened again; the log then gains another 10 and 11 but no second 1,
    // as initialise belongs to creation.
    H().OpenControl(gadget);
    H().CloseControl(gadget);
    EXPECT_EQ(Calls(), (std::vector<int32_t>{1, 10, 11, 10, 11}));
    H().Release(gadget);  // closed: only finalise
    EXPECT_EQ(Calls(), (std::vector<int32_t>{1, 10, 11, 10, 11, 2}));
    EXPECT_FALSE(H().IsAlive(gadget));
}

TEST_F(HostControls, LastReleaseOfAnOpenControlClosesItBeforeFinalising) {
    VokObject gadget = H().NewInstance("FixtureGadget");
    H().OpenControl(gadget);
    // Now two references are held, the one from NewInstance and this one. The first Release must
    // therefore leave the control open and run no slot.
    H().AddReference(gadget);
    H().Release(gadget);
    EXPECT_EQ(Calls(), (std::vector<int32_t>{1, 10}));
    // Finalise takes and gives back a reference to the control itself; it
    // still runs once.
    H().Release(gadget);
    // Close (11) has to come before finalise (2), though nobody called CloseControl.
    EXPECT_EQ(Calls(), (std::vector<int32_t>{1, 10, 11, 2}));
    EXPECT_FALSE(H().IsAlive(gadget));
    EXPECT_FALSE(H().IsOpen(gadget));
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

TEST_F(HostControls, EndingHostClosesAndFinalisesOpenControls) {
    VokObject gadget = H().NewInstance("FixtureGadget");
    H().OpenControl(gadget);
    // Lives outside the host because the handler writes to it while the host is being destroyed.
    std::vector<int32_t> ending;
    // The gadget raises Ending from its closing slots with the slot number as argument. The test
    // listens through this event since Calls() cannot be used once the host is gone.
    H().SetEventHandler(gadget, "Ending", [&](VokObject, const std::vector<int32_t> &args) {
        ending.push_back(args.at(0));
        return 0;
    });
    host_.reset();  // the control still holds its reference
    // 11 then 2: the ending host runs the same order as a last Release, and handlers still work
    // during it.
    EXPECT_EQ(ending, (std::vector<int32_t>{11, 2}));
}

TEST_F(HostControls, ClassInstancesKeepTheirConstructorAndDestructor) {
    VokObject thing = H().NewInstance("FixtureThing");
    ASSERT_NE(thing, nullptr);
    // A plain class has no behaviour slots, so the log shows its constructor's number and no 1.
    EXPECT_EQ(Calls(), (std::vector<int32_t>{kConstructed}));
    H().Release(thing);
    EXPECT_EQ(Calls(), (std::vector<int32_t>{kConstructed, kDestructed}));
}

TEST_F(HostControls, ControlWithoutBehaviourLivesAndDies) {
    VokObject crowd = H().NewInstance("FixtureCrowd");
    ASSERT_NE(crowd, nullptr);
    H().OpenControl(crowd);
    H().Release(crowd);
    EXPECT_FALSE(H().IsAlive(crowd));
    // Opened and then released while open, yet nothing is logged: absent slots are skipped and do
    // not stop the control from dying.
    EXPECT_EQ(Calls(), (std::vector<int32_t>{}));
}

TEST_F(HostControls, MisusedControlCallsThrow) {
    VokObject gadget = H().NewInstance("FixtureGadget");
    VokObject thing = H().NewInstance("FixtureThing");
    EXPECT_THROW(H().CloseControl(gadget), host::HostError);  // not open
    H().OpenControl(gadget);
    EXPECT_THROW(H().OpenControl(gadget), host::HostError);  // already open
    EXPECT_THROW(H().SetEventHandler(gadget, "Unknown", Answering(1)), host::HostError);
    // The thing is alive but is an instance of a plain class, so the calls meant for controls
    // refuse it.
    EXPECT_THROW(H().OpenControl(thing), host::HostError);
    EXPECT_THROW(H().SetEventHandler(thing, "Changed", Answering(1)), host::HostError);
    EXPECT_THROW(H().SetControlEnabled(thing, false), host::HostError);
    EXPECT_THROW(H().IsOpen(nullptr), host::HostError);
    H().Release(thing);
    H().Release(gadget);
    EXPECT_THROW(H().OpenControl(gadget), host::HostError);  // dead
    // The refused calls left no entry. Releasing the thing first puts 102 ahead of the gadget's 11
    // and 2, which come from releasing it while open.
    EXPECT_EQ(Calls(), (std::vector<int32_t>{1, kConstructed, 10, kDestructed, 11, 2}));
}

// ---- Events -------------------------------------------------------------------

TEST_F(HostControls, NoHandlerMeansNoEntryPointAndNoViolation) {
    VokObject gadget = H().NewInstance("FixtureGadget");
    // Drops whatever creating the gadget recorded, so that the calls below can be counted from
    // index 0.
    H().ClearServiceCalls();
    for (int index : {kPing, kMoved, kResized, kPicked, kStamped, kAllowed})
        EXPECT_EQ(Raise(gadget, index, {1, 2, 3, 4}), kNoHandler) << index;
    // Asking for an event without a handler is ordinary behaviour: the plug-in gets no entry
    // point, nothing counts as raised and no violation is noted.
    EXPECT_TRUE(H().RaisedEvents().empty());
    EXPECT_TRUE(H().violations().empty());
    const int64_t id = H().IdOf(gadget);
    ASSERT_EQ(H().serviceCalls().size(), 6u);
    // k serves both as position in the record and as event index, because the loop above raised
    // the events in the order of GadgetEvent, from kPing = 0 to kAllowed = 5.
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(H().serviceCalls()[k].service, "GetEventInstance");
        EXPECT_EQ(H().serviceCalls()[k].arguments,
                  (std::vector<int64_t>{id, Token("FixtureGadget", k)}));
    }
    // A removed handler is as good as none.
    H().SetEventHandler(gadget, "Ping", Answering(3));
    // An empty handler removes the one set before.
    H().SetEventHandler(gadget, "Ping", {});
    EXPECT_EQ(Raise(gadget, kPing), kNoHandler);
    H().Release(gadget);
}

TEST_F(HostControls, HandlersGetTheirArgumentsInOrderAndAnswer) {
    struct Case {
        GadgetEvent event;
        std::string name;
        std::vector<int32_t> arguments;
    };
    // One event for each argument count from 0 to 4. The values differ between events, so swapped
    // or shifted arguments would show.
    const std::vector<Case> cases = {
        {kPing, "Ping", {}},
        {kMoved, "Moved", {-5}},
        {kResized, "Resized", {640, 480}},
        {kPicked, "Picked", {31, 12, 2026}},
        {kStamped, "Stamped", {29, 2, 2024, 4}},
    };
    VokObject gadget = H().NewInstance("FixtureGadget");
    std::vector<std::vector<int32_t>> seen;
    // The handlers are all set before the first event is raised, so an event reaching the wrong
    // one would be noticed.
    for (const Case &c : cases)
        H().SetEventHandler(gadget, c.name, [&](VokObject control, const std::vector<int32_t> &a) {
            EXPECT_EQ(control, gadget);
            seen.push_back(a);
            // Makes the answer depend on the argument count: no arguments give -7, two give 193,
            // four give 393. The loop below computes the same formula from the case.
            return static_cast<int32_t>(a.size()) * 100 - 7;
        });
    std::vector<host::RaisedEvent> expected;
    for (const Case &c : cases) {
        const int32_t answer = static_cast<int32_t>(c.arguments.size()) * 100 - 7;
        EXPECT_EQ(Raise(gadget, c.event, c.arguments), answer) << c.name;
        expected.push_back({H().IdOf(gadget), c.name, c.arguments, answer});
    }
    // Must be an ASSERT: the loop after it indexes both vectors and would run past the end if a
    // handler had not been called.
    ASSERT_EQ(seen.size(), cases.size());
    for (size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(seen[k], cases[k].arguments);
    ASSERT_EQ(H().RaisedEvents().size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        const host::RaisedEvent &e = H().RaisedEvents()[k];
        EXPECT_EQ(e.control, expected[k].control);
        EXPECT_EQ(e.name, expected[k].name);
        EXPECT_EQ(e.arguments, expected[k].arguments);
        EXPECT_EQ(e.answer, expected[k].answer);
    }
    H().ClearRaisedEvents();
    EXPECT_TRUE(H().RaisedEvents().empty());
    H().Release(gadget);
}

TEST_F(HostControls, BooleanAnswersAreNormalisedOthersPassUnchanged) {
    struct Case {
        int32_t handlerAnswer;
        int32_t booleanSeen;  // Allowed, read as a byte by the plug-in
    };
    // 256 is the telling case: its low byte is 0, so a plug-in reading one byte would see False
    // unless the host first turned the answer into 1. Likewise 5 and -1 must arrive as exactly 1.
    const std::vector<Case> cases = {{0, 0}, {1, 1}, {5, 1}, {256, 1}, {-1, 1}};
    VokObject gadget = H().NewInstance("FixtureGadget");
    for (const Case &c : cases) {
        // Emptied in each round so that entry 0 is this round's Allowed and entry 1 its Moved.
        H().ClearRaisedEvents();
        H().SetEventHandler(gadget, "Allowed", Answering(c.handlerAnswer));
        // The same answer through an Integer event, which must come back untouched: 256 stays 256.
        H().SetEventHandler(gadget, "Moved", Answering(c.handlerAnswer));
        EXPECT_EQ(Raise(gadget, kAllowed, {1, 2, 2026}), c.booleanSeen) << c.handlerAnswer;
        EXPECT_EQ(Raise(gadget, kMoved, {9}), c.handlerAnswer);
        ASSERT_EQ(H().RaisedEvents().size(), 2u);
        // The log holds the answer as the plug-in received it, after normalising, not what the
        // handler returned.
        EXPECT_EQ(H().RaisedEvents()[0].answer, c.booleanSeen);
        EXPECT_EQ(H().RaisedEvents()[0].arguments, (std::vector<int32_t>{1, 2, 2026}));
        EXPECT_EQ(H().RaisedEvents()[1].answer, c.handlerAnswer);
    }
    H().Release(gadget);
}

TEST_F(HostControls, EachControlHasItsOwnHandlers) {
    VokObject first = H().NewInstance("FixtureGadget");
    VokObject second = H().NewInstance("FixtureGadget");
    H().SetEventHandler(first, "Moved", Answering(1));
    H().SetEventHandler(second, "Moved", Answering(2));
    // The second control goes first, so the log check below proves order of raising and not order
    // of creation.
    EXPECT_EQ(Raise(second, kMoved, {20}), 2);
    EXPECT_EQ(Raise(first, kMoved, {10}), 1);
    ASSERT_EQ(H().RaisedEvents().size(), 2u);
    EXPECT_EQ(H().RaisedEvents()[0].control, H().IdOf(second));
    EXPECT_EQ(H().RaisedEvents()[1].control, H().IdOf(first));
    // One entry point per event, whichever control asks.
    EXPECT_EQ(EventInstance(first, Token("FixtureGadget", kMoved)),
              EventInstance(second, Token("FixtureGadget", kMoved)));
    // Needed beside the comparison above, which two null answers would also satisfy.
    EXPECT_NE(EventInstance(first, Token("FixtureGadget", kMoved)), nullptr);
    H().Release(first);
    H().Release(second);
}

TEST_F(HostControls, HandlerSetsAPropertyThePlugInSeesAfterTheCall) {
    VokObject gadget = H().NewInstance("FixtureGadget");
    H().SetEventHandler(gadget, "Ping", [&](VokObject control, const std::vector<int32_t> &) {
        H().SetProperty(control, "Value", Value::Int(42));
        return 0;
    });
    // The plug-in reads Value after its event returns; 7 here would mean it worked with the value
    // from before the handler ran.
    EXPECT_EQ(H().CallInstanceMethod(gadget, "PingThenValue", {}).integer, 42);
    H().Release(gadget);
}

TEST_F(HostControls, HandlerThatThrowsIsAViolationAndAnswersZero) {
    ExpectAuditProblems();
    VokObject gadget = H().NewInstance("FixtureGadget");
    H().SetEventHandler(gadget, "Moved", [](VokObject, const std::vector<int32_t> &) -> int32_t {
        throw host::HostError("no such window");
    });
    // The exception stops in the host and does not travel through the plug-in. The answer is 0 and
    // not kNoHandler, because an entry point had been handed out.
    EXPECT_EQ(Raise(gadget, kMoved, {1}), 0);
    EXPECT_EQ(
        H().violations(),
        (std::vector<std::string>{"event entry: the handler of Moved threw: no such window"}));
    H().Release(gadget);
}

TEST_F(HostControls, EntryCalledAfterItsHandlerOrControlWentIsAViolation) {
    ExpectAuditProblems();
    VokObject gadget = H().NewInstance("FixtureGadget");
    const int64_t id = H().IdOf(gadget);
    H().SetEventHandler(gadget, "Ping", Answering(5));
    // Ping takes no arguments, so its entry point is called with the control alone, which is the
    // shape of EntryFn. The pointer is kept on purpose beyond the life of the handler and of the
    // control.
    auto entry = reinterpret_cast<EntryFn>(EventInstance(gadget, Token("FixtureGadget", kPing)));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(gadget), 5);
    H().SetEventHandler(gadget, "Ping", {});
    // The entry point looks up the handler when it is called, so a removal takes effect on
    // pointers already handed out.
    EXPECT_EQ(entry(gadget), 0);
    // With a handler in place again, the next failure can stem only from the dead control.
    H().SetEventHandler(gadget, "Ping", Answering(6));
    H().Release(gadget);
    EXPECT_EQ(entry(gadget), 0);
    EXPECT_EQ(H().violations(),
              (std::vector<std::string>{"event entry: FixtureGadget #" + std::to_string(id) +
                                            " has no handler of Ping any more",
                                        "event entry: dead handle #" + std::to_string(id)}));
    // Of the three calls just the first reached a handler; the two that failed are recorded as
    // violations and not as raised events.
    ASSERT_EQ(H().RaisedEvents().size(), 1u);
    EXPECT_EQ(H().RaisedEvents()[0].answer, 5);
}

TEST_F(HostControls, BadHandlesAndTokensAreViolations) {
    ExpectAuditProblems();
    VokObject gadget = H().NewInstance("FixtureGadget");
    VokObject dead = H().NewInstance("FixtureGadget");
    VokObject thing = H().NewInstance("FixtureThing");
    VokString text = H().NewString("x");
    H().Release(dead);
    // Its address serves as a non-null handle that the host did not hand out.
    int local = 0;
    const intptr_t ping = Token("FixtureGadget", kPing);
    const std::string thingName = "FixtureThing #" + std::to_string(H().IdOf(thing));
    const std::string stringName = "String #" + std::to_string(H().IdOf(text));
    struct Case {
        VokObject control;
        intptr_t token;
        std::string violation;
    };
    // The thing is tried with a token of its own class, so it is refused for not being a control
    // and not for the token. Tokens start at 1, which makes 0 undeclared; FixtureCrowd's first
    // token is genuine but belongs to another class.
    const std::vector<Case> cases = {
        {nullptr, ping, "GetEventInstance: nil handle"},
        {reinterpret_cast<VokObject>(&local), ping, "GetEventInstance: unknown handle"},
        {dead, ping, "GetEventInstance: dead handle #" + std::to_string(H().IdOf(dead))},
        {thing, Token("FixtureThing", 0), "GetEventInstance: " + thingName + " is not a control"},
        {text, ping, "GetEventInstance: " + stringName + " is not a control"},
        {gadget, 0, "GetEventInstance: FixtureGadget declares no event token 0"},
        {gadget, Token("FixtureCrowd", 0),
         "GetEventInstance: FixtureGadget declares no event token " +
             std::to_string(Token("FixtureCrowd", 0))},
    };
    // With Ping handled, a null answer below cannot be put down to a missing handler.
    H().SetEventHandler(gadget, "Ping", Answering(1));
    for (const Case &c : cases) {
        // Leaves exactly one violation to compare in each round.
        H().ClearViolations();
        EXPECT_EQ(EventInstance(c.control, c.token), nullptr) << c.violation;
        EXPECT_EQ(H().violations(), (std::vector<std::string>{c.violation}));
    }
    H().Release(gadget);
    H().Release(thing);
    H().Release(text);
}

TEST_F(HostControls, TokensBeyondTheEntryPointsAreRefused) {
    ExpectAuditProblems();
    VokObject crowd = H().NewInstance("FixtureCrowd");
    // Tokens are handed out from 1 in registration order: the gadget's seven
    // events first, so Crowd249 carries token 256 and Crowd250 token 257.
    ASSERT_EQ(Token("FixtureGadget", 0), 1);
    // Index 248 is Crowd249: seven gadget events come before the crowd's, so index k carries token
    // 8 + k, here 256.
    ASSERT_EQ(Token("FixtureCrowd", 248), 256);
    for (const char *name : {"Crowd249", "Crowd250"})
        H().SetEventHandler(crowd, name, Answering(9));
    // The crowd's Raise takes the number in the event's name, 249 for Crowd249, unlike the
    // gadget's, which takes the index from 0. Token 256 is the last one here that gets an entry
    // point.
    EXPECT_EQ(H().CallInstanceMethod(crowd, "Raise", {Value::Int(249)}).integer, 9);
    EXPECT_TRUE(H().violations().empty());
    // A handler is set, but the plug-in gets null for token 257 and so answers as if there were
    // none. The violation is what tells the two situations apart.
    EXPECT_EQ(H().CallInstanceMethod(crowd, "Raise", {Value::Int(250)}).integer, kNoHandler);
    EXPECT_EQ(H().violations(),
              (std::vector<std::string>{"GetEventInstance: no entry point for "
                                        "FixtureCrowd.Crowd250 (token 257, 0 parameters)"}));
    ASSERT_EQ(H().RaisedEvents().size(), 1u);
    EXPECT_EQ(H().RaisedEvents()[0].name, "Crowd249");
    H().Release(crowd);
}

// ---- Enabled flag and runtime ------------------------------------------------------

TEST_F(HostControls, ControlEnabledGetterAnswersTheFlag) {
    ExpectAuditProblems();
    VokObject gadget = H().NewInstance("FixtureGadget");
    H().ClearServiceCalls();
    EXPECT_TRUE(H().CallInstanceMethod(gadget, "IsEnabled", {}).boolean);
    H().SetControlEnabled(gadget, false);
    EXPECT_FALSE(H().CallInstanceMethod(gadget, "IsEnabled", {}).boolean);
    H().SetControlEnabled(gadget, true);
    EXPECT_TRUE(H().CallInstanceMethod(gadget, "IsEnabled", {}).boolean);
    // The plug-in asks the host anew at each IsEnabled and keeps no copy of the flag, hence three
    // calls for three questions.
    ASSERT_EQ(H().serviceCalls().size(), 3u);
    EXPECT_EQ(H().serviceCalls()[0].service, "controlEnabledGetter");
    EXPECT_EQ(H().serviceCalls()[0].arguments, (std::vector<int64_t>{H().IdOf(gadget), 0}));
    // Fetched for the misuse below, which the fixture's own method cannot produce. A bad handle
    // answers 0, the same as a disabled control, and adds a violation.
    auto getter = Service<controlEnabledGetterFn>("controlEnabledGetter");
    VokObject thing = H().NewInstance("FixtureThing");
    EXPECT_EQ(getter(nullptr, 0), 0);
    EXPECT_EQ(getter(thing, 0), 0);
    EXPECT_EQ(H().violations(), (std::vector<std::string>{"controlEnabledGetter: nil handle",
                                                          "controlEnabledGetter: FixtureThing #" +
                                                              std::to_string(H().IdOf(thing)) +
                                                              " is not a control"}));
    H().Release(thing);
    H().Release(gadget);
}

TEST_F(HostControls, InRuntimeFollowsTheConfiguration) {
    for (bool inRuntime : {true, false}) {
        host::HostConfig config;
        config.inRuntime = inRuntime;
        // Replaces the host that SetUp made and loads the plug-in anew, as the setting is handed
        // over when the host is built.
        Start(config);
        EXPECT_EQ(H().Call("FixtureInRuntime", {}).boolean, inRuntime);
        // The new host starts with an empty record, so one entry in each round shows that the
        // plug-in asked once.
        EXPECT_EQ(CallsNamed(H(), {"REALinRuntime"}), (std::vector<std::string>{"REALinRuntime"}));
    }
}

}  // namespace
}  // namespace vok::test
