// The lines of a bar's outline: each row's controls and its context menu.
#include "Features/Manager/BarContentsRow.hpp"

#include "Features/Editor/AppTargetName.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Platform/MenuModel.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/CutLabel.hpp"
#include "UI/DisplayText.hpp"
#include "UI/SessionBadge.hpp"

#include <gdkmm/contentprovider.h>
#include <sigc++/adaptors/track_obj.h>
#include <gtkmm/dragicon.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/dropcontrollermotion.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/root.h>

#include <algorithm>
#include <vector>

namespace vellquin {

namespace {

constexpr int outlineIndent = 18;
constexpr int outlineSpacing = 8;
constexpr int outlineGlyphFrame = 22;
constexpr double outlineGlyphPoints = 15;
constexpr int nameLeastChars = 5;

} // namespace

BarContentsView::RowView::RowView(BarContentsView& owner)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, outlineSpacing), owner_(owner),
      place_(ID<Shortcut>::make(), std::nullopt, 0), glyph_(outlineGlyphFrame, static_cast<int>(outlineGlyphPoints)),
      inMenuBar_(false, [this](bool value) { owner_.setInMenuBar(id_, value); }, 24, 14), edit_("gearshape", 14, 16),
      trash_("trash", 14, 16) {
    set_margin_top(2);
    set_margin_bottom(2);
    append(glyph_);
    // The row's name says what the icon shows.
    AccessibleNames::decorative(glyph_);
    name_.set_use_markup(false);
    name_.set_use_underline(false);
    name_.set_single_line_mode(true);
    name_.set_ellipsize(Pango::EllipsizeMode::END);
    // Cut short, a name keeps its first letters: the line's room beside an
    // open editor never leaves it only "…".
    name_.set_width_chars(nameLeastChars);
    name_.set_xalign(0);
    CutLabel::wholeInTooltip(name_);
    append(name_);
    spread();
    AccessibleNames::tooltip(inMenuBar_, "Show in the panel");
    append(inMenuBar_);
    for (auto [button, tooltip] : {std::pair{&edit_, "Settings"}, {&trash_, "Delete"}}) {
        button->set_has_frame(false);
        button->add_css_class("dim-label");
        AccessibleNames::tooltip(*button, tooltip);
        button->set_valign(Gtk::Align::CENTER);
        append(*button);
    }
    // The arrows move from line to line, each taking the focus (Enter
    // edits, Delete deletes, Left and Right fold, the context menu shows or
    // hides it in the panel); Tab goes on from a line through its switch and
    // buttons, so a person who cannot point reaches them too. They take the
    // focus only while their line has it: GTK's list would otherwise hand
    // the focus to a line's first button, never the line, as Tab enters.
    for (Gtk::Widget* button : std::initializer_list<Gtk::Widget*>{&inMenuBar_, &edit_, &trash_}) {
        button->set_focusable(false);
    }
    edit_.signal_clicked().connect([this] {
        std::optional<Shortcut> current = owner_.store_.library().find(id_);
        if (current && owner_.onEdit) owner_.onEdit(*current, place_.parent, EditorOpening::plain);
    });
    trash_.signal_clicked().connect([this] {
        if (std::optional<Shortcut> current = owner_.store_.library().find(id_)) owner_.remove(*current);
    });

    // Dragged, the line carries its id and shows its icon and name; nothing
    // moves while searching.
    add_css_class("vellquin-outline-line");
    auto source = Gtk::DragSource::create();
    source->set_actions(Gdk::DragAction::MOVE | Gdk::DragAction::COPY);
    source->signal_prepare().connect(
        [this](double, double) -> Glib::RefPtr<Gdk::ContentProvider> {
            if (BarOutline::isSearching(owner_.search_)) return nullptr;
            Glib::Value<Glib::ustring> text;
            text.init(Glib::Value<Glib::ustring>::value_type());
            text.set(BarOutline::dragText(id_));
            return Gdk::ContentProvider::create(text);
        },
        false);
    source->signal_drag_begin().connect([this](const Glib::RefPtr<Gdk::Drag>& drag) {
        owner_.draggedLine_ = id_;
        owner_.draggedHolders_.clear();
        owner_.landings_.clear();
        for (const Shortcut& group : owner_.store_.library().groupsThatCanHold(id_)) {
            owner_.draggedHolders_.insert(group.id);
        }
        auto* face = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, outlineSpacing);
        face->add_css_class("vellquin-drag-face");
        auto* glyph = Gtk::make_managed<GlyphView>(outlineGlyphFrame, static_cast<int>(outlineGlyphPoints));
        glyph->show(glyph_.glyph());
        face->append(*glyph);
        auto* name = Gtk::make_managed<Gtk::Label>(name_.get_text());
        name->set_use_markup(false);
        name->set_use_underline(false);
        name->set_single_line_mode(true);
        name->set_ellipsize(Pango::EllipsizeMode::END);
        name->set_max_width_chars(32);
        face->append(*name);
        Gtk::DragIcon::get_for_drag(drag)->set_child(*face);
        // Beside the pointer, not under it.
        drag->set_hotspot(-2, -2);
    });
    source->signal_drag_end().connect([this](const Glib::RefPtr<Gdk::Drag>&, bool) {
        owner_.draggedLine_.reset();
        owner_.draggedHolders_.clear();
        owner_.landings_.clear();
    });
    add_controller(source);
    auto target = Gtk::DropTarget::create(G_TYPE_INVALID, Gdk::DragAction::COPY | Gdk::DragAction::MOVE);
    target->set_gtypes({GDK_TYPE_FILE_LIST, G_TYPE_STRING});
    target->signal_drop().connect(
        [this](const Glib::ValueBase& value, double, double y) {
            markDrop(std::nullopt);
            return owner_.dropOnLine(value, id_, zoneAt(y));
        },
        false);
    // Where the drop would not land the line says so: no action, so the
    // pointer shows the drop refused.
    const auto answer = [this, raw = target.get()](double, double y) { return landing(*raw, !refusesAt(y)); };
    target->signal_enter().connect(answer, false);
    target->signal_motion().connect(answer, false);
    add_controller(target);
    // Where a dragged line would land is drawn as it goes.
    auto hover = Gtk::DropControllerMotion::create();
    hover->signal_enter().connect([this](double, double y) { markDrop(zoneAt(y)); });
    hover->signal_motion().connect([this](double, double y) { markDrop(zoneAt(y)); });
    hover->signal_leave().connect([this] { markDrop(std::nullopt); });
    add_controller(hover);
    auto secondary = Gtk::GestureClick::create();
    secondary->set_button(GDK_BUTTON_SECONDARY);
    secondary->signal_pressed().connect([this](int, double x, double y) {
        if (std::optional<Shortcut> current = owner_.store_.library().find(id_)) {
            owner_.showContextMenu(*current, place_, *this, x, y);
        }
    });
    add_controller(secondary);
}

