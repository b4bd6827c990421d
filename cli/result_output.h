#pragma once

#include "cli/argument_parser.h"
#include "cli/console_writer.h"
#include "cli/outcome.h"
#include "plugin-sdk/json/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Item lists of the host's file tools on standard output: plain paths, the
// long form, one JSON array or NUL-separated paths; highlighting and the
// cut-short hints.
namespace qx::cli {

struct Context;
using Value = plugin::json::Value;

struct ListingOptions {
    bool longForm = false;
    bool jsonForm = false;
    bool nulForm = false;
    std::vector<std::string> terms;
};

using MatchRange = std::pair<std::size_t, std::size_t>;

std::vector<std::string> highlightTerms(std::string_view query);
std::vector<MatchRange> matchRanges(std::string_view text, const std::vector<std::string>& terms);
std::size_t nameStart(std::string_view path);
void writeHighlighted(ConsoleWriter& writer, std::string_view text, const std::vector<std::string>& terms,
    std::uint8_t baseStyle, std::uint8_t matchStyle);
void writePath(ConsoleWriter& writer, std::string_view path, bool isFolder, const std::vector<std::string>& terms);
// The "items" array of a host answer; empty when it is none.
const plugin::json::Array& answerItems(const Value& answer);
// A list command's ending: 0 with items, 1 without; 130 when Ctrl+C stopped the printing.
Outcome listingOutcome(bool printed, std::size_t count);
ListingOptions listingOptions(const ParsedArgs& args, std::string_view query);
Value jsonItem(const Value& item, bool longForm);
// One JSON value as one line, exact in any code page (\u escapes where it cannot hold a character).
void writeJsonLine(ConsoleWriter& out, const Value& value);
// True when all of it was written; false after a write failure or Ctrl+C.
bool printItems(Context& ctx, const plugin::json::Array& items, const ListingOptions& options);

// Prints a list item by item as the items come, the same as printItems; the
// long form, which aligns its sizes, waits for the last item.
class ItemPrinter {
public:
    ItemPrinter(Context& ctx, const ListingOptions& options);

    // Prints or keeps one item; after a write failure or Ctrl+C it only counts.
    void add(const Value& item);
    // Prints what waits and ends the list; true when all of it was written.
    bool finish();
    std::size_t count() const { return count_; }

private:
    struct LongRow {
        std::size_t at;
        std::uint32_t sizeLength;
        std::uint32_t timeLength;
        std::uint32_t pathLength;
        bool folder;
    };

    bool stopped() const;
    void print(const Value& item);
    void writeJson(std::string_view text);

    Context& ctx_;
    const ListingOptions& options_;
    std::size_t count_ = 0;
    bool stopped_ = false;
    // The long form's rows, their texts one after another in `longTexts_`.
    std::vector<LongRow> longRows_;
    std::string longTexts_;
    std::size_t sizeWidth_ = 1;
    std::string scratch_;
};
void truncationHint(Context& ctx, std::size_t shown, std::int64_t limit, bool hostCurrent, std::int64_t total);

} // namespace qx::cli
