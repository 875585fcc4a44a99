// The lines of a bar's outline: each row's controls and its context menu.
#include "Features/Manager/BarContentsView.hpp"

#include "Features/Icons/GlyphWidget.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Manager/DisclosureDot.hpp"
#include "Features/Manager/MiniSwitch.hpp"
#include "Features/Manager/SessionBadge.hpp"
#include "Features/Manager/SymbolImage.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/PlainText.hpp"

#include <gdkmm/contentprovider.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/button.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/gestureclick.h>

namespace vellquin {

namespace {

constexpr int outlineIndent = 18;
constexpr int outlineGlyphFrame = 22;
constexpr double outlineGlyphPoints = 15;

Gtk::Button* rowSymbolButton(const char* symbol, const char* tooltip) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_child(*Gtk::make_managed<SymbolImage>(symbol, 14, 16));
    button->set_has_frame(false);
    button->add_css_class("dim-label");
    button->set_tooltip_text(tooltip);
    button->set_valign(Gtk::Align::CENTER);
    return button;
}

} // namespace

Gtk::Widget* BarContentsView::row(const BarOutline::Line& line, std::int64_t position) {
    const Shortcut& shortcut = *line.shortcut;
    const Library::OutlineRow place = line.row;
    const ID<Shortcut> id = shortcut.id;
    const bool searching = BarOutline::isSearching(search_);
    const bool isGroup = shortcut.target.kind() == Target::Kind::group;

    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    box->set_margin_top(2);
    box->set_margin_bottom(2);
    box->set_margin_start(static_cast<int>(place.depth) * outlineIndent);

    // The fold place: a dot for a group, else room of the same width so
    // that the icons line up.
    if (isGroup && !searching) {
        box->append(*Gtk::make_managed<DisclosureDot>(expanded_.count(id) > 0, [this, id] {
            setExpanded(id, !expanded_.count(id));
        }));
    } else {
        auto* room = Gtk::make_managed<Gtk::Box>();
        room->set_size_request(DisclosureDot::side, 1);
        box->append(*room);
    }
    box->append(*glyph(shortcut));
    Gtk::Label* name = Gtk::make_managed<Gtk::Label>(PlainText::forDisplay(BarOutline::label(shortcut)));
    name->set_use_markup(false);
    name->set_use_underline(false);
    name->set_single_line_mode(true);
    name->set_ellipsize(Pango::EllipsizeMode::END);
    name->set_xalign(0);
    box->append(*name);
    if (Gtk::Widget* badge = sessionBadge(shortcut)) box->append(*badge);
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_size_request(8, -1);
    space->set_hexpand(true);
    box->append(*space);
    if (const GroupTarget* group = shortcut.target.groupTarget()) {
        Gtk::Label* count = Gtk::make_managed<Gtk::Label>(BarOutline::memberCount(group->members.size()));
        count->add_css_class("caption");
        count->add_css_class("dim-label");
        box->append(*count);
    }
    auto* inMenuBar = Gtk::make_managed<MiniSwitch>(
        shortcut.isInMenuBar, [this, id](bool value) { setInMenuBar(id, value); }, 24, 14);
    inMenuBar->set_tooltip_text("Show in the menu bar");
    if (place.isMember()) {
        // It keeps its place in the line, unseen and inert.
        inMenuBar->set_sensitive(false);
        inMenuBar->set_opacity(0);
    }
    box->append(*inMenuBar);
    Gtk::Button* edit = rowSymbolButton("gearshape", "Settings");
    edit->signal_clicked().connect([this, id, place] {
        std::optional<Shortcut> current = store_.library().find(id);
        if (current && onEdit) onEdit(*current, place.parent, EditorOpening::plain);
    });
    box->append(*edit);
    Gtk::Button* trash = rowSymbolButton("trash", "Delete");
    trash->signal_clicked().connect([this, id] {
        if (std::optional<Shortcut> current = store_.library().find(id)) remove(*current);
    });
    box->append(*trash);

    // Dragged, the line carries its id; nothing moves while searching.
    if (!searching) {
        auto source = Gtk::DragSource::create();
        source->set_actions(Gdk::DragAction::MOVE | Gdk::DragAction::COPY);
        source->signal_prepare().connect(
            [id](double, double) -> Glib::RefPtr<Gdk::ContentProvider> {
                Glib::Value<Glib::ustring> text;
                text.init(Glib::Value<Glib::ustring>::value_type());
                text.set(BarOutline::dragText(id));
                return Gdk::ContentProvider::create(text);
            },
            false);
        box->add_controller(source);
    }
    addDropTarget(*box, [box, position](double y) {
        return position + (y > box->get_height() / 2.0 ? 1 : 0);
    });
    auto secondary = Gtk::GestureClick::create();
    secondary->set_button(GDK_BUTTON_SECONDARY);
    secondary->signal_pressed().connect([this, id, place, box](int, double x, double y) {
        if (std::optional<Shortcut> current = store_.library().find(id)) showContextMenu(*current, place, *box, x, y);
    });
    box->add_controller(secondary);
    return box;
}

Gtk::Widget* BarContentsView::glyph(const Shortcut& shortcut) {
    if (!icons_) {
        auto* room = Gtk::make_managed<Gtk::Box>();
        room->set_size_request(outlineGlyphFrame, outlineGlyphFrame);
        return room;
    }
    return GlyphWidget::make(*icons_, icons_->glyph(shortcut, outlineGlyphPoints), outlineGlyphFrame,
                             static_cast<int>(outlineGlyphPoints));
}