void BarContentsView::RowView::show(const BarOutline::Line& line) {
    const Shortcut& shortcut = *line.shortcut;
    const bool sameLine = id_ == shortcut.id;
    id_ = shortcut.id;
    place_ = line.row;
    set_margin_start(static_cast<int>(place_.depth) * outlineIndent);
    // A group with nothing in it has nothing to unfold.
    const GroupTarget* members = shortcut.target.groupTarget();
    const bool folds = members && !members->members.empty() && !BarOutline::isSearching(owner_.search_);
    if (folds && !dot_) {
        dot_ = Gtk::make_managed<DisclosureDot>(false, [this] { owner_.setExpanded(id_, !owner_.expanded_.count(id_)); });
        dot_->set_focusable(false);
        prepend(*dot_);
    }
    if (dot_) dot_->set_visible(folds);
    // Without the dot, room of its width, so that the icons of all rows
    // line up.
    glyph_.set_margin_start(folds ? 0 : DisclosureDot::side + outlineSpacing);
    // Another line's state is shown as it is; the line's own changes move.
    if (folds) dot_->setOpen(owner_.expanded_.count(id_) > 0, sameLine);
    showGlyph(shortcut);
    const std::string name = DisplayText::clamped(BarOutline::label(shortcut));
    if (name_.get_text().raw() != name) {
        name_.set_text(name);
        AccessibleNames::iconButton(edit_, "Settings for " + name);
        AccessibleNames::iconButton(trash_, "Delete " + name);
        AccessibleNames::name(inMenuBar_, "Show " + name + " in the panel");
    }
    // An app line says which app it opens: for a stored id of another
    // system's, the one that opens in its place.
    const AppTarget* app = shortcut.target.appTarget();
    const std::string opens = app ? owner_.appShown(*app) : std::string();
    if (name_.get_tooltip_text().raw() != opens) AccessibleNames::tooltip(name_, opens);
    // The list's own row takes the focus as the line is walked, and says
    // whether it is in the panel (a member, which group holds it) and
    // whether a group is open.
    if (Gtk::Widget* item = get_parent()) {
        if (!lineFocus_) {
            lineFocus_ = Gtk::EventControllerFocus::create();
            // The list's row outlives this line when the list makes its
            // lines again: the handler goes with the line.
            lineFocus_->property_contains_focus().signal_changed().connect(sigc::track_obj([this] {
                const bool within = lineFocus_->contains_focus();
                for (Gtk::Widget* button : std::initializer_list<Gtk::Widget*>{&inMenuBar_, &edit_, &trash_}) {
                    button->set_focusable(within);
                }
            }, *this));
            item->add_controller(lineFocus_);
        }
        AccessibleNames::name(*item, name);
        std::string where = shortcut.isInMenuBar ? "In the panel" : "Not in the panel";
        if (place_.parent) {
            std::optional<Shortcut> holder = owner_.store_.library().find(*place_.parent);
            where = "In " + (holder ? DisplayText::clamped(BarOutline::label(*holder)) : std::string("a group"));
        }
        AccessibleNames::describe(*item, where);
        if (folds) {
            gtk_accessible_update_state(GTK_ACCESSIBLE(item->gobj()), GTK_ACCESSIBLE_STATE_EXPANDED,
                                        owner_.expanded_.count(id_) > 0, -1);
        } else {
            gtk_accessible_reset_state(GTK_ACCESSIBLE(item->gobj()), GTK_ACCESSIBLE_STATE_EXPANDED);
        }
    }
    showMark(shortcut);
    const GroupTarget* group = shortcut.target.groupTarget();
    if (group && !count_) {
        count_ = Gtk::make_managed<Gtk::Label>();
        count_->add_css_class("caption");
        count_->add_css_class("dim-label");
        insert_child_after(*count_, mark_ ? *mark_ : static_cast<Gtk::Widget&>(name_));
    }
    if (count_) count_->set_visible(group != nullptr);
    if (group) count_->set_text(BarOutline::memberCount(group->members.size()));
    inMenuBar_.setOn(shortcut.isInMenuBar, sameLine);
    // A member's switch keeps its place in the line, unseen and inert.
    inMenuBar_.set_sensitive(!place_.isMember());
    inMenuBar_.set_opacity(place_.isMember() ? 0 : 1);
}

