/*
 * Prints lists of found files as plain paths, a long table, JSON or NUL-ended paths, and explains
 * a list that was cut short. An ItemPrinter takes the items one by one through add and must be
 * closed with finish, which ends the JSON array or prints the long rows held back until then.
 * Terms drawn from the query are coloured in the name part of each path. Printing stops once the
 * output fails or the user interrupts, and listingOutcome turns that into the exit code.
 */
#include "cli/result_output.h"

#include "cli/context.h"
#include "cli/interrupt.h"
#include "cli/notes.h"
#include "cli/phrase.h"
#include "cli/text_measure.h"

#include <algorithm>

namespace qx::cli {

namespace json = plugin::json;

namespace {

constexpr Phrase cutShortCurrent{"只列了前 {} 个：一次的回答最多约 15 MB，把查询写细一点，或用 --in 缩小范围",
    "Only the first {} are listed: one answer holds about 15 MB at most; narrow the "
    "query, or use --in"};
constexpr Phrase cutShortOlder{"只列了前 {} 个：这个版本的 Quillet 一次最多给这么多，更新后可以多给",
    "Only the first {} are listed: this Quillet gives no more at a time (update it for "
    "more)"};
constexpr Phrase cutShortMost{"只列了前 {} 个（一次最多这么多），把查询写细一点",
    "Only the first {} are listed (the most at a time); narrow the query"};
constexpr Phrase cutShortTotal{
    "只列了前 {} 个（共 {} 个），用 -n 0 看全部", "Only the first {} of {} are listed: -n 0 lists all"};
constexpr Phrase cutShort{"只列了前 {} 个，用 -n 0 看全部，或把查询写细一点",
    "Only the first {} are listed: -n 0 lists all, or narrow the query"};

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Splits at blanks, tabs and U+3000 outside double quotes; the quotes are dropped.
std::vector<std::string> queryTokens(std::string_view query)
{
    std::vector<std::string> tokens;
    std::string token;
    bool quoted = false;
    for (std::size_t i = 0; i < query.size(); ++i) {
        const char c = query[i];
        // Near the end substr gives fewer than three bytes, which simply do not match.
        const bool ideographicSpace = query.substr(i, 3) == "\xE3\x80\x80";
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ' ' || c == '\t' || ideographicSpace)) {
            if (!token.empty())
                tokens.push_back(std::move(token));
            // A moved-from string has no defined content, so it is emptied before reuse.
            token.clear();
            // The character has three bytes; the loop itself steps over the third.
            if (ideographicSpace)
                i += 2;
        } else {
            token += c;
        }
    }
    // The last token has no blank after it. An unclosed quote ends here as well.
    if (!token.empty())
        tokens.push_back(std::move(token));
    return tokens;
}

