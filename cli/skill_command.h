#pragma once

#include "cli/outcome.h"

#include <string>
#include <string_view>

// The instructions for AI agents that qx carries, printed or installed for a client.
namespace qx::cli {

// SKILL.md as built into the program.
std::string_view skillText();
// CLAUDE_CONFIG_DIR (an absolute path), else "$HOME/.claude", with "/skills/quillet/SKILL.md".
Result<std::string> skillTarget();
// The text to install: the skill with a paragraph naming qx's full path before the first "## ".
std::string skillFileText(std::string_view resource);
bool makeFolders(const std::string& folder);
// A temporary file in the target's folder, then a rename; errno holds the reason on failure.
bool writeFileAtomically(const std::string& target, std::string_view bytes);

} // namespace qx::cli
