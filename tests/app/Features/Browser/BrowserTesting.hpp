#pragma once
// What the browser's cases share: GTK started once on a private XDG tree
// (the web engine writes caches there), loopback pages, and running a
// script in a view and waiting for its answer.

#include "Features/Browser/BrowserPage.hpp"

#include "app/Features/Icons/LoopbackServer.hpp"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellquin::testing {

// Starts GTK, once per program; every case that makes a view calls it.
void startWebViews();

// An HTML answer for the loopback server.
LoopbackServer::Answer htmlPage(std::string body);

// Runs a script in the page's own world and gives its answer as text
// (absent for null, undefined or a failure).
std::optional<std::string> runInPage(WebKitWebView* view, const std::string& script);

// The page fetches that path and it reaches the server: whatever the page
// or the engine asked of the server before it has arrived by then.
bool pageAsks(WebKitWebView* view, LoopbackServer& server, const std::string& path);

// What GTK and the X server make of what was asked of a shown window has
// happened: it laid out and sent its requests in a frame, the server
// answered a round trip after them (so their events are in), and it laid
// out what they said in another frame.
bool settled(GtkWidget* window);

// Runs the action and waits until a load of the page finishes after it.
bool loadFinishes(BrowserPage& page, const std::function<void()>& action);

// Loads the page's first address and waits until it has loaded.
bool loadAndWait(BrowserPage& page);

// Draws a shown window, popover or other native widget into a PNG file.
bool drawToPNG(GtkWidget* native, const std::string& path);

// A shown native widget as drawn, read pixel by pixel.
struct Pixels {
    struct Colour {
        unsigned char red, green, blue, alpha;
        bool operator==(const Colour&) const = default;
    };
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes;
    Colour at(int x, int y) const;
};
std::optional<Pixels> drawPixels(GtkWidget* native);

// The engine's web processes this program started, through the sandbox
// when there is one.
std::vector<pid_t> webProcesses();

// Pages for the painting cases: one of coloured blocks filling the view,
// and one of plain text that sets no background, long enough to scroll.
std::string colouredBlocksPage();
std::string plainTextPage();

// Whether the view's right half, where the plain page has no text, shows
// only the page's default background as drawn in its native widget (white,
// or the dark scheme's near-black): nothing of an earlier page or of the
// window shows through. Waits for the engine's next frames until it does
// or the time runs out.
bool showsOnlyPageBackground(WebKitWebView* view, bool dark = false,
                             std::chrono::milliseconds timeout = waitLimit);
// Whether the coloured blocks fill the view's right half, once drawn.
bool showsColouredBlocks(WebKitWebView* view);

} // namespace vellquin::testing
