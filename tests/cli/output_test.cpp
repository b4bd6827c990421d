/*
 * Checks the text helpers behind the command line's results: which parts of a query are
 * highlighted and where, which item fields reach JSON output, how extension lists split, and how a
 * failed tool call becomes an exit code and a sentence. Inputs are literals and results are
 * compared whole.
 */
#include "cli/name_search.h"
#include "cli/result_output.h"
#include "cli/session.h"

#include <gtest/gtest.h>

using namespace qx::cli;

TEST(ResultOutput, HighlightTermsAndRanges)
{
    // A quoted phrase stays one term, while the filter and the negated word give none. A path
    // gives only its last part, less the wildcard: *.psd becomes .psd. The result does not follow
    // query order.
    EXPECT_EQ(highlightTerms("\"weekly report\" ext:pdf !draft D:\\Docs\\*.psd"),
        (std::vector<std::string>{".psd", "weekly report"}));
    EXPECT_EQ(highlightTerms("C:x /home/me/notes/"), (std::vector<std::string>{"C:x", "notes"}));
    // Ranges are half-open, and the search resumes after a match, so the overlapping hit at 1 is
    // not reported.
    EXPECT_EQ(matchRanges("aaa", {"aa"}), (std::vector<MatchRange>{{0, 2}}));
    // The hits 0-3 and 0-6 merge into one range.
    EXPECT_EQ(matchRanges("report", {"rep", "report"}), (std::vector<MatchRange>{{0, 6}}));
    EXPECT_EQ(matchRanges("My Report", {"report"}), (std::vector<MatchRange>{{3, 9}}));
    EXPECT_EQ(matchRanges("", {"x"}), std::vector<MatchRange>{});
}

TEST(ResultOutput, JsonItemsDropNameAndSize)
{
    auto item = Value(qx::plugin::json::Object{{"name", Value("a")}, {"path", Value("/a")}, {"size", Value(3)}});
    EXPECT_EQ(qx::plugin::json::dump(jsonItem(item, false)), "{\"path\":\"/a\"}");
    EXPECT_EQ(qx::plugin::json::dump(jsonItem(item, true)), "{\"path\":\"/a\",\"size\":3}");
    // An item that is not an object passes through unchanged.
    EXPECT_EQ(qx::plugin::json::dump(jsonItem(Value("x"), false)), "\"x\"");
}

TEST(NameSearch, ExtensionsAndQuery)
{
    EXPECT_EQ(splitExtensions(" .PDF; docx ,"), (std::vector<std::string>{"PDF", "docx"}));
    // The full-width separators take several bytes in UTF-8, so splitting on single bytes would
    // not find them.
    EXPECT_EQ(splitExtensions("md、txt，rs"), (std::vector<std::string>{"md", "txt", "rs"}));
    EXPECT_TRUE(splitExtensions(",.,").empty());
}

TEST(ToolErrors, TheTableDecides)
{
    setEnglish(true);
    struct Case {
        std::string tool, code, setting, message, subject;
        int exitCode;
        std::string text;
    };
    // With the code "off" the setting decides, even against the message, as the second row shows.
    // Without a code the message wording decides. A path ending the message is shown without its
    // full stop and wins over the subject; with no path there, the subject is used.
    const Case cases[] = {
        {"clipboard_get", "off", "clipboard_history", "x", "", 4,
            "Quillet is not keeping a clipboard history: turn on \"Keep a clipboard history\" in Settings > Clipboard"},
        {"clipboard_get", "off", "other", "not keeping a clipboard history", "", 4,
            "The clipboard history is not open to the command line and AI: turn on \"Allow AI to read the clipboard "
            "history\" in Settings > AI assistants"},
        {"list_folder", "not_found", "", "Folder is not in the index: /srv/x.", "typed", 6,
            "This folder is not in the index (it does not exist, is excluded, or is on a drive that is not indexed): "
            "/srv/x"},
        {"read_file_text", "", "", "There is no such file: D:\\a.txt.", "typed", 6,
            "This path cannot be seen (it does not exist, may not be read, or is in a folder kept from AI): D:\\a.txt"},
        {"read_file_text", "", "", "There is no such file here", "typed", 6,
            "This path cannot be seen (it does not exist, may not be read, or is in a folder kept from AI): typed"},
        {"clipboard_history", "", "", "Unknown tool", "", 4,
            "Quillet is not keeping a clipboard history: turn on \"Keep a clipboard history\" in Settings > Clipboard"},
        {"list_folder", "", "", "This is a folder", "/x", 2, "This is a folder; list it with qx ls: /x"},
    };
    for (const Case& c : cases) {
        Error e = toolErrorMessage(c.tool, c.code, c.setting, c.message, c.subject);
        EXPECT_EQ(e.code, c.exitCode) << c.message;
        EXPECT_EQ(e.message, c.text) << c.message;
    }
}
