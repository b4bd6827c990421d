/*
 * Holds the JSON reader, writer and value class to exact results: error texts with byte offsets,
 * serialised bytes, and what typed accessors give back for a wrong type. Many reader cases go
 * through two helpers, one that insists on rejection and hands back the error, and one that parses
 * and dumps again. An expected string in the second kind therefore checks reader and writer
 * together. The tests share no state and can run in any order.
 */
#include "cli/json/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qx::plugin::json;

namespace {

struct BadText {
    std::string text;
    std::string error;
};

// Uses EXPECT because a gtest ASSERT cannot appear in a function that returns a value. If the text
// is accepted after all, the failure is recorded and the caller still compares whatever error
// holds.
std::string errorOf(std::string_view text)
{
    std::string error;
    EXPECT_FALSE(parse(text, &error).has_value()) << text;
    return error;
}

std::string roundTrip(std::string_view text)
{
    std::optional<Value> value = parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    // A rejected text has already been recorded as a failure above; the empty string only avoids
    // dereferencing an empty optional.
    return value ? dump(*value) : std::string();
}

}  // namespace

TEST(JsonReader, ReportsTheFirstErrorWithItsOffset)
{
    const std::string deep66 = std::string(66, '[') + std::string(66, ']');
    // Offsets count bytes from zero, but their anchor differs by error. A misspelt literal such as
    // tru reports its start, 0, while 1e400 reports the end of the number, 5. A bad character
    // inside a string is reported one past itself: the tab in the control character case is byte
    // 2, the offset 3. An escape with fewer than four characters left reports where its digits
    // begin.
    const std::vector<BadText> cases = {
        {"", "unexpected character at 0"},
        {"   ", "unexpected character at 3"},
        {"[1,2", "expected , or ] at 4"},
        {"[1,]", "unexpected character at 3"},
        {"[1 2]", "expected , or ] at 3"},
        {"{\"a\" 1}", "expected : at 5"},
        {"{,}", "expected a key at 1"},
        {"{\"a\":1,}", "expected a key at 7"},
        {"{\"a\":1 \"b\":2}", "expected , or } at 7"},
        {"{\"a\":1", "expected , or } at 6"},
        {"12 x", "trailing characters at 3"},
        {"truex", "trailing characters at 4"},
        {"tru", "unexpected character at 0"},
        {"nul", "unexpected character at 0"},
        {"fals", "unexpected character at 0"},
        {"\xEF\xBB\xBF{}", "unexpected character at 0"},
        {"// c\n{}", "unexpected character at 0"},
        {"1e400", "bad number at 5"},
        {"1e999", "bad number at 5"},
        {"1-2", "bad number at 3"},
        {"-", "bad number at 1"},
        {"1e", "bad number at 2"},
        {"-x", "bad number at 1"},
        {"\"abc", "unterminated string at 4"},
        {"\"a\tb\"", "control character in string at 3"},
        {"\"a\\", "unterminated escape at 3"},
        {"\"\\x\"", "bad escape at 3"},
        {"\"\\u12\"", "bad \\u escape at 3"},
        {"\"\\u12g4\"", "bad \\u escape at 6"},
        {"\"\\ud83d\\u0041\"", "bad surrogate pair at 13"},
        {"\"\\ud83d\\u00\"", "bad surrogate pair at 9"},
        {"\"\\ud83d\\uzzzz\"", "bad surrogate pair at 10"},
        {deep66, "nested too deep at 65"},
        {"{\"a\":[1,{\"b\":}]}", "unexpected character at 13"},
    };
    for (const BadText& c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << "text: " << c.text;
}

TEST(JsonReader, AcceptsValidTexts)
{
    EXPECT_EQ(roundTrip(" \t\r\n{ \"k\" : [ 1 , true , null , \"s\" ] } \n"), "{\"k\":[1,true,null,\"s\"]}");
    EXPECT_EQ(roundTrip("[]"), "[]");
    EXPECT_EQ(roundTrip("{}"), "{}");
    // The reader takes number forms outside the JSON grammar: a leading zero, and no digit before
    // or after the point. The dump writes the value rather than the source text, so these come
    // back in another spelling.
    EXPECT_EQ(roundTrip("012"), "12");
    EXPECT_EQ(roundTrip("-.5"), "-0.5");
    EXPECT_EQ(roundTrip("1.e3"), "1000");
    EXPECT_EQ(roundTrip("-0"), "0");
    EXPECT_EQ(roundTrip("false"), "false");

    // Together with the 66-bracket case above this fixes the limit: 65 nested arrays pass, and the
    // 66th bracket, at offset 65, fails.
    const std::string deep65 = std::string(65, '[') + std::string(65, ']');
    EXPECT_TRUE(parse(deep65).has_value());

    std::optional<Value> minusZero = parse("-0");
    ASSERT_TRUE(minusZero);
    // The dump of -0 is plain 0 and -0.0 compares equal to 0.0, so only the sign bit shows that
    // the reader kept the sign.
    EXPECT_TRUE(std::signbit(minusZero->asNumber()));
}

TEST(JsonReader, ObjectKeysAreOrderedAndTheLastDuplicateWins)
{
    // Three members go in and two remain: the second b replaces 1 with 3. The dump follows key
    // order, so a comes first although b was read first.
    std::optional<Value> value = parse("{\"b\":1,\"a\":2,\"b\":3}");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->asObject().size(), 2u);
    EXPECT_EQ(value->get("a").asInt(), 2);
    EXPECT_EQ(value->get("b").asInt(), 3);
    EXPECT_EQ(dump(*value), "{\"a\":2,\"b\":3}");

    // Byte order: a key before its extensions, unsigned bytes after ASCII.
    EXPECT_EQ(roundTrip("{\"\xC3\xA9\":1,\"ab\":2,\"a\":3,\"B\":4}"), "{\"B\":4,\"a\":3,\"ab\":2,\"\xC3\xA9\":1}");
}

