#pragma once

// The freedesktop portal's name and object on the session bus.
namespace qx::platform::detail::portal {

constexpr char service[] = "org.freedesktop.portal.Desktop";
constexpr char object[] = "/org/freedesktop/portal/desktop";

} // namespace qx::platform::detail::portal
