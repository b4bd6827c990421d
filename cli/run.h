#pragma once

#include <span>
#include <string>

// The whole of one qx run: arguments in, exit code out.
namespace qx::cli {

int run(std::span<const std::string> args);

} // namespace qx::cli