TEST(JsonReader, DecodesEscapesAndSurrogates)
{
    struct Case {
        std::string text;
        std::string bytes;
    };
    // A surrogate without a partner becomes U+FFFD and the text after it is kept, whereas a high
    // surrogate followed by an escape that is not a low one is an error. A raw malformed byte
    // passes through the reader unchanged. The pair d83d, de00 gives 0x10000 + 0xF400 + 0x200 =
    // U+1F600.
    const std::vector<Case> cases = {
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"\"\\ud83d\"", "\xEF\xBF\xBD"},
        {"\"\\ude00\"", "\xEF\xBF\xBD"},
        {"\"\\ud83dx\"", "\xEF\xBF\xBDx"},
        {"\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"", "\"/\\\b\f\n\r\t"},
        {"\"\\u00e9\\u4E2D\"", "\xC3\xA9\xE4\xB8\xAD"},
        {"\"\\u0000\"", std::string(1, '\0')},
        {"\"\xE4\"", "\xE4"},
    };
    for (const Case& c : cases) {
        std::optional<Value> value = parse(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->asString(), c.bytes) << c.text;
    }
}

TEST(JsonWriter, WritesNumbersCompactly)
{
    struct Case {
        double number;
        std::string text;
    };
    // Fractions get up to 17 significant digits, which is why 0.1 shows its rounding. Whole
    // numbers of 16 digits stay plain, while 1e20 takes an exponent. Negative zero loses its sign.
    const std::vector<Case> cases = {
        {0.5, "0.5"},
        {0.1, "0.10000000000000001"},
        {1e15, "1000000000000000"},
        {1e20, "1e+20"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1234567890123456"},
        {-42, "-42"},
        {-0.0, "0"},
        {999999999999999.0, "999999999999999"},
        {-1.5, "-1.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dump(Value(c.number)), c.text) << c.number;
}

TEST(JsonWriter, EscapesStringsAndRepairsBadUtf8)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"A\xFF"
         "B",
         "\"A\xEF\xBF\xBD"
         "B\""},
        {"\x01", "\"\\u0001\""},
        {"\b\f", "\"\\u0008\\u000c\""},
        {"\t\n\r\"\\", "\"\\t\\n\\r\\\"\\\\\""},
        {"/\x7F", "\"/\x7F\""},
        {"\xE4\xB8\xAD\xF0\x9F\x98\x80", "\"\xE4\xB8\xAD\xF0\x9F\x98\x80\""},
        {"\xE0\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},            // overlong
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},            // surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // above U+10FFFF
        {"\xE4\xB8", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                             // cut short
        {"\xC3(", "\"\xEF\xBF\xBD(\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escape(c.bytes), c.text);
}

TEST(JsonValue, AccessorsFallBackToSharedDefaults)
{
    const Value number(3.0);
    const Value& missing = number.get("a").get("b").get("c");
    EXPECT_TRUE(missing.isNull());
    // Equal addresses prove that a failed lookup returns one shared null, not something inside the
    // temporary it was called on.
    EXPECT_EQ(&missing, &Value().get("x"));
    EXPECT_EQ(missing.asString(), "");
    EXPECT_TRUE(missing.asArray().empty());
    EXPECT_TRUE(missing.asObject().empty());
    EXPECT_FALSE(number.contains("a"));
    // A member holding null counts as present, a difference that get alone cannot show.
    EXPECT_TRUE(Value(Object{{"a", Value()}}).contains("a"));

    // A value of another type is not converted; the caller's fallback, or zero, comes back
    // instead.
    EXPECT_EQ(Value("s").asInt(7), 7);
    EXPECT_EQ(Value(true).asNumber(), 0);
    EXPECT_TRUE(Value(3.0).asBool(true));
    EXPECT_EQ(Value(-2.9).asInt(), -2);
    EXPECT_EQ(Value(2.9).asInt(), 2);
}

TEST(JsonValue, AsIntClampsOutOfRangeNumbers)
{
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(Value(1e300).asInt(), max);
    EXPECT_EQ(Value(-1e300).asInt(), min);
    // This is 2^63, one above the largest int64. Casting it directly would be undefined, so the
    // range test has to come before the cast.
    EXPECT_EQ(Value(9223372036854775808.0).asInt(), max);
    EXPECT_EQ(Value(-9223372036854775808.0).asInt(), min);
    EXPECT_EQ(Value(std::nan("")).asInt(-5), -5);
    // 2^53 + 1 has no double, so the literal is already rounded to 9007199254740992 before Value
    // receives it.
    EXPECT_EQ(Value(9007199254740993.0).asInt(), 9007199254740992);
}

TEST(JsonValue, CopiesShareTheirContainers)
{
    const Value array(Array{Value(1), Value(2)});
    const Value copy = array;
    EXPECT_EQ(&array.asArray(), &copy.asArray());
    const Value object(Object{{"k", array}});
    const Value objectCopy = object;
    EXPECT_EQ(&object.asObject(), &objectCopy.asObject());
}

TEST(JsonRoundTrip, LargeInputs)
{
    // A wide array of many members and a long string survive a round trip unchanged.
    std::string text = "[";
    for (int i = 0; i < 200000; ++i) {
        if (i)
            text += ',';
        // Keys are in byte order and there are no spaces, because the dump would otherwise differ
        // from the input.
        text += "{\"id\":" + std::to_string(i) + ",\"name\":\"item " + std::to_string(i) + "\"}";
    }
    text += "]";
    EXPECT_EQ(roundTrip(text), text);

    const std::string longString = "\"" + std::string(8 << 20, 'x') + "\"";
    EXPECT_EQ(roundTrip(longString), longString);

    // The deepest accepted document, with members at every level.
    std::string deep;
    for (int i = 0; i < 63; ++i)
        deep += "{\"a\":";
    deep += "[1]";
    for (int i = 0; i < 63; ++i)
        deep += "}";
    EXPECT_EQ(roundTrip(deep), deep);
}

TEST(JsonRoundTrip, ReaderSurvivesEveryPrefixOfADocument)
{
    const std::string text = "{\"a\":[1,-2.5e3,\"\\ud83d\\ude00\\n\"],\"b\":{\"c\":null,\"d\":true}}";
    ASSERT_TRUE(parse(text));
    // The closing brace of the outer object is the last byte, so every shorter prefix, the empty
    // one included, is incomplete.
    for (std::size_t n = 0; n < text.size(); ++n) {
        std::string error;
        EXPECT_FALSE(parse(text.substr(0, n), &error)) << n;
        EXPECT_NE(error.find(" at "), std::string::npos) << n;
    }
}
