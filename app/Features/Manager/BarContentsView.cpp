#include "Features/Manager/BarContentsRow.hpp"

#include "Storage/LibraryStore.hpp"
#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/KeyboardFocus.hpp"
#include "UI/Dialogs.hpp"
#include "UI/Layout.hpp"
#include "UI/LazyListModel.hpp"
#include "UI/SymbolImage.hpp"

#include <gdkmm/contentformats.h>
#include <giomm/file.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace vellquin {

// One line of the list's model: the line's place and its shortcut.
class BarContentsView::Item : public Glib::Object {
public:
    static Glib::RefPtr<Item> create(const BarOutline::Line& line) {
        return Glib::make_refptr_for_instance<Item>(new Item(line));
    }
    BarOutline::Line line;
    // The row showing the line while the list has one bound to it, and
    // the redraw it was last bound in.
    RowView* row = nullptr;
    unsigned boundIn = 0;

protected:
    explicit Item(const BarOutline::Line& line) : Glib::ObjectBase(typeid(Item)), line(line) {}
};

BarContentsView::BarContentsView(ID<Bar> barID, LibraryStore& store, IconRenderer* icons, Drops drops)
    : BarContentsView(Layout::load("bar-contents.ui"), barID, store, icons, std::move(drops)) {}

BarContentsView::BarContentsView(const Glib::RefPtr<Gtk::Builder>& layout, ID<Bar> barID, LibraryStore& store,
                                 IconRenderer* icons, Drops drops)
    : Gtk::Box(Gtk::Orientation::VERTICAL), barID_(barID), store_(store), icons_(icons), drops_(std::move(drops)),
      toolbar_(Layout::widget<Gtk::Box>(layout, "toolbar")),
      toolbarStart_(Layout::widget<Gtk::Box>(layout, "toolbar-start")),
      toolbarEnd_(Layout::widget<Gtk::Box>(layout, "toolbar-end")),
      searchField_(Layout::widget<Gtk::SearchEntry>(layout, "search")), strip_(Layout::widget<Gtk::Box>(layout, "strip")),
      content_(Layout::widget<Gtk::Stack>(layout, "content")),
      placeholder_(Layout::widget<Gtk::Box>(layout, "placeholder")),
      emptyAdd_(Layout::widget<Gtk::MenuButton>(layout, "empty-add")),
      damage_(Layout::widget<Gtk::Box>(layout, "damage")),
      damageHeading_(Layout::widget<Gtk::Label>(layout, "damage-heading")),
      damageText_(Layout::widget<Gtk::Label>(layout, "damage-text")),
      startAfresh_(Layout::widget<Gtk::Button>(layout, "start-afresh")),
      scroller_(Layout::widget<Gtk::ScrolledWindow>(layout, "scroller")),
      list_(Layout::widget<Gtk::ListView>(layout, "list")), layout_(layout) {
    buildToolbar();
    append(toolbar_);
    append(strip_);
    for (const auto& [symbol, page] : {std::pair{"plus.rectangle.on.rectangle", &placeholder_},
                                       std::pair{"exclamationmark.triangle", &damage_}}) {
        auto* image = Gtk::make_managed<SymbolImage>(symbol, 40, 40);
        image->set_halign(Gtk::Align::CENTER);
        image->add_css_class("dim-label");
        page->prepend(*image);
    }
    // Empty until a bar fails to read, and read by their type till then.
    for (Gtk::Label* label : {&damageHeading_, &damageText_}) AccessibleNames::decorative(*label);
    addDropTarget(placeholder_, [](double) { return std::nullopt; });
    startAfresh_.signal_clicked().connect([this] {
        if (isHeld()) store_.startFreshAfterCorruption();
    });
    buildOutline();
    AccessibleNames::page(content_, placeholder_, "No shortcuts yet");
    // The outline says its own name.
    AccessibleNames::page(content_, scroller_, "");
    AccessibleNames::page(content_, damage_, "A bar that could not be read");
    append(content_);
    // GTK 4.8 leaves the window's focus in a closed menu (one whose
    // submenu was walked), where Tab and the arrows no longer move it: it
    // goes back to the line the menu was about, or the one in its place.
    menu_.signalClosed().connect([this] {
        hoverStale_ = true;
        auto* window = dynamic_cast<Gtk::Window*>(get_root());
        Gtk::Widget* focus = window ? window->get_focus() : nullptr;
        if (!menuLine_ || (focus && !focus->is_ancestor(menu_.popover()) && focus->get_mapped())) return;
        const ID<Shortcut> id = menuLine_->first;
        const std::size_t at = menuLine_->second;
        menuLine_.reset();
        if (lines_.empty()) return;
        auto now = std::find_if(lines_.begin(), lines_.end(), [&](const BarOutline::Line& line) { return line.row.id == id; });
        focusLine(now != lines_.end() ? id : lines_[std::min(at, lines_.size() - 1)].row.id);
    });

    // Put away while another page shows, or out of the window: a question
    // left open would answer for a pane nobody sees.
    property_root().signal_changed().connect([this] {
        if (!get_root()) putAway();
    });
    property_visible().signal_changed().connect([this] {
        if (!get_visible()) putAway();
    });
    // The rows name accounts too.
    for (sigc::signal<void()>* changed : {&store_.libraryChanged(), &store_.sessionsChanged(), &store_.heldChanged(),
                                          &store_.barsChanged(), &store_.activeBarIDChanged()}) {
        connections_.push_back(changed->connect(sigc::mem_fun(*this, &BarContentsView::redraw)));
    }
    // A picture icon shows as soon as it arrives, as it does in the tray.
    if (icons_) connections_.push_back(icons_->picturesArrived().connect([this] {
        for (const Glib::RefPtr<Item>& item : order_) {
            if (!item || !item->row) continue;
            item->row->forgetGlyph();
            item->row->show(item->line);
        }
    }));
    redraw();
}

