#include "Features/Settings/AdvancedPane.hpp"

#include "Core/AppSettings.hpp"
#include "Features/Settings/AdvancedPaneTexts.hpp"
#include "Platform/AppInfo.hpp"
#include "Storage/RootGrantRule.hpp"
#include "Storage/RootGrantStore.hpp"
#include "Tools/Protocol/AssistantSetup.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/PaneParts.hpp"

#include <gdkmm/clipboard.h>
#include <gtkmm/frame.h>
#include <gtkmm/image.h>

#include <filesystem>

namespace vellquin {

namespace {

void advancedPlain(Gtk::Label& label) {
    label.set_use_markup(false);
    label.set_use_underline(false);
}

} // namespace

AdvancedPane::AdvancedPane(Inputs inputs)
    : in_(std::move(inputs)), content_(Gtk::Orientation::VERTICAL, 6),
      foldersSection_(Gtk::Orientation::VERTICAL, 6), copyServer_("Copy"), copyConfig_("Copy"),
      openGuide_("Open the guide"), addFolder_("Add Folder\u2026") {
    if (in_.home.empty()) in_.home = RootGrantRule::realHome();
    content_.add_css_class("settings-pane");
    content_.set_size_request(460, -1);
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    set_child(content_);

    // Assistants (MCP).
    Gtk::ListBox& assistants = section(content_, "Assistants (MCP)");
    addRow(assistants, *Gtk::make_managed<SettingRow>(
                           "Let an assistant connect",
                           "Vellquin has an MCP server built in. An assistant that speaks MCP (Claude, Codex, "
                           "Cursor and others) can read your bars and propose changes to them. Off closes the "
                           "door entirely.",
                           assistantsSwitch_));
    writeRows_.push_back(&addRow(
        assistants, *Gtk::make_managed<SettingRow>(
                        "Let it propose changes and act",
                        "Off, an assistant can still see the bars but nothing it asks for is offered to you, and "
                        "it cannot switch bars or open a shortcut. On, every change it proposes is shown in this "
                        "window first and lands only when you apply it.",
                        writesSwitch_)));
    writeRows_.push_back(&addRow(
        assistants, snippet("The MCP server",
                            "Every assistant takes an MCP server as a command to run. This is Vellquin\u2019s; "
                            "give it wherever yours asks for one.",
                            serverText_, copyServer_)));
    writeRows_.push_back(&addRow(
        assistants, snippet("As configuration",
                            "The shape most assistants read their servers from. Add it to yours, or copy the "
                            "command above into the assistant\u2019s own \u201cadd server\u201d.",
                            configText_, copyConfig_)));
    auto* guide = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* guideLabel = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    guideLabel->set_hexpand(true);
    guideLabel->append(*PaneParts::text("Step by step, per assistant"));
    guideLabel->append(*Gtk::make_managed<Footnote>(
        "Claude Code, Claude Desktop, Codex, Cursor and the rest, on the site."));
    guide->append(*guideLabel);
    openGuide_.set_valign(Gtk::Align::CENTER);
    openGuide_.add_css_class("flat");
    openGuide_.add_css_class("link");
    guide->append(openGuide_);
    writeRows_.push_back(&addRow(assistants, *guide));
    content_.append(assistantsFooter_);

    // Folders Vellquin may reach.
    folderList_ = &section(foldersSection_, "Folders Vellquin may reach");
    auto* footer = Gtk::make_managed<Footnote>(
        "Access to a folder is access to everything inside it. Nothing here is read until an assistant, or a "
        "document you open, names a path, and what it adds is shown to you first.");
    foldersSection_.append(*footer);
    foldersSection_.set_margin_top(14);
    content_.append(foldersSection_);
    emptyText_.set_text("None yet. A document you open, or an assistant, can add a file or folder only if it sits "
                        "inside a folder granted here. Everything else stays out of reach.");
    advancedPlain(emptyText_);
    emptyText_.set_xalign(0);
    emptyText_.set_wrap(true);
    emptyText_.set_max_width_chars(40);
    emptyText_.add_css_class("dim-label");
    emptyRow_ = &addRow(*folderList_, emptyText_);
    auto* grant = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* grantLabel = PaneParts::text("Grant a folder");
    grantLabel->set_hexpand(true);
    grant->append(*grantLabel);
    grant->append(addFolder_);
    addRow(*folderList_, *grant);

    for (Gtk::Label* text : {&serverText_, &configText_}) {
        advancedPlain(*text);
        text->set_selectable(true);
        text->set_wrap(true);
        text->set_wrap_mode(Pango::WrapMode::CHAR);
        text->set_xalign(0);
        text->set_hexpand(true);
        text->set_max_width_chars(40);
        text->add_css_class("advanced-snippet");
    }

    assistantsSwitch_.property_active().signal_changed().connect([this] {
        if (!updating_) in_.settings.setAssistantsEnabled(assistantsSwitch_.get_active());
    });
    writesSwitch_.property_active().signal_changed().connect([this] {
        if (!updating_) in_.settings.setAssistantWritesEnabled(writesSwitch_.get_active());
    });
    // Two Copy buttons: each says what it copies.
    AccessibleNames::name(copyServer_, "Copy the MCP server");
    AccessibleNames::name(copyConfig_, "Copy the configuration");
    copyServer_.signal_clicked().connect([this] { copy(*this, serverText_.get_text()); });
    copyConfig_.signal_clicked().connect([this] { copy(*this, configText_.get_text()); });
    openGuide_.signal_clicked().connect([this] {
        const std::string& url = AssistantSetup::guideURL();
        if (in_.openURI) in_.openURI(url);
        else AppInfo::openURI(url);
    });
    addFolder_.signal_clicked().connect([this] {
        if (in_.pickFolder) in_.pickFolder(dynamic_cast<Gtk::Window*>(get_root()));
    });

    connections_.push_back(in_.settings.changed().connect([this](AppSettings::Key) { refresh(); }));
    // The remove button that changed the list is destroyed on a later turn,
    // not inside its own handler.
    connections_.push_back(in_.grants.rootsChanged().connect([this] {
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

AdvancedPane::~AdvancedPane() {
    life_.end();
    for (auto& connection : connections_) connection.disconnect();
}

void AdvancedPane::copy(Gtk::Widget& from, const std::string& text) {
    from.get_clipboard()->set_text(text);
}

Gtk::ListBox& AdvancedPane::section(Gtk::Box& into, const char* header) {
    auto* title = PaneParts::text(header);
    title->add_css_class("heading");
    into.append(*title);
    return PaneParts::list(into, *title);
}

Gtk::ListBoxRow& AdvancedPane::addRow(Gtk::ListBox& list, Gtk::Widget& content, int position) {
    return PaneParts::row(list, content, position);
}

Gtk::Widget& AdvancedPane::snippet(const char* title, const char* description, Gtk::Label& text,
                                   Gtk::Button& copy) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    label->set_hexpand(true);
    label->append(*PaneParts::text(title));
    label->append(*Gtk::make_managed<Footnote>(description));
    top->append(*label);
    copy.set_valign(Gtk::Align::START);
    top->append(copy);
    box->append(*top);
    box->append(text);
    return *box;
}

void AdvancedPane::refresh() {
    updating_ = true;
    const bool on = in_.settings.assistantsEnabled();
    assistantsSwitch_.set_active(on);
    writesSwitch_.set_active(in_.settings.assistantWritesEnabled());
    for (auto* row : writeRows_) row->set_visible(on);
    foldersSection_.set_visible(on);
    assistantsFooter_.set_text(Glib::ustring(std::string(AdvancedPaneTexts::assistantsFooter(on))));
    const std::optional<std::string> found = AdvancedPaneTexts::serverPath();
    const std::string server = found ? *found : std::string(AdvancedPaneTexts::noServer);
    if (serverText_.get_text().raw() != server) serverText_.set_text(server);
    // Without a server there is nothing to copy or configure.
    copyServer_.set_sensitive(found.has_value());
    const std::string config = found ? AssistantSetup::configJSON(*found) : std::string();
    if (configText_.get_text().raw() != config) configText_.set_text(config);
    // An empty text takes the focus and is read by its type: none shows.
    configText_.set_visible(!config.empty());
    copyConfig_.set_sensitive(found.has_value());
    updating_ = false;
}

void AdvancedPane::rebuildFolders() {
    for (auto* row : grantRows_) folderList_->remove(*row);
    grantRows_.clear();
    folderRows_.clear();
    const auto& roots = in_.grants.roots();
    emptyRow_->set_visible(roots.empty());
    int position = 1; // after the empty-list text
    for (const auto& root : roots) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("folder-symbolic");
        line->append(*icon);
        auto* label = PaneParts::text(AdvancedPaneTexts::abbreviated(root.displayPath, in_.home));
        label->set_wrap(false);
        label->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        label->set_hexpand(true);
        line->append(*label);
        auto* remove = Gtk::make_managed<Gtk::Button>();
        remove->set_icon_name("window-close-symbolic");
        remove->add_css_class("flat");
        remove->add_css_class("dim-label");
        remove->set_tooltip_text("Take the grant back. Shortcuts already made keep working.");
        const std::string folder = std::filesystem::path(root.displayPath).filename().string();
        AccessibleNames::iconButton(*remove, "Remove access to " + (folder.empty() ? root.displayPath : folder));
        remove->signal_clicked().connect([this, path = root.displayPath] { in_.grants.remove(path); });
        line->append(*remove);
        grantRows_.push_back(&addRow(*folderList_, *line, position++));
        folderRows_.push_back({label, remove});
    }
}

} // namespace vellquin
