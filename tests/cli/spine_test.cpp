#include "tests/cli/qx_process.h"

#include <gtest/gtest.h>

using qx::test::QxOptions;
using qx::test::runQx;

namespace {

QxOptions withEnv(std::map<std::string, std::string> env)
{
    QxOptions options;
    options.env = std::move(env);
    return options;
}

} // namespace

TEST(QxHelp, CommandHelpIsByteForByte)
{
    auto r = runQx({"help", "text"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, R"(qx text: Print a file's text (docx, xlsx, pptx and pdf too)

Usage: qx text <file> [options]

A document's text comes with lines such as [page 3]. At most 20000 characters unless --max says otherwise; when there is more, qx says where to go on from (--from).

Options:
      --from <OFFSET>   Go on from this offset (the one qx said last time)
      --max <N>         At most N characters (default 20000; 0: all)
      --json            Print one JSON array (one line)

Options of every command:
      --wait <TIME>      How long to wait for the index to be ready (default 10s; 0: not at all)
      --no-start         Do not start Quillet when it is not running
      --color <WHEN>     Colours: auto (default, on a console only), always, never
      --encoding <ENC>   Encoding when not on a console: utf8, utf16, ansi, oem, console
  -h, --help             Help

Examples:
  qx text "D:\Docs\plan.docx"
  qx text report.pdf --from 20000 --max 0
)");
}

TEST(QxHelp, EveryWayToAskGivesTheSameText)
{
    const std::string overview = runQx({"help"}).out;
    EXPECT_EQ(runQx({"--help"}).out, overview);
    EXPECT_EQ(runQx({"-h"}).out, overview);
    EXPECT_EQ(runQx({"/?"}).out, overview);
    EXPECT_EQ(runQx({"find", "--help"}).out, runQx({"help", "find"}).out);
    EXPECT_EQ(runQx({"find", "-?"}).out, runQx({"help", "find"}).out);
    EXPECT_EQ(runQx({"help", "GREP", "x", "y"}).out, runQx({"grep", "--help"}).out);
    ASSERT_TRUE(overview.ends_with("qx help <command>\n"));
    EXPECT_FALSE(overview.ends_with("\n\n"));
    EXPECT_NE(overview.find("\n  plugin   Plugins: list"), std::string::npos);
    EXPECT_NE(overview.find("Usage: qx <query> [options]                 find by name (that is qx find)\n"
                            "       qx <command> [arguments] [options]\n"),
        std::string::npos);
    EXPECT_EQ(overview.find("--pipe"), std::string::npos);
    EXPECT_EQ(overview.find("--instance"), std::string::npos);
}

TEST(QxHelp, SectionsFollowTheCommand)
{
    std::string status = runQx({"help", "status"}).out;
    auto every = status.find("Options of every command:\n");
    ASSERT_NE(every, std::string::npos);
    EXPECT_EQ(status.substr(every, status.find("\n\nExamples") - every),
        "Options of every command:\n"
        "      --color <WHEN>     Colours: auto (default, on a console only), always, never\n"
        "      --encoding <ENC>   Encoding when not on a console: utf8, utf16, ansi, oem, console\n"
        "  -h, --help             Help");
    EXPECT_EQ(runQx({"help", "skill"}).out.find("Options of every command"), std::string::npos);
    EXPECT_EQ(runQx({"help", "help"}).out,
        "qx help: Help: qx help <command>\n\nUsage: qx help [command]\n\n"
        "Examples:\n  qx help grep\n");

    auto zh = runQx({"help"}, withEnv({{"QX_LANG", "zh"}}));
    EXPECT_NE(zh.out.find("用法：qx <查询> [选项]          按名字找（就是 qx find）\n"
                          "      qx <命令> [参数] [选项]\n"),
        std::string::npos);
    EXPECT_NE(zh.out.find("\n  -n, --limit <数量>      最多几个"), std::string::npos);
    EXPECT_NE(
        runQx({"help", "text"}, withEnv({{"QX_LANG", "zh"}})).out.find("qx text：读出文件里的文字"), std::string::npos);
}

TEST(QxUsage, ErrorsHaveTheirTextsAndExitCodes)
{
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int exitCode;
        std::string err;
    };
    const Case cases[] = {
        {{}, {}, 2, "qx: Nothing to look for; see qx help\n"},
        {{"help", "nosuch"}, {}, 2, "qx: There is no command nosuch; qx help lists them\n"},
        {{"--help", "--bogus"}, {}, 2, "qx: There is no option --bogus\n"},
        {{"--json", "-0", "x"}, {}, 2, "qx: Use --json or -0, not both\n"},
        {{"-l0", "x"}, {}, 2, "qx: Use -l or -0, not both (-0 prints the paths alone, with no size and time)\n"},
        {{"x"}, {{"QX_ENCODING", "latin"}}, 2,
            "qx: QX_ENCODING must be utf8, utf16, ansi, oem or console, not \"latin\"\n"},
        {{"--encoding", "utf8", "--help"}, {{"QX_ENCODING", "latin"}}, 0, ""},
        {{"--encoding=latin1", "x"}, {}, 2,
            "qx: --encoding must be utf8, utf16, ansi, oem or console, not \"latin1\"\n"},
        {{"x", "--encoding"}, {}, 2, "qx: --encoding needs a value\n"},
        {{"--color=sometimes", "x"}, {}, 2, "qx: --color must be one of auto, always, never, not \"sometimes\"\n"},
        {{"--wait", "24h", "x"}, {}, 2, "qx: --wait needs a time such as 10s, 500ms or 2m, not \"24h\"\n"},
        {{"status", "--wait", "5s"}, {}, 2,
            "qx: qx status does not take --wait (qx help status lists what it takes)\n"},
        {{"--bogus"}, {{"QX_LANG", "zh"}}, 2, "qx: 没有 --bogus 这个选项\n"},
        {{"--bogus"}, {{"QX_LANG", ""}, {"QX_SETTINGS", "/dev/null"}, {"LANG", "zh_CN.UTF-8"}}, 2,
            "qx: 没有 --bogus 这个选项\n"},
        {{"--bogus"}, {{"QX_LANG", "zh"}, {"LANG", "C"}, {"QX_ENCODING", "ansi"}}, 2,
            "qx: There is no option --bogus\n"},
    };
    for (const Case& c : cases) {
        auto r = runQx(c.args, withEnv(c.env));
        std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.exitCode, c.exitCode) << label;
        EXPECT_EQ(r.err, c.err) << label;
        if (c.exitCode != 0) {
            EXPECT_EQ(r.out, "") << label;
        }
    }
}