BarContentsView::~BarContentsView() {
    if (fillTick_) list_.remove_tick_callback(fillTick_);
    if (landingTick_) list_.remove_tick_callback(landingTick_);
    LazyListModel::stopMaking(model_);
    for (auto& connection : connections_) connection.disconnect();
    // While the lines its closing hands the focus back to are still here.
    menu_.close();
    question_.dismiss();
}

void BarContentsView::buildToolbar() {
    AccessibleNames::name(searchField_, "Search this bar");
    searchField_.signal_search_changed().connect([this] { setSearch(searchField_.get_text()); });
    // Ctrl+F from anywhere in the window.
    auto find = Gtk::ShortcutController::create();
    find->set_scope(Gtk::ShortcutScope::GLOBAL);
    find->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_f, Gdk::ModifierType::CONTROL_MASK),
                                             Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                                 return searchField_.grab_focus();
                                             })));
    add_controller(find);
}

void BarContentsView::openLine(guint position) {
    if (position >= lines_.size()) return;
    if (selection_->get_selected() != position) {
        // Selecting opens the editor.
        selection_->set_selected(position);
        return;
    }
    const Library::OutlineRow row = lines_[position].row;
    std::optional<Shortcut> shortcut = store_.library().find(row.id);
    if (!shortcut || !onEdit) return;
    std::optional<ID<Shortcut>> parent;
    if (std::optional<Shortcut> group = store_.library().parent(row.id)) parent = group->id;
    onEdit(*shortcut, parent, EditorOpening::plain);
}

void BarContentsView::focusOutline(std::optional<ID<Shortcut>> line, const Glib::ustring& said) {
    if (landingTick_) list_.remove_tick_callback(landingTick_);
    landingTick_ = 0;
    for (std::size_t i = 0; line && i < lines_.size(); ++i) {
        if (lines_[i].row.id != *line) continue;
        // GTK 4.8's list scrolled to a line before it has its size makes
        // rows only for the few lines about it: the lines between the top
        // and those stayed blank until the list was scrolled. An unsized
        // list scrolls once it is laid out.
        const bool sized = list_.get_height() > 0;
        if (sized) {
            gtk_widget_activate_action(GTK_WIDGET(list_.gobj()), "list.scroll-to-item", "u", static_cast<guint>(i));
            if (Gtk::Widget* row = rowFor(*line); row && row->get_parent() && KeyboardFocus::land(*row->get_parent(), said)) {
                return;
            }
        }
        // A line just added (a review applied while the pane was hidden)
        // has its row once the list is laid out: it lands there then.
        if (list_.get_mapped()) {
            landingTick_ = list_.add_tick_callback(
                [this, id = *line, said, frames = 0, scrolled = sized](const Glib::RefPtr<Gdk::FrameClock>&) mutable {
                    if (!scrolled) {
                        // Ticks come before a frame's layout.
                        if (list_.get_height() <= 0 && ++frames < 4) return true;
                        for (std::size_t at = 0; at < lines_.size(); ++at) {
                            if (lines_[at].row.id != id) continue;
                            gtk_widget_activate_action(GTK_WIDGET(list_.gobj()), "list.scroll-to-item", "u",
                                                       static_cast<guint>(at));
                        }
                        scrolled = true;
                        frames = 0;
                    }
                    Gtk::Widget* row = rowFor(id);
                    if (row && row->get_parent()) {
                        landingTick_ = 0;
                        KeyboardFocus::land(*row->get_parent(), said);
                        return false;
                    }
                    if (++frames < 4) return true;
                    landingTick_ = 0;
                    // Never shown: the line with the keyboard says it.
                    Gtk::Widget* focus = KeyboardFocus::current(list_);
                    if (focus && !said.empty() && KeyboardFocus::isWithin(list_)) AccessibleNames::sayOnce(*focus, said);
                    return false;
                });
            // Meanwhile on the list, so the keyboard is somewhere.
            list_.grab_focus();
            return;
        }
    }
    const guint selected = selection_->get_selected();
    if (selected != GTK_INVALID_LIST_POSITION) {
        gtk_widget_activate_action(GTK_WIDGET(list_.gobj()), "list.scroll-to-item", "u", selected);
    }
    list_.grab_focus();
    // The line the list gave it to hears the words as they change.
    Gtk::Widget* focus = KeyboardFocus::current(list_);
    if (focus && !said.empty() && KeyboardFocus::isWithin(list_)) AccessibleNames::sayOnce(*focus, said);
}

