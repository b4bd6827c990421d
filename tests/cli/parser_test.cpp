/*
 * Exercises command lookup, argument parsing and the typed reading of option values. A helper
 * chains the steps: it finds the command word, picks that command or the default one, and parses
 * against the options that command takes. The value readers are tested on hand-built arguments
 * instead, without the parser. Messages are compared in full, so the language is set to English
 * before they are produced.
 */
#include "cli/argument_parser.h"
#include "cli/command_table.h"
#include "cli/phrase.h"

#include <gtest/gtest.h>

using namespace qx::cli;
using enum OptionId;

namespace {

// Exactly one side is meaningful: args after success, error after a usage error.
struct Parse {
    std::optional<ParsedArgs> args;
    std::string error;
};

Parse parse(std::vector<std::string> words)
{
    setEnglish(true);
    auto word = findCommandWord(words);
    // The word found is only a candidate and may name no command. For -l0 x it is x, so the
    // default command is used.
    const CommandSpec* named = word ? findCommand(words[*word]) : nullptr;
    const CommandSpec& command = named ? *named : defaultCommand();
    // The index is passed on only when the word named a command. Otherwise it is withheld, so that
    // the word stays a positional.
    auto result
        = parseArguments(words, named ? word : std::nullopt, command.options, command.name, command.globalOptions);
    if (!result)
        return {std::nullopt, result.error().message};
    return {result.value(), ""};
}

} // namespace

TEST(CommandTable, NamesMatchInAnyCaseButNeverByPrefix)
{
    ASSERT_EQ(commands().size(), 11u);
    EXPECT_EQ(defaultCommand().name, "find");
    for (const char* name : {"recent", "Recent", "RECENT"})
        EXPECT_EQ(findCommand(name)->name, "recent") << name;
    EXPECT_EQ(findCommand("rec"), nullptr);
    EXPECT_EQ(findCommand(""), nullptr);
    // The table is ordered by id, so an id can serve as an index. An option added out of order in
    // either place fails here.
    for (std::size_t i = 0; i < options().size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(options()[i].id), i);
}

TEST(ArgumentParser, FindsTheCommandWordPastOptionValues)
{
    std::vector<std::string> a{"-n", "5", "recent"};
    EXPECT_EQ(findCommandWord(a), 2u);
    std::vector<std::string> b{"--", "recent"};
    EXPECT_EQ(findCommandWord(b), std::nullopt);
    // In a cluster the last letter may take a value: l is a flag, n consumes 5, and the command
    // word is at 2.
    std::vector<std::string> c{"-ln", "5", "x"};
    EXPECT_EQ(findCommandWord(c), 2u);
    // A negative number is not taken for an option, so -5 is the first plain word here.
    std::vector<std::string> d{"--limit=5", "/?", "-5"};
    EXPECT_EQ(findCommandWord(d), 2u);
}

TEST(ArgumentParser, UsageErrorsHaveTheirTexts)
{
    // Long options must match exactly, case included; abbreviations and capitals earn only a
    // suggestion, and a name too far from any option gets none. An option that exists but does not
    // belong to the command gets a different message from an unknown one.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"find", "--limt", "5", "x"}, "There is no option --limt. Did you mean --limit?"},
        {{"find", "--lim", "5", "x"}, "There is no option --lim. Did you mean --limit?"},
        {{"find", "--LIMIT", "5", "x"}, "There is no option --LIMIT. Did you mean --limit?"},
        {{"find", "--zzzz", "x"}, "There is no option --zzzz"},
        {{"grep", "-l", "x"}, "qx grep does not take -l (qx help grep lists what it takes)"},
        {{"status", "--wait", "5s"}, "qx status does not take --wait (qx help status lists what it takes)"},
        {{"find", "-x", "q"}, "There is no option -x"},
        {{"find", "-n"}, "-n needs a value"},
        {{"find", "--json=1", "x"}, "--json takes no value"},
        {{"find", "--pipe"}, "--pipe needs a value"},
        {{"find", "--folderz", "x"}, "There is no option --folderz. Did you mean --folders?"},
    };
    for (const auto& [words, message] : cases) {
        Parse p = parse(words);
        EXPECT_FALSE(p.args) << words[1];
        EXPECT_EQ(p.error, message) << words[1];
    }
}

