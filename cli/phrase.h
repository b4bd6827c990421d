#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

// Every text qx shows a person, in Chinese and English; one language a run.
namespace qx::cli {

struct Phrase {
    std::string_view zh;
    std::string_view en;
};

bool english();
void setEnglish(bool english);

// English for a text beginning "en", Chinese for "zh" (any case); otherwise the
// language of the user's locale decides. Returns true for English.
bool chooseLanguage(std::string_view language);

std::string_view text(const Phrase& phrase);

// `pattern` with each "{}" replaced by the next argument.
std::string formatPattern(std::string_view pattern, const std::vector<std::string>& arguments);

inline std::string formatArgument(std::string_view text)
{
    return std::string(text);
}
inline std::string formatArgument(const char* text)
{
    return text;
}
inline std::string formatArgument(const std::string& text)
{
    return text;
}
template <std::integral Number> std::string formatArgument(Number number)
{
    return std::to_string(number);
}

template <typename... Arguments> std::string formatText(const Phrase& phrase, const Arguments&... arguments)
{
    return formatPattern(text(phrase), {formatArgument(arguments)...});
}

// One entry on one line: CR LF, CR and LF become "\n", TAB "\t" (or stays
// with `keepTabs`), other control characters a blank.
std::string oneLine(std::string_view text, bool keepTabs = false);

} // namespace qx::cli