bool BarContentsView::isHeld() const {
    return store_.isHeldAfterCorruption() && !store_.isPreviewing() && store_.activeBarID() == barID_;
}

void BarContentsView::showDamage() {
    std::string name = "This bar";
    std::string file;
    for (const Bar& bar : store_.bars()) {
        if (bar.id != barID_) continue;
        name = "\u201C" + bar.name + "\u201D";
        file = bar.file;
    }
    const LibraryStore::LoadState& state = store_.loadState();
    damageHeading_.set_text(PlainText::forDisplay(name + " could not be read"));
    std::string text;
    if (state.backup) {
        text = "Its file, \u201C" + file +
               "\u201D, is damaged or was written by a newer version of Vellquin. A copy of it was put at " +
               state.backup->string() +
               ". Nothing is saved to the file while it cannot be read, so the bar cannot be changed for now.\n\n"
               "To get its shortcuts back, quit Vellquin, put a good copy of the file in its place and open "
               "Vellquin again. Start Afresh empties the bar and saves over the file; the copy stays.";
    } else {
        text = state.error +
               "\n\nThe file is left as it is and nothing is saved to it, so the bar cannot be changed for now. "
               "Make the file readable again (or put a good copy in its place) and open Vellquin again.";
    }
    damageText_.set_text(PlainText::forDisplay(text));
    AccessibleNames::readAgain(damageHeading_);
    AccessibleNames::readAgain(damageText_);
    startAfresh_.set_visible(state.backup.has_value());
}

