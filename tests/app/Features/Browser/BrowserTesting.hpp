#pragma once
// What the browser's cases share: GTK started once on a private XDG tree
// (the web engine writes caches there), loopback pages, and running a
// script in a view and waiting for its answer.

#include "Features/Browser/BrowserPage.hpp"

#include "app/Features/Icons/LoopbackServer.hpp"

#include <functional>
#include <optional>
#include <string>

namespace vellquin::testing {

// Starts GTK, once per program; every case that makes a view calls it.
void startWebViews();

// An HTML answer for the loopback server.
LoopbackServer::Answer htmlPage(std::string body);

// Runs a script in the page's own world and gives its answer as text
// (absent for null, undefined or a failure).
std::optional<std::string> runInPage(WebKitWebView* view, const std::string& script);

// Runs the action and waits until a load of the page finishes after it.
bool loadFinishes(BrowserPage& page, const std::function<void()>& action);

// Loads the page's first address and waits until it has loaded.
bool loadAndWait(BrowserPage& page);

// Draws a shown window, popover or other native widget into a PNG file.
bool drawToPNG(GtkWidget* native, const std::string& path);

} // namespace vellquin::testing
