// Declarations as plug-ins write them.
#include "vok/host/declaration.h"

#include <gtest/gtest.h>

#include "vok/host/value.h"

namespace vok::host {
namespace {

// Feeds declaration texts to ParseDeclaration and compares the parts it returns with a table, then
// lists texts it must refuse and the value kinds KindOfType gives. An absent parameter list and an
// empty one both come out as no parameters, and a missing result as an empty type name, which
// KindOfType turns into Nothing.
struct DeclarationCase {
    const char *text;
    const char *name;
    std::vector<std::pair<std::string, std::string>> parameters;
    const char *returnType;
};

class Declarations : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(Declarations, ParseIntoNameParametersAndResult) {
    const auto &c = GetParam();
    auto d = ParseDeclaration(c.text);
    // Stops here when nothing was parsed, since the lines below dereference the optional.
    ASSERT_TRUE(d.has_value()) << c.text;
    EXPECT_EQ(d->name, c.name);
    // The sizes must agree before the loop indexes both lists by the same k.
    ASSERT_EQ(d->parameters.size(), c.parameters.size());
    for (size_t k = 0; k < c.parameters.size(); ++k) {
        EXPECT_EQ(d->parameters[k].name, c.parameters[k].first);
        EXPECT_EQ(d->parameters[k].type, c.parameters[k].second);
    }
    EXPECT_EQ(d->returnType, c.returnType);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Declarations,
    ::testing::Values(
        DeclarationCase{
            "InvertPicture(p as Picture,mask as Picture,progress as IProgressHandler) as Picture",
            "InvertPicture",
            {{"p", "Picture"}, {"mask", "Picture"}, {"progress", "IProgressHandler"}},
            "Picture"},
        DeclarationCase{
            "ColorFilter(src as Picture,red as Integer,green as Integer, blue as Integer) as "
            "Picture",
            "ColorFilter",
            {{"src", "Picture"}, {"red", "Integer"}, {"green", "Integer"}, {"blue", "Integer"}},
            "Picture"},
        DeclarationCase{"PhysicalRAMQel as double", "PhysicalRAMQel", {}, "double"},
        DeclarationCase{"UsesCoreTypeClasses", "UsesCoreTypeClasses", {}, ""},
        DeclarationCase{"Point()", "Point", {}, ""},
        DeclarationCase{"OnProgress(value as Integer,total as Integer)",
                        "OnProgress",
                        {{"value", "Integer"}, {"total", "Integer"}},
                        ""}));

// Each text breaks one rule: no name, no "as", no closing bracket, no type after "as", a result
// without "as", or a comma with no parameter after it.
TEST(DeclarationErrors, MalformedTextsAreRefused) {
    for (const char *text : {"", "(x as Integer)", "F(x Integer)", "F(x as Integer", "F() as",
                             "F() Integer", "F(x as Integer,) as Integer"})
        EXPECT_FALSE(ParseDeclaration(text).has_value()) << text;
}

// Names with no kind of their own, here "string" and "Point", count as Object.
TEST(DeclarationKinds, TypeNamesMapToCallKinds) {
    EXPECT_EQ(KindOfType("Integer"), ValueKind::Integer);
    EXPECT_EQ(KindOfType("double"), ValueKind::Double);
    EXPECT_EQ(KindOfType("Color"), ValueKind::Color);
    EXPECT_EQ(KindOfType("Boolean"), ValueKind::Boolean);
    EXPECT_EQ(KindOfType("string"), ValueKind::Object);
    EXPECT_EQ(KindOfType("Point"), ValueKind::Object);
    EXPECT_EQ(KindOfType(""), ValueKind::Nothing);
}

}  // namespace
}  // namespace vok::host
