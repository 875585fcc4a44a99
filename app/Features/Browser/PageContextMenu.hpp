#pragma once
// A page's edit of its view's context menu: the view's "open link in new
// window" row becomes the app's own (a child page of the shortcut), and
// rows to open or copy the address and to print follow a separator. The
// link is the one under the pointer as the engine reports it; a page's own
// scripts cannot name another. Owned by its page; main thread only.

#include "Support/URL.hpp"

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <optional>

namespace vellquin {

class WorkspaceOpening;

class PageContextMenu {
public:
    struct Port {
        // Whether child pages show in place (the panel) rather than in
        // windows of their own.
        std::function<bool()> opensTabs;
        // The page's address.
        std::function<std::optional<URL>()> url;
        // Where addresses go to other apps (the desktop's own when null).
        std::function<std::shared_ptr<WorkspaceOpening>()> workspace;
        // Rows chosen later reach the page only while it lives.
        std::function<void(const URL&)> openTab;
        std::function<void()> print;
    };

    explicit PageContextMenu(Port port) : port_(std::move(port)) {}

    // Called with the view's menu just before it opens.
    void addRows(WebKitContextMenu* menu, WebKitHitTestResult* hit);

private:
    Port port_;
};

} // namespace vellquin
