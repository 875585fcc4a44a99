#pragma once
// The Advanced page of the Manager window: letting assistants connect and
// act, the server's path and configuration to copy, and the folders
// documents and assistants may reach. The two switches write the
// preferences through at once (the root opens and closes the socket); the
// folder list follows the grant store. Everything but the first switch
// shows only while assistants may connect. Main thread only.

#include "Support/Executor.hpp"
#include "UI/SettingRow.hpp"

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class AppSettings;
class RootGrantStore;

class AdvancedPane : public Gtk::ScrolledWindow {
public:
    struct Inputs {
        AppSettings& settings;
        RootGrantStore& grants;
        // Where the folder list is rebuilt after the change that asked.
        Executor& executor;
        // "Add Folder…": the grant dialog over the pane's window.
        std::function<void(Gtk::Window* parent)> pickFolder = {};
        // Opens an address (the guide); unset: the desktop's handler.
        std::function<void(const std::string&)> openURI = {};
        // The home folder the labels shorten; empty: the real home.
        std::string home = {};
        // Why assistants cannot reach the app; shown under the section's
        // heading while they may connect.
        std::optional<std::string> assistantsUnreachable = {};
    };

    // Everything given must outlive the page.
    explicit AdvancedPane(Inputs inputs);
    ~AdvancedPane() override;

    // The parts a test looks at.
    Gtk::Switch& assistantsSwitch() { return assistantsSwitch_; }
    Gtk::Switch& writesSwitch() { return writesSwitch_; }
    Gtk::Label& assistantsFooter() { return assistantsFooter_; }
    Gtk::Label& assistantsUnreachable() { return assistantsUnreachable_; }
    Gtk::Label& serverText() { return serverText_; }
    Gtk::Label& configText() { return configText_; }
    Gtk::Button& copyServer() { return copyServer_; }
    Gtk::Button& copyConfig() { return copyConfig_; }
    Gtk::Button& openGuide() { return openGuide_; }
    Gtk::Button& addFolder() { return addFolder_; }
    Gtk::Widget& foldersSection() { return foldersSection_; }
    Gtk::Label& emptyText() { return emptyText_; }
    // The granted folders' rows as shown: the label and the remove button.
    struct FolderRow {
        Gtk::Label* label;
        Gtk::Button* remove;
    };
    const std::vector<FolderRow>& folderRows() const { return folderRows_; }

    // The text the Copy buttons put on the clipboard: exactly the shown one.
    static void copy(Gtk::Widget& from, const std::string& text);

private:
    AdvancedPane(Inputs inputs, const Glib::RefPtr<Gtk::Builder>& layout);
    void refresh();
    void rebuildFolders();

    Inputs in_;
    // The declared layout's parts (advanced-pane.ui).
    Gtk::Box& foldersSection_;
    Gtk::Switch& assistantsSwitch_;
    Gtk::Switch& writesSwitch_;
    Gtk::Label& assistantsFooter_;
    Gtk::Label& assistantsUnreachable_;
    Gtk::Label& serverText_;
    Gtk::Label& configText_;
    Gtk::Button& copyServer_;
    Gtk::Button& copyConfig_;
    Gtk::Button& openGuide_;
    Gtk::Button& addFolder_;
    Gtk::Label& emptyText_;
    Gtk::ListBox& folderList_;
    Gtk::ListBoxRow& emptyRow_;
    // Shown only while assistants may connect.
    std::vector<Gtk::ListBoxRow*> writeRows_;
    std::vector<Gtk::ListBoxRow*> grantRows_;
    std::vector<FolderRow> folderRows_;
    std::vector<sigc::connection> connections_;
    bool foldersPending_ = false;
    Lifetime life_;
};

} // namespace vellquin
