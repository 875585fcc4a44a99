/*
 * Runs the settings page for assistants: its switches, the server path and configuration to copy,
 * and the folders that have been granted access. Two updates keep it current. A changed setting,
 * or the page being shown, refreshes visibility and texts at once; a changed set of grants posts a
 * rebuild of the folder list to the executor. Both also run at the end of construction, so the
 * page starts filled.
 */
#include "Features/Settings/AdvancedPane.hpp"

#include "Core/AppSettings.hpp"
#include "Features/Settings/AdvancedPaneTexts.hpp"
#include "Platform/AppInfo.hpp"
#include "Storage/RootGrantRule.hpp"
#include "Storage/RootGrantStore.hpp"
#include "Support/PlainText.hpp"
#include "Tools/Protocol/AssistantSetup.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/Layout.hpp"
#include "UI/PaneParts.hpp"

#include <gdkmm/clipboard.h>
#include <gtkmm/image.h>

#include <filesystem>

namespace vellquin {

// Delegates so that the loaded layout is at hand while the reference members, which must be bound
// in the initialiser list, look up their widgets.
AdvancedPane::AdvancedPane(Inputs inputs) : AdvancedPane(std::move(inputs), Layout::load("advanced-pane.ui")) {}

AdvancedPane::AdvancedPane(Inputs inputs, const Glib::RefPtr<Gtk::Builder>& layout)
    : in_(std::move(inputs)), foldersSection_(Layout::widget<Gtk::Box>(layout, "folders_section")),
      assistantsSwitch_(Layout::widget<Gtk::Switch>(layout, "assistants_switch")),
      writesSwitch_(Layout::widget<Gtk::Switch>(layout, "writes_switch")),
      assistantsFooter_(Layout::widget<Gtk::Label>(layout, "assistants_footer")),
      assistantsUnreachable_(Layout::widget<Gtk::Label>(layout, "assistants_unreachable")),
      serverText_(Layout::widget<Gtk::Label>(layout, "server_text")),
      configText_(Layout::widget<Gtk::Label>(layout, "config_text")),
      copyServer_(Layout::widget<Gtk::Button>(layout, "copy_server")),
      copyConfig_(Layout::widget<Gtk::Button>(layout, "copy_config")),
      openGuide_(Layout::widget<Gtk::Button>(layout, "open_guide")),
      addFolder_(Layout::widget<Gtk::Button>(layout, "add_folder")),
      emptyText_(Layout::widget<Gtk::Label>(layout, "empty_text")),
      folderList_(Layout::widget<Gtk::ListBox>(layout, "folder_list")),
      emptyRow_(Layout::widget<Gtk::ListBoxRow>(layout, "empty_row")) {
    // Settled before the first rebuild of the folder list, which shortens the displayed paths
    // against this home.
    if (in_.home.empty()) in_.home = RootGrantRule::realHome();
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    AccessibleNames::scroller(*this, "Advanced");
    set_child(Layout::widget<Gtk::Box>(layout, "content"));
    // These rows come and go with the assistants switch. The row of that switch is not among them,
    // so it can be turned on again.
    for (const char* row : {"writes_list_row", "server_list_row", "config_list_row", "guide_list_row"}) {
        writeRows_.push_back(&Layout::widget<Gtk::ListBoxRow>(layout, row));
    }
    // The reason is set once here; a refresh only decides whether it shows.
    if (in_.assistantsUnreachable) assistantsUnreachable_.set_text(PlainText::forDisplay(*in_.assistantsUnreachable));
    AppSettings& settings = in_.settings;
    Layout::derived<SettingRow>(layout, "assistants_row")
        .bind(settings.bindable<bool>(AppSettings::Key::assistantsEnabled));
    Layout::derived<SettingRow>(layout, "writes_row")
        .bind(settings.bindable<bool>(AppSettings::Key::assistantWritesEnabled));
    // The text is read from the label at the click, so the copy matches what the page shows then.
    copyServer_.signal_clicked().connect([this] { copy(*this, serverText_.get_text()); });
    copyConfig_.signal_clicked().connect([this] { copy(*this, configText_.get_text()); });
    openGuide_.signal_clicked().connect([this] {
        const std::string& url = AssistantSetup::guideURL();
        if (in_.openURI) in_.openURI(url);
        else AppInfo::openURI(url);
    });
    addFolder_.signal_clicked().connect([this] {
        // The cast gives null when the page is not inside a window, so the picker may be called
        // without a parent.
        if (in_.pickFolder) in_.pickFolder(dynamic_cast<Gtk::Window*>(get_root()));
    });

    // The key is ignored: a change to any setting refreshes the whole page.
    connections_.push_back(in_.settings.changed().connect([this](AppSettings::Key) { refresh(); }));
    // The remove button that changed the list is destroyed on a later turn,
    // not inside its own handler.
    connections_.push_back(in_.grants.rootsChanged().connect([this] {
        // Several changes before the posted turn share one rebuild: three grants removed in a row
        // post once. The flag is cleared before rebuilding, so a change that arrives later posts
        // again.
        if (foldersPending_) return;
        foldersPending_ = true;
        in_.executor.post(life_, [this] {
            foldersPending_ = false;
            rebuildFolders();
        });
    }));
    // The path is worked out again whenever the page shows.
    signal_map().connect([this] { refresh(); });
    rebuildFolders();
    refresh();
}

// Ends the lifetime that posted rebuilds are tied to, then disconnects from the settings and the
// grants, whose signals would otherwise still call into this page after it is gone.
AdvancedPane::~AdvancedPane() {
    life_.end();
    for (auto& connection : connections_) connection.disconnect();
}

void AdvancedPane::copy(Gtk::Widget& from, const std::string& text) {
    from.get_clipboard()->set_text(text);
}

void AdvancedPane::refresh() {
    const bool on = in_.settings.assistantsEnabled();
    for (auto* row : writeRows_) row->set_visible(on);
    foldersSection_.set_visible(on);
    assistantsFooter_.set_text(Glib::ustring(std::string(AdvancedPaneTexts::assistantsFooter(on))));
    assistantsUnreachable_.set_visible(on && in_.assistantsUnreachable.has_value());
    const std::optional<std::string> found = AdvancedPaneTexts::serverPath();
    const std::string server = found ? *found : std::string(AdvancedPaneTexts::noServer);
    // Refreshes run often, so the label is touched only when its text differs. The configuration
    // below is handled the same way.
    if (serverText_.get_text().raw() != server) serverText_.set_text(server);
    // Without a server there is nothing to copy or configure.
    copyServer_.set_sensitive(found.has_value());
    const std::string config = found ? AssistantSetup::configJSON(*found) : std::string();
    if (configText_.get_text().raw() != config) configText_.set_text(config);
    // An empty text takes the focus and is read by its type: none shows.
    configText_.set_visible(!config.empty());
    copyConfig_.set_sensitive(found.has_value());
}

void AdvancedPane::rebuildFolders() {
    // Only rows added by an earlier rebuild are taken out; the empty-list row stays in the list at
    // position 0 and is shown or hidden. The stored pointers are cleared with the rows, as they
    // would otherwise point to removed widgets.
    for (auto* row : grantRows_) folderList_.remove(*row);
    grantRows_.clear();
    folderRows_.clear();
    const auto& roots = in_.grants.roots();
    emptyRow_.set_visible(roots.empty());
    int position = 1; // after the empty-list text
    for (const auto& root : roots) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("folder-symbolic");
        AccessibleNames::decorative(*icon);
        line->append(*icon);
        auto* label = PaneParts::text(AdvancedPaneTexts::abbreviated(root.displayPath, in_.home));
        label->set_wrap(false);
        // Cutting in the middle keeps both the start of a long path and the folder's own name in
        // view.
        label->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        label->set_hexpand(true);
        line->append(*label);
        auto* remove = Gtk::make_managed<Gtk::Button>();
        remove->set_icon_name("window-close-symbolic");
        remove->add_css_class("flat");
        remove->add_css_class("dim-label");
        AccessibleNames::tooltip(*remove, "Take the grant back. Shortcuts already made keep working.");
        // For a path ending in /Work the button is named "Remove access to Work". The root folder
        // has no last part, so its whole path is used instead.
        const std::string folder = std::filesystem::path(root.displayPath).filename().string();
        AccessibleNames::iconButton(*remove, "Remove access to " + (folder.empty() ? root.displayPath : folder));
        // The path is copied because the root is a reference into the store's list, which this
        // very call changes.
        remove->signal_clicked().connect([this, path = root.displayPath] { in_.grants.remove(path); });
        line->append(*remove);
        // Rows are inserted one after another from position 1, so two grants land at 1 and 2 in
        // the store's order.
        grantRows_.push_back(&PaneParts::row(folderList_, *line, position++));
        folderRows_.push_back({label, remove});
    }
}

} // namespace vellquin
