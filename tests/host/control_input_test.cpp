// The host driving controls: bounds and surfaces, control graphics, painting
// on and off screen, clicks in window coordinates with IsCMMClick, the
// MouseMove and MouseExit entries, the steered tick count, and handlers given
// to a whole control class before its instances initialise. The plug-in is
// VokControlFixture; one test uses VokCalCtrl as a host below 5.5 sees it.
#include <gtest/gtest.h>

#include "picture_art.h"
#include "support.h"

namespace vok::test {
namespace {

using host::Value;
using Rows = std::vector<std::string>;

// These values repeat constants of the fixture plug-in, which is loaded at run time and shares no
// header for them. A change on one side has to be made on the other.
constexpr int32_t kNoHandler = -1000;  // what the fixture answers without a handler
constexpr int32_t kClickCode = 4;      // codes of the fixture's input log
constexpr int32_t kOffscreenCode = 13;
constexpr int32_t kMoveCode = 50;
constexpr int32_t kExitCode = 51;

class HostControlInput : public HostTest {
protected:
    void SetUp() override { Start({}); }

    // Ends the old host before the new one is built, so two never exist together. Tests call it
    // again to replace the host that SetUp made; the fixture's logs then start empty. Whatever
    // fill the caller chose is overwritten, because SurfaceArt relies on 0x111111 for untouched
    // pixels.
    void Start(const host::HostConfig &config) {
        host_.reset();
        host::HostConfig c = config;
        c.newPictures.fill = 0x11;  // surfaces start as 0x111111
        host_ = std::make_unique<host::Host>(c);
        H().LoadPlugin(TestPluginPath("VokControlFixture"));
    }

    // The logs live inside the plug-in, so they are fetched through its own methods: one call for
    // the length, then one for each entry, oldest first.
    std::vector<int32_t> Log(const char *count, const char *at) {
        std::vector<int32_t> log;
        const int32_t n = H().Call(count, {}).integer;
        for (int32_t k = 0; k < n; ++k) log.push_back(H().Call(at, {Value::Int(k)}).integer);
        return log;
    }
    std::vector<int32_t> Calls() { return Log("FixtureCallCount", "FixtureCallAt"); }
    std::vector<int32_t> Input() { return Log("FixtureInputCount", "FixtureInputAt"); }

    // Draws the surface as rows of letters, one per pixel: a dot is the untouched fill, and b, r
    // and g are the colours the fixture paints with.
    Rows SurfaceArt(VokObject control) {
        return Art(H().Inspect(H().ControlSurface(control)),
                   {{0x111111, '.'}, {0x0000FF, 'b'}, {0xFF0000, 'r'}, {0x00FF00, 'g'}});
    }

    // Starts from -1 in every field, so a service that answers true without filling the rectangle
    // is noticed.
    VokHostRect Bounds(VokObject control) {
        VokHostRect r{-1, -1, -1, -1};
        EXPECT_TRUE(Service<GetControlBoundsFn>("GetControlBounds")(control, &r));
        return r;
    }

