/*
 * Pins down the JSON reader, the writer and the Value type by comparing exact error texts, dumped
 * text and accessor results. Most tests go through parse and then dump, so they cover both
 * directions at once. Pieces feeds the reader a text in small windows and destroys what was
 * consumed, which shows that reading from a stream gives the same values and error offsets as
 * reading the whole text. The ElementTap tests watch, take or shorten parts of a document while it
 * is still being read.
 */
#include "plugin-sdk/json/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qx::plugin::json;

namespace {

struct BadText {
    std::string text;
    std::string error;
};

// Uses EXPECT, not ASSERT, so that one text that parses by mistake doesn't stop the rest of a
// table from running.
std::string errorOf(std::string_view text)
{
    std::string error;
    EXPECT_FALSE(parse(text, &error).has_value()) << text;
    return error;
}

// A failed parse is reported and gives an empty string, so the empty optional is never
// dereferenced.
std::string roundTrip(std::string_view text)
{
    std::optional<Value> value = parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? dump(*value) : std::string();
}

} // namespace

TEST(JsonReader, ReportsTheFirstErrorWithItsOffset)
{
    // One level more than the reader accepts. The 66th bracket is byte 65, which is the offset the
    // error names.
    const std::string deep66 = std::string(66, '[') + std::string(66, ']');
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
    // The reader is more lenient than the JSON grammar: leading zeros and a point without digits
    // before or after it are accepted, and the writer brings them into a plain form.
    EXPECT_EQ(roundTrip("012"), "12");
    EXPECT_EQ(roundTrip("-.5"), "-0.5");
    EXPECT_EQ(roundTrip("1.e3"), "1000");
    EXPECT_EQ(roundTrip("-0"), "0");
    EXPECT_EQ(roundTrip("false"), "false");

    const std::string deep65 = std::string(65, '[') + std::string(65, ']');
    EXPECT_TRUE(parse(deep65).has_value());

    // The sign of zero is kept in the value, although dump writes it as 0.
    std::optional<Value> minusZero = parse("-0");
    ASSERT_TRUE(minusZero);
    EXPECT_TRUE(std::signbit(minusZero->asNumber()));
}