void BarContentsView::buildOutline() {
    model_ = LazyListModel::create([this](unsigned position) -> Glib::RefPtr<Glib::Object> { return itemAt(position); });
    selection_ = Gtk::SingleSelection::create(model_);
    selection_->set_autoselect(false);
    selection_->set_can_unselect(true);
    selection_->property_selected().signal_changed().connect([this] {
        if (following_) return;
        auto item = std::dynamic_pointer_cast<Item>(selection_->get_selected_item());
        // A cleared selection leaves the drawer as it is.
        if (!item || !onEdit) return;
        const Library::OutlineRow row = item->line.row;
        std::optional<Shortcut> shortcut = store_.library().find(row.id);
        if (!shortcut) return;
        std::optional<ID<Shortcut>> parent;
        if (std::optional<Shortcut> group = store_.library().parent(row.id)) parent = group->id;
        onEdit(*shortcut, parent, EditorOpening::plain);
    });
    // Rows are made once per list item and shown again for each line the
    // list binds to them: the list keeps a few hundred items bound.
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& listItem) {
        listItem->set_child(*Gtk::make_managed<RowView>(*this));
    });
    factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& listItem) {
        auto item = std::dynamic_pointer_cast<Item>(listItem->get_item());
        auto* view = dynamic_cast<RowView*>(listItem->get_child());
        if (!item || !view) return;
        view->show(item->line);
        item->row = view;
        item->boundIn = redraws_;
    });
    factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& listItem) {
        auto item = std::dynamic_pointer_cast<Item>(listItem->get_item());
        if (item && item->row == listItem->get_child()) item->row = nullptr;
    });
    list_.set_factory(factory);
    list_.set_model(selection_);
    AccessibleNames::name(list_, "Shortcuts");
    // Enter opens the line's editor, as picking it does.
    list_.signal_activate().connect([this](guint position) { openLine(position); });
    // The outline is one Tab stop walked with the arrows (GTK 4.8's list
    // would stop at every line), and a group's line folds with Left and
    // Right or minus and plus, as in GTK's tree lists.
    auto walking = Gtk::EventControllerKey::create();
    walking->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    walking->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) {
            if (key == GDK_KEY_Tab || key == GDK_KEY_KP_Tab || key == GDK_KEY_ISO_Left_Tab) {
                const bool back = key == GDK_KEY_ISO_Left_Tab ||
                                  (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
                // A line's own switch and buttons come first.
                for (const auto& [id, item] : items_) {
                    Gtk::Widget* holder = item->row ? item->row->get_parent() : nullptr;
                    if (holder && item->row->walkLine(*holder, back)) return true;
                }
                return leaveOutline(back);
            }
            const bool opens = key == GDK_KEY_Right || key == GDK_KEY_KP_Right || key == GDK_KEY_plus || key == GDK_KEY_KP_Add;
            const bool closes = key == GDK_KEY_Left || key == GDK_KEY_KP_Left || key == GDK_KEY_minus || key == GDK_KEY_KP_Subtract;
            if ((!opens && !closes) || BarOutline::isSearching(search_)) return false;
            Glib::RefPtr<Item> item = keyedItem();
            std::optional<Shortcut> shortcut = item ? store_.library().find(item->line.row.id) : std::nullopt;
            if (!shortcut || shortcut->target.kind() != Target::Kind::group) return false;
            setExpanded(shortcut->id, opens);
            return true;
        },
        false);
    list_.add_controller(walking);
    // Delete removes the selected line, asking first where a click on its
    // trash would.
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) {
            // The selected line's context menu from the keyboard.
            if (key == GDK_KEY_Menu || (key == GDK_KEY_F10 && (state & Gdk::ModifierType::SHIFT_MASK) ==
                                                                  Gdk::ModifierType::SHIFT_MASK)) {
                Glib::RefPtr<Item> item = keyedItem();
                if (!item) return false;
                std::optional<Shortcut> shortcut = store_.library().find(item->line.row.id);
                if (!shortcut || !item->row) return false;
                showContextMenu(*shortcut, item->line.row, *item->row, item->row->get_width() / 2.0,
                                item->row->get_height() / 2.0);
                return true;
            }
            if ((key != GDK_KEY_Delete && key != GDK_KEY_KP_Delete) ||
                (state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK)) != Gdk::ModifierType{} || isHeld()) {
                return false;
            }
            Glib::RefPtr<Item> item = keyedItem();
            if (!item) return false;
            if (std::optional<Shortcut> shortcut = store_.library().find(item->line.row.id)) remove(*shortcut);
            return true;
        },
        false);
    list_.add_controller(keys);
    AccessibleNames::scroller(scroller_, "Shortcuts");
    // Below the last line: the end of the outline.
    addDropTarget(scroller_, [this](double) { return static_cast<std::int64_t>(lines_.size()); });
}

bool BarContentsView::leaveOutline(bool backward) {
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    if (!window) return false;
    // Unfocusable for the moment, the list is passed over and the focus
    // goes to the area after (or before) it, wrapping round the window.
    list_.set_can_focus(false);
    const bool moved = window->child_focus(backward ? Gtk::DirectionType::TAB_BACKWARD : Gtk::DirectionType::TAB_FORWARD);
    list_.set_can_focus(true);
    return moved;
}

Glib::RefPtr<BarContentsView::Item> BarContentsView::keyedItem() const {
    // The line with the keyboard focus: the selection is the drawer's and
    // is empty while the drawer is closed.
    for (const auto& [id, item] : items_) {
        Gtk::Widget* holder = item->row ? item->row->get_parent() : nullptr;
        if (holder && (holder->has_focus() || item->row->has_focus())) return item;
    }
    return std::dynamic_pointer_cast<Item>(selection_->get_selected_item());
}

Gdk::DragAction BarContentsView::landing(Gtk::DropTarget& target, bool lands) {
    Glib::RefPtr<Gdk::Drop> drop = target.get_current_drop();
    if (!lands || !drop) return {};
    const Gdk::DragAction both = target.get_actions() & drop->get_actions();
    for (Gdk::DragAction action : {Gdk::DragAction::COPY, Gdk::DragAction::MOVE, Gdk::DragAction::LINK}) {
        if ((both & action) == action) return action;
    }
    return {};
}

bool BarContentsView::refusedAt(Gtk::Widget& widget, double x, double y) {
    if (!draggedLine_) return false;
    for (Gtk::Widget* at = widget.pick(x, y); at && at != &widget; at = at->get_parent()) {
        auto* row = dynamic_cast<RowView*>(at);
        if (!row) continue;
        double rowX = 0;
        double rowY = 0;
        return widget.translate_coordinates(*row, x, y, rowX, rowY) && row->refusesAt(rowY);
    }
    return false;
}

