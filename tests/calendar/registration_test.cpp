// VokCalCtrl's registration as the host receives it from the built library:
// the order, every field of the control and class records, and the services
// it looks up at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

// The word a property record carries in place of an accessor when the host is to reach the field
// itself. The property test compares getters and setters with it to tell the host's own access
// from the plug-in's entry points.
void *const kStandard = VOK_PROPERTY_BY_OFFSET;

// SetUp starts a host with the default settings before each test. A test that needs other settings
// calls StartCalendar again with its own config, as the Str fallback test does.
class CalendarRegistration : public CalendarTest {
protected:
    void SetUp() override { StartCalendar(); }
    // ASSERT_NE can't stand in this function, since it returns without a value and so works only
    // where the return type is void.
    const ControlDefinition &Control() {
        const host::RegisteredClass *c = H().FindClass("CalendarControl");
        EXPECT_NE(c, nullptr);
        return *c->controlDefinition;
    }
};

// ---- Order and version gates -------------------------------------------------------------

struct HostCase {
    // The label becomes the last part of the test's name, where GoogleTest accepts letters, digits
    // and underscores, hence V3_9 and not 3.9.
    const char *label;
    double version;
    // False takes the version service away from the host altogether, which is a different case
    // from a service that answers with a low number.
    bool offersVersion;
};

// Derives from CalendarTest and not from CalendarRegistration, whose SetUp would start a default
// host before the test has set the version.
class CalendarOnEveryHost : public CalendarTest, public ::testing::WithParamInterface<HostCase> {};

// No version gate: the class, then the control, whatever the host says.
TEST_P(CalendarOnEveryHost, RegistersDateDictionaryThenCalendarControl) {
    host::HostConfig config;
    config.version = GetParam().version;
    config.offersGetRBVersion = GetParam().offersVersion;
    StartCalendar(config);
    // An ASSERT, because the next line indexes the first plug-in and must not run on an empty
    // list.
    ASSERT_EQ(H().plugins().size(), 1u);
    // The plug-in must announce 5 in each case, on the 3.9 host as on the 6.0 one and on the host
    // that offers no version.
    EXPECT_EQ(H().plugins()[0].announcedVersion, 5);
    std::vector<std::string> log;
    for (const auto &e : H().registrationLog()) log.push_back(e.kind + " " + e.text);
    // Comparing the whole log pins the order and also rules out a further or repeated
    // registration. Each entry is the kind, a space and the text.
    EXPECT_EQ(log, (std::vector<std::string>{"class DateDictionary", "control CalendarControl"}));
    EXPECT_TRUE(H().methods().empty());
    EXPECT_TRUE(H().interfaces().empty());
    EXPECT_EQ(H().FindClass("CalendarControl")->dataOffset, H().ObjectDataOffset());
    EXPECT_EQ(H().FindClass("DateDictionary")->dataOffset, H().ObjectDataOffset());
    EXPECT_TRUE(H().violations().empty());
}

