/*
 * Turns the words of a command line into ParsedArgs and reads typed values out of them.
 * findCommandWord walks the words first, without reporting errors, to learn which one is the
 * command; parseArguments walks them again with that index and the options the command accepts,
 * and stops at the first usage error. The two walks must agree on which words are option values,
 * or a value could be taken for the command. Values are stored as plain text: readInteger,
 * readDuration and readEnum check them later and name the option as the user wrote it.
 */
#include "cli/argument_parser.h"

#include "cli/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwctype>

namespace qx::cli {

namespace {

// One set of arguments fills either language, so the {} of both texts must stand for the same
// things in the same order. notTaken, for example, gets the command, the option and the command
// again.
constexpr Phrase needsValue{"{} 后面要跟一个值", "{} needs a value"};
constexpr Phrase takesNoValue{"{} 不带值", "{} takes no value"};
constexpr Phrase notTaken{
    "qx {} 不认 {}（qx help {} 列出它认的）", "qx {} does not take {} (qx help {} lists what it takes)"};
constexpr Phrase didYouMean{"没有 {} 这个选项，是不是 {}？", "There is no option {}. Did you mean {}?"};
constexpr Phrase noSuchOption{"没有 {} 这个选项", "There is no option {}"};
constexpr Phrase needsInteger{"{} 要一个整数，不是“{}”", "{} needs a whole number, not \"{}\""};
constexpr Phrase outOfRange{"{} 要在 {} 到 {} 之间", "{} must be between {} and {}"};
constexpr Phrase needsTime{
    "{} 要一个时间，比如 10s、500ms、2m，不是“{}”", "{} needs a time such as 10s, 500ms or 2m, not \"{}\""};
constexpr Phrase notOneOf{"{} 只能是 {}，不是“{}”", "{} must be one of {}, not \"{}\""};

// Has to be asked before isPlainWord and the option code: "/?" has no dash and would count as a
// plain word, and "-?" would be looked up as a short letter.
bool isHelpWord(std::string_view word)
{
    return word == "/?" || word == "-?";
}

// A dash followed by 1 to 9 is a plain word, so "-5" is not an option. "-0" stays one, because '0'
// is the short letter of --null. The empty word and a lone "-" are plain too.
bool isPlainWord(std::string_view word)
{
    if (word.size() < 2 || word[0] != '-')
        return true;
    return word[1] >= '1' && word[1] <= '9';
}

const OptionSpec* byLongName(std::string_view name)
{
    for (const OptionSpec& option : options()) {
        if (option.longName == name)
            return &option;
    }
    return nullptr;
}

const OptionSpec* byShortLetter(char letter)
{
    // 0 in the table means "no short letter"; without this check a zero letter would match the
    // first option that has none.
    if (letter == 0)
        return nullptr;
    for (const OptionSpec& option : options()) {
        if (option.shortLetter == letter)
            return &option;
    }
    return nullptr;
}

bool contains(std::span<const OptionId> ids, OptionId id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

struct Command {
    std::span<const OptionId> options;
    std::string_view name;
    std::span<const OptionId> globals;
    bool takes(OptionId id) const { return contains(options, id) || contains(globals, id); }
};

// Picks the most helpful of three messages for an option the command does not accept: it exists
// but belongs to other commands, it resembles one this command takes, or it is unknown. Hidden
// options are never named as a suggestion.
Error suggestOption(const Command& command, const std::string& written, std::string_view bare)
{
    const OptionSpec* found = nullptr;
    if (bare.size() == 1)
        found = byShortLetter(bare[0]);
    else if (bare.size() >= 2)
        found = byLongName(bare);
    if (found && !found->hidden)
        return usageError(formatText(notTaken, command.name, written, command.name));
    if (bare.size() >= 2) {
        const OptionSpec* best = nullptr;
        unsigned bestDistance = 0;
        for (const OptionSpec& candidate : options()) {
            if (candidate.hidden || !command.takes(candidate.id))
                continue;
            unsigned d = editDistance(bare, candidate.longName);
            // A beginning of a name counts as one edit at most: "enc" is five insertions away from
            // "encoding" but is still suggested.
            if (candidate.longName.starts_with(bare) && d > 1)
                d = 1;
            // On a tie the option that comes first in the table stays.
            if (!best || d < bestDistance) {
                best = &candidate;
                bestDistance = d;
            }
        }
        // Up to four characters allow one edit, longer words two. "limt" is one edit from "limit"
        // and passes; a looser limit would match short words with almost anything.
        if (best && bestDistance <= (utf8::codePoints(bare).size() <= 4 ? 1u : 2u))
            return usageError(formatText(didYouMean, written, "--" + std::string(best->longName)));
    }
    return usageError(formatText(noSuchOption, written));
}

} // namespace

// The pointer leads into the stored list, so a later add for the same option can invalidate it.
const std::string* ParsedArgs::last(OptionId id) const
{
    const auto& list = values[index(id)];
    return list.empty() ? nullptr : &list.back();
}

void ParsedArgs::add(const OptionSpec& option, std::string writtenForm, std::string value)
{
    auto& list = values[index(option.id)];
    // A later value replaces the earlier one unless the option is repeatable: "-n 5 -n 9" leaves
    // just "9". Flags store an empty string, which is what makes has() true for them.
    if (!option.repeatable)
        list.clear();
    list.push_back(std::move(value));
    writtenAs[index(option.id)] = std::move(writtenForm);
}

std::optional<std::size_t> findCommandWord(Arguments args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view word = args[i];
        if (word == "--")
            return std::nullopt;
        if (isHelpWord(word))
            continue;
        if (isPlainWord(word))
            return i;
        if (word.starts_with("--")) {
            if (word.find('=') != std::string_view::npos)
                continue;
            // An unknown option is passed over alone, since nothing tells whether it has a value.
            // parseArguments reports it later.
            const OptionSpec* option = byLongName(word.substr(2));
            if (option && option->takesValue)
                ++i;
            continue;
        }
        // Reads a cluster of short letters up to the first that takes a value. In "-ln 5" the n
        // ends the word, so "5" is skipped as its value; in "-n5" the value is inside the word and
        // nothing more is skipped.
        for (std::size_t k = 1; k < word.size(); ++k) {
            const OptionSpec* option = byShortLetter(word[k]);
            if (!option)
                break;
            if (option->takesValue) {
                if (k + 1 == word.size())
                    ++i;
                break;
            }
        }
    }
    return std::nullopt;
}

// Sorts each word except the command word into positionals or option values. The order of the
// checks matters: words after "--" come first, then help words, plain words, "--" itself, long
// options and short clusters.
Result<ParsedArgs> parseArguments(Arguments args, std::optional<std::size_t> commandWord,
    std::span<const OptionId> commandOptions, std::string_view commandName, std::span<const OptionId> globalOptions)
{
    const Command command{commandOptions, commandName, globalOptions};
    ParsedArgs parsed;
    // Takes the next word whatever it looks like, so "-n --json" gives n the value "--json". It
    // advances the caller's index, which keeps the loop from reading the value again, and refuses
    // the end of the line and the command word.
    auto valueAfter = [&](std::size_t& j) -> std::optional<std::string> {
        if (j + 1 >= args.size() || (commandWord && *commandWord == j + 1))
            return std::nullopt;
        return args[++j];
    };
    for (std::size_t j = 0; j < args.size(); ++j) {
        if (commandWord && *commandWord == j)
            continue;
        const std::string& word = args[j];
        // After "--" even "--json" or "/?" is a positional.
        if (parsed.afterDashes) {
            parsed.positionals.push_back(word);
            continue;
        }
        if (isHelpWord(word)) {
            parsed.add(optionSpec(OptionId::Help), word, "");
            continue;
        }
        if (isPlainWord(word)) {
            parsed.positionals.push_back(word);
            continue;
        }
        if (word == "--") {
            parsed.afterDashes = true;
            continue;
        }
        if (word.starts_with("--")) {
            std::size_t equals = word.find('=');
            // Splits at the first '=', so "--ext=a=b" gives the name "ext" and the value "a=b".
            // The 2 is the length of the leading dashes.
            std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            std::string written = "--" + name;
            const OptionSpec* option = byLongName(name);
            if (!option || !command.takes(option->id))
                return suggestOption(command, written, name);
            std::string value;
            if (option->takesValue) {
                if (equals != std::string::npos) {
                    value = word.substr(equals + 1);
                } else {
                    auto next = valueAfter(j);
                    if (!next)
                        return usageError(formatText(needsValue, written));
                    value = std::move(*next);
                }
            } else if (equals != std::string::npos) {
                return usageError(formatText(takesNoValue, written));
            }
            parsed.add(*option, written, std::move(value));
            continue;
        }
        // Flags may be joined and the first letter that takes a value ends the cluster: "-ln20"
        // sets l and gives n the value "20".
        for (std::size_t k = 1; k < word.size(); ++k) {
            std::string written = std::string("-") + word[k];
            const OptionSpec* option = byShortLetter(word[k]);
            if (!option || !command.takes(option->id)) {
                // The letter may begin a multi-byte character: name all of it.
                std::size_t length = utf8::sequenceLength(static_cast<unsigned char>(word[k]));
                std::string letter = word.substr(k, length);
                return suggestOption(command, "-" + letter, letter);
            }
            if (!option->takesValue) {
                parsed.add(*option, written, "");
                continue;
            }
            std::string value;
            if (k + 1 < word.size()) {
                value = word.substr(k + 1);
                // "-n=20" means the same as "-n20". One '=' is dropped, so "-n==x" keeps "=x".
                if (value.starts_with('='))
                    value.erase(0, 1);
            } else {
                auto next = valueAfter(j);
                if (!next)
                    return usageError(formatText(needsValue, written));
                value = std::move(*next);
            }
            parsed.add(*option, written, std::move(value));
            break;
        }
    }
    return parsed;
}

// Returns the fallback as it is, without a range check, when the option was not given. Text that
// is no integer or does not fit 64 bits gets one message, a number outside min and max another.
Result<std::int64_t> readInteger(
    const ParsedArgs& args, OptionId id, std::int64_t fallback, std::int64_t min, std::int64_t max)
{
    const std::string* value = args.last(id);
    if (!value)
        return fallback;
    const std::string& t = *value;
    const std::string& written = args.written(id);
    bool negative = !t.empty() && t[0] == '-';
    std::size_t digits = t.size() - (negative ? 1 : 0);
    // Digits with an optional leading minus: "+5", "-", " 5" and the empty string are refused. The
    // 20 characters include the sign.
    bool wellFormed = t.size() >= 1 && t.size() <= 20 && digits >= 1
        && std::all_of(t.begin() + (negative ? 1 : 0), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    unsigned long long magnitude = 0;
    if (wellFormed) {
        for (std::size_t i = negative ? 1 : 0; i < t.size() && wellFormed; ++i) {
            unsigned digit = static_cast<unsigned>(t[i] - '0');
            // Tests before multiplying, because unsigned overflow would wrap silently. For
            // 18446744073709551616 the last step has 1844674407370955161 against a bound of
            // 1844674407370955160 and is refused.
            if (magnitude > (~0ULL - digit) / 10)
                wellFormed = false;
            else
                magnitude = magnitude * 10 + digit;
        }
        // The negative side reaches one further, so the smallest 64-bit value can be read.
        const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
        if (magnitude > limit)
            wellFormed = false;
    }
    if (!wellFormed)
        return usageError(formatText(needsInteger, written, t));
    // Negates while still unsigned: the magnitude 9223372036854775808 has no positive signed
    // counterpart to negate.
    std::int64_t number = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    if (number < min || number > max)
        return usageError(formatText(outOfRange, written, min, max));
    return number;
}

std::optional<std::int64_t> parseDuration(std::string_view t)
{
    double unit = 1000;
    std::string_view number = t;
    // Must come before the test for 's', which would take "500ms" and leave "500m". Only
    // lower-case "ms" is known, while S and M are accepted for seconds and minutes.
    if (t.size() >= 2 && t.ends_with("ms")) {
        unit = 1;
        number = t.substr(0, t.size() - 2);
    } else if (!t.empty() && (t.back() == 's' || t.back() == 'S')) {
        number = t.substr(0, t.size() - 1);
    } else if (!t.empty() && (t.back() == 'm' || t.back() == 'M')) {
        unit = 60000;
        number = t.substr(0, t.size() - 1);
    }
    if (number.empty() || number.size() > 20)
        return std::nullopt;
    // Keeps out what strtod would otherwise accept: signs, leading blanks, exponents, hexadecimal,
    // "inf" and "nan".
    if (!std::all_of(number.begin(), number.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return std::nullopt;
    std::string copy(number);
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    // strtod stops at the second dot of "1.2.3" and converts nothing of ".", so both are refused
    // here.
    if (end != copy.c_str() + copy.size())
        return std::nullopt;
    double ms = value * unit;
    // 86400000 ms are 24 hours: "1440m" passes, "1441m" does not. Written with a negation so that
    // a NaN would fail as well.
    if (!(ms <= 86400000.0))
        return std::nullopt;
    return static_cast<std::int64_t>(std::llround(ms));
}

Result<std::int64_t> readDuration(const ParsedArgs& args, OptionId id, std::int64_t fallback)
{
    const std::string* value = args.last(id);
    if (!value)
        return fallback;
    if (auto ms = parseDuration(*value))
        return *ms;
    return usageError(formatText(needsTime, args.written(id), *value));
}

Result<std::string> readEnum(
    const ParsedArgs& args, OptionId id, std::string_view fallback, std::span<const std::string_view> allowed)
{
    const std::string* value = args.last(id);
    if (!value)
        return std::string(fallback);
    for (std::string_view word : allowed) {
        // Returns the spelling of the allowed list and not the user's, so "TEXT" becomes "text"
        // and callers can compare exactly.
        if (equalsFolded(word, *value))
            return std::string(word);
    }
    std::string joined;
    for (std::string_view word : allowed) {
        if (!joined.empty())
            joined += ", ";
        joined += word;
    }
    return usageError(formatText(notOneOf, args.written(id), joined, *value));
}

// Fills a table in which d[i][j] is the cost of turning the first i characters of a into the first
// j of b. It counts code points, not bytes, so a Chinese character is one edit.
unsigned editDistance(std::string_view aText, std::string_view bText)
{
    auto lowered = [](std::string_view text) {
        std::u32string points = utf8::codePoints(text);
        for (char32_t& c : points)
            c = static_cast<char32_t>(std::towlower(static_cast<wint_t>(c)));
        return points;
    };
    const std::u32string a = lowered(aText), b = lowered(bText);
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<unsigned>> d(n + 1, std::vector<unsigned>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = static_cast<unsigned>(i);
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = static_cast<unsigned>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            unsigned cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbours swapped cost one edit: "sotr" to "sort" takes d[2][2] + 1 = 1, where
            // two replacements would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

} // namespace qx::cli