// Two or more ASCII letters before the first colon make a filter. "ext:pdf" is one; "C:\x" is not,
// as its colon stands at index 1, and neither is "a1:b".
bool isFilter(std::string_view token)
{
    std::size_t colon = token.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return false;
    return std::all_of(token.begin(), token.begin() + static_cast<std::ptrdiff_t>(colon),
        [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

} // namespace

// Collects the literal pieces that a matching name should contain. The query "src/foo*bar ext:txt
// !old" gives "bar" and "foo": the folder is cut off, the wildcard splits the name, and the filter
// and the exclusion are skipped.
std::vector<std::string> highlightTerms(std::string_view query)
{
    std::vector<std::string> terms;
    for (std::string& token : queryTokens(query)) {
        if (token.starts_with('!') || isFilter(token))
            continue;
        // Without this a query such as "docs/" would have an empty name part and no term.
        while (!token.empty() && isSeparator(token.back()))
            token.pop_back();
        std::string_view part = token;
        part = part.substr(nameStart(part));
        std::size_t start = 0;
        // Runs one step past the end, so the piece after the last wildcard is closed too.
        for (std::size_t i = 0; i <= part.size(); ++i) {
            if (i == part.size() || part[i] == '*' || part[i] == '?') {
                if (i > start)
                    terms.emplace_back(part.substr(start, i - start));
                start = i + 1;
            }
        }
    }
    // unique drops only equal neighbours, so the terms have to be sorted first.
    std::sort(terms.begin(), terms.end());
    terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
    return terms;
}

// Returns half-open byte ranges, sorted and without overlap, which writeHighlighted relies on. In
// "banana" the terms "ana" and "nan" match at 1 to 4 and 2 to 5 and merge into 1 to 5. Positions
// found in the lower-cased copy are used on the original, so toLower has to keep each byte in its
// place.
std::vector<MatchRange> matchRanges(std::string_view text, const std::vector<std::string>& terms)
{
    std::vector<MatchRange> ranges;
    if (text.empty() || terms.empty())
        return ranges;
    const std::string lower = toLower(text);
    for (const std::string& term : terms) {
        // An empty needle is found without moving forward, so the search below would never end.
        if (term.empty())
            continue;
        const std::string needle = toLower(term);
        for (std::size_t at = lower.find(needle); at != std::string::npos; at = lower.find(needle, at + needle.size()))
            ranges.emplace_back(at, at + needle.size());
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<MatchRange> merged;
    for (const MatchRange& range : ranges) {
        // Equality counts, so ranges that only touch are joined as well.
        if (!merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    return merged;
}

// Gives 0 for a path without a separator, and the path's length for one that ends in a separator;
// callers strip trailing ones first where that matters.
std::size_t nameStart(std::string_view path)
{
    std::size_t last = path.find_last_of("\\/");
    return last == std::string_view::npos ? 0 : last + 1;
}

void writeHighlighted(ConsoleWriter& writer, std::string_view text, const std::vector<std::string>& terms,
    std::uint8_t baseStyle, std::uint8_t matchStyle)
{
    if (!writer.colour() || terms.empty()) {
        writer.writeStyled(text, baseStyle);
        return;
    }
    // `done` is the end of what has been written. Each round writes the gap before a match and
    // then the match, and the call after the loop writes the rest.
    std::size_t done = 0;
    for (const auto& [start, end] : matchRanges(text, terms)) {
        writer.writeStyled(text.substr(done, start - done), baseStyle);
        writer.writeStyled(text.substr(start, end - start), matchStyle);
        done = end;
    }
    writer.writeStyled(text.substr(done), baseStyle);
}

// Splits the path into a dimmable folder part and a name, and looks for terms only in the name.
// Trailing separators are ignored for the split but still printed: "/home/me/" splits at 6 into
// "/home/" and "me/".
void writePath(ConsoleWriter& writer, std::string_view fullPath, bool isFolder, const std::vector<std::string>& terms)
{
    // A name from outside stays on its line on a terminal.
    const std::string shown = writer.isConsole() ? oneLine(fullPath) : std::string(fullPath);
    std::string_view path = shown;
    if (!writer.colour()) {
        writer.write(path);
        return;
    }
    // A root ("/", "C:\") is all name.
    const std::size_t rootLength = path.starts_with('/') ? 1 : 3;
    std::string_view trimmed = path;
    while (trimmed.size() > rootLength && isSeparator(trimmed.back()))
        trimmed.remove_suffix(1);
    // For a bare root the split is 0, so nameStart does not leave it with an empty name.
    const std::size_t split = trimmed.size() > rootLength ? nameStart(trimmed) : 0;
    writer.writeStyled(path.substr(0, split), 2);
    writeHighlighted(writer, path.substr(split), terms, isFolder ? 4 : 3, 5);
}

// The result points into `answer`, which must outlive it. A missing or wrong "items" gives the
// static empty array, so the reference is valid in that case too.
const json::Array& answerItems(const Value& answer)
{
    static const json::Array none;
    const Value& items = answer.get("items");
    return items.kind() == json::Kind::Array ? items.asArray() : none;
}

// A listing that broke off because the output failed, not because of an interrupt, still counts as
// Ok. The Error for an interrupt carries no message.
Outcome listingOutcome(bool printed, std::size_t count)
{
    if (!printed)
        return interrupted() ? Outcome(Error{Exit::Interrupted, {}}) : Outcome(Exit::Ok);
    return count == 0 ? Exit::NothingFound : Exit::Ok;
}

ListingOptions listingOptions(const ParsedArgs& args, std::string_view query)
{
    ListingOptions options;
    options.longForm = args.has(OptionId::Long);
    options.jsonForm = args.has(OptionId::Json);
    options.nulForm = args.has(OptionId::Null);
    if (!query.empty())
        options.terms = highlightTerms(query);
    return options;
}

// Drops "name", and drops "size" outside the long form. An item with neither to remove, or one
// that is not an object, is returned unchanged.
Value jsonItem(const Value& item, bool longForm)
{
    if (item.kind() != json::Kind::Object || !(item.contains("name") || (item.contains("size") && !longForm)))
        return item;
    json::Object copy = item.asObject();
    copy.erase("name");
    if (!longForm)
        copy.erase("size");
    return Value(std::move(copy));
}

void writeJsonLine(ConsoleWriter& out, const Value& value)
{
    // The writer is shared with plain output, so the escape mode is switched on for this value
    // only and must be switched off again.
    out.setJsonEscape(true);
    out.writeExact(json::dump(value));
    out.newline();
    out.setJsonEscape(false);
}

bool printItems(Context& ctx, const json::Array& items, const ListingOptions& options)
{
    ItemPrinter printer(ctx, options);
    for (const Value& item : items)
        printer.add(item);
    return printer.finish();
}

ItemPrinter::ItemPrinter(Context& ctx, const ListingOptions& options)
    : ctx_(ctx)
    , options_(options)
{
}

// Asks for the present state; `stopped_` remembers an earlier stop, so later items are skipped.
bool ItemPrinter::stopped() const
{
    return ctx_.out.failed() || interrupted();
}

void ItemPrinter::writeJson(std::string_view text)
{
    ctx_.out.setJsonEscape(true);
    ctx_.out.writeExact(text);
    ctx_.out.setJsonEscape(false);
}

void ItemPrinter::add(const Value& item)
{
    // Counted even after a stop. print and finish use the count to tell the first item and an
    // empty list.
    ++count_;
    if (stopped_)
        return;
    print(item);
    // The first line goes out at once, the rest in large writes.
    if (count_ == 1)
        ctx_.out.flush();
}

void ItemPrinter::print(const Value& item)
{
    ConsoleWriter& out = ctx_.out;
    if (options_.jsonForm) {
        // The bracket or comma goes before the item, so the array can be written as items arrive
        // without knowing which is last.
        scratch_.assign(count_ == 1 ? "[" : ",");
        json::write(scratch_, jsonItem(item, options_.longForm));
        writeJson(scratch_);
        stopped_ = stopped();
        return;
    }
    if (options_.nulForm) {
        out.writeExact(item.get("path").asString());
        out.writeNul();
        stopped_ = stopped();
        return;
    }
    // The size column's width is known only after the last item, so long rows are collected here
    // and printed by finish.
    if (options_.longForm) {
        const Value& size = item.get("size");
        const std::string sizeShown = size.kind() == json::Kind::Number ? sizeText(size.asInt()) : "-";
        const std::string timeShown = timeText(item.get("modified").asString());
        const std::string& path = item.get("path").asString();
        // The row's start is taken before its texts are appended. finish cuts them out by length,
        // so the order size, time, path must be the same there: with a start of 100, a size of 5
        // bytes and a time of 16, the path begins at 121.
        longRows_.push_back({longTexts_.size(), static_cast<std::uint32_t>(sizeShown.size()),
            static_cast<std::uint32_t>(timeShown.size()), static_cast<std::uint32_t>(path.size()),
            item.get("type").asString() == "folder"});
        longTexts_ += sizeShown;
        longTexts_ += timeShown;
        longTexts_ += path;
        sizeWidth_ = std::max(sizeWidth_, sizeShown.size());
        return;
    }
    writePath(out, item.get("path").asString(), item.get("type").asString() == "folder", options_.terms);
    out.newline();
    stopped_ = stopped();
}

bool ItemPrinter::finish()
{
    ConsoleWriter& out = ctx_.out;
    if (options_.jsonForm) {
        if (!stopped_) {
            // Without items no opening bracket was written, so both are written here. After a stop
            // the array is left unclosed.
            writeJson(count_ == 0 ? "[]" : "]");
            out.newline();
        }
        return !stopped();
    }
    if (stopped_)
        return false;
    for (const LongRow& row : longRows_) {
        const std::string_view texts = longTexts_;
        const std::string_view size = texts.substr(row.at, row.sizeLength);
        std::string time(texts.substr(row.at + row.sizeLength, row.timeLength));
        const std::string_view path = texts.substr(row.at + row.sizeLength + row.timeLength, row.pathLength);
        // Right-aligns the size: with a width of 6, a size of 4 characters gets 2 blanks in front.
        // The width is the largest size seen, so the subtraction cannot go below zero.
        out.write(std::string(sizeWidth_ - size.size(), ' ') + std::string(size) + "  ");
        // Shorter times are filled up to 16 so that the paths line up; longer ones are not cut.
        if (time.size() < 16)
            time.append(16 - time.size(), ' ');
        out.writeStyled(time, 2);
        out.write("  ");
        writePath(out, path, row.folder, options_.terms);
        out.newline();
        if (stopped())
            return false;
    }
    return true;
}

// The order of the tests matters. Fewer items than the limit means that the host cut the list, so
// a larger -n would not help: 200 shown with a limit of 1000 ends in the first branch. Next comes
// "-n 0", where advising it again would be pointless. A negative `total` means unknown, and the
// hint then leaves it out.
void truncationHint(Context& ctx, std::size_t shown, std::int64_t limit, bool hostCurrent, std::int64_t total)
{
    const auto count = static_cast<std::int64_t>(shown);
    const std::string* limitValue = ctx.args.last(OptionId::Limit);
    std::string hint;
    if (count < limit)
        hint = formatText(hostCurrent ? cutShortCurrent : cutShortOlder, count);
    else if (limitValue && *limitValue == "0")
        hint = formatText(cutShortMost, count);
    else if (total >= 0)
        hint = formatText(cutShortTotal, count, total);
    else
        hint = formatText(cutShort, count);
    printNote(ctx, hint);
}

} // namespace qx::cli
