#include "Features/Manager/AddMenu.hpp"

#include "Links/WebAddress.hpp"
#include "Support/PlainText.hpp"
#include "Storage/LibraryStore.hpp"

#include <glibmm/variant.h>
#include "Features/Manager/SymbolImage.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

namespace vellquin {

namespace {

AddMenu::Entry addItem(std::string title, std::function<void()> run) {
    return {AddMenu::Entry::Kind::item, std::move(title), {}, std::move(run)};
}

AddMenu::Entry addSection(std::string title, std::vector<AddMenu::Entry> children) {
    return {AddMenu::Entry::Kind::section, std::move(title), std::move(children), {}};
}

// A link at the blank address, every option left to the app-wide defaults.
Target blankLink(std::optional<std::string> templateAddress = std::nullopt) {
    URLTarget link;
    link.url = URL::parse(WebAddress::blank).value_or(URL());
    link.templateAddress = std::move(templateAddress);
    return Target::url(std::move(link));
}

// Names shown as they are: a menu reads "_" as a mnemonic, "__" as "_".
Glib::ustring menuLabel(const std::string& title) {
    std::string label;
    for (char c : title) {
        if (c == '_') label.push_back('_');
        label.push_back(c);
    }
    return PlainText::forDisplay(label);
}

} // namespace

AddMenu::AddMenu(LibraryStore& store) : store_(store), actions_(Gio::SimpleActionGroup::create()) {
    actions_->add_action_with_parameter("run", Glib::VARIANT_TYPE_INT32, [this](const Glib::VariantBase& value) {
        const auto index = Glib::VariantBase::cast_dynamic<Glib::Variant<gint32>>(value).get();
        if (index < 0 || static_cast<std::size_t>(index) >= runs_.size()) return;
        // The run may build the menu again.
        const std::function<void()> run = runs_[static_cast<std::size_t>(index)];
        run();
    });
}

void AddMenu::addTarget(Target target, std::string name, const EditorOpening& opening) {
    std::optional<IconOverride> icon = opening.linkTemplate ? opening.linkTemplate->icon : std::nullopt;
    Shortcut shortcut(ID<Shortcut>::make(), std::move(name), std::move(target), std::move(icon), std::nullopt,
                      std::nullopt, true);
    // New shortcuts go to the end of the top level, whatever is selected.
    store_.mutate([&](Library& library) { library.add(shortcut); });
    if (onEdit) onEdit(shortcut, std::nullopt, opening);
}

void AddMenu::add(Pick choice) {
    if (!pick) return;
    pick(choice, [this](Drafts drafts) {
        if (drafts.empty()) return;
        std::vector<Shortcut> made;
        for (TargetFactory::Draft& draft : drafts) {
            made.emplace_back(ID<Shortcut>::make(), std::move(draft.suggestedName), std::move(draft.target),
                              std::nullopt, std::nullopt, std::nullopt, true);
        }
        store_.mutate([&](Library& library) {
            for (const Shortcut& shortcut : made) library.add(shortcut);
        });
        if (onEdit) onEdit(made.back(), std::nullopt, EditorOpening::plain);
    });
}

AddMenu::Entry AddMenu::appMenu(const DeepLinkCatalog::App& app) {
    Entry menu{Entry::Kind::submenu, app.name, {}, {}};
    std::vector<Entry> top;
    if (app.isInstalled) {
        top.push_back(addItem("Open " + app.name, [this, app] {
            addTarget(Target::app(AppTarget(app.bundleID)), app.name, EditorOpening::plain);
        }));
    }
    if (app.readsLinks()) {
        top.push_back(addItem("A Link Copied in " + app.name, [this, app] {
            addTarget(blankLink(), app.name, EditorOpening(std::nullopt, app.name));
        }));
    }
    std::vector<Entry> templates;
    for (const DeepLinkCatalog::Entry& entry : app.offered()) {
        const DeepLinkTemplate linkTemplate = entry.linkTemplate;
        templates.push_back(addItem(linkTemplate.title, [this, linkTemplate] {
            addTarget(blankLink(linkTemplate.address), linkTemplate.suggestedName, EditorOpening(linkTemplate));
        }));
    }
    // Sections draw the separator between the two parts only when both
    // have lines.
    if (!top.empty()) menu.children.push_back(addSection("", std::move(top)));
    if (!templates.empty()) menu.children.push_back(addSection("", std::move(templates)));
    return menu;
}

std::vector<AddMenu::Entry> AddMenu::entries() {
    std::vector<Entry> first{
        addItem("A Link", [this] { addTarget(blankLink(), "", EditorOpening::plain); }),
        addItem("An App\u2026", [this] { add(Pick::apps); }),
        addItem("A File or a Folder\u2026", [this] { add(Pick::filesOrFolders); }),
    };
    const std::vector<DeepLinkCatalog::App> apps = catalogue ? catalogue() : std::vector<DeepLinkCatalog::App>{};
    if (!apps.empty()) {
        std::vector<Entry> installed;
        std::vector<Entry> elsewhere;
        for (const DeepLinkCatalog::App& app : apps) (app.isInstalled ? installed : elsewhere).push_back(appMenu(app));
        Entry into{Entry::Kind::submenu, "Into an App", {}, {}};
        if (!installed.empty()) into.children.push_back(addSection("", std::move(installed)));
        if (!elsewhere.empty()) into.children.push_back(addSection("Not installed here", std::move(elsewhere)));
        first.push_back(std::move(into));
    }
    std::vector<Entry> second{
        addItem("A Group", [this] { addTarget(Target::group(GroupTarget()), "", EditorOpening::plain); }),
        addItem("A Divider", [this] { addTarget(Target::divider(), "", EditorOpening::plain); }),
    };
    std::vector<Entry> result;
    result.push_back(addSection("", std::move(first)));
    result.push_back(addSection("", std::move(second)));
    return result;
}

void AddMenu::append(Gio::Menu& menu, const Entry& entry) {
    switch (entry.kind) {
    case Entry::Kind::item: {
        auto item = Gio::MenuItem::create(menuLabel(entry.title), "");
        item->set_action_and_target("add.run", Glib::Variant<gint32>::create(static_cast<gint32>(runs_.size())));
        runs_.push_back(entry.run);
        menu.append_item(item);
        break;
    }
    case Entry::Kind::submenu:
    case Entry::Kind::section: {
        auto inner = Gio::Menu::create();
        for (const Entry& child : entry.children) append(*inner, child);
        if (entry.kind == Entry::Kind::submenu) {
            menu.append_submenu(menuLabel(entry.title), inner);
        } else if (entry.title.empty()) {
            menu.append_section(inner);
        } else {
            menu.append_section(menuLabel(entry.title), inner);
        }
        break;
    }
    }
}

Glib::RefPtr<Gio::Menu> AddMenu::model() {
    runs_.clear();
    auto menu = Gio::Menu::create();
    for (const Entry& entry : entries()) append(*menu, entry);
    return menu;
}

void AddMenu::attach(const std::shared_ptr<AddMenu>& menu, Gtk::MenuButton& button) {
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    face->append(*Gtk::make_managed<SymbolImage>("plus", 14, 16));
    face->append(*Gtk::make_managed<Gtk::Label>("Add"));
    button.set_child(*face);
    button.insert_action_group("add", menu->actions_);
    Gtk::MenuButton* target = &button;
    button.set_create_popup_func([menu, target] {
        target->set_menu_model(menu->model());
        // A model set stays until taken away; without one, the next opening
        // builds the menu again, from the catalogue as it is then.
        if (Gtk::Popover* popover = target->get_popover()) {
            popover->signal_closed().connect([target] {
                Glib::signal_idle().connect_once([target] { target->set_menu_model({}); });
            });
        }
    });
}

} // namespace vellquin
