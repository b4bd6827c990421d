#include "qx/platform/graphics_adapters.h"

#include "display_connection.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace qx::platform {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

std::vector<std::string> graphicsProviders()
{
    std::vector<std::string> names;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    if (!x11::connectToDisplay(&c, &root)) {
        xcb_disconnect(c);
        return names;
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    // Providers came with RandR 1.4.
    Reply<xcb_randr_query_version_reply_t> version(
        ext && ext->present ? xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 4), nullptr) : nullptr);
    if (version && (version->major_version > 1 || version->minor_version >= 4)) {
        Reply<xcb_randr_get_providers_reply_t> providers(
            xcb_randr_get_providers_reply(c, xcb_randr_get_providers(c, root), nullptr));
        const int count = providers ? xcb_randr_get_providers_providers_length(providers.get()) : 0;
        const xcb_randr_provider_t* ids = providers ? xcb_randr_get_providers_providers(providers.get()) : nullptr;
        for (int i = 0; i < count; ++i) {
            Reply<xcb_randr_get_provider_info_reply_t> info(xcb_randr_get_provider_info_reply(
                c, xcb_randr_get_provider_info(c, ids[i], providers->timestamp), nullptr));
            if (!info)
                continue;
            const std::string name(xcb_randr_get_provider_info_name(info.get()),
                std::size_t(std::max(0, xcb_randr_get_provider_info_name_length(info.get()))));
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    }
    xcb_disconnect(c);
    return names;
}

} // namespace qx::platform
