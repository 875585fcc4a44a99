#pragma once
// The widgets of one browser window, main or popup: the window, its header
// bar with a title over a subtitle, and the page view in a box that tells
// its allocated size. Not movable: the box calls back into it. Also the
// window controller's records of its windows, which its sources share.

#include "Features/Browser/BrowserPageViewController.hpp"
#include "Features/Browser/BrowserWindowController.hpp"
#include "Features/Browser/BrowserWindowPlacement.hpp"
#include "Library/ContentSize.hpp"
#include "Support/Executor.hpp"

#include <gtkmm/headerbar.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class BrowserWindowParts {
public:
    // A window's outer size for a content size: the header bar added.
    using Frame = BrowserWindowPlacement::Frame;

    // `overhead` is what windows of this kind were seen to add around their
    // content, shared by them and learnt by the first one laid out.
    BrowserWindowParts(std::unique_ptr<BrowserPageViewController> view, bool showsSubtitle,
                       std::optional<Frame>& overhead, Executor& executor);
    ~BrowserWindowParts();
    BrowserWindowParts(const BrowserWindowParts&) = delete;
    BrowserWindowParts& operator=(const BrowserWindowParts&) = delete;

    // Plain text, as given.
    void setTitle(const std::string& text);
    // Plain text.
    void setSubtitle(const std::string& text);
    // The size the page view gets. A shown window is resized.
    void setContentSize(ContentSize size);
    Frame frameSize(ContentSize size) const;

    // The page view's size, on every allocation.
    std::function<void(ContentSize)> onAllocate;

    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<BrowserPageViewController> content;

private:
    class SizedBox;
    int headerHeight() const;
    void allocated(int width, int height);

    std::unique_ptr<SizedBox> box_;
    Gtk::HeaderBar* header_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* subtitle_ = nullptr;
    std::optional<ContentSize> wanted_;
    std::optional<Frame>& overhead_;
    bool laidOut_ = false;
    Executor& executor_;
    Scheduled correction_;
    Lifetime life_;
};

struct BrowserWindowController::Entry {
    Entry(std::unique_ptr<BrowserPageViewController> view, std::optional<BrowserWindowParts::Frame>& overhead,
          Executor& executor)
        : parts(std::move(view), true, overhead, executor) {}
    ~Entry() {
        settle.cancel();
        titleConnection.disconnect();
        for (sigc::connection& connection : popupWatch) connection.disconnect();
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    BrowserWindowParts parts;
    // The content size last given to the window or settled after the
    // person's resize.
    ContentSize lastAppliedSize;
    // The library's size for the window as last seen.
    ContentSize librarySize;
    bool staysOnTop = false;
    // Where the window was just asked to stand, until the next turn: the
    // server still tells the place it was made at until the window
    // manager has mapped it, and a popup ready at once (a page moved in
    // from the panel with its popup) went by that.
    std::optional<X11Placement::Point> justPlacedAt;
    // The latest allocation, and the wait for it to settle.
    std::optional<ContentSize> allocated;
    Scheduled settle;
    // A size was given to the window and what settles first is the window
    // system's answer (a screen that clamps it), not the person's resize.
    bool awaitsAnswer = true;
    sigc::connection titleConnection;
    std::vector<sigc::connection> popupWatch;
    // Closing: the page is out and the entry goes on the next turn.
    bool closing = false;
    bool wasPrivate = false;
    // The page left for the panel before the close.
    bool released = false;
};

struct BrowserWindowController::PopupEntry {
    PopupEntry(std::unique_ptr<BrowserPageViewController> view, std::optional<BrowserWindowParts::Frame>& overhead,
               Executor& executor, std::shared_ptr<BrowserPage> page, ID<Shortcut> id)
        : parts(std::move(view), false, overhead, executor), page(std::move(page)), shortcutID(id) {}
    ~PopupEntry() { titleConnection.disconnect(); }
    PopupEntry(const PopupEntry&) = delete;
    PopupEntry& operator=(const PopupEntry&) = delete;
    BrowserWindowParts parts;
    std::shared_ptr<BrowserPage> page;
    ID<Shortcut> shortcutID;
    sigc::connection titleConnection;
    bool closing = false;
    // Closing ends the popup page (not when its main window gave its page
    // to the panel, where the popup is a tab).
    bool endsPage = true;
};

} // namespace vellquin