INSTANTIATE_TEST_SUITE_P(Hosts, CalendarOnEveryHost,
                         ::testing::Values(HostCase{"NoVersionService", 0.0, false},
                                           HostCase{"V3_9", 3.9, true}, HostCase{"V5_0", 5.0, true},
                                           HostCase{"V5_2", 5.2, true}, HostCase{"V5_5", 5.5, true},
                                           HostCase{"V6_0", 6.0, true}),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- The control record --------------------------------------------------------------------

TEST_F(CalendarRegistration, ControlRecordHoldsItsSizesFlagsAndCounts) {
    const ControlDefinition &d = Control();
    EXPECT_EQ(d.version, 5);
    EXPECT_STREQ(d.name, "CalendarControl");
    // 104 bytes of fixed fields and 42 day cells, then handles and entry
    // points that widen with the pointer: 408 bytes on the 32-bit build.
    const int32_t pointer = static_cast<int32_t>(sizeof(void *));
    EXPECT_EQ(d.dataSize, 288 + 30 * pointer);
    // The literal checks the formula itself where pointers have 4 bytes: 288 + 30 * 4 = 408. With
    // 8-byte pointers the line above expects 288 + 240 = 528.
    if (pointer == 4) {
        EXPECT_EQ(d.dataSize, 408);
    }
    EXPECT_EQ(d.flags, 80u);
    EXPECT_EQ(d.hostWord1, 128);
    EXPECT_EQ(d.hostWord2, 128);
    // The default size fits the pictures that the paint tests expect plus a one-pixel frame: 1 +
    // 133 + 1 = 135 across, and 1 + 31 + 110 + 1 = 143 down. A change to either size has to keep
    // the two in step.
    EXPECT_EQ(d.defaultWidth, 135);
    EXPECT_EQ(d.defaultHeight, 143);
    EXPECT_EQ(d.propertyCount, 39);
    EXPECT_EQ(d.methodCount, 2);
    EXPECT_EQ(d.eventCount, 7);
    // This is the offset in the plug-in's own record, compared with ClassDataOffset. The test over
    // the host versions looks at the offset in the host's class entry instead and compares that
    // with ObjectDataOffset.
    EXPECT_EQ(d.dataOffset, H().ClassDataOffset());
    // An ASSERT, since the lines below index two entries.
    ASSERT_EQ(d.eventInstanceCount, 2);
    EXPECT_STREQ(d.eventInstances[0].name, "MouseMove");
    EXPECT_STREQ(d.eventInstances[1].name, "MouseExit");
    EXPECT_NE(d.eventInstances[0].function, nullptr);
    EXPECT_NE(d.eventInstances[1].function, nullptr);
    // Two names bound to the same function would pass both null checks, so the difference is
    // checked as well.
    EXPECT_NE(d.eventInstances[0].function, d.eventInstances[1].function);
    EXPECT_EQ(d.reserved[0], 0);
    EXPECT_EQ(d.reserved[1], 0);
}

TEST_F(CalendarRegistration, BehaviourFillsSlotsOneToFourTenElevenAndThirteen) {
    const ControlBehaviour *b = Control().behaviour;
    ASSERT_NE(b, nullptr);
    // Viewing the record as an array of pointers lets the test address entry points by number,
    // including the ones that must stay empty. This works only while the record consists of
    // pointer-sized members, and the count of 20 below guards its size.
    void *const *slots = reinterpret_cast<void *const *>(b);
    const size_t slotCount = sizeof(ControlBehaviour) / sizeof(void *);
    ASSERT_EQ(slotCount, 20u);
    const std::vector<size_t> used = {1, 2, 3, 4, 10, 11, 13};
    // Slots are numbered from 1, as in the test's name, so slot 10 is slots[9].
    for (size_t slot = 1; slot <= slotCount; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const bool isUsed = std::find(used.begin(), used.end(), slot) != used.end();
        // Checks both directions: slot 4 must be filled and slot 5 must be null, so an entry point
        // added to an unlisted slot fails too.
        EXPECT_EQ(slots[slot - 1] != nullptr, isUsed);
    }
}

// One expected property record. The position in kProperties counts as well, because the test
// compares row k with the control's property k.
struct PropertyRow {
    const char *group;  // null: no group
    const char *name;
    const char *type;
    uint32_t flags;
    // True expects kStandard, false an entry point of the plug-in. The two can differ in one row:
    // FirstDayOfWeek is read straight from its field, but its setter belongs to the plug-in, and
    // setting it after a paint redraws the header and grid.
    bool standardGetter;
    bool standardSetter;
    // Rows with at least one standard accessor give the number the record must carry, such as 48
    // for InitMinYear. Rows where both accessors are the plug-in's own expect 0.
    int32_t parameter;
    // An empty list expects a label count of 0 and a null pointer, not a pointer to an empty
    // array.
    std::vector<std::string> labels;
};

// The order follows the property's values: 0 is Sunday and 6 is Saturday, the numbering that
// WeekdayOf in the reference calendar uses too.
const std::vector<std::string> kWeekdayLabels = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};