TEST(JsonReader, ObjectKeysAreOrderedAndTheLastDuplicateWins)
{
    std::optional<Value> value = parse("{\"b\":1,\"a\":2,\"b\":3}");
    ASSERT_TRUE(value);
    // Three members were read, but the second "b" replaced the first instead of adding an entry.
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
    // The pair D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in
    // UTF-8. Half a pair on its own becomes U+FFFD and reading goes on. The raw byte E4 in the
    // last case comes through unchanged: the reader doesn't repair UTF-8, that happens when a
    // string is written.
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
    // Fractions get up to 17 significant digits, enough to read the same double back, which is why
    // 0.1 looks long. Whole numbers such as 1e15 are written as plain digits, 1e20 falls back to
    // an exponent, and negative zero loses its sign.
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
        {"\xE0\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // overlong
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // above U+10FFFF
        {"\xE4\xB8", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""}, // cut short
        {"\xC3(", "\"\xEF\xBF\xBD(\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escape(c.bytes), c.text);
}

TEST(JsonValue, AccessorsFallBackToSharedDefaults)
{
    const Value number(3.0);
    // get on a value that is no object, or has no such key, returns a null Value, so lookups can
    // be chained without a check at each step.
    const Value& missing = number.get("a").get("b").get("c");
    EXPECT_TRUE(missing.isNull());
    // The temporary Value is gone after this statement, so equal addresses also show that the
    // fallback is one shared object and not part of the value asked.
    EXPECT_EQ(&missing, &Value().get("x"));
    EXPECT_EQ(missing.asString(), "");
    EXPECT_TRUE(missing.asArray().empty());
    EXPECT_TRUE(missing.asObject().empty());
    EXPECT_FALSE(number.contains("a"));
    EXPECT_TRUE(Value(Object{{"a", Value()}}).contains("a"));

    // An accessor of the wrong kind returns its fallback and converts nothing: true doesn't become
    // 1, and 3.0 doesn't count as true by itself.
    EXPECT_EQ(Value("s").asInt(7), 7);
    EXPECT_EQ(Value(true).asNumber(), 0);
    EXPECT_TRUE(Value(3.0).asBool(true));
    // Conversion cuts toward zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(Value(-2.9).asInt(), -2);
    EXPECT_EQ(Value(2.9).asInt(), 2);
}

TEST(JsonValue, AsIntClampsOutOfRangeNumbers)
{
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(Value(1e300).asInt(), max);
    EXPECT_EQ(Value(-1e300).asInt(), min);
    // This is 2^63, one more than the largest int64, so a plain cast would be undefined. The
    // negative counterpart below fits exactly.
    EXPECT_EQ(Value(9223372036854775808.0).asInt(), max);
    EXPECT_EQ(Value(-9223372036854775808.0).asInt(), min);
    // NaN lies on neither side of the range, so it takes the fallback instead of a limit.
    EXPECT_EQ(Value(std::nan("")).asInt(-5), -5);
    // The literal is 2^53 + 1, which a double can't hold; it is already rounded to the even
    // neighbour before Value sees it.
    EXPECT_EQ(Value(9007199254740993.0).asInt(), 9007199254740992);
}

TEST(JsonValue, CopiesShareTheirContainers)
{
    const Value array(Array{Value(1), Value(2)});
    const Value copy = array;
    // Equal addresses mean that copying a Value shares the container and doesn't duplicate the
    // elements, so copying a large document stays cheap.
    EXPECT_EQ(&array.asArray(), &copy.asArray());
    const Value object(Object{{"k", array}});
    const Value objectCopy = object;
    EXPECT_EQ(&object.asObject(), &objectCopy.asObject());
}

TEST(JsonRoundTrip, LargeInputs)
{
    // A wide array of many members and a long string survive a round trip unchanged.
    std::string text = "[";
    // The text has no spaces and its keys are already in byte order, id before name. Otherwise
    // dump would write it differently and the comparison would fail.
    for (int i = 0; i < 200000; ++i) {
        if (i)
            text += ',';
        text += "{\"id\":" + std::to_string(i) + ",\"name\":\"item " + std::to_string(i) + "\"}";
    }
    text += "]";
    EXPECT_EQ(roundTrip(text), text);

    const std::string longString = "\"" + std::string(8 << 20, 'x') + "\"";
    EXPECT_EQ(roundTrip(longString), longString);

    // The deepest accepted document, with members at every level.
    std::string deep;
    // The 63 objects take depths 0 to 62 and the array depth 63, so the number inside sits at
    // depth 64, as deep as the innermost of the 65 arrays accepted above.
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
    // The outer brace closes only with the last byte, so every shorter prefix, the empty one
    // included, has to fail with an error that names an offset.
    for (std::size_t n = 0; n < text.size(); ++n) {
        std::string error;
        EXPECT_FALSE(parse(text.substr(0, n), &error)) << n;
        EXPECT_NE(error.find(" at "), std::string::npos) << n;
    }
}

namespace {

// A text made visible `step` bytes at a time; what was dropped is gone.
class Pieces final : public Source {
public:
    Pieces(std::string text, std::size_t step)
        : text_(std::move(text))
        , step_(step)
    {
    }
    // The bytes shown but not yet consumed. start_ never passes shown_ as long as advance is given
    // no more than the length of this window.
    std::string_view window() const override { return std::string_view(text_).substr(start_, shown_ - start_); }
    bool advance(std::size_t consumed) override
    {
        start_ += consumed;
        // Overwrites everything consumed so far, so a reader that still held a view into an
        // earlier window would read '#' and give a wrong result.
        std::fill(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(start_), '#');
        // The consumed bytes are counted even when nothing more can be shown; false then tells the
        // reader that the text has ended.
        if (shown_ == text_.size())
            return false;
        // The last piece may be shorter: 5 bytes with a step of 2 are shown up to 2, 4 and then 5.
        shown_ = std::min(text_.size(), shown_ + step_);
        return true;
    }

private:
    std::string text_;
    std::size_t step_;
    std::size_t start_ = 0;
    // Starts at 0, so the first window is empty and the reader must call advance before it sees a
    // byte. An empty window alone therefore doesn't mean the end.
    std::size_t shown_ = 0;
};

// error has to be a reference. Callers run parse in the same argument list, and arguments are
// evaluated in no fixed order; a copy could be taken before parse has filled the string.
std::string outcome(std::optional<Value> value, const std::string& error)
{
    return value ? "value " + dump(*value) : "error " + error;
}

} // namespace

TEST(JsonReader, TextInPiecesReadsAsTheWholeText)
{
    // Valid and broken texts are mixed on purpose: a broken one must give the same message and the
    // same offset, so offsets have to count from the start of the document and not of the window.
    const std::vector<std::string> texts = {
        "{\"b\":[1,-2.5e3,\"x\\ud83d\\ude00\\n\\u00e9\"],\"a\":{\"c\":null,\"d\":true,\"e\":false}}",
        " [ 12345678901234567890 , 0.5 , \"" + std::string(100, 'z') + "\" ] ",
        "[1,2",
        "[1,]",
        "{\"a\" 1}",
        "{,}",
        "12 x",
        "truex",
        "tru",
        "1e400",
        "1-2",
        "-",
        "\"abc",
        "\"a\tb\"",
        "\"a\\",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\u12g4\"",
        "\"\\ud83d\\u0041\"",
        "\"\\ud83d\"",
        "\"\\ud83d\\u00\"",
        std::string(66, '[') + std::string(66, ']'),
        "",
    };
    for (const std::string& text : texts) {
        std::string wholeError;
        const std::string whole = outcome(parse(text, &wholeError), wholeError);
        // A step of 1 splits every literal, number and escape, while 64 shows most of these texts
        // in one go.
        for (std::size_t step : {1, 2, 3, 7, 64}) {
            Pieces pieces(text, step);
            std::string error;
            EXPECT_EQ(outcome(parse(pieces, &error), error), whole) << text << " in pieces of " << step;
        }
    }
}

TEST(JsonReader, ATapTakesTheElementsOfOneArrayAsTheyArrive)
{
    const std::string text = "{\"id\":7,\"result\":{\"isError\":false,\"list\":{\"items\":[{\"n\":1},[2],3]},"
                             "\"items\":[4]},\"items\":[5]}";
    std::vector<std::string> taken;
    std::vector<std::string> members;
    ElementTap tap;
    // Only the array reached through exactly these keys is tapped; the two other arrays called
    // items have shorter paths.
    tap.path = {"result", "list", "items"};
    // Returning true takes the element out of the result. The number returns false, so it is seen
    // here and still stays in the parsed array.
    tap.take = [&](Value& element) {
        taken.push_back(dump(element));
        return element.kind() != Kind::Number;
    };
    // Runs when a member's value is complete, so inner members come before the one that holds
    // them: 2items, 1list, then 0result. The "n" inside a tapped element is not reported.
    tap.member = [&](std::size_t depth, std::string_view key, const Value&) {
        members.push_back(std::to_string(depth) + std::string(key));
    };
    Pieces pieces(text, 5);
    std::optional<Value> value = parse(pieces, nullptr, &tap);
    ASSERT_TRUE(value);
    EXPECT_EQ(taken, (std::vector<std::string>{"{\"n\":1}", "[2]", "3"}));
    // What the tap did not take stays; arrays elsewhere are not tapped.
    EXPECT_EQ(
        dump(*value), "{\"id\":7,\"items\":[5],\"result\":{\"isError\":false,\"items\":[4],\"list\":{\"items\":[3]}}}");
    EXPECT_EQ(members, (std::vector<std::string>{"0id", "1isError", "2items", "1list", "1items", "0result", "0items"}));
}

TEST(JsonNumbers, WholeNumbersBeyondADoubleStayExact)
{
    struct Case {
        std::string text;
        std::string written;
        std::int64_t integer;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // A whole number keeps all its digits even beyond int64, and asInt clamps it to the nearest
    // limit. A point or an exponent makes it a double: 12345678901234567890.0 is written back
    // rounded, with an exponent.
    const std::vector<Case> cases = {
        {"12345678901234567890", "12345678901234567890", max},
        {"-12345678901234567890", "-12345678901234567890", min},
        {"9007199254740993", "9007199254740993", 9007199254740993},
        {"9223372036854775807", "9223372036854775807", max},
        {"-9223372036854775808", "-9223372036854775808", min},
        {"000012345678901234567890", "12345678901234567890", max},
        {"1234567890123456", "1234567890123456", 1234567890123456},
        {"1e20", "1e+20", max},
        {"12345678901234567890.0", "1.2345678901234567e+19", max},
    };
    for (const Case& c : cases) {
        std::optional<Value> value = parse(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(dump(*value), c.written) << c.text;
        EXPECT_EQ(value->asInt(), c.integer) << c.text;
        // Doubles of about 1.2e19 lie 2048 apart, so the tolerance allows a few rounding steps for
        // the largest cases.
        EXPECT_NEAR(value->asNumber(), std::strtod(c.text.c_str(), nullptr), 1e4) << c.text;
    }
    // Built from an int64, 2^53 + 1 stays exact; the same number given as a double was rounded
    // above.
    EXPECT_EQ(dump(Value(std::int64_t(9007199254740993))), "9007199254740993");
    EXPECT_EQ(dump(Value(std::int64_t(-42))), "-42");
    // 2^64 - 1 fits no int64, so its digits must also survive when the array is put into a new
    // Value.
    const Value copy = *parse("[18446744073709551615]");
    EXPECT_EQ(dump(Value(copy.asArray())), "[18446744073709551615]");
}

// Read as written, numbers come back with the spelling they came in and still
// read as the same values.
TEST(JsonNumbers, AsWrittenTheyKeepTheirSpelling)
{
    struct Case {
        std::string text;
        std::string converted; // written back after a plain read
        std::int64_t integer;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::vector<Case> cases = {
        {"1.0", "1", 1},
        {"-0", "0", 0},
        {"012", "12", 12},
        {"12.9", "12.9", 12},
        {"0.10", "0.10000000000000001", 0},
        {"-2.50E+1", "-25", -25},
        {"1e3", "1000", 1000},
        {"-.5", "-0.5", 0},
        {"12345678901234567890", "12345678901234567890", max},
        {"7", "7", 7},
    };
    for (const Case& c : cases) {
        const std::string text = "{\"id\":" + c.text + "}";
        const std::optional<Value> kept = parse(text, nullptr, Numbers::asWritten);
        ASSERT_TRUE(kept) << c.text;
        EXPECT_EQ(dump(*kept), text) << c.text;
        EXPECT_EQ(kept->get("id").asInt(), c.integer) << c.text;
        // Compared exactly, without a tolerance: keeping the spelling must not change the number
        // that is read from it.
        EXPECT_EQ(kept->get("id").asNumber(), std::strtod(c.text.c_str(), nullptr)) << c.text;
        EXPECT_EQ(dump(parse(text)->get("id")), c.converted) << c.text;
    }
    std::string error;
    // Numbers kept as written are still checked for range. The offset is 6 because the bracket
    // comes before the five characters of the number.
    EXPECT_FALSE(parse("[1e400]", &error, Numbers::asWritten));
    EXPECT_EQ(error, "bad number at 6");
}

TEST(JsonValue, ObjectsKeepTheirKeysInByteOrder)
{
    Object object{{"b", Value(1)}, {"a", Value(2)}, {"b", Value(3)}};
    EXPECT_EQ(dump(Value(object)), "{\"a\":2,\"b\":1}"); // the first of equal keys, as a map keeps it
    // emplace leaves an existing key alone, so "a" still holds 2 here; insert_or_assign below
    // replaces it with 5. The second member of the result is true only for a new key.
    EXPECT_FALSE(object.emplace("a", Value(9)).second);
    EXPECT_TRUE(object.insert_or_assign("c", Value(4)).second);
    EXPECT_FALSE(object.insert_or_assign("a", Value(5)).second);
    object["\xC3\xA9"] = Value(true);
    // Merely naming a missing key adds it with a null value, which appears in the dump below.
    object["B"];
    EXPECT_EQ(object.erase("b"), 1u);
    EXPECT_EQ(object.erase("zz"), 0u);
    EXPECT_EQ(dump(Value(object)), "{\"B\":null,\"a\":5,\"c\":4,\"\xC3\xA9\":true}");
    EXPECT_TRUE(object.contains("c"));
    EXPECT_EQ(object.find("nope"), object.end());

    Object::Members members;
    // Every key is added twice, out of order: k7 first with 27 and later with 7. fromMembers has
    // to sort them and keep the later one, the opposite of the initializer list above.
    for (int i = 40; i > 0; --i)
        members.emplace_back("k" + std::to_string(i % 20), Value(i));
    const Object built = Object::fromMembers(std::move(members));
    EXPECT_EQ(built.size(), 20u);
    EXPECT_EQ(Value(built).get("k7").asInt(), 7); // of equal keys the last one read stays
    EXPECT_TRUE(
        std::is_sorted(built.begin(), built.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
}

TEST(JsonReader, ATapKeepsOnlyTheStartOfLongStringsAtItsPath)
{
    struct Case {
        std::string text;
        std::size_t limit;
        std::string kept;
    };
    const std::string chinese = "\xE4\xB8\xAD"; // three bytes
    // The limit counts decoded bytes, so an escape such as \n counts as one. A character is never
    // split: "ab" plus three bytes would make 5, so only "ab" is kept, while "a" plus three bytes
    // is exactly 4. Nothing after the cut is added, even if it would fit.
    const std::vector<Case> cases = {
        {"abcdef", 4, "abcd"},
        {"ab", 4, "ab"},
        {"a\\nb\\\"cdef", 4, "a\nb\""},
        {"ab" + chinese + "z", 4, "ab"},
        {"a" + chinese + "z", 4, "a" + chinese},
        {"ab\\u4e2dz", 4, "ab"},
        {std::string(10000, 'x') + "\\n", 5000, std::string(5000, 'x')},
    };
    for (const Case& c : cases) {
        ElementTap tap;
        // The path names keys only. The array under "a" adds no step, so the limit applies to
        // "text" in its elements but not to the outer "text".
        tap.shortPath = {"a", "text"};
        tap.shortLength = c.limit;
        const std::string text
            = "{\"a\":[{\"text\":\"" + c.text + "\",\"other\":\"" + c.text + "\"}],\"text\":\"" + c.text + "\"}";
        Pieces pieces(text, 3);
        std::optional<Value> value = parse(pieces, nullptr, &tap);
        ASSERT_TRUE(value) << c.text;
        const Value& element = value->get("a").asArray().at(0);
        EXPECT_EQ(element.get("text").asString(), c.kept) << c.text;
        // Strings elsewhere are whole.
        EXPECT_EQ(element.get("other").asString(), value->get("text").asString());
        EXPECT_EQ(value->get("text").asString(), parse("\"" + c.text + "\"")->asString());
    }
}
