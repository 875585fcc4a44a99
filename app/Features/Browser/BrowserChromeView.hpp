#pragma once
// The chrome above every page: the tab strip (only with two or more tabs;
// titles keep a readable width, the strip scrolls with the wheel and keeps
// the chosen tab in view),
// the toolbar (close, back, forward, home, the address field with reload
// and stop, then the downloads mark, account mark and more menu), the find
// row while the page finds, and the load bar.
//
// Made once per page view and rebound, never rebuilt: show() connects it to
// the displayed page's signals and drops the last page's, so a new progress
// value or title redraws in place and the address field keeps its typed
// text and its focus through a load. The marks, the more menu and the find
// row are slots other views fill. Colours: `ink` is white on a dark theme
// colour, black on a light one, the theme's text colour without one; the
// background is the theme colour, else the theme's window colour.
// Main thread only.

#include "Features/Browser/BrowserAccount.hpp"
#include "Features/Browser/BrowserChromeMarks.hpp"
#include "Features/Browser/BrowserFindRow.hpp"
#include "Features/Browser/ChromeColours.hpp"
#include "Core/ShortcutMenu.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Support/CSSColor.hpp"
#include "Support/Executor.hpp"
#include "Support/URL.hpp"

#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

class BrowserPage;
class SymbolImage;

class BrowserChromeView : public Gtk::Box {
public:
    using Pages = std::vector<std::shared_ptr<BrowserPage>>;

    // Row heights: the toolbar and the load bar always, the tab strip and
    // the find row when they show.
    static constexpr int toolbarHeight = 36;
    static constexpr int loadBarHeight = 2;
    static constexpr int tabStripHeight = 26;
    static constexpr int findRowHeight = 28;
    // A tab title's widest natural width and the characters it always
    // keeps room for.
    static constexpr int tabTitleCap = 136;
    static constexpr int tabTitleChars = 10;
    // Entries in a back or forward menu.
    static constexpr std::size_t historyLimit = 12;

    // Dark (true: white ink) or light (false: black ink), whichever ink
    // reads better on the colour; absent without a colour.
    static std::optional<bool> isDarkBar(const std::optional<CSSColor>& themeColor);
    // Where Return in the address field goes: the normalised address when
    // it is http, https or about:blank; nothing otherwise.
    static std::optional<URL> addressDestination(std::string_view typed);
    // One entry of a back or forward list, nearest first.
    struct HistoryEntry {
        std::string title;
        std::string address;
    };
    // The menu's titles: the first entries up to the limit, each its title,
    // else its address.
    static std::vector<std::string> historyTitles(const std::vector<HistoryEntry>& entries);
    // The CSS colour behind the chrome and the web area: the theme colour
    // as "#rrggbbaa", else the theme's window colour.
    static std::string backgroundColour(const std::optional<CSSColor>& themeColor);

    // What a screen reader says for a tab's close button.
    static std::string closeTabName(std::string_view title);
    // Puts the symbol into one of the chrome's small flat buttons (declared
    // with the style class "chrome-button", 22 points square).
    static void symbol(Gtk::Button& button, const char* symbol);

    explicit BrowserChromeView(Executor& executor);
    ~BrowserChromeView() override;

    // Shows the page with these tabs (empty: no strip). The same page again
    // keeps the address field as it is.
    void show(std::shared_ptr<BrowserPage> page, Pages tabs);
    // Shows nothing.
    void clear();
    const std::shared_ptr<BrowserPage>& page() const { return page_; }

    // Set by the host.
    std::function<bool(const BrowserPage&)> isChosen;
    std::function<void(const std::shared_ptr<BrowserPage>&)> select;
    std::function<void()> focusWeb;
    std::function<std::vector<ShortcutMenu::Row>()> menuRows;
    std::function<BrowserAccount()> account;

    std::optional<bool> isDarkBar() const;

