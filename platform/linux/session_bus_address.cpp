/*
 * Finds where the session bus listens from the environment: a non-empty DBUS_SESSION_BUS_ADDRESS
 * is returned unchanged, otherwise the path of an existing socket is turned into an escaped unix:
 * address.
 */
#include "platform/linux/session_bus_address.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

namespace qx::platform::detail {

std::string sessionBusAddress()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat status { };
    if (::stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return {};
    // The address escapes every byte but the few it may hold as they are.
    std::string address = "unix:path=";
    static constexpr char hex[] = "0123456789abcdef";
    for (const unsigned char c : socket) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("-_/.\\*").find(char(c)) != std::string_view::npos;
        if (plain) {
            address += char(c);
        } else {
            // Two lowercase hex digits, high half first: a space (0x20) becomes %20. The unsigned
            // loop variable keeps bytes above 127 from indexing hex with a negative number.
            address += '%';
            address += hex[c >> 4];
            address += hex[c & 15];
        }
    }
    return address;
}

} // namespace qx::platform::detail
