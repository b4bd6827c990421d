#pragma once

#include "cli/command_table.h"
#include "cli/outcome.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// GNU-style arguments against the option table, and the readers of option values.
namespace qx::cli {

struct ParsedArgs {
    std::vector<std::string> positionals;
    bool afterDashes = false;
    std::array<std::vector<std::string>, optionCount> values;
    std::array<std::string, optionCount> writtenAs;

    bool has(OptionId id) const { return !values[index(id)].empty(); }
    // The last value given; null when the option was not given.
    const std::string* last(OptionId id) const;
    const std::vector<std::string>& all(OptionId id) const { return values[index(id)]; }
    const std::string& written(OptionId id) const { return writtenAs[index(id)]; }
    void add(const OptionSpec& option, std::string writtenForm, std::string value);

    static std::size_t index(OptionId id) { return static_cast<std::size_t>(id); }
};

using Arguments = std::span<const std::string>;

// The index of the first word that is neither an option nor an option's value, before "--".
std::optional<std::size_t> findCommandWord(Arguments args);

Result<ParsedArgs> parseArguments(Arguments args, std::optional<std::size_t> commandWord,
    std::span<const OptionId> options, std::string_view commandName, std::span<const OptionId> globalOptions);

Result<std::int64_t> readInteger(
    const ParsedArgs& args, OptionId id, std::int64_t fallback, std::int64_t min, std::int64_t max);
Result<std::int64_t> readDuration(const ParsedArgs& args, OptionId id, std::int64_t fallback);
Result<std::string> readEnum(
    const ParsedArgs& args, OptionId id, std::string_view fallback, std::span<const std::string_view> allowed);

// Milliseconds of "10s", "500ms", "2m" or "1.5" (seconds), at most 24 hours.
std::optional<std::int64_t> parseDuration(std::string_view text);

// Optimal string alignment distance, compared without case.
unsigned editDistance(std::string_view a, std::string_view b);

} // namespace qx::cli
