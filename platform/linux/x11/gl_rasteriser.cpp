/*
 * Guesses, without creating a GL context, whether OpenGL would run in software, and gives the
 * reason in words. The tests go from environment variables to the X server's extensions and then
 * to the render nodes under /dev/dri; the first that decides ends the search.
 */
#include "qx/platform/gl_rasteriser.h"

#include "display_connection.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace qx::platform {

namespace {

// Unset, empty and the five listed spellings count as off; every other value, such as 1 or yes, is
// on. The comparison is case-sensitive.
bool switchedOn(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return false;
    const std::string_view v(value);
    return v != "0" && v != "false" && v != "no" && v != "n" && v != "f";
}

bool hasExtension(xcb_connection_t* c, std::string_view name)
{
    std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
        xcb_query_extension_reply(c, xcb_query_extension(c, uint16_t(name.size()), name.data()), nullptr), &std::free);
    return reply && reply->present;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The first DRI render node the user may open for reading and writing; empty when none.
std::string openableRenderNode()
{
    const std::unique_ptr<DIR, DirCloser> dir(opendir("/dev/dri"));
    if (!dir)
        return {};
    while (const dirent* entry = readdir(dir.get())) {
        if (std::strncmp(entry->d_name, "renderD", 7) != 0)
            continue;
        const std::string path = std::string("/dev/dri/") + entry->d_name;
        // Only the permissions are tested here; the node is not opened.
        if (access(path.c_str(), R_OK | W_OK) == 0)
            return path;
    }
    return {};
}

} // namespace

GlRasteriser guessGlRasteriser()
{
    if (switchedOn("LIBGL_ALWAYS_SOFTWARE"))
        return {true, "LIBGL_ALWAYS_SOFTWARE is set"};
    if (const char* gallium = std::getenv("GALLIUM_DRIVER")) {
        const std::string_view driver(gallium);
        if (driver == "llvmpipe" || driver == "softpipe" || driver == "swr")
            return {true, "GALLIUM_DRIVER is " + std::string(driver)};
    }
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    if (!x11::connectToDisplay(&c, &root)) {
        // The connection can be open even though no root was found, so it is closed on this path
        // too.
        xcb_disconnect(c);
        return {true, "no X display answers"};
    }
    const bool nvidia = hasExtension(c, "NV-GLX");
    const bool dri3 = hasExtension(c, "DRI3");
    const bool dri2 = hasExtension(c, "DRI2");
    xcb_disconnect(c);
    // Decided before DRI is looked at, so such a server counts as hardware even without DRI2, DRI3
    // or a render node.
    if (nvidia)
        return {false, "the X server offers NVIDIA's GLX"};
    if (!dri3 && !dri2)
        return {true, "the X server offers no direct rendering (neither DRI3 nor DRI2)"};
    const std::string node = openableRenderNode();
    if (node.empty())
        return {true, "no DRI render node to open under /dev/dri"};
    return {false, std::string("the X server offers ") + (dri3 ? "DRI3" : "DRI2") + " and " + node + " opens"};
}

} // namespace qx::platform
