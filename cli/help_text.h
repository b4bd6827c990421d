#pragma once

#include "cli/command_table.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>

// The overview, each command's help and the quick start, built from the tables.
namespace qx::cli {

// The help of `command`; the overview when it is null.
std::string helpText(const CommandSpec* command);
std::string quickStartText();

void appendColumns(
    std::string& out, std::span<const std::pair<std::string, std::string>> rows, std::string_view indent);
void appendOptionList(std::string& out, std::span<const OptionId> ids);
std::string optionLabel(const OptionSpec& option);
void appendIndented(std::string& out, std::string_view text);

} // namespace qx::cli