bool BarContentsView::dropLands(ID<Shortcut> line, BarOutline::DropZone zone) {
    if (!draggedLine_) return true;
    if (BarOutline::isSearching(search_)) return false;
    if (zone == BarOutline::DropZone::into) return takesDraggedLine(line);
    const auto key = std::pair{line, zone};
    if (auto known = landings_.find(key); known != landings_.end()) return known->second;
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].row.id == *draggedLine_) from = static_cast<std::int64_t>(i);
        if (lines_[i].row.id == line) to = static_cast<std::int64_t>(i) + (zone == BarOutline::DropZone::after ? 1 : 0);
    }
    const bool lands = from && to && store_.library().outlineMove({*from}, *to, expanded_).has_value();
    landings_.emplace(key, lands);
    return lands;
}

void BarContentsView::addDropTarget(Gtk::Widget& widget, std::function<std::optional<std::int64_t>(double y)> offset) {
    auto target = Gtk::DropTarget::create(G_TYPE_INVALID, Gdk::DragAction::COPY | Gdk::DragAction::MOVE);
    target->set_gtypes({GDK_TYPE_FILE_LIST, G_TYPE_STRING});
    // A drag over a line that refuses it is refused here too: this target
    // is the line's ancestor and would otherwise answer for it.
    const auto answer = [this, &widget, raw = target.get()](double x, double y) {
        return landing(*raw, !refusedAt(widget, x, y));
    };
    target->signal_enter().connect(answer, false);
    target->signal_motion().connect(answer, false);
    target->signal_drop().connect(
        [this, offset = std::move(offset)](const Glib::ValueBase& value, double, double y) {
            return dropped(value, offset(y));
        },
        false);
    widget.add_controller(target);
}

bool BarContentsView::dropped(const Glib::ValueBase& value, std::optional<std::int64_t> offset) {
    const GValue* raw = value.gobj();
    if (G_VALUE_HOLDS(raw, GDK_TYPE_FILE_LIST)) {
        std::vector<URL> urls;
        for (GSList* file = gdk_file_list_get_files(static_cast<GdkFileList*>(g_value_get_boxed(raw))); file;
             file = file->next) {
            g_autofree char* uri = g_file_get_uri(G_FILE(file->data));
            if (std::optional<URL> url = URL::parse(uri ? uri : "")) urls.push_back(*url);
        }
        return accept(urls);
    }
    if (!G_VALUE_HOLDS_STRING(raw)) return false;
    const char* text = g_value_get_string(raw);
    const std::string dropped = text ? text : "";
    if (std::optional<ID<Shortcut>> id = BarOutline::draggedID(dropped)) {
        // A line of this outline moves; any other id is not this pane's.
        if (!offset) return false;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i].row.id == *id) return reorder(static_cast<std::int64_t>(i), *offset);
        }
        return false;
    }
    return accept(BarOutline::droppedAddresses(dropped));
}

bool BarContentsView::dropOnLine(const Glib::ValueBase& value, ID<Shortcut> line, BarOutline::DropZone zone) {
    std::optional<std::int64_t> at;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].row.id == line) at = static_cast<std::int64_t>(i) + (zone == BarOutline::DropZone::after ? 1 : 0);
    }
    const GValue* raw = value.gobj();
    if (zone == BarOutline::DropZone::into && G_VALUE_HOLDS_STRING(raw) && !BarOutline::isSearching(search_)) {
        const char* text = g_value_get_string(raw);
        const std::optional<ID<Shortcut>> id = BarOutline::draggedID(text ? text : "");
        std::optional<Shortcut> moved = id ? store_.library().find(*id) : std::nullopt;
        if (moved) {
            const std::vector<Shortcut> holders = store_.library().groupsThatCanHold(moved->id);
            if (std::none_of(holders.begin(), holders.end(), [&](const Shortcut& group) { return group.id == line; })) {
                return false;
            }
            move(*moved, line);
            return true;
        }
    }
    return dropped(value, at);
}

bool BarContentsView::reorder(std::int64_t from, std::int64_t to) {
    if (BarOutline::isSearching(search_)) return false;
    std::optional<Library::OutlineMove> move = store_.library().outlineMove({from}, to, expanded_);
    if (!move) return false;
    store_.mutate([&](Library& library) { library.move(move->id, move->destination); });
    return true;
}

