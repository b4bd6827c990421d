/*
 * Chooses the language of a run and builds the texts in it. chooseLanguage only decides;
 * setEnglish stores the choice in a variable shared by the whole process, and text reads it at
 * each call. A text fetched before setEnglish is therefore English, the starting value, and does
 * not change afterwards.
 */
#include "cli/phrase.h"

#include "qx/platform/console.h"
#include "qx/platform/errors.h"

namespace qx::cli {

namespace {

bool englishChosen = true;

// Only `text` is folded, and only in ASCII, so `prefix` must be given in lower case: "ZH-cn"
// begins with "zh", but nothing begins with "ZH".
bool startsWithFolded(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool english()
{
    return englishChosen;
}

void setEnglish(bool english)
{
    englishChosen = english;
    // The system's error texts speak the run's language too: the environment's
    // Chinese locale when it has one, so the C library's texts follow it.
    const std::string environment = platform::userInterfaceLanguage();
    const bool chineseEnvironment = platform::languageOfLocale(environment) == platform::TextLanguage::chinese;
    platform::setUserLocale(english ? "en" : chineseEnvironment ? environment : "zh");
}

bool chooseLanguage(std::string_view language)
{
    if (startsWithFolded(language, "zh"))
        return false;
    if (startsWithFolded(language, "en"))
        return true;
    // Reached for an empty or unknown language too; a locale that is not Chinese means English.
    return !startsWithFolded(platform::userInterfaceLanguage(), "zh");
}

std::string_view text(const Phrase& phrase)
{
    return englishChosen ? phrase.en : phrase.zh;
}

// One pass over the pattern, so a "{}" inside an argument, such as a file name, is copied and not
// filled. A placeholder without an argument vanishes: "{} of {}" with only "3" gives "3 of ".
// Surplus arguments are ignored.
std::string formatPattern(std::string_view pattern, const std::vector<std::string>& arguments)
{
    std::string result;
    result.reserve(pattern.size() + 32);
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            if (next < arguments.size())
                result += arguments[next];
            ++next;
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

std::string oneLine(std::string_view text, bool keepTabs)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because the bytes of a UTF-8 character are 0x80 and up; as negative chars they
        // would pass the test for control characters and become blanks.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            result += "\\n";
        } else if (c == '\n') {
            result += "\\n";
        } else if (c == '\t') {
            result += keepTabs ? "\t" : "\\t";
        } else if (c < 0x20) {
            result += ' ';
        } else {
            result += static_cast<char>(c);
        }
    }
    return result;
}

} // namespace qx::cli
