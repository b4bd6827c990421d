/*
 * Looks for a lid switch by reading the switch bitmap of each entry in the input class folder
 * until one has bit 0 set.
 */
#include "platform/linux/desktop/lid_switch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qx::platform::detail {

namespace {

// The bitmap is hexadecimal words, the most significant first.
bool reportsLid(const std::filesystem::path& capabilities)
{
    std::ifstream in(capabilities);
    std::string word, last;
    while (in >> word)
        last = word;
    // A missing or empty file leaves no word and means no lid.
    if (last.empty())
        return false;
    char* end = nullptr;
    // Bit 0 is in the last word: "21" reports a lid, "20" does not.
    const unsigned long bits = std::strtoul(last.c_str(), &end, 16);
    return end && *end == '\0' && (bits & 1u);
}

} // namespace

bool inputHasLidSwitch(const std::string& inputClass)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(inputClass, error))
        if (reportsLid(entry.path() / "capabilities" / "sw"))
            return true;
    return false;
}

} // namespace qx::platform::detail