bool BarContentsView::accept(const std::vector<URL>& urls) {
    if (isHeld()) return false;
    std::vector<Shortcut> made;
    for (const URL& url : urls) {
        if (!BarOutline::acceptsDrop(url, drops_.hasApp) || !drops_.draft) continue;
        try {
            TargetFactory::Draft draft = drops_.draft(url);
            made.emplace_back(ID<Shortcut>::make(), draft.suggestedName, std::move(draft.target));
            made.back().isInMenuBar = false;
        } catch (const std::exception&) {
            // An item that cannot be read is left out without a word.
        }
    }
    if (made.empty()) return false;
    store_.mutate([&](Library& library) {
        for (Shortcut& shortcut : made) library.add(std::move(shortcut));
    });
    return true;
}

void BarContentsView::remove(const Shortcut& shortcut) {
    if (BarOutline::countInside(shortcut) > 0) {
        askToDelete(shortcut);
        return;
    }
    deleted_.emplace(shortcut.id, BarOutline::label(shortcut));
    store_.mutate([id = shortcut.id](Library& library) { library.remove(id); });
}

void BarContentsView::askToDelete(const Shortcut& group) {
    pendingDeletion_ = group;
    // The count as the library stands when the question is drawn.
    std::optional<Shortcut> current = store_.library().find(group.id);
    const std::size_t inside = BarOutline::countInside(current ? *current : group);
    question_.dismiss();
    Dialogs::Question question;
    question.heading = PlainText::forDisplay(BarOutline::deleteTitle(group));
    question.text = BarOutline::deleteMessage(inside);
    question.buttons = {"Cancel", "Delete"};
    question.destructiveButton = 1;
    question_ = Dialogs::ask(dynamic_cast<Gtk::Window*>(get_root()), question,
                             [this, alive = life_.token()](std::size_t pressed) {
                                 if (alive) answerDeletion(pressed == 1);
    });
}

void BarContentsView::answerDeletion(bool confirmed) {
    std::optional<Shortcut> group = std::move(pendingDeletion_);
    pendingDeletion_.reset();
    question_.dismiss();
    if (!confirmed || !group) return;
    deleted_.emplace(group->id, BarOutline::label(*group));
    store_.mutate([id = group->id](Library& library) { library.remove(id); });
}

void BarContentsView::move(const Shortcut& shortcut, std::optional<ID<Shortcut>> into) {
    const Library& library = store_.library();
    const std::int64_t index =
        static_cast<std::int64_t>(into ? library.members(*into).size() : library.shortcuts.size());
    // The group opens first, so the moved line stays in view all the way
    // and the keyboard's focus follows it.
    const bool opened = into && expanded_.insert(*into).second;
    store_.mutate([&](Library& edited) { edited.move(shortcut.id, Library::OutlineDestination(into, index)); });
    if (opened) redraw();
}

void BarContentsView::setSearch(const std::string& text) {
    if (text == search_) return;
    search_ = text;
    if (searchField_.get_text().raw() != text) searchField_.set_text(text);
    reuseInPlace_ = true;
    redraw();
}

void BarContentsView::setExpanded(ID<Shortcut> group, bool open) {
    const bool changed = open ? expanded_.insert(group).second : expanded_.erase(group) > 0;
    if (changed) redraw();
}

std::vector<Shortcut> BarContentsView::inMenuBar() const {
    std::vector<Shortcut> out;
    for (const Shortcut& shortcut : store_.library().shortcuts) {
        if (shortcut.isInMenuBar) out.push_back(shortcut);
    }
    return out;
}

void BarContentsView::showBar(ID<Bar> bar) {
    if (bar == barID_) return;
    startOver(bar);
}

void BarContentsView::startOver(ID<Bar> bar) {
    const bool another = bar != barID_;
    barID_ = bar;
    // As a pane made for the bar starts: no search, groups closed, no
    // question or menu of the last bar's, its first line in view.
    putAway();
    const bool plain = expanded_.empty() && search_.empty();
    expanded_.clear();
    search_.clear();
    if (!searchField_.get_text().empty()) searchField_.set_text("");
    // The same bar as it was needs no pass over its lines, and its next
    // change splices only the lines it changes: a place-for-place redraw
    // left pending made the list look up every line of the bar.
    if (another || !plain) {
        reuseInPlace_ = true;
        redraw();
    }
    // To the first line by the list's own anchor: the lines just spliced in
    // have no heights until the next layout, and a scroll by the adjustment
    // before then finds no line at the top and is ignored ("failed to scroll
    // to given position"), leaving the list where the last bar's open groups
    // had it.
    if (!lines_.empty()) {
        gtk_widget_activate_action(GTK_WIDGET(list_.gobj()), "list.scroll-to-item", "u", 0U);
    }
}

