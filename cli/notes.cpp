/*
 * Writes errors, notes and a progress line to the error stream. progressWidth holds how many
 * columns the progress line may have filled; printError and printNote clear that line first, so
 * their text does not land on top of it.
 */
#include "cli/notes.h"

#include "cli/context.h"
#include "cli/environment.h"
#include "cli/text_measure.h"

namespace qx::cli {

// Modes 1 and 2 force the answer; any other mode needs a console, escapes switched on and an empty
// NO_COLOR.
bool useColour(int mode, bool isConsole, bool escapesOn)
{
    if (mode == 1)
        return true;
    if (mode == 2)
        return false;
    return isConsole && escapesOn && envValue("NO_COLOR").empty();
}

void printError(Context& ctx, std::string_view text)
{
    clearProgress(ctx);
    ctx.err.writeStyled("qx:", 8);
    ctx.err.write(" ");
    ctx.err.write(text);
    ctx.err.newline();
    ctx.err.flush();
}

void printNote(Context& ctx, std::string_view text)
{
    clearProgress(ctx);
    ctx.err.writeStyled("qx: ", 2);
    ctx.err.writeStyled(text, 2);
    ctx.err.newline();
    ctx.err.flush();
}

void showProgress(Context& ctx, std::string_view text)
{
    if (!ctx.err.isConsole())
        return;
    const std::size_t width = displayWidth(text);
    ctx.err.writeControl("\r");
    ctx.err.write(text);
    // Without liveProgress, spaces cover the old text: after 20 columns, a text of 12 gets 8 of
    // them.
    if (ctx.liveProgress)
        ctx.err.writeControl("\x1b[K");
    else if (width < ctx.progressWidth)
        ctx.err.write(std::string(ctx.progressWidth - width, ' '));
    ctx.err.flush();
    // Keeps the widest text so far, so clearProgress blanks enough columns.
    ctx.progressWidth = std::max(ctx.progressWidth, width);
}

void clearProgress(Context& ctx)
{
    if (ctx.progressWidth == 0)
        return;
    if (ctx.liveProgress) {
        ctx.err.writeControl("\r\x1b[K");
    } else {
        ctx.err.writeControl("\r");
        ctx.err.write(std::string(ctx.progressWidth, ' '));
        ctx.err.writeControl("\r");
    }
    ctx.err.flush();
    ctx.progressWidth = 0;
}

} // namespace qx::cli
