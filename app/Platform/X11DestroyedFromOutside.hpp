#pragma once
// Keeps the app going when another X client destroys one of its windows (a
// window manager's forced close, `xdotool windowclose`).
//
// GDK 4.8 takes such a destruction as its surface's, unexpectedly: with the
// surface holding an EGL window (as every surface on an EGL display does)
// an assertion of its own ended the process, and requests the app had sent
// to the window before the news came (a frame being drawn) were refused by
// the server, which GDK's error handler takes as fatal ("BadDrawable").
// So the destruction is taken first, as the window manager's close: the
// window's owner decides (the Manager and the panels hide, a page's window
// closes), then what is left of the window on the destroyed X window lets go
// of it (a window still shown takes a new one), with the server's refusals
// of it ignored; GDK then sees a surface already destroyed and lets it go.
// Refusals of requests sent to one of the app's windows before its
// destruction was read are ignored too: they name a window the app still
// holds as shown. Every other error goes to GDK as before. Nothing off X11.
// One per process, made once GTK has started. Main thread only.

#include <gdk/gdk.h>

namespace vellquin {

class X11DestroyedFromOutside {
public:
    X11DestroyedFromOutside();
    ~X11DestroyedFromOutside();
    X11DestroyedFromOutside(const X11DestroyedFromOutside&) = delete;
    X11DestroyedFromOutside& operator=(const X11DestroyedFromOutside&) = delete;

private:
    GdkDisplay* display_ = nullptr;
    gulong handler_ = 0;
};

} // namespace vellquin