void BarContentsView::putAway() {
    pendingDeletion_.reset();
    question_.dismiss();
    menu_.close();
}

bool BarContentsView::showsItsBar() const {
    return !store_.activeBarID() || *store_.activeBarID() == barID_;
}

void BarContentsView::redraw() {
    // While the store turns to another bar, the library it announces may be
    // the next bar's, not this pane's.
    if (!showsItsBar()) return;
    const Library& library = store_.library();
    const bool empty = library.shortcuts.empty();
    const bool held = isHeld();
    strip_.set_visible(!empty && !held);
    toolbar_.set_sensitive(!held);
    if (held) showDamage();
    content_.set_visible_child(held ? "damaged" : empty ? "empty" : "outline");
    // The line the keyboard is on, found again once the lines change (a
    // line moved or deleted would leave the focus nowhere).
    std::optional<ID<Shortcut>> keyed = keyedLine();
    std::size_t keyedAt = 0;
    for (std::size_t i = 0; keyed && i < lines_.size(); ++i) {
        if (lines_[i].row.id == *keyed) keyedAt = i;
    }
    const std::vector<BarOutline::Line> before = std::move(lines_);
    lines_ = BarOutline::lines(library, expanded_, search_);
    landings_.clear();
    // GTK 4.8's list makes a new row for every new item it shows and drops
    // the row of every item that goes, which costs far more than showing a
    // line again in a row it has. So a line whose shortcut was shown before
    // keeps its item (and with it its row, its focus and its switch's
    // slide), and a line new to the list takes the item of a line that
    // went, in order; after a search or another bar every line takes the
    // item at its place, so the rows in view stay and show the new lines.
    std::vector<Glib::RefPtr<Item>> previous = std::move(order_);
    std::vector<Glib::RefPtr<Item>> items(lines_.size());
    // Lines that stand where they stood at the start and at the end keep
    // their items and stay in the list: only the lines between are spliced,
    // so 20,000 lines added after 5,000 touch no item of the 5,000. (Not
    // while the list still waits for the rest of a fill.)
    std::size_t same = 0;
    std::size_t sameAtEnd = 0;
    const bool listHoldsThem = model_->get_n_items() == previous.size();
    if (!reuseInPlace_ && listHoldsThem) {
        const std::size_t shorter = std::min(previous.size(), lines_.size());
        while (same < shorter && before[same].row.id == lines_[same].row.id) ++same;
        while (sameAtEnd < shorter - same &&
               before[before.size() - 1 - sameAtEnd].row.id == lines_[lines_.size() - 1 - sameAtEnd].row.id) {
            ++sameAtEnd;
        }
        for (std::size_t i = 0; i < same; ++i) items[i] = previous[i];
        for (std::size_t i = 1; i <= sameAtEnd; ++i) items[items.size() - i] = previous[previous.size() - i];
    }
    const std::size_t newEnd = lines_.size() - sameAtEnd;
    const std::size_t oldEnd = previous.size() - sameAtEnd;
    if (reuseInPlace_) {
        for (std::size_t i = 0; i < items.size() && i < previous.size(); ++i) items[i] = previous[i];
        items_.clear();
    } else {
        // The lines between: a line whose shortcut was shown there before
        // keeps its item; a new one takes the item of a line that went, in
        // order.
        std::unordered_map<ID<Shortcut>, Glib::RefPtr<Item>> between;
        for (std::size_t i = same; i < oldEnd; ++i) {
            if (!previous[i]) continue;
            items_.erase(previous[i]->line.row.id);
            between.emplace(previous[i]->line.row.id, previous[i]);
        }
        for (std::size_t i = same; i < newEnd; ++i) {
            if (auto found = between.find(lines_[i].row.id); found != between.end()) {
                items[i] = std::move(found->second);
                between.erase(found);
            }
        }
        auto spare = previous.begin() + static_cast<std::ptrdiff_t>(same);
        const auto spareEnd = previous.begin() + static_cast<std::ptrdiff_t>(oldEnd);
        for (std::size_t i = same; i < newEnd; ++i) {
            if (items[i]) continue;
            while (spare != spareEnd && (!*spare || !between.count((*spare)->line.row.id))) ++spare;
            if (spare == spareEnd) break;
            between.erase((*spare)->line.row.id);
            items[i] = *spare++;
        }
    }
    reuseInPlace_ = false;
    // The lines with no item yet get theirs when the list asks for them.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i]) items[i]->line = lines_[i];
    }
    for (std::size_t i = same; i < newEnd; ++i) {
        if (items[i]) items_.emplace(lines_[i].row.id, items[i]);
    }
    order_ = std::move(items);
    ++redraws_;
    following_ = true;
    if (listHoldsThem) {
        fillList(same, oldEnd - same, newEnd - same);
    } else {
        fillList(0, model_->get_n_items(), order_.size());
    }
    following_ = false;
    // Rows the list kept without binding them again show their lines as
    // they are now.
    for (const Glib::RefPtr<Item>& item : order_) {
        if (item && item->row && item->boundIn != redraws_) item->row->show(item->line);
    }
    followEditing();
    if (hoverStale_) {
        // GTK marks a row hovered only as the pointer crosses into it: a row
        // a menu's action moved away from the pointer kept the mark. The one
        // under the pointer takes it again as the pointer moves.
        hoverStale_ = false;
        std::function<void(Gtk::Widget&)> unhover = [&unhover](Gtk::Widget& widget) {
            widget.unset_state_flags(Gtk::StateFlags::PRELIGHT);
            for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) unhover(*child);
        };
        unhover(list_);
    }
    if (keyed && !lines_.empty()) {
        auto now = std::find_if(lines_.begin(), lines_.end(), [&](const BarOutline::Line& line) { return line.row.id == *keyed; });
        // Gone from view: the line now in its place, or the last.
        const ID<Shortcut> id = now != lines_.end() ? *keyed : lines_[std::min(keyedAt, lines_.size() - 1)].row.id;
        // Deleted by keys: the line in its place says what went.
        std::string said;
        if (now == lines_.end() && deleted_ && deleted_->first == *keyed) said = deleted_->second + " deleted.";
        focusLine(id, said);
    }
    deleted_.reset();
}

