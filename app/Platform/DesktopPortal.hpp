#pragma once
// Where the desktop portal (xdg-desktop-portal) answers on the session bus:
// every portal interface is on this one object.

namespace vellquin::DesktopPortal {

inline constexpr const char* busName = "org.freedesktop.portal.Desktop";
inline constexpr const char* objectPath = "/org/freedesktop/portal/desktop";

} // namespace vellquin::DesktopPortal
