#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// The freedesktop portal's appearance settings (org.freedesktop.portal.Settings,
// namespace org.freedesktop.appearance) over the session bus, kept up to date
// from its SettingChanged signal and from the portal coming and going. Every
// value is none while no portal answers. On the settings thread only.
namespace qx::platform::detail {

struct PortalAppearance {
    std::optional<std::uint32_t> colorScheme; // 0 no preference, 1 prefer dark, 2 prefer light
    std::optional<std::uint32_t> accent; // 0xFFRRGGBB
    std::optional<std::uint32_t> reducedMotion; // 0 no preference, 1 reduced
};

// Connects to the session bus (never starting one) and reads the portal at
// the first call, and again after the bus closed and another one came.
const PortalAppearance& portalAppearance();
// Whether a session bus answered, so that a portal starting later is heard.
bool portalBusConnected();
// Calls `changed` after the values changed; the id removes it again.
int addPortalListener(std::function<void()> changed);
void removePortalListener(int id);

} // namespace qx::platform::detail
