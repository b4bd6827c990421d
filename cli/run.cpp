/*
 * Takes a run from raw arguments to an exit code in a fixed order: the message language, the
 * output encoding, the arguments, then the writers and the command itself. The language comes
 * first because the error texts after it are formatted in it. Errors found before the writers
 * exist wait in `held` and are then printed the same way as a command's own failure. After the
 * command, the run reports lost characters, flushes both streams and lets a write failure or
 * Ctrl+C replace the exit code.
 */
#include "cli/run.h"

#include "cli/argument_parser.h"
#include "cli/command_table.h"
#include "cli/console_writer.h"
#include "cli/context.h"
#include "cli/environment.h"
#include "cli/help_text.h"
#include "cli/interrupt.h"
#include "cli/line_client.h"
#include "cli/notes.h"
#include "cli/settings.h"
#include "cli/status.h"

#include "qx/platform/console.h"

#include <unistd.h>

namespace qx::cli {

namespace {

using enum OptionId;

constexpr Phrase badEncoding{"{} 只能是 utf8、utf16、ansi、oem 或 console，不是“{}”",
    "{} must be utf8, utf16, ansi, oem or console, not \"{}\""};
constexpr Phrase jsonAndNull{"--json 和 -0 只能选一个", "Use --json or -0, not both"};
constexpr Phrase longAndNull{"-l 和 -0 只能选一个（-0 只输出路径，没有大小和时间）",
    "Use -l or -0, not both (-0 prints the paths alone, with no size and time)"};
constexpr Phrase nothingToFind{"少了要找的东西；qx help 看用法", "Nothing to look for; see qx help"};
constexpr Phrase lostCharacters{
    "有 {} 行含代码页 {} 写不出的字，已写成 ?", "{} line(s) had characters code page {} cannot hold, written as ?"};
constexpr Phrase powerShellHint{
    "；在 PowerShell 的 profile 里加 [Console]::OutputEncoding = [Text.UTF8Encoding]::new() 就不会丢",
    "; put [Console]::OutputEncoding = [Text.UTF8Encoding]::new() in your PowerShell profile to keep them"};
constexpr Phrase encodingHint{"；用 --encoding utf8 可以保留", "; --encoding utf8 keeps them"};
constexpr Phrase jsonHint{"，或者用 --json", ", or use --json"};
constexpr Phrase writeFailed{
    "写出结果时出错，输出可能不完整：{}", "Writing the output failed, so it may be incomplete: {}"};

constexpr std::string_view colourModes[] = {"auto", "always", "never"};

bool takesOption(const CommandSpec& command, OptionId id)
{
    return std::find(command.options.begin(), command.options.end(), id) != command.options.end();
}

} // namespace

int run(std::span<const std::string> args)
{
    installInterruptHandler();
    const Settings settings = hostSettings();

    std::string language = envValue("QX_LANG");
    setEnglish(chooseLanguage(language.empty() ? settings.language : language));

    const std::optional<EncodingChoice> encoding = earlyEncoding(args);
    const bool redirected = !platform::isTerminal(STDOUT_FILENO) || !platform::isTerminal(STDERR_FILENO);
    // The parent process is looked at only when a stream is redirected and the command line gave
    // no valid encoding. The answer is used twice: for the code page and for the choice of hint
    // about lost characters.
    const bool powerShell = redirected && !(encoding && encoding->valid) && parentIsPowerShell();
    const CodePage codePage = outputCodePage(encoding, powerShell);

    // The probe text is simplified Chinese. When encoding it for the output code page returns
    // true, messages switch to English; this has to happen before the first error text is
    // formatted below.
    if (redirected && !english()) {
        CodePageEncoder probe(codePage);
        std::string scratch;
        if (probe.encode("这说简顺", scratch))
            setEnglish(true);
    }

    // The first error wins: later checks store theirs only while this is empty.
    std::optional<Error> held;
    const std::optional<std::size_t> commandWord = findCommandWord(args);
    const CommandSpec* named = commandWord ? findCommand(args[*commandWord]) : nullptr;
    const CommandSpec& command = named ? *named : defaultCommand();
    // A word that names no command is not passed on as the command word, so it is parsed with the
    // rest of the default command's arguments.
    auto parsed = parseArguments(
        args, named ? commandWord : std::nullopt, command.options, command.name, command.globalOptions);
    // Stands in after a failed parse, so the code below can ask for options without testing for
    // the failure each time.
    const ParsedArgs empty;
    if (!parsed)
        held = parsed.error();
    const ParsedArgs& parsedArgs = parsed ? parsed.value() : empty;

    if (!held) {
        // The option wins over QX_ENCODING: a bad variable is an error only when the option is
        // absent.
        if (const std::string* value = parsedArgs.last(Encoding)) {
            if (!parseEncoding(*value).valid)
                held = usageError(formatText(badEncoding, parsedArgs.written(Encoding), *value));
        } else {
            std::string variable = envValue("QX_ENCODING");
            if (!variable.empty() && !parseEncoding(variable).valid)
                held = usageError(formatText(badEncoding, "QX_ENCODING", variable));
        }
    }
    if (!held && parsedArgs.has(Json) && parsedArgs.has(Null))
        held = usageError(std::string(text(jsonAndNull)));
    if (!held && parsedArgs.has(Long) && parsedArgs.has(Null))
        held = usageError(std::string(text(longAndNull)));
    auto colour = readEnum(parsedArgs, Color, "auto", colourModes);
    if (!held && !colour)
        held = colour.error();
    // 0 is auto, 1 always and 2 never. A value that could not be read also gives 0, so the writers
    // can still be set up to print the error.
    const int colourMode = !colour ? 0 : colour.value() == "always" ? 1 : colour.value() == "never" ? 2 : 0;

    int exitCode = Exit::Ok;
    {
        // The inner block destroys both writers before run returns the code.
        ConsoleWriter out(STDOUT_FILENO, codePage);
        ConsoleWriter err(STDERR_FILENO, codePage);
        out.setOther(&err);
        err.setOther(&out);
        out.setColour(useColour(colourMode, out.isConsole(), platform::terminalProcessesEscapes(STDOUT_FILENO)));
        err.setColour(useColour(colourMode, err.isConsole(), platform::terminalProcessesEscapes(STDERR_FILENO)));

        const std::string* pipeOption = parsedArgs.last(Pipe);
        const std::string* instanceOption = parsedArgs.last(Instance);
        const std::string instanceName = instanceOption ? *instanceOption : "Local\\Quillet.Instance";
        Context ctx{command, parsedArgs, out, err, settings, pipeOption ? *pipeOption : pipe::userPipeName(),
            instanceName, systemLauncher(instanceName)};
        ctx.mayStartHost = !parsedArgs.has(NoStart);
        ctx.liveProgress = err.isConsole() && platform::terminalProcessesEscapes(STDERR_FILENO);
        if (!held) {
            auto wait = readDuration(parsedArgs, Wait, 10000);
            if (wait)
                ctx.waitMs = wait.value();
            else
                held = wait.error();
        }

        // A held error comes before help, and help before the version. With no arguments at all, a
        // console gets the welcome screen and a redirected output gets a usage error.
        Outcome outcome = Exit::Ok;
        if (held) {
            outcome = *held;
        } else if (parsedArgs.has(Help)) {
            out.write(helpText(named));
        } else if (parsedArgs.has(Version)) {
            outcome = versionReport(ctx);
        } else if (!args.empty()) {
            outcome = command.handler(ctx);
        } else if (out.isConsole()) {
            outcome = welcomeScreen(ctx);
        } else {
            outcome = usageError(std::string(text(nothingToFind)));
        }
        exitCode = outcome.code();
        // An error with an empty message, such as Ctrl+C during a wait for the host, sets the exit
        // code and prints nothing.
        if (outcome.error() && !outcome.error()->message.empty())
            printError(ctx, outcome.error()->message);

        // A last line that has not ended yet is counted separately: 3 ended lines with losses plus
        // an open one make 4.
        const std::uint64_t lossy = out.lossyLines() + (out.lineLostCharacters() ? 1 : 0);
        if (lossy > 0) {
            std::string note = formatText(lostCharacters, lossy, out.codePage().name());
            note += text(powerShell ? powerShellHint : encodingHint);
            if (takesOption(command, Json))
                note += text(jsonHint);
            printNote(ctx, note);
        }

        // Buffered text may fail only at this flush, so the error is read after it. A write error
        // after Ctrl+C is not reported as one.
        out.flush();
        if (out.error() != 0 && !interrupted()) {
            printError(ctx, formatText(writeFailed, win32ErrorText(out.error())));
            exitCode = Exit::Failed;
        }
        err.flush();
        signalFinished();
        // Tested last, so Ctrl+C overrides both the command's own code and the failure code set
        // above.
        if (interrupted())
            exitCode = Exit::Interrupted;
    }
    return exitCode;
}

} // namespace qx::cli