TEST(ArgumentParser, ValuesAndPositionals)
{
    for (auto words : std::vector<std::vector<std::string>>{
             {"find", "-n5", "x"}, {"find", "-n=5", "x"}, {"find", "--limit=5", "x"}, {"find", "--limit", "5", "x"}}) {
        Parse p = parse(words);
        ASSERT_TRUE(p.args) << p.error;
        EXPECT_EQ(*p.args->last(Limit), "5");
        EXPECT_EQ(p.args->positionals, std::vector<std::string>{"x"});
    }
    // Ext collects its repeats while Limit keeps only the last. The spelling the user typed is
    // remembered too, so messages can quote -n rather than --limit.
    Parse repeat = parse({"--ext", "pdf", "--ext", "docx", "-n", "5", "-n", "7", "x"});
    ASSERT_TRUE(repeat.args);
    EXPECT_EQ(repeat.args->all(Ext), (std::vector<std::string>{"pdf", "docx"}));
    EXPECT_EQ(repeat.args->all(Limit), std::vector<std::string>{"7"});
    EXPECT_EQ(repeat.args->written(Limit), "-n");

    // Here 0 is a flag of its own, not a value for l.
    Parse cluster = parse({"-l0", "x"});
    ASSERT_TRUE(cluster.args);
    EXPECT_TRUE(cluster.args->has(Long));
    EXPECT_TRUE(cluster.args->has(Null));

    Parse words = parse({"find", "-5", "--", "-n", "recent"});
    ASSERT_TRUE(words.args);
    EXPECT_EQ(words.args->positionals, (std::vector<std::string>{"-5", "-n", "recent"}));

    // An option that needs a value takes the next word even when it looks like an option, so Json
    // stays unset.
    Parse value = parse({"--in", "--json"});
    ASSERT_TRUE(value.args);
    EXPECT_EQ(*value.args->last(In), "--json");
    EXPECT_FALSE(value.args->has(Json));

    Parse help = parse({"find", "/?"});
    ASSERT_TRUE(help.args);
    EXPECT_EQ(help.args->written(Help), "/?");
    EXPECT_TRUE(parse({"find", "x", "--pipe", "\\\\.\\pipe\\other"}).args);
}

TEST(ValueReaders, IntegersDurationsAndWords)
{
    setEnglish(true);
    // Returns the number or the error message as text, so both outcomes can be compared the same
    // way.
    auto integer = [](std::string value) {
        ParsedArgs args;
        args.add(optionSpec(Limit), "-n", value);
        auto r = readInteger(args, Limit, 100, 0, 1000);
        return r ? std::to_string(r.value()) : r.error().message;
    };
    EXPECT_EQ(integer("7"), "7");
    EXPECT_EQ(integer("+5"), "-n needs a whole number, not \"+5\"");
    EXPECT_EQ(integer(" 5"), "-n needs a whole number, not \" 5\"");
    // Twenty digits overflow int64, which is reported as not being a whole number rather than as
    // out of range.
    EXPECT_EQ(integer("99999999999999999999"), "-n needs a whole number, not \"99999999999999999999\"");
    EXPECT_EQ(integer("1001"), "-n must be between 0 and 1000");
    EXPECT_EQ(integer("-1"), "-n must be between 0 and 1000");

    // A bare number means seconds, and fractions below a millisecond are dropped: 0.0004s is 0.4
    // ms, hence 0. One day, 86400 seconds, is the largest accepted value.
    const std::pair<const char*, std::int64_t> durations[] = {{"10s", 10000}, {"500ms", 500}, {"2m", 120000},
        {"1.5", 1500}, {"0", 0}, {"0.0004s", 0}, {"86400", 86400000}, {"1500ms", 1500}};
    for (const auto& [text, ms] : durations)
        EXPECT_EQ(parseDuration(text), ms) << text;
    // Units are case-sensitive and hours are not among them; 86400.001 is one millisecond over the
    // limit.
    for (const char* bad : {"5MS", "-1s", "1h", "1e3", "", "1.2.3", ".", "24h", "86400.001", "s"})
        EXPECT_EQ(parseDuration(bad), std::nullopt) << bad;

    ParsedArgs colour;
    colour.add(optionSpec(Color), "--color", "ALWAYS");
    constexpr std::string_view modes[] = {"auto", "always", "never"};
    // Matching ignores case, but the result is the spelling from the list.
    EXPECT_EQ(readEnum(colour, Color, "auto", modes).value(), "always");
    // Added to the same arguments, the later value wins, and a bad one is an error instead of
    // falling back to the earlier.
    colour.add(optionSpec(Color), "--color", "sometimes");
    EXPECT_EQ(readEnum(colour, Color, "auto", modes).error().message,
        "--color must be one of auto, always, never, not \"sometimes\"");
    EXPECT_EQ(readEnum(ParsedArgs{}, Color, "auto", modes).value(), "auto");
}

TEST(ValueReaders, EditDistanceCountsASwapOnce)
{
    EXPECT_EQ(editDistance("limt", "limit"), 1u);
    EXPECT_EQ(editDistance("lmiit", "limit"), 1u);
    EXPECT_EQ(editDistance("LIMIT", "limit"), 0u);
    // Swapping to ac and then inserting b would take two steps, but letters once swapped are not
    // edited again, so the distance is 3.
    EXPECT_EQ(editDistance("ca", "abc"), 3u);
    EXPECT_EQ(editDistance("", "abc"), 3u);
}
