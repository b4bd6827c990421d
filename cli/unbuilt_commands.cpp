/*
 * Every command defined here ends in unavailable, which returns one fixed error with the Failed
 * exit code. The context is ignored, so the answer does not depend on the arguments and no
 * connection to the host is tried.
 */
#include "cli/commands.h"
#include "cli/phrase.h"

// Commands still being built answer with a plain failure.
namespace qx::cli {

namespace {

Outcome unavailable()
{
    return Error{
        Exit::Failed, std::string(text(Phrase{"这个版本的 qx 还没有这个命令", "This qx has no such command yet"}))};
}

} // namespace

Outcome cmdGrep(Context&)
{
    return unavailable();
}
Outcome cmdRecent(Context&)
{
    return unavailable();
}
Outcome cmdText(Context&)
{
    return unavailable();
}
Outcome cmdLs(Context&)
{
    return unavailable();
}
Outcome cmdOpen(Context&)
{
    return unavailable();
}
Outcome cmdClip(Context&)
{
    return unavailable();
}
Outcome cmdPlugin(Context&)
{
    return unavailable();
}
Outcome cmdSkill(Context&)
{
    return unavailable();
}

} // namespace qx::cli