// clang-format off
const std::vector<PropertyRow> kProperties = {
    {"Initial Settings", "InitMinYear",          "Integer", 1, true,  true,  48, {}},
    {"Initial Settings", "InitMinMonth",         "Integer", 1, true,  true,  52, {}},
    {"Initial Settings", "InitMinDay",           "Integer", 1, true,  true,  56, {}},
    {"Initial Settings", "InitMaxYear",          "Integer", 1, true,  true,  72, {}},
    {"Initial Settings", "InitMaxMonth",         "Integer", 1, true,  true,  76, {}},
    {"Initial Settings", "InitMaxDay",           "Integer", 1, true,  true,  80, {}},
    {"Initial Settings", "InitSelectedYear",     "Integer", 1, true,  true,  60, {}},
    {"Initial Settings", "InitSelectedMonth",    "Integer", 1, true,  true,  64, {}},
    {"Initial Settings", "InitSelectedDay",      "Integer", 1, true,  true,  68, {}},
    {"Localization",     "FirstDayOfWeek",       "Integer", 0, true,  false,  0, kWeekdayLabels},
    {"Localization",     "AutoLocalize",         "Boolean", 0, true,  false, 27, {}},
    {"Appearance",       "DrawOutOfBounds",      "Boolean", 0, true,  false, 19, {}},
    {"Appearance",       "UseBackColor",         "Boolean", 0, true,  false, 16, {}},
    {"Appearance",       "BackColor",            "Color",   0, true,  false,  4, {}},
    {"Appearance",       "DrawFrame",            "Boolean", 0, true,  false, 17, {}},
    {"Appearance",       "MarkStyle",            "Integer", 1, true,  true,  84, {"Red Under Mark", "Bold"}},
    {"Behavior",         "ClickableOutOfBounds", "Boolean", 0, true,  true,  20, {}},
    {"Behavior",         "HideYearArrows",       "Boolean", 0, true,  true,  21, {}},
    {"Special Days",     "SundayEnabled",        "Boolean", 1, true,  true,  28, {}},
    {"Special Days",     "MondayEnabled",        "Boolean", 1, true,  true,  29, {}},
    {"Special Days",     "TuesdayEnabled",       "Boolean", 1, true,  true,  30, {}},
    {"Special Days",     "WednesdayEnabled",     "Boolean", 1, true,  true,  31, {}},
    {"Special Days",     "ThursdayEnabled",      "Boolean", 1, true,  true,  32, {}},
    {"Special Days",     "FridayEnabled",        "Boolean", 1, true,  true,  33, {}},
    {"Special Days",     "SaturdayEnabled",      "Boolean", 1, true,  true,  34, {}},
    {"Special Days",     "SundaySpecial",        "Boolean", 1, true,  true,  35, {}},
    {"Special Days",     "MondaySpecial",        "Boolean", 1, true,  true,  36, {}},
    {"Special Days",     "TuesdaySpecial",       "Boolean", 1, true,  true,  37, {}},
    {"Special Days",     "WednesdaySpecial",     "Boolean", 1, true,  true,  38, {}},
    {"Special Days",     "ThursdaySpecial",      "Boolean", 1, true,  true,  39, {}},
    {"Special Days",     "FridaySpecial",        "Boolean", 1, true,  true,  40, {}},
    {"Special Days",     "SaturdaySpecial",      "Boolean", 1, true,  true,  41, {}},
    {"Special Days",     "SpecialWDayStyle",     "Integer", 1, true,  true,  44, {"Days", "DayHeaders", "Both"}},
    {nullptr,            "MinDate",              "Date",    2, false, false,  0, {}},
    {nullptr,            "MaxDate",              "Date",    2, false, false,  0, {}},
    {nullptr,            "SelectedDate",         "Date",    2, false, false,  0, {}},
    {nullptr,            "CancelEventAction",    "Boolean", 2, true,  true, 100, {}},
    {nullptr,            "SpecialDays",          "DateDictionary", 2, false, false, 0, {}},
    {nullptr,            "MarkedDays",           "DateDictionary", 2, false, false, 0, {}},
};
// clang-format on

