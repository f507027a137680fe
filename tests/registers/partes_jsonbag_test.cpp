/*
 * Feeds JSON text to a JsonBag and compares what comes out with literals: the text written again,
 * a member's value, or the number, message and source of a thrown JsonBagError. Text enters
 * through setJSON, which replaces what the bag held, and leaves through JSON or the accessors.
 * Other tests build bags by hand with setItem and the AddNew calls, to check access rules and
 * writing apart from the parser. Bags are local, so the tests can run in any order.
 */
#include "registers/jsonbag.h"
#include "support/texto.h"

#include <gtest/gtest.h>

namespace {

QString RoundTrip(const QString& json)
{
    JsonBag b;
    b.setJSON(json);
    return b.JSON();
}

TEST(PartesJsonBag, WritesBackWhatItReads)
{
    EXPECT_EQ(RoundTrip(Q(R"({"a":1,"b":[true,null,"x"]})")), Q(R"({"a":1,"b":[true,null,"x"]})"));
    EXPECT_EQ(RoundTrip(Q(" [ 1 ,\t2 \r\n] ")), Q("[1,2]"));
    // A repeated name keeps the later value, at the end of the order.
    EXPECT_EQ(RoundTrip(Q(R"({"a":1,"b":2,"a":3})")), Q(R"({"b":2,"a":3})"));
    // Empty places between commas are skipped and not read as null, so this text holds two items.
    EXPECT_EQ(RoundTrip(Q("[,1,,2,]")), Q("[1,2]"));
    EXPECT_EQ(RoundTrip(Q("[TRUE,Null,fALSE]")), Q("[true,null,false]"));
    EXPECT_EQ(RoundTrip(Q("{}")), Q("{}"));
    EXPECT_EQ(RoundTrip(Q("[[],{}]")), Q("[[],{}]"));
    // The value is kept, not its spelling: 1.5e3 is 1.5 times 1000 and is written as 1500.
    EXPECT_EQ(RoundTrip(Q("[1.5e3,-0.25]")), Q("[1500,-0.25]"));
    EXPECT_EQ(RoundTrip(Q(R"({"a":1 "b":2,})")), Q(R"({"a":1,"b":2})"));
}

TEST(PartesJsonBag, ReportsMalformedTextWithCodeAndPosition)
{
    struct Caso {
        const char* json;
        int codigo;
        const char* mensagem;
    };
    // Positions count from 1, so an end of text is reported one past its last character: ["abc has
    // five characters and fails at 6. Code 13 covers text that breaks the grammar; code 6 covers a
    // number that cannot be converted, such as 1e999, which is beyond the range of a double, and
    // gives the position where the number starts.
    const Caso casos[] = {
        {"{,}", 13, "Found \",\" before first item at character 2"},
        {R"({"a" 1})", 13, "Expected : at character 6"},
        {R"({"a":1])", 13, "Expected , or } at character 7"},
        {"x", 13, "Expected either { or [ at character 1"},
        {"", 13, "Expected either { or [ at character 1"},
        {"[1.2.3]", 13, "Second decimal point at character 5"},
        {"[-.5]", 13, "Digit expected at character 3"},
        {"[1e+5-2]", 13, "Second exponent sign at character 6"},
        {"[1", 13, "Ran off end of string while parsing a number"},
        {"[nul]", 13, "Bad value at character 2"},
        {R"(["\x"])", 13, "Bad string character escape at character 4"},
        {R"(["\u12G4"])", 13, "Bad string character escape at character 5"},
        {"[\"a\tb\"]", 13, "Invalid string character at 4"},
        {R"(["abc)", 13, "Expected \" at character 6"},
        {R"(["abc")", 13, "Expected \" at character 7"},
        {"{\"a\":true", 13, "Expected , or } at character 10"},
        {"{\"a\":1", 13, "Ran off end of string while parsing a number"},
        {"[-]", 6, "Number overflow or parse error at character 2"},
        {"[1e999]", 6, "Number overflow or parse error at character 2"},
    };
    for (const Caso& c : casos) {
        JsonBag b;
        try {
            b.setJSON(Q(c.json));
            ADD_FAILURE() << "no failure for " << c.json;
        } catch (const JsonBagError& e) {
            EXPECT_EQ(e.number(), c.codigo) << c.json;
            EXPECT_EQ(e.message(), Q(c.mensagem)) << c.json;
            EXPECT_EQ(e.source(), Q("JsonBag"));
        }
    }
    // An array tolerates a leading comma, while an object with one is refused in the table above.
    JsonBag b;
    b.setJSON(Q("[,1]"));
    EXPECT_EQ(b.Count(), 1);

    // Nesting: 200 levels are read; one more, or a text of a hundred thousand, is refused
    // without running the stack out.
    b.setJSON(QString(200, u'[') + QString(200, u']'));
    EXPECT_EQ(b.Count(), 1);
    // The 201st opening bracket already fails, so both lengths must report the same position.
    for (int n : {201, 100000}) {
        try {
            b.setJSON(QString(n, u'[') + QString(n, u']'));
            ADD_FAILURE() << "no failure for depth " << n;
        } catch (const JsonBagError& e) {
            EXPECT_EQ(e.number(), 13);
            EXPECT_EQ(e.message(), Q("Nesting deeper than 200 levels at character 201"));
        }
    }
}

