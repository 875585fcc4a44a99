#pragma once
// Shows one page with its chrome, in the panel and in every browser and
// popup window. The owner hands it a root page; from then on it follows the
// page by itself: with `showsPopupsInPlace` the page's popups are tabs and a
// newly opened one is shown, the chosen tab's web view stands in the web
// area, the page's question covers the web area, the hovered link shows in
// its bottom-left corner, and the web area takes the theme colour.
//
// Widgets, outside in: this overlay, whose child is the chrome above the web
// area's own overlay (base: the web area holding the displayed web view;
// over it the line said while the page's load waits for its blocking
// rules, the dialog host and the link preview, which takes no clicks and
// only ever redraws, so a hover never lays out the web view); a
// resize overlay, when the owner gives one, lies over everything.
//
// It follows pages through signal connections: the popups of every page in
// the line while a page is set, and the displayed page's question, theme
// colour, hovered link, wait and find row while it is displayed; each set is
// dropped before it is made again, so none is ever doubled. A web view is
// only ever taken out of this controller's own web area; a page whose view
// another host still holds is not shown here. Main thread only.

#include "Features/Browser/BrowserAccount.hpp"
#include "Features/Browser/BrowserChromeView.hpp"
#include "Features/Browser/LinkPreviewView.hpp"
#include "Core/ShortcutMenu.hpp"
#include "Library/ContentSize.hpp"
#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <sigc++/connection.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class BrowserDialog;
class BrowserPage;

class BrowserPageViewController : public Gtk::Overlay {
public:
    // The chrome's height: 38, 66 with the find row, 26 more with tabs.
    static int chromeHeight(bool finding, std::size_t tabCount);
    // The tab to show of `tabCount`: the chosen one (its position, absent
    // when it is not among them) while no tab opened or closed since the
    // last pass (`lastCount` tabs then), else the newest.
    static std::size_t tabToShow(std::optional<std::size_t> chosen, std::size_t tabCount, std::size_t lastCount);

    // Deferred work of the chrome and the page questions runs through
    // `executor`, which must outlive the view.
    explicit BrowserPageViewController(Executor& executor);
    ~BrowserPageViewController() override;

    // Set before the page: whether popups are tabs here.
    bool showsPopupsInPlace = true;
    // Starts following a root page, or stops with null.
    void setPage(std::shared_ptr<BrowserPage> page);
    const std::shared_ptr<BrowserPage>& page() const { return page_; }
    // The page whose web view is in the web area and whose state the chrome
    // shows; null or one of the tabs.
    const std::shared_ptr<BrowserPage>& displayed() const { return displayed_; }
    const std::vector<std::shared_ptr<BrowserPage>>& tabs() const { return tabs_; }

    // Shows one of the tabs; nothing for the displayed page or another.
    void select(const std::shared_ptr<BrowserPage>& page);
    // Shows the tab `step` places after the displayed one, round the end.
    void selectNeighbour(int step);
    // Puts the focus into the displayed page's address field.
    void focusAddress();
    // F6: from the page (or its question) to the address field, from
    // anywhere in the chrome back to the page. A page keeps Tab and
    // Shift+Tab as its own, so this is the way out of it by keys.
    void switchPane();

    // Set by the owner.
    std::function<void(ContentSize)> onResizeEnded;
    std::function<std::vector<ShortcutMenu::Row>(ID<Shortcut>)> menuRows;
    std::function<BrowserAccount(ID<Shortcut>)> account;
    // Makes the view of a page's question for the dialog host (a
    // BrowserDialogView unless the owner says otherwise); without it a
    // question shows nothing here.
    std::function<Gtk::Widget*(const std::shared_ptr<BrowserDialog>&)> dialogView;

    // The resize overlay, over everything; the owner keeps it alive while
    // it is here. Its drag's end reaches the owner through endResize().
    void setResizeOverlay(Gtk::Widget* overlay);
    void endResize(ContentSize size);

    BrowserChromeView& chrome() { return chrome_; }
    Gtk::Widget& webArea() { return webArea_; }
    Gtk::Box& dialogHost() { return dialogHost_; }
    LinkPreviewView& linkPreview() { return linkPreview_; }
    Gtk::Label& waitNote() { return *waitNote_; }

private:
    void observePopups();
    void swap(std::shared_ptr<BrowserPage> next);
    void refreshChrome();
    void focusDisplayedWeb();
    void dialogPass();
    void themePass();
    void hoveredLinkPass();
    void waitPass();
    void titlePass();
    void describePass();
    void dropDisplayedConnections();

    std::shared_ptr<BrowserPage> page_;
    std::shared_ptr<BrowserPage> displayed_;
    std::shared_ptr<BrowserPage> chosen_;
    std::vector<std::shared_ptr<BrowserPage>> tabs_;
    std::size_t displayedCount_ = 0;
    std::vector<sigc::connection> popupConnections_;
    std::vector<sigc::connection> displayedConnections_;

    Executor& executor_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL};
    BrowserChromeView chrome_;
    Gtk::Overlay webOverlay_;
    Gtk::Box webArea_;
    // From its declared layout; held by the web area's overlay.
    Gtk::Label* waitNote_ = nullptr;
    Gtk::Box dialogHost_;
    LinkPreviewView linkPreview_;
    Glib::RefPtr<Gtk::CssProvider> webAreaColour_;
    Gtk::Widget* resizeOverlay_ = nullptr;
    // What the displayed web view was last described as.
    const Gtk::Widget* describedView_ = nullptr;
    std::string described_;
};

} // namespace vellquin
