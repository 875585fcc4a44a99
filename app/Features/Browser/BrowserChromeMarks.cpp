/*
 * Draws the toolbar's menu buttons, downloads mark and account mark, and builds their menus from
 * rows. The downloads mark holds its page weakly and listens to the page's list and to each
 * download in it; a change of the list renews those connections in follow(), and any change ends
 * in update(), which sets symbol, tooltip and visibility and refreshes an open menu. The account
 * mark is redrawn when it is given a different account.
 */
#include "Features/Browser/BrowserChromeMarks.hpp"

#include "Features/Browser/BrowserDownload.hpp"
#include "Features/Browser/BrowserPage.hpp"
#include "Support/MenuTitle.hpp"
#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/SessionBadge.hpp"
#include "UI/SymbolImage.hpp"

#include <giomm/menuitem.h>

#include <algorithm>
#include <variant>

namespace vellquin {

ChromeMenuButton::ChromeMenuButton(const char* symbol) : menu_(Gio::Menu::create()) {
    property_accessible_role() = Gtk::Accessible::Role::GENERIC;
    add_css_class("chrome-menu");
    set_has_frame(false);
    set_always_show_arrow(false);
    set_focus_on_click(false);
    set_valign(Gtk::Align::CENTER);
    set_halign(Gtk::Align::CENTER);
    set_hexpand(false);
    set_vexpand(false);
    setSymbol(symbol);
    set_menu_model(menu_);
    // The popover comes from set_menu_model, so the arrow can be turned off only after that call.
    if (Gtk::Popover* made = get_popover()) made->set_has_arrow(false);
    // Rows as they are when the menu opens.
    set_create_popup_func([this] { refresh(); });
}

void ChromeMenuButton::setName(const Glib::ustring& name) {
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        // The popover is a child of the menu button as well, so only a real button gets the name.
        if (GTK_IS_BUTTON(child->gobj())) AccessibleNames::name(*child, name);
    }
}

void ChromeMenuButton::setSymbol(const char* symbol) {
    // update() comes here at each step of a download's progress, so an unchanged symbol must not
    // cost a new widget.
    if (symbol_ && symbol_->name() == symbol) return;
    symbol_ = Gtk::make_managed<SymbolImage>(symbol, 14, 22);
    symbol_->set_size_request(22, 22);
    // Replaces the previous image, which the button owned; symbol_ is a plain pointer and already
    // points to the new one.
    set_child(*symbol_);
}

// The new actions are installed before the items that name them, whichever way the menu is then
// filled. While the popover is visible, menu_ stays the same object, because that is the model the
// popover shows.
void ChromeMenuButton::refresh() {
    BuiltMenu built = buildMenu(rows ? rows() : std::vector<MenuRow>{}, actionGroup);
    actions_ = built.actions;
    insert_action_group(actionGroup, actions_);
    Gtk::Popover* shown = get_popover();
    if (!shown || !shown->get_visible()) {
        // A new menu for every opening: the popover menu keeps a page per
        // submenu it ever showed, so refilling one menu would pile them up.
        menu_ = built.menu;
        set_menu_model(menu_);
        // Setting the model made a new popover, which has its arrow again.
        if (Gtk::Popover* made = get_popover()) made->set_has_arrow(false);
        return;
    }
    // The menu on screen takes the new items in place, so it stays open.
    menu_->remove_all();
    for (int index = 0; index < built.menu->get_n_items(); ++index) {
        // The call returns a new item with its own reference, which the wrapper takes over.
        menu_->append_item(Glib::wrap(g_menu_item_new_from_model(G_MENU_MODEL(built.menu->gobj()), index)));
    }
}

// None running gives "Downloads", one gives "Downloading…", and three give "Downloading 3 files…".
std::string BrowserDownloadsMark::helpText(std::size_t running) {
    if (running == 0) return "Downloads";
    if (running == 1) return "Downloading…";
    std::string text = "Downloading ";
    text += std::to_string(running);
    text += " files…";
    return text;
}

// The limit applies to the name alone, after it is made plain text. A failed "report.pdf" reads
// "report.pdf  Failed"; a running one starts with "Stop report.pdf" and ends in its own status.
std::string BrowserDownloadsMark::entryTitle(const BrowserDownload& download) {
    std::string title;
    if (download.isRunning()) title += "Stop ";
    // A menu row does not wrap or ellipsize: a long name would make the
    // list as wide as the name, and the engine's failure message names the
    // whole path (the log keeps it). Cut in its middle, the name keeps its
    // end and extension.
    title += shortenedFileName(PlainText::forDisplay(download.name()), nameLimit);
    title += "  ";
    title += std::holds_alternative<BrowserDownload::Failed>(download.state())
                 ? std::string("Failed")
                 : PlainText::forDisplay(download.status());
    return title;
}

// Rows keep the order of the list given. Each action holds its download weakly, so a menu left
// open does not keep a download alive, and choosing a row whose download is gone does nothing.
std::vector<MenuRow> BrowserDownloadsMark::entries(const std::vector<std::shared_ptr<BrowserDownload>>& downloads,
                                                   std::function<void()> clearFinished) {
    std::vector<MenuRow> rows;
    bool anyOver = false;
    for (const std::shared_ptr<BrowserDownload>& download : downloads) {
        MenuRow row;
        row.title = entryTitle(*download);
        std::weak_ptr<BrowserDownload> weak = download;
        if (download->isRunning()) {
            row.action = [weak] {
                // The download may have finished after the row was built, so its state is asked
                // again at the click.
                if (auto shown = weak.lock(); shown && shown->isRunning()) shown->cancel();
            };
        } else {
            anyOver = true;
            row.isEnabled = download->fileURL().has_value();
            row.action = [weak] {
                if (auto shown = weak.lock()) shown->reveal();
            };
        }
        rows.push_back(std::move(row));
    }
    // With nothing but running downloads there is nothing to clear, so the separator and its row
    // are left out.
    if (anyOver) {
        MenuRow separator;
        separator.kind = MenuRow::Kind::separator;
        rows.push_back(std::move(separator));
        MenuRow clear;
        clear.title = "Clear Finished";
        clear.action = std::move(clearFinished);
        rows.push_back(std::move(clear));
    }
    return rows;
}

