/*
 * Turns the argument list into one mode and a map keyed by the option text, dashes included, so
 * lookups need the same spelling.
 */
#include "update/arguments.h"

namespace qx::update {

const std::string& Arguments::get(const std::string& name) const
{
    static const std::string none;
    auto found = values.find(name);
    return found == values.end() ? none : found->second;
}

Arguments parseArguments(const std::vector<std::string>& arguments)
{
    Arguments parsed;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--portable" || argument == "--watch-setup") {
            parsed.mode = argument;
        } else if (argument.rfind("--", 0) == 0 && i + 1 < arguments.size()) {
            // The value is taken whatever it looks like: `--app --portable` stores "--portable"
            // under "--app" and sets no mode.
            parsed.values[argument] = arguments[i + 1];
            ++i;
        }
    }
    return parsed;
}

std::string trimFolder(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace qx::update
