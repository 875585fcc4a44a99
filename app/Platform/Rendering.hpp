#pragma once
// How GTK draws the app's windows. They are few, small and mostly still, so
// GTK's cairo renderer draws them and GTK's OpenGL is turned off. On X11,
// GDK probes OpenGL as it opens the display, whatever renderer the windows
// use later, and the probe alone loads the system's GL driver into the
// process (with Mesa's software driver: libLLVM and a dozen threads, about
// 60 MB resident) although nothing draws with it. The one switch GTK 4.8
// has for that probe is GDK_DEBUG=gl-disable, read once when GTK starts.
//
// Web views still show their pages: WebKit draws them in its web process
// and, with GTK's GL off, hands them over as shared-memory images instead of
// GL textures (pages lose hardware-accelerated compositing in the app's
// windows; WebGL still works in the web process).
//
// Whoever sets GDK_DEBUG (even empty) or a GSK_RENDERER other than "cairo"
// keeps GTK's own choices. Main thread only.

namespace vellquin::Rendering {

// Whether the app turns GTK's GL off, for the values of GDK_DEBUG and
// GSK_RENDERER (null when unset).
bool drawsWithoutGL(const char* gdkDebug, const char* gskRenderer);

// Before GTK starts: turns GTK's GL off when drawsWithoutGL says so, for
// this process's environment; true then.
bool prepare();

// Once GTK has opened the display, after prepare() answered true: its
// windows take the cairo renderer without trying GL first, and GDK_DEBUG
// leaves the environment again so that the programs the app starts do not
// inherit it.
void finish();

} // namespace vellquin::Rendering