std::string Text(const char *s) { return s != nullptr ? std::string(s) : std::string("<null>"); }

TEST_F(CalendarRegistration, ThirtyNinePropertiesInOrderWithTheirAccessorsAndLabels) {
    const ControlDefinition &d = Control();
    // Has to stop the test on a mismatch, because the loop takes its bound from kProperties and
    // would otherwise read past the end of a shorter property array.
    ASSERT_EQ(d.propertyCount, static_cast<int32_t>(kProperties.size()));
    for (size_t k = 0; k < kProperties.size(); ++k) {
        const PropertyRow &want = kProperties[k];
        const PropertyDefinition &p = d.properties[k];
        // Names the row in each failure, counted from 1: the tenth row reports as "10
        // FirstDayOfWeek".
        SCOPED_TRACE(std::to_string(k + 1) + " " + want.name);
        // EXPECT_EQ on two char pointers would compare addresses. Text turns both into strings and
        // a null into "<null>", so a property without a group, such as MinDate, doesn't match one
        // whose group is an empty string.
        EXPECT_EQ(Text(p.group), Text(want.group));
        EXPECT_EQ(Text(p.name), want.name);
        EXPECT_EQ(Text(p.type), want.type);
        EXPECT_EQ(p.flags, want.flags);
        // Own accessors are entry points of the plug-in: neither null nor the
        // all-bits-set word of the host's own.
        EXPECT_EQ(p.getter == kStandard, want.standardGetter);
        EXPECT_EQ(p.setter == kStandard, want.standardSetter);
        EXPECT_NE(p.getter, nullptr);
        EXPECT_NE(p.setter, nullptr);
        EXPECT_EQ(p.parameter, want.parameter);
        EXPECT_EQ(p.reserved, 0);
        // The copy of the labels below trusts labelCount for its range, so a wrong count must end
        // the test first.
        ASSERT_EQ(p.labelCount, static_cast<int32_t>(want.labels.size()));
        if (want.labels.empty()) {
            EXPECT_EQ(p.labels, nullptr);
        } else {
            ASSERT_NE(p.labels, nullptr);
            // Building strings from the char pointers makes the comparison below go by text.
            std::vector<std::string> labels(p.labels, p.labels + p.labelCount);
            EXPECT_EQ(labels, want.labels);
        }
    }
    // The host took them under the same names and types.
    const auto &registered = H().FindClass("CalendarControl")->properties;
    // Guards the indexing of the host's list in the loop that follows.
    ASSERT_EQ(registered.size(), kProperties.size());
    for (size_t k = 0; k < kProperties.size(); ++k) {
        EXPECT_EQ(registered[k].name, kProperties[k].name);
        EXPECT_EQ(registered[k].type, kProperties[k].type);
    }
}

TEST_F(CalendarRegistration, SevenEventsInOrderWithTokensFilledByTheHost) {
    const ControlDefinition &d = Control();
    // The declarations are compared as whole strings, so a changed parameter name, type or space
    // fails as much as a missing event does.
    const std::vector<std::string> expected = {
        "SelectedChanged",
        "YearFieldClicked",
        "MouseExit",
        "DayClicked(day as Integer,month as Integer,year as Integer,weekDay as Integer)",
        "DayDoubleClicked(day as Integer,month as Integer,year as Integer,weekDay as Integer)",
        "MouseDown(x as Integer,y as Integer)",
        "QueryDayEnabled(day as Integer,month as Integer,year as Integer) as Boolean",
    };
    ASSERT_EQ(d.eventCount, 7);
    std::vector<std::string> declarations;
    std::vector<intptr_t> tokens;
    for (int32_t k = 0; k < d.eventCount; ++k) {
        declarations.push_back(Text(d.events[k].declaration));
        // The token is read from the plug-in's own event record, where registration has to leave
        // the host's value.
        tokens.push_back(d.events[k].eventToken);
    }
    EXPECT_EQ(declarations, expected);
    std::vector<intptr_t> hostTokens;
    for (const auto &e : H().FindClass("CalendarControl")->events) hostTokens.push_back(e.token);
    // Equal lists in equal order show that each event got its own token and not a neighbour's.
    EXPECT_EQ(tokens, hostTokens);
    for (size_t k = 0; k < tokens.size(); ++k) {
        EXPECT_NE(tokens[k], 0) << k;
        // Comparing each token with those before it covers all 21 pairs of the seven events. Two
        // events with one token couldn't be told apart.
        for (size_t j = 0; j < k; ++j) EXPECT_NE(tokens[k], tokens[j]);
    }
}