TEST(QxUsage, HostSettingsChooseTheLanguage)
{
    qx::test::ScratchFolder folder;
    folder.write("Quillet.ini", "\xEF\xBB\xBF[Appearance]\r\nLanguage = \"zh-CN\"\r\n");
    auto r = runQx({"--bogus"}, withEnv({{"QX_LANG", ""}, {"QX_SETTINGS", folder.file("Quillet.ini")}}));
    EXPECT_EQ(r.err, "qx: 没有 --bogus 这个选项\n");
    r = runQx({"--bogus"}, withEnv({{"QX_LANG", "EN"}, {"QX_SETTINGS", folder.file("Quillet.ini")}}));
    EXPECT_EQ(r.err, "qx: There is no option --bogus\n");
}

TEST(QxOutput, RedirectedOutputIsEncodedAndLostCharactersAreCounted)
{
    const std::string utf8 = runQx({"help", "find"}).out;
    EXPECT_NE(utf8.find("finds 报告)"), std::string::npos);

    auto utf16 = runQx({"help", "find", "--encoding", "UTF-16"});
    ASSERT_GE(utf16.out.size(), 4u);
    EXPECT_EQ(utf16.out.substr(0, 4), std::string("q\0x\0", 4));
    EXPECT_EQ(utf16.out.size(), 2 * (utf8.size() - 4)); // 报告: three bytes each in UTF-8, one unit in UTF-16

    auto ascii = runQx({"help", "find", "--encoding", "ansi"}, withEnv({{"LANG", "C"}}));
    EXPECT_EQ(ascii.exitCode, 0);
    EXPECT_NE(ascii.out.find("finds ?"
                             "?)"),
        std::string::npos);
    EXPECT_EQ(ascii.err,
        "qx: 1 line(s) had characters code page 20127 cannot hold, written as ?; "
        "--encoding utf8 keeps them\n");

    auto zh = runQx({"help", "find", "--encoding=console"}, withEnv({{"LANG", "C"}, {"QX_LANG", "zh"}}));
    EXPECT_NE(zh.out.find("Find files and folders by name"), std::string::npos);
    EXPECT_EQ(zh.err.substr(0, 7), "qx: 1 l");
}

TEST(QxOutput, AFailedWriteIsReportedOnce)
{
    QxOptions options;
    options.outFile = "/dev/full";
    auto r = runQx({"help"}, options);
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(r.err,
        "qx: Writing the output failed, so it may be incomplete: "
        "There is not enough space on the disk\n");
}

TEST(QxColours, FollowTheTerminalColorAndNoColor)
{
    // A parse error leaves --color unread, so the error here is the help command's own.
    const std::string red = "\x1b[1;31mqx:\x1b[0m There is no command x; qx help lists them\n";
    const std::string plain = "qx: There is no command x; qx help lists them\n";
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        bool terminal;
        std::string err;
    };
    const Case cases[] = {
        {{"help", "x"}, {{"TERM", "xterm"}}, true, red},
        {{"help", "x"}, {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, true, plain},
        {{"help", "x"}, {{"TERM", "xterm"}, {"NO_COLOR", ""}}, true, red},
        {{"help", "x"}, {{"TERM", "dumb"}}, true, plain},
        {{"help", "x", "--color", "never"}, {{"TERM", "xterm"}}, true, plain},
        {{"help", "x", "--color", "always"}, {}, false, red},
        {{"help", "x"}, {}, false, plain},
    };
    for (const Case& c : cases) {
        QxOptions options = withEnv(c.env);
        options.errTerminal = c.terminal;
        auto r = runQx(c.args, options);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, c.err) << c.args.size() << " " << (c.env.empty() ? "" : c.env.begin()->second) << " terminal "
                                << c.terminal;
    }
}