BarOutline::DropZone BarContentsView::RowView::zoneAt(double y) const {
    return BarOutline::dropZone(y, get_height(), owner_.takesDraggedLine(id_));
}

bool BarContentsView::RowView::refusesAt(double y) const {
    return owner_.draggedLine_ && !owner_.dropLands(id_, zoneAt(y));
}

void BarContentsView::RowView::markDrop(std::optional<BarOutline::DropZone> zone) {
    // Only a line of this outline is drawn landing, and only where it
    // lands: other drops (files, addresses) go to the end of the bar
    // wherever they fall.
    if (!owner_.draggedLine_ || (zone && !owner_.dropLands(id_, *zone))) zone.reset();
    const std::pair<BarOutline::DropZone, const char*> marks[] = {
        {BarOutline::DropZone::before, "drop-before"},
        {BarOutline::DropZone::into, "drop-into"},
        {BarOutline::DropZone::after, "drop-after"},
    };
    for (const auto& [each, mark] : marks) {
        if (zone == each) {
            add_css_class(mark);
        } else {
            remove_css_class(mark);
        }
    }
}

bool BarContentsView::RowView::walkLine(Gtk::Widget& line, bool back) {
    std::vector<Gtk::Widget*> stops{&line};
    for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{&inMenuBar_, &edit_, &trash_}) {
        if (control->get_visible() && control->is_sensitive()) stops.push_back(control);
    }
    Gtk::Root* root = get_root();
    Gtk::Widget* focus = root ? root->get_focus() : nullptr;
    const auto at = std::find(stops.begin(), stops.end(), focus);
    if (at == stops.end()) return false;
    const std::size_t index = static_cast<std::size_t>(at - stops.begin());
    if (back ? index == 0 : index + 1 >= stops.size()) return false;
    return stops[back ? index - 1 : index + 1]->grab_focus();
}

void BarContentsView::RowView::spread() {
    // The room a fixed gap once took: the last of the name and the mark
    // takes what is left and keeps that gap before the count and the
    // controls.
    const bool marked = mark_ && mark_->get_visible();
    name_.set_hexpand(!marked);
    name_.set_margin_end(marked ? 0 : 2 * outlineSpacing);
    if (mark_) {
        mark_->set_hexpand(marked);
        mark_->set_halign(Gtk::Align::START);
        mark_->set_margin_end(marked ? 2 * outlineSpacing : 0);
    }
}

const std::string& BarContentsView::appShown(const AppTarget& app) {
    const std::string key = app.bookmark ? app.bookmark->displayPath : app.bundleID;
    auto found = appNames_.find(key);
    if (found == appNames_.end()) found = appNames_.emplace(key, AppTargetName::of(app).shown()).first;
    return found->second;
}

void BarContentsView::RowView::showGlyph(const Shortcut& shortcut) {
    if (glyphFor_ && *glyphFor_ == shortcut) return;
    glyphFor_ = shortcut;
    // A row shown again for another page with the same icon keeps its
    // picture.
    glyph_.show(owner_.icons_ ? std::optional(owner_.icons_->glyph(shortcut, outlineGlyphPoints)) : std::nullopt);
}