TEST_F(CalendarRegistration, DayNameAndMonthNameAreAssignableMethods) {
    const ControlDefinition &d = Control();
    ASSERT_EQ(d.methodCount, 2);
    EXPECT_STREQ(d.methods[0].declaration, "DayName(dayNo as Integer) as String");
    EXPECT_STREQ(d.methods[1].declaration, "MonthName(monthNo as Integer) as String");
    for (int k = 0; k < 2; ++k) {
        // A method that can be assigned to carries a second entry point in setter. Both must be
        // there and must differ, in contrast to the DateDictionary methods, whose setter must be
        // null.
        EXPECT_NE(d.methods[k].function, nullptr);
        EXPECT_NE(d.methods[k].setter, nullptr);
        EXPECT_NE(d.methods[k].function, d.methods[k].setter);
    }
}

// ---- The class record ---------------------------------------------------------------------

TEST_F(CalendarRegistration, DateDictionaryRecordHoldsOneTableReferenceAndNineMethods) {
    const host::RegisteredClass *c = H().FindClass("DateDictionary");
    ASSERT_NE(c, nullptr);
    // Checked before classDefinition is read, since the control's test takes its record from
    // controlDefinition instead.
    ASSERT_FALSE(c->isControl);
    const ClassDefinition &d = *c->classDefinition;
    EXPECT_EQ(d.version, 5);
    EXPECT_STREQ(d.name, "DateDictionary");
    EXPECT_EQ(d.superName, nullptr);
    // An instance holds a single pointer, so the expected size follows the build: 4 bytes on 32
    // bits and 8 on 64.
    EXPECT_EQ(d.dataSize, static_cast<int32_t>(sizeof(void *)));
    EXPECT_EQ(d.dataOffset, H().ClassDataOffset());
    EXPECT_NE(d.constructor, nullptr);
    EXPECT_NE(d.destructor, nullptr);
    EXPECT_EQ(d.properties, nullptr);
    EXPECT_EQ(d.propertyCount, 0);
    EXPECT_EQ(d.events, nullptr);
    EXPECT_EQ(d.eventCount, 0);
    for (intptr_t word : d.reserved) EXPECT_EQ(word, 0);
    // Each overload is an entry of its own under a shared name: one constructor, two Add, three
    // Item, two Remove and one Count make nine. The order is part of the check.
    const std::vector<std::string> expected = {
        "DateDictionary()",
        "Add(data as Variant,day as Date)",
        "Add(data as Variant,day as Integer,month as Integer,year as Integer)",
        "Item(day as Date) as Variant",
        "Item(day as Integer,month as Integer,year as Integer) as Variant",
        "Item(index as Integer) as Variant",
        "Remove(day as Date)",
        "Remove(day as Integer,month as Integer,year as Integer)",
        "Count() as Integer",
    };
    ASSERT_EQ(d.methodCount, 9);
    std::vector<std::string> declarations;
    for (int32_t k = 0; k < d.methodCount; ++k) {
        declarations.push_back(Text(d.methods[k].declaration));
        EXPECT_NE(d.methods[k].function, nullptr) << k;
        // None of these methods can be assigned to, Item included, so entries are stored through
        // Add.
        EXPECT_EQ(d.methods[k].setter, nullptr) << k;
    }
    EXPECT_EQ(declarations, expected);
}

// ---- Services looked up at once ------------------------------------------------------------

