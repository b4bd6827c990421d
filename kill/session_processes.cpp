/*
 * Works out which processes the desktop session depends on, so that they can be marked and spared.
 * find() reads the environment for the sockets of the display, the bus and the service manager,
 * asks the platform who listens on them, and adds the screen managers and the leaders of their
 * sessions by id. For a part it cannot establish that way it falls back to well-known names.
 * contains() then tests a process against both the ids and the names, so a result from find()
 * describes the moment it was made.
 */
#include "kill/session_processes.h"

#include "kill/process_list.h"
#include "qx/platform/process.h"
#include "qx/platform/screen_managers.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace qx::kill {

namespace {

namespace platform = qx::platform;

// Names by the part a process plays, for when no fact tells that part's process.
constexpr const wchar_t* displayServers[]
    = {L"Xorg", L"X", L"Xvfb", L"Xwayland", L"Xephyr", L"Xnest", L"Xvnc", L"Xtigervnc"};
// Counts in find() only when the platform cannot tell the screen managers; sessionProcessNames()
// lists it regardless.
constexpr const wchar_t* screenManagers[]
    = {L"openbox", L"mutter", L"gnome-shell", L"kwin_x11", L"kwin_wayland", L"xfwm4", L"metacity", L"marco", L"muffin",
        L"cinnamon", L"compiz", L"fluxbox", L"icewm", L"i3", L"sway", L"awesome", L"bspwm", L"weston", L"labwc",
        L"wayfire", L"enlightenment", L"budgie-wm", L"picom", L"compton", L"xcompmgr"};
constexpr const wchar_t* busDaemons[] = {L"dbus-daemon", L"dbus-broker", L"dbus-broker-launch"};
constexpr const wchar_t* serviceManagers[] = {L"systemd"};
// No fact tells these, so their names always count.
constexpr const wchar_t* sessionManagers[]
    = {L"gnome-session-binary", L"gnome-session-ctl", L"xfce4-session", L"ksmserver", L"plasma_session",
        L"startplasma-x11", L"startplasma-wayland", L"lxsession", L"lxqt-session", L"mate-session", L"cinnamon-session",
        L"gdm-x-session", L"gdm-wayland-session", L"xinit", L"gdm", L"gdm3", L"lightdm", L"sddm", L"xdm", L"lxdm"};

// An unset variable and an empty one look the same to the callers.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string runtimeFolder()
{
    // Without the variable, user id 1000 gets "/run/user/1000".
    const std::string folder = environment("XDG_RUNTIME_DIR");
    return folder.empty() ? "/run/user/" + std::to_string(::getuid()) : folder;
}

// The local X server's socket for DISPLAY ("[unix]:<n>[.<screen>]"), by its
// path and by its abstract name; none for a server on another host.
std::vector<std::string> xServerSockets()
{
    const std::string display = environment("DISPLAY");
    const std::size_t colon = display.rfind(':');
    // Only an empty host or "unix" before the last colon is local: ":0" and "unix:0" pass,
    // "otherhost:0" does not.
    if (colon == std::string::npos || (colon != 0 && display.compare(0, colon, "unix") != 0))
        return {};
    // Cuts out the part between the colon and the screen: ":1.0" gives "1". Without a dot the
    // length is larger than the text, and substr stops at its end.
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return {};
    const std::string path = "/tmp/.X11-unix/X" + number;
    // The leading "@" marks the abstract name, in the same form busSockets() uses.
    return {path, "@" + path};
}

std::vector<std::string> waylandSockets(const std::string& runtime)
{
    const std::string name = environment("WAYLAND_DISPLAY");
    if (name.empty())
        return {};
    // A relative name is placed in the runtime folder: "wayland-0" becomes
    // "/run/user/1000/wayland-0". An absolute one is used as it stands.
    return {name.front() == '/' ? name : runtime + "/" + name};
}

std::string unescaped(const std::string& value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Needs two characters after the '%', so "a%2Fb" becomes "a/b" while a '%' too near the
        // end is copied as it is.
        if (value[i] == '%' && i + 2 < value.size()) {
            text.push_back(static_cast<char>(std::strtol(value.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            text.push_back(value[i]);
        }
    }
    return text;
}

// DBUS_SESSION_BUS_ADDRESS: addresses split by ';', each "unix:" and
// key=value pairs split by ',' with %-escaped values; else the user's bus.
std::vector<std::string> busSockets(const std::string& runtime)
{
    const std::string addresses = environment("DBUS_SESSION_BUS_ADDRESS");
    if (addresses.empty())
        return {runtime + "/bus"};
    std::vector<std::string> sockets;
    std::stringstream list(addresses);
    for (std::string address; std::getline(list, address, ';');) {
        if (address.rfind("unix:", 0) != 0)
            continue;
        // For "unix:path=/run/user/1000/bus,guid=12" only the path is taken; other keys are passed
        // over. The prefix "unix:" is 5 characters long.
        std::stringstream pairs(address.substr(5));
        for (std::string pair; std::getline(pairs, pair, ',');) {
            if (pair.rfind("path=", 0) == 0)
                sockets.push_back(unescaped(pair.substr(5)));
            else if (pair.rfind("abstract=", 0) == 0)
                sockets.push_back("@" + unescaped(pair.substr(9)));
        }
    }
    return sockets;
}

bool holds(const std::vector<std::string>& addresses, const std::string& address)
{
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

// The array's length is deduced from the argument, so a name added to a list above needs no count
// changed here.
template <std::size_t count> void addNames(std::vector<std::wstring>& to, const wchar_t* const (&names)[count])
{
    to.insert(to.end(), std::begin(names), std::end(names));
}

} // namespace

SessionProcesses SessionProcesses::find()
{
    SessionProcesses session;
    const std::string runtime = runtimeFolder();
    std::vector<std::string> display = xServerSockets();
    for (std::string& socket : waylandSockets(runtime))
        display.push_back(std::move(socket));
    const std::vector<std::string> bus = busSockets(runtime);
    const std::string services = runtime + "/systemd/private";

    // All addresses go into one request, and each holder is sorted by its address afterwards.
    std::vector<std::string> sockets = display;
    sockets.insert(sockets.end(), bus.begin(), bus.end());
    sockets.push_back(services);
    bool displayKnown = false, busKnown = false, servicesKnown = false;
    std::vector<std::uint32_t> leading; // whose sessions' leaders count too
    for (const platform::SocketHolder& holder : platform::listeningSocketHolders(sockets)) {
        session.ids_.insert(holder.id);
        if (holds(display, holder.address)) {
            displayKnown = true;
            // Holders of the display bring in their session's leader below; those of the bus and
            // the service manager count only themselves.
            leading.push_back(holder.id);
        } else if (holds(bus, holder.address)) {
            busKnown = true;
        } else {
            // Only the service manager's socket is left, since the request held nothing but
            // display, bus and services. Another kind of socket added to it would need its own
            // branch.
            servicesKnown = true;
        }
    }
    // An empty result and no result differ: an empty list means that no screen manager runs and
    // the names stay unused, while no result brings in the names.
    const auto managers = platform::screenManagerProcesses();
    if (managers) {
        session.ids_.insert(managers->begin(), managers->end());
        leading.insert(leading.end(), managers->begin(), managers->end());
    }
    // The leader is often the process that started the display or the screen manager, and ending
    // it can take them down. An id of 0 means no leader was found.
    for (std::uint32_t id : leading) {
        if (const std::uint32_t leader = platform::processSession(id); leader != 0)
            session.ids_.insert(leader);
    }

    // Names are looser than ids, as they match any process called that, so each list is used only
    // for a part whose processes were not found. If the display's socket had a holder, a second
    // "Xvfb" is not marked by its name.
    std::vector<std::wstring> names;
    if (!displayKnown)
        addNames(names, displayServers);
    if (!managers)
        addNames(names, screenManagers);
    if (!busKnown)
        addNames(names, busDaemons);
    if (!servicesKnown)
        addNames(names, serviceManagers);
    addNames(names, sessionManagers);
    // Stored in lower case because contains() lowers only the name it is given.
    for (const std::wstring& name : names)
        session.names_.push_back(lowerCase(name));
    return session;
}

// Either test is enough. The id covers processes whose names are not in any list; the name covers
// the parts no id was found for.
bool SessionProcesses::contains(std::uint32_t id, std::wstring_view name) const
{
    return ids_.count(id) || std::find(names_.begin(), names_.end(), lowerCase(name)) != names_.end();
}

// Returns every list whatever find() could establish, in the original case; the filter lowers them
// itself when it compares.
std::vector<std::wstring> sessionProcessNames()
{
    std::vector<std::wstring> names;
    addNames(names, displayServers);
    addNames(names, screenManagers);
    addNames(names, busDaemons);
    addNames(names, serviceManagers);
    addNames(names, sessionManagers);
    return names;
}

} // namespace qx::kill
