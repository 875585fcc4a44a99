#pragma once
// The items at the right end of the chrome's toolbar: the downloads mark
// (shown while the page has downloads), the account mark (none for the
// default account) and the more menu. Menus are built from rows each time
// they open, and again while open when what they list changes, so they show
// the state of that moment. Names from pages and accounts are plain text.
// Main thread only.

#include "Features/Browser/BrowserAccount.hpp"
#include "Platform/MenuModel.hpp"

#include <gtkmm/box.h>
#include <gtkmm/menubutton.h>
#include <sigc++/connection.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class BrowserDownload;
class BrowserPage;
class SymbolImage;

// A borderless menu button showing a symbol, without the menu's arrow.
class ChromeMenuButton : public Gtk::MenuButton {
public:
    // The action group the menu's rows name.
    static constexpr const char* actionGroup = "menu";

    explicit ChromeMenuButton(const char* symbol);
    // The name a screen reader says, given to the button inside, which
    // takes the focus; the menu button around it is only its frame, so
    // the name is heard once.
    void setName(const Glib::ustring& name);

    std::function<std::vector<MenuRow>()> rows;
    // Builds the menu from rows() again: a new one while closed; a menu on
    // screen takes the new items in place (for menus without submenus,
    // whose pages GTK's popover menu would keep).
    void refresh();
    // The menu last built.
    const Glib::RefPtr<Gio::Menu>& menu() const { return menu_; }
    // The actions of the rows last built.
    const Glib::RefPtr<Gio::SimpleActionGroup>& actions() const { return actions_; }

protected:
    void setSymbol(const char* symbol);

private:
    Glib::RefPtr<Gio::Menu> menu_;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
    SymbolImage* symbol_ = nullptr;
};

class BrowserDownloadsMark : public ChromeMenuButton {
public:
    // The help text by the number of running downloads.
    static std::string helpText(std::size_t running);
    // A download's entry: "Stop " first while it runs, then the name
    // (shortened past nameLimit characters), two spaces and the status,
    // "Failed" for a failure.
    static std::string entryTitle(const BrowserDownload& download);
    static constexpr std::int64_t nameLimit = 44;
    // The entries, newest first: a running download stops, any other shows
    // its file (disabled without one); then, when one is over, a separator
    // and "Clear Finished".
    static std::vector<MenuRow> entries(const std::vector<std::shared_ptr<BrowserDownload>>& downloads,
                                        std::function<void()> clearFinished);

    BrowserDownloadsMark();
    ~BrowserDownloadsMark() override;

    // Follows the page's downloads; nothing with null.
    void show(const std::shared_ptr<BrowserPage>& page);
    std::size_t running() const { return running_; }

private:
    void follow();
    void update();
    void dropDownloads();

    std::weak_ptr<BrowserPage> page_;
    sigc::connection listChanged_;
    std::vector<sigc::connection> downloadConnections_;
    std::size_t running_ = 0;
};

class BrowserAccountMark : public Gtk::Box {
public:
    static constexpr double badgeSize = 17;
    // The help text of the mark; none (and no mark) for the default account.
    static std::optional<std::string> helpText(const BrowserAccount& account);

    BrowserAccountMark();
    void show(const BrowserAccount& account);
    const BrowserAccount& shown() const { return shown_; }

private:
    BrowserAccount shown_;
    bool drawn_ = false;
};

} // namespace vellquin