const std::vector<std::string> kEagerServices = {
    "REALBuildString",
    "REALLockString",
    "REALUnlockString",
    "RuntimeAddString",
    "StringDBCSChr",
    "REALUnlockObject",
    "REALLockObject",
    "dateFieldGetter",
    "dateFieldSetter",
    "graphicsForeColorSetter",
    "getFillColor",
    "RuntimeGraphicsDrawString",
    "RuntimeGraphicsStringWidth",
    "RuntimeGraphicsTextAscent",
    "graphicsBoldSetter",
    "graphicsTextSizeSetter",
    "graphicsTextSizeGetter",
    "graphicsTextFontGetter",
    "graphicsTextFontSetter",
    "RuntimeGraphicsDrawRect",
    "RuntimeGraphicsFillOval",
    "RuntimeGraphicsFillRect",
    "IsCMMClick",
    "RuntimeGraphicsDrawPicture",
    "REALSetGraphicsOrigin",
    "REALGetGraphicsOrigin",
    "getDarkBevelColor",
    "getLightBevelColor",
};

// Exactly 1 is wanted: 0 means that the service was never asked for, and 2 that its address was
// looked up again and not kept. The name is printed because the loop gives failures the same line.
void ExpectEagerLookupsOnce(const host::Host &h) {
    for (const auto &name : kEagerServices) EXPECT_EQ(h.LookupCount(name), 1) << name;
}

// The lookups are counted twice, before a control exists and after controls and a dictionary have
// been at work. A service that is looked up only at its first use fails the first count, and one
// that is looked up again fails the second.
TEST_F(CalendarRegistration, EagerServicesAreLookedUpOnceAndNeverAgain) {
    ExpectEagerLookupsOnce(H());
    // Str comes through the host's global method; the fallback is not asked.
    EXPECT_EQ(H().LookupCount("REALLoadGlobalMethod"), 1);
    EXPECT_EQ(H().LookupCount("StringStr"), 0);
    // Lazy services wait for their first use.
    EXPECT_EQ(H().LookupCount("PluginNewInstance"), 0);
    EXPECT_EQ(H().LookupCount("GetEventInstance"), 0);

    // A control's life and a dictionary's work use them all again.
    VokObject control = OpenedControl();
    // The steps from here on reach for different services: dates, both ways of switching
    // localisation, a day name, and storing and fetching a dictionary entry.
    Select(control, 2005, 3, 15);
    SetBool(control, "AutoLocalize", true);
    SetBool(control, "AutoLocalize", false);
    Name(control, "DayName", 1);
    VokObject dictionary = NewDictionary();
    Add(dictionary, Variant(1), 1, 1, 2005);
    EXPECT_NE(Item(dictionary, 1, 1, 2005), nullptr);
    // A second control brings out lookups made once per control, which a single control couldn't
    // tell from lookups made once per plug-in.
    VokObject second = OpenedControl();
    H().CloseControl(second);
    ExpectEagerLookupsOnce(H());
    EXPECT_EQ(H().LookupCount("REALLoadGlobalMethod"), 1);
    // This count and the next were 0 before the first control. They stand at 1 after two controls
    // and a dictionary, so the address found at first use is kept.
    EXPECT_EQ(H().LookupCount("PluginNewInstance"), 1);
    EXPECT_EQ(H().LookupCount("GetEventInstance"), 1);
}

TEST_F(CalendarRegistration, StrFallsBackToStringStrWithoutTheGlobalMethod) {
    host::HostConfig config;
    // The host refuses this one service. The others stay available, so the eager lookups must come
    // out as on a complete host.
    config.missingServices = {"REALLoadGlobalMethod"};
    StartCalendar(config);
    ExpectEagerLookupsOnce(H());
    // The refused request counts as a lookup too, so 1 means that the plug-in asked once, got
    // nothing and went on to StringStr without asking again.
    EXPECT_EQ(H().LookupCount("REALLoadGlobalMethod"), 1);
    EXPECT_EQ(H().LookupCount("StringStr"), 1);
}

}  // namespace
}  // namespace vok::test
