#pragma once

#include <string_view>

// Lines for the person on standard error, all beginning with "qx:", and the
// progress line that they clear first.
namespace qx::cli {

struct Context;

// mode: 1 always, 2 never, 0 auto (a terminal that acts on escapes, NO_COLOR unset or empty).
bool useColour(int mode, bool isConsole, bool escapesOn);

void printError(Context& ctx, std::string_view text);
void printNote(Context& ctx, std::string_view text);

void showProgress(Context& ctx, std::string_view text);
void clearProgress(Context& ctx);

} // namespace qx::cli
