// Control property values on the command line: days, declared types, value
// labels, and the exact messages for what does not fit.
#include "calendar_values.h"

#include <gtest/gtest.h>

#include "cli_error.h"

namespace vok::test {
namespace {

using cli::ParseDate;
using cli::PropertyType;

// The position of a name is its value, Sunday 0 to Saturday 6, and the expectations below count on
// that order. The length 7 is passed separately wherever the array is used, so the two must change
// together.
const char *const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// A property as the host holds it, with a record of its own.
struct Property {
    // The definition is filled by position, so the order of the initialisers must follow the order
    // of the fields in PropertyDefinition. Leaving out the last two arguments makes a property
    // with no labels: a count of 0 and a null pointer.
    Property(const char *name, const char *type, int32_t labelCount = 0,
             const char *const *labels = nullptr)
        : definition{
              nullptr, name, type,       0,     VOK_PROPERTY_BY_OFFSET, VOK_PROPERTY_BY_OFFSET,
              0,       0,    labelCount, labels} {
        // The record repeats the name and type and points back at the definition inside the same
        // object, which is how the parser can reach both from `registered` alone.
        registered.name = name;
        registered.type = type;
        registered.definition = &definition;
    }
    // A copy's `registered.definition` would still point into the object it was copied from, and
    // would dangle once that object is gone.
    Property(const Property &) = delete;
    PropertyDefinition definition;
    host::RegisteredProperty registered;
};

// An empty optional gives false before anything is dereferenced, so a date that was wrongly
// refused shows up as a failed expectation and not as undefined behaviour.
bool SameDate(const std::optional<host::CalendarDate> &d, int32_t y, int32_t m, int32_t day) {
    return d && d->year == y && d->month == m && d->day == day;
}

// The two leap days accepted here pin both halves of the rule: 2004 is divisible by 4, and 2000 is
// a century divisible by 400. The first and last days of the four-digit range are taken as well.
TEST(CalendarValues, DatesAreRealDaysWrittenYyyyMmDd) {
    EXPECT_TRUE(SameDate(ParseDate("2005-03-31"), 2005, 3, 31));
    EXPECT_TRUE(SameDate(ParseDate("0001-01-01"), 1, 1, 1));
    EXPECT_TRUE(SameDate(ParseDate("9999-12-31"), 9999, 12, 31));
    EXPECT_TRUE(SameDate(ParseDate("2004-02-29"), 2004, 2, 29));
    EXPECT_TRUE(SameDate(ParseDate("2000-02-29"), 2000, 2, 29));
    // The first group breaks the written form, the rest the calendar. "20050-3-31" and
    // "+005-03-31" are ten characters long like a good date, so a length check alone would let
    // them through, and so would a number parser that takes signs. 1900 is divisible by 100 but
    // not by 400, so it has no 29 February. Year zero is refused unless the caller asks for it.
    for (const char *bad : {"", "nil", "2005-3-31", "05-03-31", "2005/03/31", "2005-03-31 ",
                            "+005-03-31", "2005-00-10", "2005-13-01", "2005-04-31", "2005-02-29",
                            "1900-02-29", "2005-03-00", "0000-12-25", "2005-0a-01", "20050-3-31"})
        EXPECT_FALSE(ParseDate(bad).has_value()) << bad;
}

// The second argument adds year 0 to what is taken and leaves ordinary years as they were. Without
// a year, 29 February counts as a real day, while 30 February and 31 April are still refused.
TEST(CalendarValues, YearlessDaysHaveYearZeroWhenAllowed) {
    EXPECT_TRUE(SameDate(ParseDate("0000-12-25", true), 0, 12, 25));
    EXPECT_TRUE(SameDate(ParseDate("0000-02-29", true), 0, 2, 29));
    EXPECT_TRUE(SameDate(ParseDate("2005-03-31", true), 2005, 3, 31));
    for (const char *bad : {"0000-02-30", "0000-04-31", "0000-00-01", "0000-12-32"})
        EXPECT_FALSE(ParseDate(bad, true).has_value()) << bad;
}

// Formatting does not check its input: years outside the range that ParseDate takes are printed
// too. Four digits is a minimum, so 12345 keeps all five. The sign is not counted in the padding:
// -44 gives "-0044", where a plain printf width of four would give "-044".
TEST(CalendarValues, DatesPrintWithTheYearPaddedToFourDigits) {
    EXPECT_EQ(cli::FormatDate({2005, 3, 31}), "2005-03-31");
    EXPECT_EQ(cli::FormatDate({987, 1, 2}), "0987-01-02");
    EXPECT_EQ(cli::FormatDate({0, 12, 25}), "0000-12-25");
    EXPECT_EQ(cli::FormatDate({12345, 10, 9}), "12345-10-09");
    EXPECT_EQ(cli::FormatDate({-44, 3, 15}), "-0044-03-15");
}

// A type name that is not known to the command line, such as Picture, maps to Other and is not an
// error at this point; the refusal comes later, when a value is parsed for it.
TEST(CalendarValues, TypesAreKnownByNameInAnyCase) {
    const std::pair<const char *, PropertyType> cases[] = {
        {"Integer", PropertyType::Integer}, {"integer", PropertyType::Integer},
        {"Double", PropertyType::Double},   {"Boolean", PropertyType::Boolean},
        {"Color", PropertyType::Color},     {"Date", PropertyType::Date},
        {"String", PropertyType::String},   {"DateDictionary", PropertyType::DateDictionary},
        {"Picture", PropertyType::Other},
    };
    for (const auto &[name, type] : cases) EXPECT_EQ(cli::PropertyTypeOf(name), type) << name;
}

// Labels match as whole words: neither the prefix "Sun" nor the longer "Sundays" finds Sunday. A
// property without labels gives no index for any text tried here.
TEST(CalendarValues, LabelsNameTheirIndexWithoutRegardToCase) {
    Property weekday("FirstDayOfWeek", "Integer", 7, kWeekdays);
    EXPECT_EQ(cli::LabelIndex(weekday.definition, "Sunday"), 0);
    EXPECT_EQ(cli::LabelIndex(weekday.definition, "monday"), 1);
    EXPECT_EQ(cli::LabelIndex(weekday.definition, "SATURDAY"), 6);
    EXPECT_FALSE(cli::LabelIndex(weekday.definition, "Sun").has_value());
    EXPECT_FALSE(cli::LabelIndex(weekday.definition, "Sundays").has_value());
    Property plain("InitMinYear", "Integer");
    EXPECT_FALSE(cli::LabelIndex(plain.definition, "Sunday").has_value());
}

// Parses `text` for the property; the usage message when it is refused.
std::string Refusal(const Property &p, const std::string &text) {
    // The third argument is the option as a user would type it, and the refusals below are
    // expected to begin with exactly that text. An exception of another type is not caught and
    // fails the calling test.
    try {
        cli::ParsePropertyValue(p.registered, text, "--set " + p.registered.name + "=" + text);
    } catch (const cli::CliError &error) {
        // Checking the exit code here covers each refusal compared through this helper, so the
        // tests compare just the text.
        EXPECT_EQ(error.exitCode(), 2);
        return error.what();
    }
    // This matches none of the expected messages, so a value that is wrongly accepted fails the
    // comparison and says why.
    return "(accepted)";
}

TEST(CalendarValues, ValuesAreParsedByTheDeclaredType) {
    Property weekday("FirstDayOfWeek", "Integer", 7, kWeekdays);
    Property year("InitMinYear", "Integer");
    Property frame("DrawFrame", "Boolean");
    Property color("BackColor", "Color");
    Property scale("Scale", "Double");
    Property title("Title", "String");
    const std::string where = "--set X";
    // The kind of value follows from the property's declared type and not from the look of the
    // text, so each call pairs a property with its text.
    auto parse = [&](const Property &p, const std::string &text) {
        return cli::ParsePropertyValue(p.registered, text, where);
    };
    EXPECT_EQ(parse(weekday, "3").simple.integer, 3);
    // A label stands for its index, so "friday" becomes 5, the same integer that "5" would give.
    EXPECT_EQ(parse(weekday, "friday").simple.integer, 5);
    EXPECT_EQ(parse(weekday, "9").simple.integer, 9);  // the setter decides what it takes
    EXPECT_EQ(parse(year, "-12").simple.integer, -12);
    EXPECT_EQ(parse(year, "-12").simple.kind, host::ValueKind::Integer);
    EXPECT_TRUE(parse(frame, "true").simple.boolean);
    EXPECT_FALSE(parse(frame, "false").simple.boolean);
    EXPECT_EQ(parse(frame, "false").simple.kind, host::ValueKind::Boolean);
    // Both hexadecimal prefixes are read as RRGGBB in either letter case.
    EXPECT_EQ(parse(color, "0xFF8000").simple.color(), 0xFF8000u);
    EXPECT_EQ(parse(color, "&h00ff00").simple.color(), 0x00FF00u);
    EXPECT_EQ(parse(color, "&h00ff00").simple.kind, host::ValueKind::Color);
    // 0.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(parse(scale, "0.5").simple.number, 0.5);
    EXPECT_EQ(parse(title, "a b").text, "a b");
    EXPECT_EQ(parse(title, "a b").type, PropertyType::String);
}

// A nil date keeps the type Date and leaves `date` empty. Code that uses the value must look at
// both fields to tell "no date" from a value of another type.
TEST(CalendarValues, DatesAreDaysOrNil) {
    Property min("MinDate", "Date");
    cli::PropertyValue day = cli::ParsePropertyValue(min.registered, "2005-04-02", "--set");
    EXPECT_EQ(day.type, PropertyType::Date);
    EXPECT_TRUE(SameDate(day.date, 2005, 4, 2));
    cli::PropertyValue nil = cli::ParsePropertyValue(min.registered, "nil", "--set");
    EXPECT_EQ(nil.type, PropertyType::Date);
    EXPECT_FALSE(nil.date.has_value());
}

TEST(CalendarValues, RefusalsNameTheOptionAndWhatWasExpected) {
    Property weekday("FirstDayOfWeek", "Integer", 7, kWeekdays);
    Property year("InitMinYear", "Integer");
    Property frame("DrawFrame", "Boolean");
    Property color("BackColor", "Color");
    Property min("MinDate", "Date");
    Property scale("Scale", "Double");
    Property days("SpecialDays", "DateDictionary");
    Property picture("Backdrop", "Picture");
    // With labels, the message lists them in index order after the type; the property without
    // labels gets the shorter form below.
    EXPECT_EQ(Refusal(weekday, "Funday"),
              "--set FirstDayOfWeek=Funday: not an Integer or one of Sunday, Monday, Tuesday, "
              "Wednesday, Thursday, Friday, Saturday");
    EXPECT_EQ(Refusal(year, "Sunday"), "--set InitMinYear=Sunday: not an Integer");
    EXPECT_EQ(Refusal(year, "1.5"), "--set InitMinYear=1.5: not an Integer");
    EXPECT_EQ(Refusal(frame, "yes"), "--set DrawFrame=yes: not a Boolean (true or false)");
    EXPECT_EQ(Refusal(color, "red"), "--set BackColor=red: not a Color (0xRRGGBB or &hRRGGBB)");
    EXPECT_EQ(Refusal(min, "2005-02-30"),
              "--set MinDate=2005-02-30: not a Date (YYYY-MM-DD, a real day, or nil)");
    // Days without a year are not taken for a Date property, although ParseDate can allow them,
    // and the message is the same as for a day that does not exist.
    EXPECT_EQ(Refusal(min, "0000-12-25"),
              "--set MinDate=0000-12-25: not a Date (YYYY-MM-DD, a real day, or nil)");
    EXPECT_EQ(Refusal(scale, "half"), "--set Scale=half: not a Double");
    EXPECT_EQ(Refusal(days, "x"),
              "--set SpecialDays=x: a DateDictionary cannot be given on the command line");
    // The refusal goes by the type: even "nil", which a Date takes, is refused for a Picture.
    EXPECT_EQ(Refusal(picture, "nil"),
              "--set Backdrop=nil: a Picture cannot be given on the command line");
}

// The printed forms are ones the parser takes back: lower-case true and false, and colours as 0x
// with six upper-case digits. The zero padding matters for small colours, so 0x12 prints as
// 0x000012.
TEST(CalendarValues, SimpleValuesPrintAsTheyAreTaken) {
    EXPECT_EQ(cli::FormatSimpleValue(host::Value::Int(-7)), "-7");
    EXPECT_EQ(cli::FormatSimpleValue(host::Value::Bool(true)), "true");
    EXPECT_EQ(cli::FormatSimpleValue(host::Value::Bool(false)), "false");
    EXPECT_EQ(cli::FormatSimpleValue(host::Value::Colour(0xFFFFFF)), "0xFFFFFF");
    EXPECT_EQ(cli::FormatSimpleValue(host::Value::Colour(0x12)), "0x000012");
    EXPECT_EQ(cli::FormatSimpleValue(host::Value::Dbl(2.5)), "2.5");
}

}  // namespace
}  // namespace vok::test