TEST(PartesJsonBag, DecodesAndEscapesStrings)
{
    JsonBag b;
    // Escape letters are taken in capitals too: \U00e9 gives é and \N a line feed.
    b.setJSON(Q(R"(["\U00e9\N", "a\/b\"\\"])"));
    EXPECT_EQ(b.Item(1).toString(), Q("é\n"));
    EXPECT_EQ(b.Item(2).toString(), Q("a/b\"\\"));

    JsonBag o;
    // Only what needs it is escaped on writing: the slash and é stay as they are, while U+2028,
    // the tab, the quote and character 1 do not.
    o.setItem(Q("t"), QString(Q("a/b") + QChar(0x2028) + Q("\t\"é") + QChar(1)));
    EXPECT_EQ(o.JSON(), Q(R"({"t":"a/b\u2028\t\"é\u0001"})"));
}

TEST(PartesJsonBag, NumbersAsDoubleOrDecimal)
{
    JsonBag b;
    b.setJSON(Q("[0.1]"));
    EXPECT_EQ(b.Item(1).typeId(), QMetaType::Double);
    // The mode has to be set before the text is read, because the parser picks each number's type
    // as it goes.
    b.setDecimalMode(true);
    b.setJSON(Q("[0.1,{\"x\":[2.50]}]"));
    EXPECT_TRUE(b.DecimalMode());
    ASSERT_EQ(b.Item(1).typeId(), QMetaType::fromType<JsonDecimal>().id());
    EXPECT_EQ(b.Item(1).value<JsonDecimal>().toString(), Q("0.1"));
    // Children made by the parser take the parent's mode.
    EXPECT_TRUE(b.Bag(2)->DecimalMode());
    EXPECT_EQ(b.JSON(), Q("[0.1,{\"x\":[2.5]}]"));
    // A child added by hand starts in double mode even though this parent is in decimal mode.
    EXPECT_FALSE(b.AddNewObject()->DecimalMode());
}

TEST(PartesJsonBag, MemberAccessRules)
{
    JsonBag o;
    o.setJSON(Q(R"({"abc":1})"));
    EXPECT_TRUE(o.Exists(Q("abc")));
    EXPECT_FALSE(o.Exists(Q("Abc")));
    EXPECT_TRUE(o.Exists(1));
    EXPECT_FALSE(o.Exists(2));
    EXPECT_THROW(o.Item(Q("Abc")), JsonBagError);
    EXPECT_EQ(o.Name(1), Q("abc"));
    EXPECT_EQ(o.Names(), QStringList{Q("abc")});
    // An invalid QVariant is no key for reading, yet setItem on an array takes it as "append", as
    // the child bag below shows.
    try {
        o.Item(QVariant());
        ADD_FAILURE();
    } catch (const JsonBagError& e) {
        EXPECT_EQ(e.number(), 94);
    }
    // Members of an object can be looked up by position but not assigned by it.
    try {
        o.setItem(1, 5);
        ADD_FAILURE();
    } catch (const JsonBagError& e) {
        EXPECT_EQ(e.number(), 5);
    }
    try {
        o.setIsArray(true);
        ADD_FAILURE();
    } catch (const JsonBagError& e) {
        EXPECT_EQ(e.number(), 5);
        EXPECT_EQ(e.message(), Q("Cannot change IsArray setting after items have been added"));
    }
    o.Remove(Q("none"));
    o.Remove(Q("abc"));
    EXPECT_EQ(o.Count(), 0);

    JsonBag a;
    a.setJSON(Q("[1,2,3]"));
    a.setItem(3, Q("c"));
    EXPECT_EQ(a.JSON(), Q(R"([1,2,"c"])"));
    // An index past the end appends without leaving a gap: 9 on three items makes a fourth.
    a.setItem(9, 4);
    EXPECT_EQ(a.JSON(), Q(R"([1,2,"c",4])"));
    a.Remove(3);
    // After the removal above three items are left, and removing past the end is silently ignored,
    // unlike index 0 or a name.
    a.Remove(9);
    EXPECT_EQ(a.JSON(), Q("[1,2,4]"));
    EXPECT_FALSE(a.Exists(Q("x")));
    EXPECT_THROW(a.Item(Q("x")), JsonBagError);
    EXPECT_THROW(a.Name(1), JsonBagError);
    EXPECT_THROW(a.Names(), JsonBagError);
    EXPECT_THROW(a.Remove(Q("x")), JsonBagError);
    EXPECT_THROW(a.Remove(0), JsonBagError);
    EXPECT_THROW(a.setItem(0, 1), JsonBagError);

    // An empty array bag switched back to an object bag takes named members.
    JsonBag e;
    e.setIsArray(true);
    e.setIsArray(false);
    e.setItem(Q("n"), JsonBag::Null());
    EXPECT_EQ(e.JSON(), Q(R"({"n":null})"));

    // A child bag is held by reference.
    JsonBag p;
    auto filho = p.AddNewArray(Q("lista"));
    filho->setItem(QVariant(), true);
    EXPECT_EQ(p.JSON(), Q(R"({"lista":[true]})"));
    EXPECT_EQ(JsonBag::Version(), QStringList{Q("1.7")});
}

TEST(PartesJsonBag, RefusesValuesItCannotWrite)
{
    JsonBag o;
    // The date is accepted here and refused only when the text is written, with the member's name
    // opening the message.
    o.setItem(Q("d"), QDate(2024, 1, 2));
    try {
        o.JSON();
        ADD_FAILURE();
    } catch (const JsonBagError& e) {
        EXPECT_EQ(e.number(), 51);
        EXPECT_TRUE(e.message().startsWith(Q("d, unknown/unsupported type = ")));
    }
}

}  // namespace
