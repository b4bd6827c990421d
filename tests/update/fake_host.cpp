// A stand-in for the host the updater starts: it appends how it was started to
// $QX_TEST_HOST_RECORD and then, by $QX_TEST_HOST_MODE, ends at once ("crash"),
// shows no sign of life ("silent"), holds the instance mutex ("mark"), serves
// the host's pipe ("pipe"), or by default keeps an unmapped top-level window of
// class "Quillet.MessageWindow"; each for 60 s.

#include "qx/platform/identity.h"
#include "qx/platform/named_pipe_server.h"
#include "qx/platform/sync.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

int showWindow()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 4;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        screen->root_visual, 0, nullptr);
    const char classes[] = "quillet\0Quillet.MessageWindow";
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof classes, classes);
    auto* pidAtom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
    std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pidAtom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    std::free(pidAtom);
    xcb_flush(c);
    ::sleep(60);
    xcb_disconnect(c);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string version;
    std::ifstream("version.txt") >> version;
    if (version.empty())
        version = "none"; // started outside a program folder
    if (const char* record = std::getenv("QX_TEST_HOST_RECORD")) {
        std::ofstream out(record, std::ios::app);
        out << ::getpid() << " " << version;
        for (int i = 1; i < argc; ++i)
            out << " " << argv[i];
        out << "\n";
    }
    const std::string mode = std::getenv("QX_TEST_HOST_MODE") ? std::getenv("QX_TEST_HOST_MODE") : "";
    if (mode == "crash")
        return 3;
    if (mode == "silent") {
        ::sleep(60);
        return 0;
    }
    if (mode == "mark") {
        qx::platform::NamedMutex instance = qx::platform::NamedMutex::create("Local\\Quillet.Instance");
        ::sleep(60);
        return instance.isValid() ? 0 : 5;
    }
    if (mode == "pipe") {
        qx::platform::NamedPipeServer server;
        const auto code = server.create("Quillet.Mcp." + qx::platform::currentUserSid());
        ::sleep(60);
        return code == 0 ? 0 : 5;
    }
    return showWindow();
}