Gtk::Widget* BarContentsView::sessionBadge(const Shortcut& shortcut) {
    const URLTarget* link = shortcut.target.urlTarget();
    if (!link) return nullptr;
    // Private wins over an account.
    if (link->isPrivate) {
        auto* badge = Gtk::make_managed<PrivateBadge>(15);
        badge->set_tooltip_text("Private: nothing is kept");
        return badge;
    }
    if (!link->sessionID) return nullptr;
    for (const Session& session : store_.sessions()) {
        if (session.id != *link->sessionID) continue;
        auto* badge = Gtk::make_managed<SessionBadge>(session, 15);
        std::string tooltip = "Using the ";
        tooltip += PlainText::forDisplay(session.name);
        tooltip += " session";
        badge->set_tooltip_text(tooltip);
        return badge;
    }
    return nullptr;
}

void BarContentsView::setInMenuBar(ID<Shortcut> id, std::optional<bool> value) {
    store_.mutate([&](Library& library) {
        std::optional<Shortcut> shortcut = library.find(id);
        if (!shortcut) return;
        shortcut->isInMenuBar = value.value_or(!shortcut->isInMenuBar);
        library.update(*shortcut);
    });
}

void BarContentsView::addGroupInside(const Shortcut& group) {
    Shortcut made(ID<Shortcut>::make(), "", Target::group(GroupTarget()));
    made.isInMenuBar = true;
    store_.mutate([&](Library& library) {
        try {
            library.addMember(made, group.id);
        } catch (const LibraryError&) {
            // The group went meanwhile; the editor still opens.
        }
    });
    setExpanded(group.id, true);
    if (onEdit) onEdit(made, group.id, EditorOpening::plain);
}

void BarContentsView::addDividerInside(const Shortcut& group) {
    store_.mutate([&](Library& library) {
        std::optional<Shortcut> current = library.find(group.id);
        GroupTarget* members = current ? current->target.groupTarget() : nullptr;
        if (!members) return;
        members->members.push_back(Shortcut::divider(""));
        library.update(*current);
    });
    setExpanded(group.id, true);
}

} // namespace vellquin

namespace vellquin {

Glib::RefPtr<Gio::Menu> BarContentsView::contextMenu(const Shortcut& shortcut, const Library::OutlineRow& row) {
    // Each entry's action is made with the menu, as the library stands now.
    menuActions_ = Gio::SimpleActionGroup::create();
    int count = 0;
    auto entry = [&](const Glib::RefPtr<Gio::Menu>& into, const std::string& title, std::function<void()> act) {
        const std::string name = "e" + std::to_string(count++);
        menuActions_->add_action(name, std::move(act));
        auto item = Gio::MenuItem::create(PlainText::forDisplay(title), "row." + name);
        into->append_item(item);
        return item;
    };
    const ID<Shortcut> id = shortcut.id;
    const bool isGroup = shortcut.target.kind() == Target::Kind::group;
    const Library& library = store_.library();
    auto menu = Gio::Menu::create();
    auto top = Gio::Menu::create();
    entry(top, shortcut.isInMenuBar ? "Remove from Menu Bar" : "Show in Menu Bar",
          [this, id] { setInMenuBar(id, std::nullopt); });
    entry(top, "Duplicate", [this, id] { store_.mutate([id](Library& edited) { edited.duplicate(id); }); });
    if (isGroup) {
        entry(top, "Add Group Inside", [this, shortcut] { addGroupInside(shortcut); });
        entry(top, "Add Divider Inside", [this, shortcut] { addDividerInside(shortcut); });
        menu->append_section(top);
        top = Gio::Menu::create();
    }
    std::vector<Shortcut> holders = library.groupsThatCanHold(id);
    if (row.isMember() || !holders.empty()) {
        auto moveTo = Gio::Menu::create();
        if (row.isMember()) {
            auto level = Gio::Menu::create();
            entry(level, "Top Level", [this, shortcut] { move(shortcut, std::nullopt); });
            moveTo->append_section(level);
        }
        auto groups = Gio::Menu::create();
        for (const Shortcut& group : holders) {
            entry(groups, BarOutline::path(library, group), [this, shortcut, into = group.id] { move(shortcut, into); });
        }
        if (!holders.empty()) moveTo->append_section(groups);
        top->append_submenu("Move to", moveTo);
    }
    if (isGroup && exportGroup) entry(top, "Export Group\u2026", [this, shortcut] { exportGroup(shortcut); });
    if (store_.bars().size() >= 2) {
        auto bars = Gio::Menu::create();
        for (const Bar& bar : store_.bars()) {
            if (store_.activeBarID() == bar.id) continue;
            entry(bars, bar.name, [this, id, to = bar.id] { store_.move(id, to); });
        }
        top->append_submenu("Move to Bar", bars);
    }
    menu->append_section(top);
    auto last = Gio::Menu::create();
    entry(last, "Delete", [this, id] {
        if (std::optional<Shortcut> current = store_.library().find(id)) remove(*current);
    });
    menu->append_section(last);
    insert_action_group("row", menuActions_);
    return menu;
}

void BarContentsView::showContextMenu(const Shortcut& shortcut, const Library::OutlineRow& row, Gtk::Widget& at,
                                      double x, double y) {
    double atX = x;
    double atY = y;
    at.translate_coordinates(*this, x, y, atX, atY);
    menu_.set_menu_model(contextMenu(shortcut, row));
    menu_.set_pointing_to(Gdk::Rectangle(static_cast<int>(atX), static_cast<int>(atY), 1, 1));
    menu_.popup();
}

} // namespace vellquin