void BarContentsView::RowView::showMark(const Shortcut& shortcut) {
    // Private wins over an account.
    std::optional<std::optional<Session>> wanted;
    const URLTarget* link = shortcut.target.urlTarget();
    if (link && link->isPrivate) {
        wanted = std::optional<Session>();
    } else if (link && link->sessionID) {
        for (const Session& session : owner_.store_.sessions()) {
            if (session.id == *link->sessionID) wanted = session;
        }
    }
    if (wanted == markFor_ && (!wanted || mark_)) return;
    markFor_ = wanted;
    if (mark_) remove(*mark_);
    mark_ = nullptr;
    if (wanted) {
        if (!*wanted) {
            mark_ = Gtk::make_managed<PrivateBadge>(15);
            AccessibleNames::tooltip(*mark_, "Private: nothing is kept");
        } else {
            const Session& session = **wanted;
            mark_ = Gtk::make_managed<SessionBadge>(session, 15);
            std::string tooltip = "Using the ";
            tooltip += PlainText::forDisplay(session.name);
            tooltip += " session";
            AccessibleNames::tooltip(*mark_, tooltip);
        }
        mark_->set_valign(Gtk::Align::CENTER);
        insert_child_after(*mark_, name_);
    }
    spread();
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
    const auto item = [](std::string title, std::function<void()> action) {
        MenuRow made;
        made.title = std::move(title);
        made.action = std::move(action);
        return made;
    };
    const auto submenu = [](std::string title, std::vector<MenuRow> children) {
        MenuRow made;
        made.kind = MenuRow::Kind::submenu;
        made.title = std::move(title);
        made.children = std::move(children);
        return made;
    };
    MenuRow separator;
    separator.kind = MenuRow::Kind::separator;

    // The entries are worked out as the library stands now.
    const ID<Shortcut> id = shortcut.id;
    const bool isGroup = shortcut.target.kind() == Target::Kind::group;
    const Library& library = store_.library();
    std::vector<MenuRow> rows;
    rows.push_back(item(shortcut.isInMenuBar ? "Remove from Panel" : "Show in Panel",
                        [this, id] { setInMenuBar(id, std::nullopt); }));
    rows.push_back(item("Duplicate", [this, id] { store_.mutate([id](Library& edited) { edited.duplicate(id); }); }));
    if (isGroup) {
        rows.push_back(item("Add Group Inside", [this, shortcut] { addGroupInside(shortcut); }));
        rows.push_back(item("Add Divider Inside", [this, shortcut] { addDividerInside(shortcut); }));
        rows.push_back(separator);
    }
    const std::vector<Shortcut> holders = library.groupsThatCanHold(id);
    if (row.isMember() || !holders.empty()) {
        std::vector<MenuRow> places;
        if (row.isMember()) {
            places.push_back(item("Top Level", [this, shortcut] { move(shortcut, std::nullopt); }));
            places.push_back(separator);
        }
        const std::unordered_map<ID<Shortcut>, std::string> paths = BarOutline::groupPaths(library);
        for (const Shortcut& group : holders) {
            places.push_back(item(paths.at(group.id),
                                  [this, shortcut, into = group.id] { move(shortcut, into); }));
        }
        rows.push_back(submenu("Move to", std::move(places)));
    }
    if (isGroup && exportGroup) rows.push_back(item("Export Group\u2026", [this, shortcut] { exportGroup(shortcut); }));
    if (store_.bars().size() >= 2) {
        std::vector<MenuRow> bars;
        for (const Bar& bar : store_.bars()) {
            if (store_.activeBarID() == bar.id) continue;
            // The store refuses a move it cannot finish and leaves the
            // shortcut where it is.
            bars.push_back(item(bar.name, [this, id, to = bar.id] { store_.move(id, to); }));
        }
        rows.push_back(submenu("Move to Bar", std::move(bars)));
    }
    rows.push_back(separator);
    rows.push_back(item("Delete", [this, id] {
        if (std::optional<Shortcut> current = store_.library().find(id)) remove(*current);
    }));
    BuiltMenu built = buildMenu(rows, "row");
    insert_action_group("row", built.actions);
    return built.menu;
}

void BarContentsView::showContextMenu(const Shortcut& shortcut, const Library::OutlineRow& row, Gtk::Widget& at,
                                      double x, double y) {
    // Before the line is noted: a menu still showing closes here and gives
    // the focus back.
    menu_.close();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].row.id == shortcut.id) menuLine_ = std::pair{shortcut.id, i};
    }
    menu_.show(contextMenu(shortcut, row), at, x, y);
}

} // namespace vellquin