    // Builds a handler that ignores the control and the arguments and gives a fixed answer, so the
    // answer tells which handler ran.
    static host::EventHandler Answering(int32_t answer) {
        return [answer](VokObject, const std::vector<int32_t> &) { return answer; };
    }
};

// Takes the edges in the order top, left, bottom, right, whereas SetControlBounds takes left, top,
// width, height.
bool SameRect(const VokHostRect &r, int16_t top, int16_t left, int16_t bottom, int16_t right) {
    return r.top == top && r.left == left && r.bottom == bottom && r.right == right;
}

// ---- Bounds and surfaces ---------------------------------------------------------------

TEST_F(HostControlInput, BoundsStartAtTheDefinitionsSizeAndCanBeSet) {
    VokObject gadget = H().NewInstance("FixtureGadget");
    // The fixture's definition gives a width of 100 and a height of 20, which puts the right edge
    // at 100 and the bottom at 20.
    EXPECT_TRUE(SameRect(Bounds(gadget), 0, 0, 20, 100));
    host::PictureInfo surface = H().Inspect(H().ControlSurface(gadget));
    EXPECT_EQ(surface.width, 100);
    EXPECT_EQ(surface.height, 20);
    EXPECT_EQ(surface.depth, 32);

    // Left 5 and width 10 give a right edge of 15; top 3 and height 4 give a bottom of 7.
    H().SetControlBounds(gadget, 5, 3, 10, 4);
    EXPECT_TRUE(SameRect(Bounds(gadget), 3, 5, 7, 15));
    EXPECT_TRUE(SameRect(H().ControlBounds(gadget), 3, 5, 7, 15));
    // Fetched anew, because a change of bounds replaces the surface.
    surface = H().Inspect(H().ControlSurface(gadget));
    EXPECT_EQ(surface.width, 10);
    EXPECT_EQ(surface.height, 4);
    H().Release(gadget);
}

TEST_F(HostControlInput, SurfaceFollowsThePictureDefaultsAndDiesWithTheControl) {
    host::HostConfig config;
    config.newPictures.storage = host::PictureStorage::DibSection;
    config.newPictures.bottomUp = false;
    Start(config);
    VokObject gadget = H().NewInstance("FixtureGadget");
    VokPicture surface = H().ControlSurface(gadget);
    EXPECT_EQ(H().ControlSurface(gadget), surface);  // one surface until the bounds change
    const host::PictureInfo info = H().Inspect(surface);
    EXPECT_EQ(info.storage, host::PictureStorage::DibSection);
    EXPECT_FALSE(info.bottomUp);
    EXPECT_EQ(H().RefCount(surface), 1);  // the control's
    H().Release(gadget);
    EXPECT_FALSE(H().IsAlive(surface));
    // Neither the control nor its surface remains, so the test owed no release for the surface it
    // looked at.
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

TEST_F(HostControlInput, ControlGraphicsIsFreshAndDrawsOnTheSurface) {
    VokObject gadget = H().NewInstance("FixtureGadget");
    // The corner (40, 30) lies far outside the 4 by 2 surface, so a line shifted by it would miss
    // the surface altogether.
    H().SetControlBounds(gadget, 40, 30, 4, 2);
    VokGraphics g = Service<REALGetControlGraphicsFn>("REALGetControlGraphics")(gadget);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Service<graphicsIntegerGetterFn>("graphicsTextSizeGetter")(g, 0), 0);
    VokString font = Service<graphicsStringGetterFn>("graphicsTextFontGetter")(g, 0);
    EXPECT_EQ(H().StringBytes(font), "System");
    // The getter hands over a reference to the string, which the caller gives back.
    H().Release(font);
    int32_t x = -1, y = -1;
    Service<REALGetGraphicsOriginFn>("REALGetGraphicsOrigin")(g, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    H().ClearDrawingCalls();
    // Both end points are drawn: (1, 1) to (2, 1) colours two pixels of the second row.
    Service<RuntimeGraphicsDrawLineFn>("RuntimeGraphicsDrawLine")(g, 1, 1, 2, 1);
    ASSERT_EQ(H().DrawingCalls().size(), 1u);
    EXPECT_EQ(H().DrawingCalls()[0].colour, 0u);  // black
    EXPECT_EQ(H().DrawingCalls()[0].target, H().IdOf(H().ControlSurface(gadget)));
    // Control coordinates: the bounds' corner plays no part.
    EXPECT_EQ(Art(H().Inspect(H().ControlSurface(gadget)), {{0x111111, '.'}, {0, '#'}}),
              (Rows{"....", ".##."}));
    H().Release(g);
    H().Release(gadget);
}

TEST_F(HostControlInput, GraphicsMadeBeforeABoundsChangeKeepsTheOldSurface) {
    VokObject gadget = H().NewInstance("FixtureGadget");
    VokGraphics g = Service<REALGetControlGraphicsFn>("REALGetControlGraphics")(gadget);
    VokPicture old = H().ControlSurface(gadget);
    H().SetControlBounds(gadget, 0, 0, 3, 1);
    // The control has let go of its old surface, but the graphics still holds a reference to it.
    EXPECT_TRUE(H().IsAlive(old));
    Service<RuntimeGraphicsDrawLineFn>("RuntimeGraphicsDrawLine")(g, 0, 0, 0, 0);
    EXPECT_EQ(PixelColour(H().Inspect(old), 0, 0), 0u);
    // The new 3 by 1 surface keeps its fill, so the line went to the old surface alone.
    EXPECT_EQ(SurfaceArt(gadget), (Rows{"..."}));
    H().Release(g);
    // This was the last reference to the old surface, which ends with it.
    EXPECT_FALSE(H().IsAlive(old));
    H().Release(gadget);
}

// ---- Painting ------------------------------------------------------------------------------

TEST_F(HostControlInput, PaintGivesSlotThreeAGraphicsOnTheSurface) {
    VokObject gadget = H().NewInstance("FixtureGadget");
    H().SetControlBounds(gadget, 7, 2, 4, 3);
    // Without this call the surface would first be made during the paint, after the count below
    // was taken, and would look like a leaked object.
    H().ControlSurface(gadget);  // made when first needed
    const size_t objects = H().LiveObjectCount();
    H().PaintControl(gadget);
    // 1 is the initialise slot, called when the instance was made, and 3 is the paint slot.
    EXPECT_EQ(Calls(), (std::vector<int32_t>{1, 3}));
    // The fixture fills the width and height it reads from the bounds with blue, then sets the
    // top-left pixel to red, so the order of its drawing shows as well.
    EXPECT_EQ(SurfaceArt(gadget), (Rows{"rbbb", "bbbb", "bbbb"}));
    EXPECT_EQ(H().LiveObjectCount(), objects);  // the graphics is released again
    H().Release(gadget);
}

TEST_F(HostControlInput, OffscreenPaintTakesWindowCoordinates) {
    struct Case {
        int32_t left, top;
    };
    // Covers a corner at the origin, one away from it and one with a negative left edge. Each
    // round starts a fresh host so that the logs hold only its own calls.
    for (const Case c : {Case{0, 0}, Case{5, 3}, Case{-2, 9}}) {
        Start({});
        VokObject gadget = H().NewInstance("FixtureGadget");
        H().SetControlBounds(gadget, c.left, c.top, 4, 2);
        H().PaintControlOffscreen(gadget);
        EXPECT_EQ(Calls(), (std::vector<int32_t>{1, 13})) << c.left << "," << c.top;
        // The origin it was given, then its own corner moved to (-left, -top):
        // control coordinates land on the surface as they are.
        EXPECT_EQ(Input(), (std::vector<int32_t>{kOffscreenCode, 0, 0}));
        EXPECT_EQ(SurfaceArt(gadget), (Rows{"gg..", "...."})) << c.left << "," << c.top;
        H().Release(gadget);
    }
}

TEST_F(HostControlInput, ControlWithoutPaintSlotsIsLeftAlone) {
    // FixtureCrowd registers with a null behaviour and no event instances. The host must then
    // answer false or do nothing, without throwing, since the object is still a control.
    VokObject crowd = H().NewInstance("FixtureCrowd");
    const size_t objects = H().LiveObjectCount();
    H().PaintControl(crowd);
    H().PaintControlOffscreen(crowd);
    EXPECT_FALSE(H().ClickControl(crowd, 1, 1));
    EXPECT_FALSE(H().MouseMoveControl(crowd, 1, 1));
    EXPECT_FALSE(H().MouseExitControl(crowd));
    EXPECT_EQ(H().LiveObjectCount(), objects);
    H().Release(crowd);
}

// ---- Mouse ------------------------------------------------------------------------------------

TEST_F(HostControlInput, ClickArrivesInWindowCoordinatesWithTheContextualFlag) {
    VokObject gadget = H().NewInstance("FixtureGadget");
    H().SetControlBounds(gadget, 5, 3, 50, 20);
    auto isContextual = Service<IsCMMClickFn>("IsCMMClick");
    // The flag holds only while a click is being delivered. It reads false before, between and
    // after the clicks, and the fixture sees it from inside its mouse-down slot.
    EXPECT_FALSE(isContextual());
    // The click is given in control coordinates and the host adds the corner (5, 3), so (2, 1)
    // arrives as (7, 4).
    EXPECT_TRUE(H().ClickControl(gadget, 2, 1));  // the fixture answers x > y: 7 > 4
    EXPECT_FALSE(isContextual());
    EXPECT_FALSE(H().ClickControl(gadget, 0, 9, true));  // 5 > 12 is false
    EXPECT_FALSE(isContextual());
    EXPECT_TRUE(H().ClickControl(gadget, 30, 0, false));
    // Four values for each click: the code, x, y and the contextual flag, which is 1 only for the
    // second. The third click, (30, 0), arrives as (35, 3).
    EXPECT_EQ(Input(), (std::vector<int32_t>{kClickCode, 7, 4, 0, kClickCode, 5, 12, 1, kClickCode,
                                             35, 3, 0}));
    EXPECT_EQ(Calls(), (std::vector<int32_t>{1, 4, 4, 4}));
    H().Release(gadget);
}

TEST_F(HostControlInput, MoveAndExitReachTheControlsEntries) {
    VokObject gadget = H().NewInstance("FixtureGadget");
    H().SetControlBounds(gadget, 5, 3, 50, 20);
    // Unlike a click, a move is not shifted by the corner, and a point above the control is passed
    // on unchanged.
    EXPECT_TRUE(H().MouseMoveControl(gadget, 12, -4));  // control coordinates, as given
    EXPECT_TRUE(H().MouseExitControl(gadget));
    // An exit does not stop later moves from being delivered.
    EXPECT_TRUE(H().MouseMoveControl(gadget, 0, 0));
    EXPECT_EQ(Input(), (std::vector<int32_t>{kMoveCode, 12, -4, kExitCode, kMoveCode, 0, 0}));
    H().Release(gadget);
}

TEST_F(HostControlInput, RegisteredEventInstancesAreKeptByName) {
    const host::RegisteredClass *gadget = H().FindClass("FixtureGadget");
    ASSERT_NE(gadget, nullptr);
    ASSERT_EQ(gadget->eventInstances.size(), 2u);
    EXPECT_EQ(gadget->eventInstances[0].name, "MouseMove");
    EXPECT_EQ(gadget->eventInstances[1].name, "MouseExit");
    EXPECT_NE(gadget->eventInstances[0].function, nullptr);
    EXPECT_TRUE(H().FindClass("FixtureCrowd")->eventInstances.empty());
}

// ---- Misuse ---------------------------------------------------------------------------------

TEST_F(HostControlInput, MisusedCallsThrowAndBadServiceHandlesAreViolations) {
    // Said first, because the test provokes violations on purpose further down.
    ExpectAuditProblems();
    VokObject gadget = H().NewInstance("FixtureGadget");
    VokObject thing = H().NewInstance("FixtureThing");
    VokObject dead = H().NewInstance("FixtureGadget");
    H().Release(dead);
    // Three ways of not being a living control: a living object of a plain class, a control
    // already released, and null.
    for (VokObject o : {thing, dead, static_cast<VokObject>(nullptr)}) {
        EXPECT_THROW(H().PaintControl(o), host::HostError);
        EXPECT_THROW(H().PaintControlOffscreen(o), host::HostError);
        EXPECT_THROW(H().ClickControl(o, 0, 0), host::HostError);
        EXPECT_THROW(H().MouseMoveControl(o, 0, 0), host::HostError);
        EXPECT_THROW(H().MouseExitControl(o), host::HostError);
        EXPECT_THROW(H().ControlSurface(o), host::HostError);
        EXPECT_THROW(H().SetControlBounds(o, 0, 0, 1, 1), host::HostError);
    }
    // Width and height must be positive, and all four edges must fit in 16 signed bits. 32767 + 1
    // and 32000 + 800 = 32800 pass the upper limit of 32767, and -32769 is below the lower one.
    for (auto [left, top, width, height] : {std::tuple{0, 0, 0, 5},
                                            {0, 0, 5, -1},
                                            {32767, 0, 1, 1},
                                            {-32769, 0, 1, 1},
                                            {0, 32000, 1, 800}})
        EXPECT_THROW(H().SetControlBounds(gadget, left, top, width, height), host::HostError)
            << left << "," << top << "," << width << "," << height;
    // The largest width that fits: -32768 + 65535 = 32767, and 32766 + 1 gives the same limit at
    // the bottom.
    EXPECT_NO_THROW(H().SetControlBounds(gadget, -32768, 32766, 65535, 1));

    // The list compared below must hold only what the three service calls add.
    H().ClearViolations();
    VokHostRect r{9, 9, 9, 9};
    EXPECT_FALSE(Service<GetControlBoundsFn>("GetControlBounds")(thing, &r));
    // A refused call leaves the caller's rectangle as it was.
    EXPECT_TRUE(SameRect(r, 9, 9, 9, 9));
    EXPECT_FALSE(Service<GetControlBoundsFn>("GetControlBounds")(gadget, nullptr));
    EXPECT_EQ(Service<REALGetControlGraphicsFn>("REALGetControlGraphics")(dead), nullptr);
    const std::string thingName = "FixtureThing #" + std::to_string(H().IdOf(thing));
    // Through a service, misuse is recorded instead of thrown: the call answers false or null and
    // adds one line, in call order.
    EXPECT_EQ(H().violations(),
              (std::vector<std::string>{
                  "GetControlBounds: " + thingName + " is not a control",
                  "GetControlBounds: null rectangle",
                  "REALGetControlGraphics: dead handle #" + std::to_string(H().IdOf(dead))}));
    H().Release(thing);
    H().Release(gadget);
}

// ---- The tick count -----------------------------------------------------------------------------

TEST_F(HostControlInput, TickCountIsTheHostsClockUntilTheHostEnds) {
    if (!host::Host::CanSteerTickCount()) GTEST_SKIP() << "the real clock runs on Windows";
    H().SetTickCount(1000);
    EXPECT_EQ(GetTickCount(), 1000u);
    EXPECT_EQ(H().TickCount(), 1000u);
    H().AdvanceTicks(250);
    EXPECT_EQ(GetTickCount(), 1250u);
    // 0xFFFFFF00 + 0x200 is 0x100000100, of which the low 32 bits, 0x100, remain.
    H().SetTickCount(0xFFFFFF00u);
    H().AdvanceTicks(0x200);  // wraps as the 32-bit count does
    EXPECT_EQ(GetTickCount(), 0x100u);
    host_.reset();
    // The real clock again: it runs on, so two reads a moment apart differ
    // from the steered value or from each other.
    const DWORD a = GetTickCount();
    EXPECT_TRUE(a != 0x100u || GetTickCount() != 0x100u);
}

TEST_F(HostControlInput, AdvancingAnUnsteeredClockStartsFromTheRealCount) {
    if (!host::Host::CanSteerTickCount()) GTEST_SKIP() << "the real clock runs on Windows";
    const DWORD before = GetTickCount();
    H().AdvanceTicks(10000000);
    const DWORD steered = GetTickCount();
    // Unsigned subtraction stays right if the count wraps in between. The comparison is not for
    // equality, because the real clock may move on between the first read and the advance.
    EXPECT_GE(steered - before, 10000000u);
    EXPECT_EQ(GetTickCount(), steered);  // it stands still now
}

// ---- Handlers for a whole class ---------------------------------------------------------------

TEST_F(HostControlInput, ClassHandlerIsInPlaceWhileLaterInstancesInitialise) {
    host::HostConfig config;
    config.version = 5.0;
    Start(config);
    // Made before the class has a handler, so its initialise finds none, and the handler set next
    // does not reach it.
    VokObject before = H().NewInstance("FixtureGadget");
    H().SetClassEventHandler("FixtureGadget", "Ping", Answering(9));
    VokObject first = H().NewInstance("FixtureGadget");
    VokObject second = H().NewInstance("FixtureGadget");
    // Calls the entry the control stored while it initialised, not one looked up now, so the
    // answer shows what was in place at that moment.
    const auto foundAtInitialise = [&](VokObject o) {
        return H().CallInstanceMethod(o, "PingFoundAtInitialise", {}).integer;
    };
    EXPECT_EQ(foundAtInitialise(before), kNoHandler);
    EXPECT_EQ(foundAtInitialise(first), 9);
    // A handler of its own replaces the class's for that instance; an empty
    // one leaves it without.
    H().SetEventHandler(second, "Ping", Answering(4));
    // The stored entry is the one found under the class handler, yet it now answers 4: an entry
    // leads to the handler in force when it is called, not when it was looked up.
    EXPECT_EQ(foundAtInitialise(second), 4);
    H().SetEventHandler(second, "Ping", {});
    // Goes through Raise, which asks for the entry again and gets null. The entry stored at
    // initialise is not null, so it would not show this.
    EXPECT_EQ(H().CallInstanceMethod(
                     second, "Raise",
                     {Value::Int(0), Value::Int(0), Value::Int(0), Value::Int(0), Value::Int(0)})
                  .integer,
              kNoHandler);
    EXPECT_EQ(foundAtInitialise(first), 9);
    // Removed for the class: instances made afterwards have none, those made
    // before keep it.
    H().SetClassEventHandler("FixtureGadget", "Ping", {});
    VokObject after = H().NewInstance("FixtureGadget");
    EXPECT_EQ(foundAtInitialise(after), kNoHandler);
    EXPECT_EQ(foundAtInitialise(first), 9);
    // Three refusals: an event the control does not declare, a class that is not a control
    // although it declares the event, and a class that was not registered.
    EXPECT_THROW(H().SetClassEventHandler("FixtureGadget", "Pong", Answering(1)), host::HostError);
    EXPECT_THROW(H().SetClassEventHandler("FixtureThing", "Changed", Answering(1)),
                 host::HostError);
    EXPECT_THROW(H().SetClassEventHandler("Nothing", "Ping", Answering(1)), host::HostError);
    for (VokObject o : {before, first, second, after}) H().Release(o);
}

// Forgetting the dead drops only class-wide versions no living or later
// instance can take: each keeps the handler in force when it was made.
TEST_F(HostControlInput, ForgettingTheDeadKeepsTheClassHandlersInForce) {
    // Raises event 0, Ping, through a fresh lookup. Ping takes no arguments, so the last four
    // zeros only satisfy the declaration of Raise.
    const auto ping = [&](VokObject o) {
        return H()
            .CallInstanceMethod(
                o, "Raise",
                {Value::Int(0), Value::Int(0), Value::Int(0), Value::Int(0), Value::Int(0)})
            .integer;
    };
    H().SetClassEventHandler("FixtureGadget", "Ping", Answering(1));
    VokObject first = H().NewInstance("FixtureGadget");
    VokObject gone = H().NewInstance("FixtureGadget");
    H().SetClassEventHandler("FixtureGadget", "Ping", Answering(2));
    VokObject second = H().NewInstance("FixtureGadget");
    H().SetClassEventHandler("FixtureGadget", "Ping", Answering(3));
    // Made under handler 1 like first, which still lives, so forgetting this one must not drop
    // that handler.
    H().Release(gone);
    H().ForgetDeadObjects();
    // Made after the clean-up, to show that the newest handler, 3, survived although no instance
    // was using it yet.
    VokObject third = H().NewInstance("FixtureGadget");
    EXPECT_EQ(ping(first), 1);
    EXPECT_EQ(ping(second), 2);
    EXPECT_EQ(ping(third), 3);
    H().Release(first);
    // Nothing alive uses handler 1 any more; dropping it must not disturb the handlers of second
    // and third.
    H().ForgetDeadObjects();
    EXPECT_EQ(ping(second), 2);
    EXPECT_EQ(ping(third), 3);
    H().SetClassEventHandler("FixtureGadget", "Ping", {});
    H().Release(second);
    H().Release(third);
    H().ForgetDeadObjects();
    // With every earlier instance forgotten, the removal still stands: no older handler comes back
    // for a new instance.
    VokObject later = H().NewInstance("FixtureGadget");
    EXPECT_EQ(ping(later), kNoHandler);
    H().Release(later);
}

TEST_F(HostControlInput, CalendarBelowFiveFiveFindsAClassHandlerOfMouseExit) {
    host::HostConfig config;
    config.version = 5.0;
    // Builds the host directly, because Start would load the fixture plug-in in place of the
    // calendar.
    host_.reset();
    host_ = std::make_unique<host::Host>(config);
    H().LoadPlugin(PluginPath("VokCalCtrl"));
    // Has to come before NewInstance, since a class handler reaches only instances made after it.
    H().SetClassEventHandler("CalendarControl", "MouseExit", Answering(0));
    VokObject calendar = H().NewInstance("CalendarControl");
    ASSERT_NE(calendar, nullptr);
    H().OpenControl(calendar);
    EXPECT_TRUE(H().MouseExitControl(calendar));
    ASSERT_EQ(H().RaisedEvents().size(), 1u);
    EXPECT_EQ(H().RaisedEvents()[0].name, "MouseExit");
    EXPECT_EQ(H().RaisedEvents()[0].control, H().IdOf(calendar));
    H().Release(calendar);
}

}  // namespace
}  // namespace vok::test
