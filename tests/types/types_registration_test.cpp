// VokTypes' registration on the built library: order, class records,
// property tables and constructors, for every host version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace vok::test {
namespace {

using host::HostConfig;

// These tests load VokTypes and read back what the host recorded about it: the log for the order
// of registration, the method list, and the class records found by name. kClasses holds the
// expected tables and is compared index by index, so the order of properties and constructors
// matters as well as their content. The order test is repeated for several host versions, while
// the record tests use the default host. The last test calls the one registered method and looks
// for side effects.
class TypesRegistration : public HostTest {};

struct PropertyRecipe {
    std::string name;
    std::string type;
    // Decides whether the setter must be present or null.
    bool writable;
};

struct ClassRecipe {
    std::string name;
    // In bytes, 4 for each Integer stored: two in Point, four in Rect, one in Handle. Clone,
    // IntPtr, ToString and IntHandle add nothing, as they are computed.
    int32_t dataSize;
    std::vector<PropertyRecipe> properties;
    // Compared as exact text, so spacing and parameter names count too.
    std::vector<std::string> constructors;
};

const std::vector<ClassRecipe> kClasses = {
    {"Point",
     8,
     {{"x", "Integer", true},
      {"y", "Integer", true},
      {"Clone", "Object", false},
      {"IntPtr", "Integer", false}},
     {"Point()", "Point(x as Integer,y as Integer)"}},
    {"Rect",
     16,
     {{"Left", "Integer", true},
      {"Top", "Integer", true},
      {"Right", "Integer", true},
      {"Bottom", "Integer", true},
      {"Clone", "Object", false},
      {"IntPtr", "Integer", false}},
     {"Rect()", "Rect(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)"}},
    {"Handle",
     4,
     {{"ToString", "String", false}, {"IntHandle", "Integer", false}},
     {"Handle(Value as Integer)"}},
};

struct VersionCase {
    const char *label;
    double version;
    bool offersVersion;
};

class EveryVersion : public TypesRegistration, public ::testing::WithParamInterface<VersionCase> {};

// No version gate: one method, then the three classes, whatever the host.
TEST_P(EveryVersion, RegistersMethodThenPointRectHandle) {
    HostConfig config;
    config.version = GetParam().version;
    config.offersGetRBVersion = GetParam().offersVersion;
    StartHost(config, {"VokTypes"});
    ASSERT_EQ(H().plugins().size(), 1u);
    // The same 5 is expected from every host, be it 3.9 or 6.0: the announced version does not
    // follow the host's.
    EXPECT_EQ(H().plugins()[0].announcedVersion, 5);
    std::vector<std::pair<std::string, std::string>> log;
    for (const auto &e : H().registrationLog()) log.emplace_back(e.kind, e.text);
    // Comparing the whole log at once catches a missing, extra or misplaced entry.
    EXPECT_EQ(log,
              (std::vector<std::pair<std::string, std::string>>{{"method", "UsesCoreTypeClasses"},
                                                                {"class", "Point"},
                                                                {"class", "Rect"},
                                                                {"class", "Handle"}}));
    EXPECT_TRUE(H().interfaces().empty());
    EXPECT_TRUE(H().violations().empty());
}

INSTANTIATE_TEST_SUITE_P(Hosts, EveryVersion,
                         ::testing::Values(VersionCase{"NoVersionService", 0.0, false},
                                           VersionCase{"V3_9", 3.9, true},
                                           VersionCase{"V4_0", 4.0, true},
                                           VersionCase{"V5_2", 5.2, true},
                                           VersionCase{"V6_0", 6.0, true}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(TypesRegistration, UsesCoreTypeClassesIsAShortRecordWithoutArgumentsOrResult) {
    StartHost({"VokTypes"});
    ASSERT_EQ(H().methods().size(), 1u);
    const host::RegisteredMethod &m = H().methods()[0];
    EXPECT_EQ(m.declarationText, "UsesCoreTypeClasses");
    EXPECT_FALSE(m.longForm);
    EXPECT_NE(m.function, nullptr);
    EXPECT_EQ(m.setter, nullptr);
    EXPECT_TRUE(m.declaration.parameters.empty());
    EXPECT_TRUE(m.declaration.returnType.empty());
}

TEST_F(TypesRegistration, ClassRecordsCarryTheirPropertiesAndConstructors) {
    StartHost({"VokTypes"});
    for (const ClassRecipe &recipe : kClasses) {
        SCOPED_TRACE(recipe.name);
        const host::RegisteredClass *c = H().FindClass(recipe.name);
        ASSERT_NE(c, nullptr);
        const ClassDefinition &d = *c->classDefinition;
        EXPECT_EQ(d.version, 5);
        EXPECT_STREQ(d.name, recipe.name.c_str());
        EXPECT_EQ(d.superName, nullptr);
        EXPECT_EQ(d.dataSize, recipe.dataSize);
        // 24 holds for the default host only; one configured with another classDataOffset would
        // write that value here.
        EXPECT_EQ(d.dataOffset, 24);  // written by the host
        EXPECT_EQ(d.constructor, nullptr);
        EXPECT_EQ(d.destructor, nullptr);
        EXPECT_EQ(d.events, nullptr);
        EXPECT_EQ(d.eventCount, 0);
        for (intptr_t word : d.reserved) EXPECT_EQ(word, 0);

        // Must stop the test on a mismatch, since the loop below indexes the plug-in's array by
        // the recipe's size and could run past its end.
        ASSERT_EQ(d.propertyCount, static_cast<int32_t>(recipe.properties.size()));
        for (size_t k = 0; k < recipe.properties.size(); ++k) {
            const PropertyDefinition &p = d.properties[k];
            const PropertyRecipe &want = recipe.properties[k];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(p.group, nullptr);
            EXPECT_STREQ(p.name, want.name.c_str());
            EXPECT_STREQ(p.type, want.type.c_str());
            EXPECT_EQ(p.flags, 0u);
            EXPECT_NE(p.getter, nullptr);
            // Non-null is not enough: this marker is also non-null but is no function, and the
            // accessors of these classes must be callable entry points.
            EXPECT_NE(p.getter, VOK_PROPERTY_BY_OFFSET);
            if (want.writable) {
                EXPECT_NE(p.setter, nullptr);
                EXPECT_NE(p.setter, VOK_PROPERTY_BY_OFFSET);
            } else {
                // A null setter is what makes the property read-only.
                EXPECT_EQ(p.setter, nullptr);
            }
            EXPECT_EQ(p.parameter, 0);
            EXPECT_EQ(p.reserved, 0);
            EXPECT_EQ(p.labelCount, 0);
            EXPECT_EQ(p.labels, nullptr);
        }

        // The constructors are listed among the class's methods; the separate constructor field
        // was checked to be null above. The count must match before the array is indexed.
        ASSERT_EQ(d.methodCount, static_cast<int32_t>(recipe.constructors.size()));
        for (size_t k = 0; k < recipe.constructors.size(); ++k) {
            EXPECT_STREQ(d.methods[k].declaration, recipe.constructors[k].c_str());
            EXPECT_NE(d.methods[k].function, nullptr);
            EXPECT_EQ(d.methods[k].setter, nullptr);
        }
    }
}

TEST_F(TypesRegistration, UsesCoreTypeClassesDoesNothing) {
    StartHost({"VokTypes"});
    // Cleared after loading, so that whatever is in the list later came from the method call
    // itself.
    H().ClearServiceCalls();
    size_t objects = H().LiveObjectCount();
    host::Value result = H().Call("UsesCoreTypeClasses", {});
    EXPECT_EQ(result.kind, host::ValueKind::Nothing);
    EXPECT_TRUE(H().serviceCalls().empty());
    EXPECT_EQ(H().LiveObjectCount(), objects);
}

}  // namespace
}  // namespace vok::test
