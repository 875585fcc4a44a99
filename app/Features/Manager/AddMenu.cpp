#include "Features/Manager/AddMenu.hpp"

#include "UI/AccessibleNames.hpp"
#include "UI/DisplayText.hpp"

#include "Links/WebAddress.hpp"
#include "Storage/LibraryStore.hpp"

#include "UI/SymbolImage.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

namespace vellquin {

namespace {

// A link at the blank address, every option left to the app-wide defaults.
Target blankLink(std::optional<std::string> templateAddress = std::nullopt) {
    URLTarget link;
    link.url = URL::parse(WebAddress::blank).value_or(URL());
    link.templateAddress = std::move(templateAddress);
    return Target::url(std::move(link));
}

} // namespace

AddMenu::AddMenu(LibraryStore& store, Executor& executor) : store_(store), executor_(executor) {}

void AddMenu::addTarget(Target target, std::string name, const EditorOpening& opening) {
    std::optional<IconOverride> icon = opening.linkTemplate ? opening.linkTemplate->icon : std::nullopt;
    Shortcut shortcut(ID<Shortcut>::make(), std::move(name), std::move(target), std::move(icon), std::nullopt,
                      std::nullopt, true);
    // New shortcuts go to the end of the top level, whatever is selected.
    store_.mutate([&](Library& library) { library.add(shortcut); });
    if (onEdit) onEdit(shortcut, std::nullopt, opening);
}

void AddMenu::add(Pick choice) {
    // Asked once the menu has closed: GTK 4.8 gives the keyboard back to
    // the menu's button as the menu goes, after the item's action ran, and
    // a screen reader then followed the Manager's Add and took the chooser
    // shown meanwhile for a window not active: nothing of it was said.
    executor_.post(life_, [this, choice] { ask(choice); });
}

void AddMenu::ask(Pick choice) {
    if (!pick) return;
    pick(choice, [this, choice](Drafts drafts) {
        if (drafts.empty()) return;
        std::vector<Shortcut> made;
        for (TargetFactory::Draft& draft : drafts) {
            made.emplace_back(ID<Shortcut>::make(), std::move(draft.suggestedName), std::move(draft.target),
                              std::nullopt, std::nullopt, std::nullopt, true);
        }
        store_.mutate([&](Library& library) {
            for (const Shortcut& shortcut : made) library.add(shortcut);
        });
        // Asked from a panel of its own: the outcome is said where the
        // keyboard lands, in the last one's editor.
        EditorOpening opening;
        opening.said = made.size() == 1 ? DisplayText::clamped(made.front().name) + " added."
                                        : std::to_string(made.size()) + (choice == Pick::apps ? " apps" : " items") +
                                              " added.";
        if (onEdit) onEdit(made.back(), std::nullopt, opening);
    });
}

MenuRow AddMenu::appMenu(const DeepLinkCatalog::App& app) {
    std::vector<MenuRow> lines;
    if (app.isInstalled) {
        lines.push_back(MenuRow::item("Open " + app.name, [this, app] {
            addTarget(Target::app(AppTarget(app.bundleID)), app.name, EditorOpening::plain);
        }));
    }
    if (app.readsLinks()) {
        lines.push_back(MenuRow::item("A Link Copied in " + app.name, [this, app] {
            addTarget(blankLink(), app.name, EditorOpening(std::nullopt, app.name));
        }));
    }
    // Stands only between lines on both sides.
    lines.push_back(MenuRow::separator());
    for (const DeepLinkCatalog::Entry& entry : app.offered()) {
        const DeepLinkTemplate linkTemplate = entry.linkTemplate;
        lines.push_back(MenuRow::item(linkTemplate.title, [this, linkTemplate] {
            addTarget(blankLink(linkTemplate.address), linkTemplate.suggestedName, EditorOpening(linkTemplate));
        }));
    }
    return MenuRow::submenu(app.name, std::move(lines));
}

std::vector<MenuRow> AddMenu::entries() {
    std::vector<MenuRow> rows{
        MenuRow::item("A Link", [this] { addTarget(blankLink(), "", EditorOpening::plain); }),
        MenuRow::item("An App\u2026", [this] { add(Pick::apps); }),
        MenuRow::item("A File or a Folder\u2026", [this] { add(Pick::filesOrFolders); }),
    };
    const std::vector<DeepLinkCatalog::App> apps = catalogue ? catalogue() : std::vector<DeepLinkCatalog::App>{};
    if (!apps.empty()) {
        std::vector<MenuRow> installed;
        std::vector<MenuRow> elsewhere;
        for (const DeepLinkCatalog::App& app : apps) (app.isInstalled ? installed : elsewhere).push_back(appMenu(app));
        std::vector<MenuRow> into;
        if (!installed.empty()) into.push_back(MenuRow::section("", std::move(installed)));
        if (!elsewhere.empty()) into.push_back(MenuRow::section("Not installed here", std::move(elsewhere)));
        rows.push_back(MenuRow::submenu("Into an App", std::move(into)));
    }
    rows.push_back(MenuRow::separator());
    rows.push_back(MenuRow::item("A Group", [this] { addTarget(Target::group(GroupTarget()), "", EditorOpening::plain); }));
    rows.push_back(MenuRow::item("A Divider", [this] { addTarget(Target::divider(), "", EditorOpening::plain); }));
    return rows;
}

void AddMenu::attach(const std::shared_ptr<AddMenu>& menu, Gtk::MenuButton& button) {
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    face->append(*Gtk::make_managed<SymbolImage>("plus", 14, 16));
    face->append(*Gtk::make_managed<Gtk::Label>("Add"));
    button.set_child(*face);
    AccessibleNames::menuOpener(button, "Add");
    Gtk::MenuButton* target = &button;
    button.set_create_popup_func([menu, target] {
        BuiltMenu built = buildMenu(menu->entries(), "add");
        target->insert_action_group("add", built.actions);
        target->set_menu_model(built.menu);
        if (Gtk::Popover* popover = target->get_popover()) AccessibleNames::menu(*popover, "Add");
        // A model set stays until taken away; without one, the next opening
        // builds the menu again, from the catalogue as it is then.
        if (Gtk::Popover* popover = target->get_popover()) {
            std::weak_ptr<AddMenu> weak = menu;
            popover->signal_closed().connect([weak, target] {
                // The button holds the menu: while the menu lives, so does it.
                if (auto held = weak.lock()) {
                    held->executor_.post(held->life_, [target] { target->set_menu_model({}); });
                }
            });
        }
    });
}

} // namespace vellquin
