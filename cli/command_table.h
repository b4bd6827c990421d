#pragma once

#include "cli/outcome.h"
#include "cli/phrase.h"

#include <cstdint>
#include <span>
#include <string_view>

// Every command and option of qx, with the texts help shows for them.
namespace qx::cli {

struct Context;

enum class OptionId : std::uint8_t {
    Limit,
    Files,
    Folders,
    Ext,
    In,
    Sort,
    Long,
    Json,
    Null,
    Days,
    From,
    Max,
    Timeout,
    Reveal,
    Kind,
    Install,
    Color,
    Encoding,
    Wait,
    NoStart,
    Help,
    Version,
    Pipe,
    Instance,
};
inline constexpr std::size_t optionCount = 24;

struct OptionSpec {
    OptionId id;
    std::string_view longName;
    char shortLetter; // 0 for none
    bool takesValue;
    bool repeatable;
    bool hidden;
    Phrase valueName;
    Phrase help;
};

using Handler = Outcome (*)(Context&);

struct CommandSpec {
    std::string_view name;
    Phrase summary;
    Phrase usage;
    Phrase details;
    Phrase examples;
    std::span<const OptionId> options;
    bool hostOptions;
    Handler handler;
    std::span<const OptionId> globalOptions;
};

std::span<const OptionSpec> options();
const OptionSpec& optionSpec(OptionId id);
std::span<const CommandSpec> commands();
const CommandSpec& defaultCommand();
// The command named `name` in any case; null for none (never by prefix).
const CommandSpec* findCommand(std::string_view name);

bool equalsFolded(std::string_view a, std::string_view b);

} // namespace qx::cli
