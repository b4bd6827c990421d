/*
 * Selects what the process does from flags in its command line. The hexadecimal number after a
 * flag is parsed, narrowed to a platform handle and given to the chosen mode; the thumbnail flag
 * is looked for first.
 */
#include "extract/extract_main.h"

#include "extract/pdf_reader.h"
#include "extract/pipe_server.h"
#include "extract/thumbnail_service.h"

#include <climits>

namespace qx::extract {

namespace {

platform::NativeHandle toHandle(std::uint64_t value)
{
    // A larger number becomes the invalid handle instead of being cut down to some other one, as
    // 0x100000003 would be to 3.
    return value <= static_cast<std::uint64_t>(INT_MAX) ? static_cast<platform::NativeHandle>(value)
                                                        : platform::invalidHandle;
}

} // namespace

std::optional<std::uint64_t> handleAfter(std::string_view commandLine, std::string_view flag)
{
    std::size_t at = commandLine.find(flag);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = commandLine.substr(at + flag.size());
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        rest.remove_prefix(2);
    std::uint64_t value = 0;
    for (char c : rest) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        // Each digit shifts the value by four bits, so 0x1f gives 1 and then 31. The first
        // character that is no digit ends the number.
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

int extractMain(std::string_view commandLine)
{
    if (auto handle = handleAfter(commandLine, "--thumbnails "))
        thumbnailMain(toHandle(*handle));
    auto handle = handleAfter(commandLine, "--pipe ");
    if (!handle)
        return 2;
    const bool pdfEngine = loadPdfEngine();
    return servePipe(toHandle(*handle), pdfEngine);
}

} // namespace qx::extract
