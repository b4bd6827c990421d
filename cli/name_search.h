#pragma once

#include "cli/argument_parser.h"
#include "cli/outcome.h"
#include "plugin-sdk/json/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the file commands share: the readers of limit, kind, --in and --ext,
// the query text, and a "search_files" request.
namespace qx::cli {

using Value = plugin::json::Value;

struct NameSearch {
    std::string queryText;
    Value toolArguments;
    std::vector<std::string> inFolders;
};

Result<std::int64_t> readLimit(const ParsedArgs& args, std::int64_t highest);
Result<std::string> readKind(const ParsedArgs& args, std::string_view fallback);
std::optional<Error> checkNoQuote(std::string_view typed);
Result<std::vector<std::string>> readInFolders(const ParsedArgs& args);
std::vector<std::string> splitExtensions(std::string_view value);
std::vector<std::string> readExtensions(const ParsedArgs& args);
std::string nameQuery(const ParsedArgs& args);
std::string joinArguments(const ParsedArgs& args);
Value utf8Array(const std::vector<std::string>& texts);
Result<NameSearch> buildNameSearch(const ParsedArgs& args, std::string_view commandName, std::int64_t limit);

} // namespace qx::cli