BrowserDownloadsMark::BrowserDownloadsMark() : ChromeMenuButton("arrow.down.circle.fill") {
    setName("Downloads");
    rows = [this] {
        std::shared_ptr<BrowserPage> page = page_.lock();
        if (!page) return std::vector<MenuRow>{};
        // The rows may outlast the page in an open menu, so the clearing action holds it weakly
        // too.
        std::weak_ptr<BrowserPage> weak = page;
        return entries(page->downloads(), [weak] {
            if (auto shown = weak.lock()) shown->clearFinishedDownloads();
        });
    };
    set_visible(false);
}

BrowserDownloadsMark::~BrowserDownloadsMark() {
    listChanged_.disconnect();
    dropDownloads();
}

// The old page's list is let go before page_ changes. With null, follow() still runs: it finds no
// page, drops the old downloads' connections and hides the mark.
void BrowserDownloadsMark::show(const std::shared_ptr<BrowserPage>& page) {
    listChanged_.disconnect();
    page_ = page;
    if (page) listChanged_ = page->downloadsChanged().connect(sigc::mem_fun(*this, &BrowserDownloadsMark::follow));
    follow();
}

void BrowserDownloadsMark::dropDownloads() {
    for (sigc::connection& connection : downloadConnections_) connection.disconnect();
    downloadConnections_.clear();
}

// Starts from no connections, so a download that stays in the list is not connected twice. Two
// downloads make ten connections, five each.
void BrowserDownloadsMark::follow() {
    dropDownloads();
    if (std::shared_ptr<BrowserPage> page = page_.lock()) {
        auto changed = sigc::mem_fun(*this, &BrowserDownloadsMark::update);
        for (const std::shared_ptr<BrowserDownload>& download : page->downloads()) {
            downloadConnections_.push_back(download->nameChanged().connect(changed));
            downloadConnections_.push_back(download->stateChanged().connect(changed));
            downloadConnections_.push_back(download->fractionChanged().connect(changed));
            downloadConnections_.push_back(download->hasLengthChanged().connect(changed));
            downloadConnections_.push_back(download->fileURLChanged().connect(changed));
        }
    }
    update();
}

void BrowserDownloadsMark::update() {
    std::shared_ptr<BrowserPage> page = page_.lock();
    // Finished downloads count as well, so the mark stays until the list is empty, not just until
    // the last one stops running.
    const bool any = page && !page->downloads().empty();
    running_ = 0;
    if (page) {
        const auto& downloads = page->downloads();
        running_ = static_cast<std::size_t>(
            std::count_if(downloads.begin(), downloads.end(), [](const auto& item) { return item->isRunning(); }));
    }
    set_visible(any);
    setSymbol(running_ > 0 ? "arrow.down.circle" : "arrow.down.circle.fill");
    if (running_ > 0) {
        add_css_class("pulsing");
    } else {
        remove_css_class("pulsing");
    }
    AccessibleNames::tooltip(*this, helpText(running_));
    Gtk::Popover* shown = get_popover();
    if (!shown || !shown->get_visible()) return;
    // An open menu follows the downloads; a closed one is built when it opens.
    if (any) {
        refresh();
    } else {
        // Clearing the last entries empties the list under an open menu, which then closes with
        // its mark.
        popdown();
    }
}

// An account named Work gives "Using the Work session".
std::optional<std::string> BrowserAccountMark::helpText(const BrowserAccount& account) {
    switch (account.kind) {
    case BrowserAccount::Kind::session: {
        std::string text = "Using the ";
        text += PlainText::forDisplay(account.session ? account.session->name : std::string());
        text += " session";
        return text;
    }
    case BrowserAccount::Kind::privateBrowsing: return std::string("Private: nothing is kept");
    case BrowserAccount::Kind::defaultAccount: break;
    }
    return std::nullopt;
}

BrowserAccountMark::BrowserAccountMark() : Gtk::Box(Gtk::Orientation::HORIZONTAL) {
    set_valign(Gtk::Align::CENTER);
    set_visible(false);
}

void BrowserAccountMark::show(const BrowserAccount& account) {
    // shown_ starts out equal to the default account, so drawn_ is what lets the first call
    // through.
    if (drawn_ && account == shown_) return;
    shown_ = account;
    drawn_ = true;
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    std::optional<std::string> help = helpText(account);
    if (account.kind == BrowserAccount::Kind::session && account.session) {
        append(*Gtk::make_managed<SessionBadge>(*account.session, badgeSize));
    } else if (account.kind == BrowserAccount::Kind::privateBrowsing) {
        append(*Gtk::make_managed<PrivateBadge>(badgeSize));
    } else {
        // A session kind without its session has a help text but no badge; dropping the text hides
        // the mark.
        help.reset();
    }
    set_visible(help.has_value());
    if (help) {
        AccessibleNames::tooltip(*this, *help);
    } else {
        // The mark is reused, so the last account's tooltip has to be cleared.
        AccessibleNames::tooltip(*this, "");
    }
}

} // namespace vellquin