void BarContentsView::fillList(std::size_t at, std::size_t removed, std::size_t added) {
    if (fillTick_) list_.remove_tick_callback(fillTick_);
    fillTick_ = 0;
    // GTK 4.8's list makes a row for each of up to 200 items as soon as it
    // has them, though a pane shows a few dozen: a pane filled from nothing
    // is drawn first with the lines that can be in view, and the rest join
    // the list on the frame after.
    if (model_->get_n_items() > 0 || order_.size() <= linesInFirstFrame) {
        LazyListModel::splice(model_, static_cast<unsigned>(at), static_cast<unsigned>(removed),
                              static_cast<unsigned>(added));
        return;
    }
    LazyListModel::splice(model_, 0, 0, linesInFirstFrame);
    fillTick_ = list_.add_tick_callback([this, drawn = false](const Glib::RefPtr<Gdk::FrameClock>&) mutable {
        // Ticks come before a frame's layout: the first is the frame that
        // draws the lines in view.
        if (!drawn) return drawn = true;
        fillTick_ = 0;
        following_ = true;
        LazyListModel::splice(model_, linesInFirstFrame, 0, static_cast<unsigned>(order_.size() - linesInFirstFrame));
        following_ = false;
        followEditing();
        return false;
    });
}

Glib::RefPtr<BarContentsView::Item> BarContentsView::itemAt(std::size_t position) {
    if (position >= order_.size()) return {};
    Glib::RefPtr<Item>& item = order_[position];
    if (!item) {
        item = Item::create(lines_[position]);
        items_.emplace(lines_[position].row.id, item);
    }
    return item;
}

std::optional<ID<Shortcut>> BarContentsView::keyedLine() {
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    if (!focus || !focus->is_ancestor(list_)) return std::nullopt;
    for (const auto& [id, item] : items_) {
        Gtk::Widget* holder = item->row ? item->row->get_parent() : nullptr;
        if (holder && (focus == holder || focus->is_ancestor(*holder))) return id;
    }
    return std::nullopt;
}

void BarContentsView::focusLine(ID<Shortcut> id, const Glib::ustring& said) {
    if (keyedLine() == id) return;
    if (Gtk::Widget* row = rowFor(id); row && row->get_parent()) KeyboardFocus::land(*row->get_parent(), said);
}

void BarContentsView::followEditing() {
    const std::optional<ID<Shortcut>> open = editing ? editing() : std::nullopt;
    guint position = GTK_INVALID_LIST_POSITION;
    if (open) {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i].row.id == *open) {
                position = static_cast<guint>(i);
                break;
            }
        }
    }
    if (selection_->get_selected() == position) return;
    following_ = true;
    // GTK 4.8's single selection ignores unselect_all(): the invalid
    // position is what clears it.
    selection_->set_selected(position);
    following_ = false;
}

Gtk::Widget* BarContentsView::rowFor(ID<Shortcut> id) const {
    auto found = items_.find(id);
    return found == items_.end() ? nullptr : found->second->row;
}

} // namespace vellquin
