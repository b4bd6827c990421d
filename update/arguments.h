#pragma once

#include <map>
#include <string>
#include <vector>

namespace qx::update {

// The updater's command line: "--portable" or "--watch-setup" (the later one
// wins) and "--name value" pairs (a later pair replaces an earlier one).
struct Arguments {
    std::map<std::string, std::string> values;
    std::string mode;

    // The value of `name`, empty when it was never given.
    const std::string& get(const std::string& name) const;
};

// The arguments after the program itself. Anything else than a mode flag or
// a name with a value after it is ignored, so a last name is dropped.
Arguments parseArguments(const std::vector<std::string>& arguments);

// A folder without its trailing slashes; "/" stays.
std::string trimFolder(std::string folder);

} // namespace qx::update