    // The slots of the marks, the more menu and the find row, and what
    // fills them.
    Gtk::Box& downloadsSlot() { return downloadsSlot_; }
    Gtk::Box& accountSlot() { return accountSlot_; }
    Gtk::Box& moreMenuSlot() { return moreMenuSlot_; }
    Gtk::Box& findRowSlot() { return findRow_; }
    BrowserDownloadsMark& downloadsMark() { return downloadsMark_; }
    BrowserAccountMark& accountMark() { return accountMark_; }
    ChromeMenuButton& moreMenu() { return moreMenu_; }
    BrowserFindRow& findRow() { return findRowView_; }

    // What the person sees and touches.
    Gtk::Entry& addressField() { return address_; }
    bool isEditing() const { return editing_; }
    bool showsTabStrip() const { return tabStrip_.get_visible(); }
    // The tabs' title buttons; each tab's close button is the title's next
    // sibling.
    std::vector<Gtk::Button*> tabButtons() const;
    Gtk::ScrolledWindow& tabStrip() { return tabStrip_; }
    Gtk::Button& closeButton() { return close_; }
    Gtk::Button& homeButton() { return home_; }
    Gtk::Button& backButton() { return back_; }
    Gtk::Button& forwardButton() { return forward_; }
    Gtk::Button& reloadButton() { return reload_; }
    // What Return and Escape in the address field do.
    void submitAddress();
    void escapeAddress();
    // Opens the back (or forward) menu, as a secondary click or a long
    // press on its button does; nothing with no entries.
    void showHistory(bool back);
    Gtk::PopoverMenu& historyMenu(bool back) { return back ? backMenu_ : forwardMenu_; }

private:
    BrowserChromeView(const Glib::RefPtr<Gtk::Builder>& layout, Executor& executor);
    void bind(std::shared_ptr<BrowserPage> page);
    void unbind();
    void buildTabs();
    void updateTabs();
    // Scrolls the strip so the chosen tab shows, once it is laid out.
    void revealChosenTab();
    void updateAddress();
    // Writes the text into the address field unless it already holds it.
    void showAddress(const std::string& text);
    void updateHistory();
    void updateLoading();
    void updateColours();
    // The theme's window, text and error colours, as this bar's style has them.
    ChromeColours::Theme themeColours();
    void updateFinding();
    void focusRequested();
    void editingChanged(bool editing);
    void leaveField();
    void drawLoadBar(const Cairo::RefPtr<Cairo::Context>& context, int width, int height);

    std::shared_ptr<BrowserPage> page_;
    Pages tabs_;
    std::vector<sigc::connection> pageConnections_;
    std::vector<sigc::connection> tabConnections_;

    // From the declared layout (data/ui/browser-chrome.ui).
    Gtk::ScrolledWindow& tabStrip_;
    Gtk::Box& tabRow_;
    std::vector<Gtk::Button*> tabButtons_;
    Gtk::Box& toolbar_;
    Gtk::Button& close_;
    Gtk::Button& back_;
    Gtk::Button& forward_;
    Gtk::Button& home_;
    Gtk::Box& addressBox_;
    Gtk::Entry& address_;
    Gtk::Button& reload_;
    SymbolImage* reloadSymbol_ = nullptr;
    Gtk::Box& downloadsSlot_;
    Gtk::Box& accountSlot_;
    Gtk::Box& moreMenuSlot_;
    Gtk::Box& findRow_;
    Gtk::DrawingArea& loadBar_;
    BrowserDownloadsMark downloadsMark_;
    BrowserAccountMark accountMark_;
    ChromeMenuButton moreMenu_{"ellipsis"};
    BrowserFindRow findRowView_;
    Gtk::PopoverMenu backMenu_;
    Gtk::PopoverMenu forwardMenu_;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
    // The bar's colours (ChromeColours), as rules of the display's for the
    // bar's own class; followed as the appearance changes.
    Glib::RefPtr<Gtk::CssProvider> background_;
    std::string colourClass_;
    sigc::connection themeWatch_;
    // The entries of the menu last opened, kept until the next opens.
    std::vector<GObjectPtr<WebKitBackForwardListItem>> historyItems_;
    bool editing_ = false;
    bool revealsChosenTab_ = false;
    Executor& executor_;
    Scheduled selectAll_;
    Scheduled refocus_;
    Scheduled reveal_;
    Lifetime life_;
};

} // namespace vellquin
