#pragma once

#include "tests/platform/desktop/dbus_mock.h"

#include "tests/host/stand_in_host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qx::testhost {

// A private session bus with a mock of the freedesktop portal
// (org.freedesktop.portal.Desktop: its appearance settings and file chooser,
// from the template portal_template.py beside this file, on python3-dbusmock);
// programs reach it through DBUS_SESSION_BUS_ADDRESS = address(). The bus
// also starts the desktop's services on demand (the accessibility bus).
class MockPortal {
public:
    // `parameters`: the template's, as a JSON object text.
    explicit MockPortal(const std::string& parameters = "{}");

    bool running() const { return mock_.running(); }
    std::string address() const { return mock_.address(); }

    // Changes an appearance setting as the desktop does, with its signal.
    bool setColorScheme(std::uint32_t scheme) const;
    bool setAccent(double red, double green, double blue) const;
    // Offers the file chooser in that version from now on; 0 offers none.
    bool setFileChooser(std::uint32_t version) const;

    // Every OpenFile and SaveFile call so far: {method, parent, title, path,
    // closed, and the options: current_folder, current_name, filters, ...}.
    std::vector<json::Value> fileCalls() const;
    // Waits until there are `count` calls; false after `within`.
    bool waitFileCalls(std::size_t count, std::chrono::milliseconds within = 30s) const;
    // Ends the open dialog as the person would: response 0 with the chosen
    // URIs and the name of the filter chosen (empty: none), 1 cancelled.
    bool respond(
        std::uint32_t response, const std::vector<std::string>& uris = {}, const std::string& filterName = {}) const;

private:
    DbusMock mock_;
};

} // namespace qx::testhost
