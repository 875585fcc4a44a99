#include "Features/Manager/ManagerSidebar.hpp"

#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Proposals/ReviewRules.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/BuildVersion.hpp"
#include "Support/NumberText.hpp"
#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/CutLabel.hpp"
#include "UI/KeyboardFocus.hpp"
#include "UI/DisplayText.hpp"
#include "UI/AppIcon.hpp"
#include "UI/SessionBadge.hpp"
#include "UI/SymbolImage.hpp"

#include <gdkmm/contentprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/button.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <giomm/menu.h>

#include <sstream>

namespace vellquin {

struct ManagerSidebar::Row : Gtk::ListBoxRow {
    // None for headers, buttons and an open name field.
    std::optional<ManagerSelection> value;
    // What Enter on a "New …" row does.
    std::function<void()> activate;
};

namespace {

// A note's words at most: the held list's, with its ten names.
constexpr std::size_t noteLimit = 4000;

// A name as it is: no markup, no mnemonic, no direction overrides.
Gtk::Label* plainLabel(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(DisplayText::clamped(text));
    label->set_use_markup(false);
    label->set_use_underline(false);
    label->set_xalign(0);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    CutLabel::wholeInTooltip(*label);
    return label;
}

// The showing bar's mark, at the end of its row.
SymbolImage& showingMark() {
    auto* mark = Gtk::make_managed<SymbolImage>("checkmark", 10, 12);
    mark->add_css_class("dim-label");
    return *mark;
}

Gtk::Box* rowLine() {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    line->set_valign(Gtk::Align::CENTER);
    return line;
}

// Each line of a dropped text is one item.
std::vector<std::string> droppedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

const char* actionName(SidebarRules::MenuEntry::Action action) {
    switch (action) {
    case SidebarRules::MenuEntry::Action::switchTo: return "switch";
    case SidebarRules::MenuEntry::Action::rename: return "rename";
    case SidebarRules::MenuEntry::Action::exportBar: return "export";
    case SidebarRules::MenuEntry::Action::remove: return "delete";
    case SidebarRules::MenuEntry::Action::none: break;
    }
    return "";
}

} // namespace

ManagerSidebar::ManagerSidebar(ManagerRoute& route, LibraryStore& store, ProposalInbox* inbox, Executor& executor)
    : Gtk::Box(Gtk::Orientation::VERTICAL), route_(route), store_(store), inbox_(inbox), executor_(executor) {
    set_size_request(180, -1);
    list_.add_css_class("navigation-sidebar");
    list_.set_selection_mode(Gtk::SelectionMode::SINGLE);
    // A click, Enter or Space picks a row.
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        auto* picked = dynamic_cast<Row*>(row);
        if (picked && picked->activate) picked->activate();
        if (picked && picked->value) route_.setSelection(picked->value);
    });
    // GTK also selects the rows the focus passes as Tab enters the list. A
    // bar picked shows in the panel, and Settings took the page from an
    // empty review whose row had gone, so only a pick does that: a
    // selection GTK made goes back to the page shown.
    list_.signal_row_selected().connect([this](Gtk::ListBoxRow* row) {
        if (following_ || row == nullptr) return;
        auto* picked = dynamic_cast<Row*>(row);
        if (picked && picked->value) followRoute();
    });
    AccessibleNames::name(list_, "Sidebar");
    // Its menus' actions are inserted here: unnamed, a screen reader read
    // it as a panel listing them ("bar.delete"). Read as layout, so the
    // list of the same name inside is not said twice.
    AccessibleNames::name(*this, "Sidebar");
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr);
    // The list is one stop for Tab: GTK's list box would walk its rows and
    // select each, showing every bar in turn. The arrows move in it.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) {
            if (key == GDK_KEY_Up || key == GDK_KEY_Down || key == GDK_KEY_KP_Up || key == GDK_KEY_KP_Down) {
                return step(key == GDK_KEY_Up || key == GDK_KEY_KP_Up ? -1 : 1);
            }
            // The context menu from the keyboard, as GTK's own widgets take it.
            if (key == GDK_KEY_Menu || (key == GDK_KEY_F10 && (state & Gdk::ModifierType::SHIFT_MASK) ==
                                                                  Gdk::ModifierType::SHIFT_MASK)) {
                return openMenuOfFocusedRow();
            }
            if (key != GDK_KEY_Tab && key != GDK_KEY_ISO_Left_Tab && key != GDK_KEY_KP_Tab) return false;
            const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK);
            if ((modifiers & ~Gdk::ModifierType::SHIFT_MASK) != Gdk::ModifierType{}) return false;
            // A name field in a row keeps GTK's own Tab.
            if (nameField_ && nameField_->has_focus()) return false;
            auto* root = dynamic_cast<Gtk::Widget*>(get_root());
            if (!root) return false;
            const bool back = key == GDK_KEY_ISO_Left_Tab || (modifiers & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
            list_.set_can_focus(false);
            const bool moved = root->child_focus(back ? Gtk::DirectionType::TAB_BACKWARD : Gtk::DirectionType::TAB_FORWARD);
            list_.set_can_focus(true);
            return moved;
        },
        false);
    list_.add_controller(keys);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_vexpand(true);
    AccessibleNames::scroller(*scroller, "Sidebar");
    scroller->set_child(list_);
    append(*scroller);
    append(footer());

    menuActions_ = Gio::SimpleActionGroup::create();
    for (auto action : {SidebarRules::MenuEntry::Action::switchTo, SidebarRules::MenuEntry::Action::rename,
                        SidebarRules::MenuEntry::Action::exportBar, SidebarRules::MenuEntry::Action::remove}) {
        menuActions_->add_action(actionName(action), [this, action] {
            if (menuBar_) perform(action, *menuBar_);
        });
    }
    insert_action_group("bar", menuActions_);
    sessionActions_ = Gio::SimpleActionGroup::create();
    for (auto [name, action] : {std::pair{"rename", SessionAction::rename}, std::pair{"delete", SessionAction::remove}}) {
        sessionActions_->add_action(name, [this, action = action] {
            if (menuSession_) perform(action, *menuSession_);
        });
    }
    insert_action_group("session", sessionActions_);
    // GTK 4.8 leaves the window's focus in a closed menu, where no key moves
    // it: a name field the menu opened takes it, else the row it was about.
    menu_.signalClosed().connect([this] {
        auto* window = dynamic_cast<Gtk::Window*>(get_root());
        Gtk::Widget* focus = window ? window->get_focus() : nullptr;
        if (focus && !focus->is_ancestor(menu_.popover()) && focus->get_mapped()) return;
        if (nameField_) {
            nameField_->grab_focus();
        } else if (Gtk::ListBoxRow* selected = list_.get_selected_row()) {
            selected->grab_focus();
        }
    });

    for (sigc::signal<void()>* changed : {&store_.barsChanged(), &store_.sessionsChanged(), &store_.loadingChanged()}) {
        connections_.push_back(changed->connect(sigc::mem_fun(*this, &ManagerSidebar::rebuild)));
    }
    connections_.push_back(store_.activeBarIDChanged().connect(sigc::mem_fun(*this, &ManagerSidebar::showingChanged)));
    if (inbox_) {
        for (sigc::signal<void()>* changed :
             {&inbox_->proposalChanged(), &inbox_->reviewChanged(), &inbox_->readingChanged()}) {
            connections_.push_back(changed->connect(sigc::mem_fun(*this, &ManagerSidebar::rebuild)));
        }
        // A checkbox moves only the badge.
        connections_.push_back(inbox_->applyingChanged().connect(sigc::mem_fun(*this, &ManagerSidebar::countReview)));
    }
    connections_.push_back(route_.selectionChanged().connect(sigc::mem_fun(*this, &ManagerSidebar::followRoute)));
    remake();
}

ManagerSidebar::~ManagerSidebar() {
    for (auto& connection : connections_) connection.disconnect();
    // While the rows its closing hands the focus back to are still here.
    menu_.close();
}

ManagerSidebar::Drawn ManagerSidebar::drawn() const {
    Drawn now;
    now.review = inbox_ && (inbox_->proposal() || inbox_->reading());
    now.bars = store_.bars();
    now.showing = store_.activeBarID();
    now.sessions = store_.sessions();
    if (store_.isLoading()) {
        now.note = "loading";
    } else if (store_.isIndexHeld()) {
        now.note = SidebarRules::heldIndexNote(store_.indexHeldError().value_or(""), store_.barsNamedByFile());
    }
    now.renaming = rename_.renaming();
    return now;
}

void ManagerSidebar::rebuild() {
    if (drawn_ && *drawn_ == drawn()) {
        countReview();
        return;
    }
    remake();
}

void ManagerSidebar::remake() {
    drawn_ = drawn();
    following_ = true;
    // The rows go, and the focus with them; left to itself it would land on
    // the first row and pick it.
    const bool hadFocus = KeyboardFocus::isWithin(list_);
    if (hadFocus) KeyboardFocus::release(list_);
    while (Gtk::ListBoxRow* row = list_.get_row_at_index(0)) list_.remove(*row);
    rows_.clear();
    nameField_ = nullptr;
    reviewBadge_ = nullptr;

    addSettingsRow(ManagerSelection::settings(), "Settings", "gearshape");
    // Also while one is read: the route to the review has its row to select
    // from the start, and the list's first row is never picked in its place.
    if (inbox_ && (inbox_->proposal() || inbox_->reading())) addReviewRow();

    addHeader("Bars");
    const std::optional<ID<Bar>>& showing = store_.activeBarID();
    marked_ = showing;
    for (const Bar& bar : store_.bars()) addBarRow(bar, showing && *showing == bar.id);
    // The store refuses every change of a held list of bars; the person is
    // told why in place of the button that would make one.
    if (store_.isLoading()) {
        // A large library is still being read: nothing to show or change yet.
        addNote("Reading the library\u2026");
    } else if (store_.isIndexHeld()) {
        addNote(SidebarRules::heldIndexNote(store_.indexHeldError().value_or(""), store_.barsNamedByFile()));
    } else {
        addNewButton("New Bar", &ManagerSidebar::newBar);
    }

    addHeader("Sessions");
    for (const Session& session : store_.sessions()) addSessionRow(session);
    addNewButton("New Session", &ManagerSidebar::newSession);

    addSettingsRow(ManagerSelection::advanced(), "Advanced", "slider.horizontal.3");
    addSettingsRow(ManagerSelection::about(), "About", "info.circle");

    followRoute();
    if (hadFocus) {
        if (nameField_) {
            nameField_->grab_focus();
        } else if (Gtk::ListBoxRow* selected = list_.get_selected_row()) {
            selected->grab_focus();
        }
    }
    following_ = false;
    // A field whose row went away commits what it holds; the store ignores
    // a bar or account that is gone.
    if (rename_.renaming() && !nameField_) rename_.commit();
}

void ManagerSidebar::showingChanged() {
    // Only the two bars' marks change: the rows stay, and the keyboard's
    // place with them.
    const std::optional<ID<Bar>> showing = store_.activeBarID();
    if (showing == marked_) return;
    if (!rename_.renaming() && (!marked_ || markShowing(*marked_, false)) && (!showing || markShowing(*showing, true))) {
        marked_ = showing;
        return;
    }
    remake();
}

bool ManagerSidebar::markShowing(ID<Bar> id, bool isShowing) {
    Gtk::ListBoxRow* row = rowFor(ManagerSelection::bar(id));
    auto* line = row ? dynamic_cast<Gtk::Box*>(row->get_child()) : nullptr;
    if (!line) return false;
    const Bar* bar = nullptr;
    for (const Bar& each : store_.bars()) {
        if (each.id == id) bar = &each;
    }
    if (!bar) return false;
    auto* last = dynamic_cast<SymbolImage*>(line->get_last_child());
    const bool marked = last && last->name() == "checkmark";
    if (marked && !isShowing) line->remove(*last);
    if (!marked && isShowing) line->append(showingMark());
    AccessibleNames::name(*row, isShowing ? PlainText::forDisplay(bar->name) + ", showing" : PlainText::forDisplay(bar->name));
    return true;
}

bool ManagerSidebar::openMenuOfFocusedRow() {
    Gtk::Widget* focus = KeyboardFocus::current(*this);
    for (Row* row : rows_) {
        if (!focus || focus != row || !row->value) continue;
        const double x = row->get_width() / 2.0;
        const double y = row->get_height() / 2.0;
        if (std::optional<ID<Bar>> bar = row->value->barID()) {
            showMenu(*bar, *row, x, y);
            return true;
        }
        if (std::optional<ID<Session>> session = row->value->sessionID()) {
            showSessionMenu(*session, *row, x, y);
            return true;
        }
    }
    return false;
}

void ManagerSidebar::pickWithArrows(Row& row) {
    list_.select_row(row);
    if (row.value) route_.setSelection(row.value);
}

bool ManagerSidebar::step(int by) {
    // GTK's own cursor is lost whenever the rows are made again (each time
    // a bar shows), so the arrows walk the rows here.
    Gtk::Widget* focus = KeyboardFocus::current(*this);
    if (nameField_ && focus && focus->is_ancestor(*nameField_)) return false;
    std::ptrdiff_t at = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (focus && (focus == rows_[i] || focus->is_ancestor(*rows_[i]))) at = static_cast<std::ptrdiff_t>(i);
    }
    if (at < 0) return false;
    for (std::ptrdiff_t i = at + by; i >= 0 && i < static_cast<std::ptrdiff_t>(rows_.size()); i += by) {
        Row* row = rows_[static_cast<std::size_t>(i)];
        if (!row->get_focusable() || !row->get_visible()) continue;
        row->grab_focus();
        // Moving onto a row with the arrows picks it, as a click does.
        if (row->value) pickWithArrows(*row);
        return true;
    }
    return true;
}

void ManagerSidebar::addNewButton(const std::string& title, void (ManagerSidebar::*action)()) {
    Row& row = addRow(std::nullopt);
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_has_frame(false);
    button->add_css_class("flat");
    button->add_css_class("dim-label");
    button->set_halign(Gtk::Align::START);
    Gtk::Box* line = rowLine();
    line->append(*Gtk::make_managed<SymbolImage>("plus", 12, 15));
    line->append(*plainLabel(title));
    button->set_child(*line);
    // The arrows stop at the row, and Enter on it does what the click does.
    button->set_focusable(false);
    row.set_activatable(true);
    // Read as the plus sign shows it: a bar or an account may itself be
    // named "New Bar" or "New Session" (the names new ones get).
    AccessibleNames::name(row, "Add " + title);
    AccessibleNames::name(*button, "Add " + title);
    // After the click has been handled: the rows, this button's too, are
    // made again.
    row.activate = [this, action] { executor_.post(life_, [this, action] { (this->*action)(); }); };
    button->signal_clicked().connect(row.activate);
    row.set_child(*button);
}

void ManagerSidebar::addHeader(const std::string& title) {
    Row& row = addRow(std::nullopt);
    // Read as a heading, not a row: a screen reader counts the list's rows
    // ("List with 10 items") and GTK 4.8 tells it nothing else of the list.
    g_object_set(row.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_HEADING, nullptr);
    AccessibleNames::name(row, title);
    auto* label = plainLabel(title);
    label->add_css_class("heading");
    label->add_css_class("dim-label");
    label->set_margin_top(10);
    row.set_child(*label);
    // A heading is read, never stopped at or lit.
    row.set_focusable(false);
    row.set_can_focus(false);
    row.set_can_target(false);
    row.add_css_class("manager-heading");
}

void ManagerSidebar::addNote(const std::string& text) {
    Row& row = addRow(std::nullopt);
    auto* label = plainLabel(text);
    // Whole: a line's clamp cut the held list's note inside the names it
    // gives ("libr…"); the note bounds its own length.
    label->set_label(DisplayText::clamped(text, noteLimit));
    label->set_ellipsize(Pango::EllipsizeMode::NONE);
    label->set_wrap(true);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    label->set_max_width_chars(24);
    label->add_css_class("dim-label");
    label->set_margin_top(4);
    label->set_margin_bottom(4);
    row.set_child(*label);
    // Read with the rows around it, never stopped at or picked.
    AccessibleNames::name(row, text);
    row.set_focusable(false);
    row.set_can_focus(false);
    row.set_can_target(false);
    row.add_css_class("manager-heading");
}

ManagerSidebar::Row& ManagerSidebar::addRow(std::optional<ManagerSelection> value) {
    auto* row = Gtk::make_managed<Row>();
    row->value = std::move(value);
    row->set_selectable(row->value.has_value());
    row->set_activatable(row->value.has_value());
    list_.append(*row);
    rows_.push_back(row);
    return *row;
}

void ManagerSidebar::addSettingsRow(const ManagerSelection& value, const std::string& title,
                                    const std::string& symbol) {
    Row& row = addRow(value);
    Gtk::Box* line = rowLine();
    line->append(*Gtk::make_managed<SymbolImage>(symbol, 14, 15));
    line->append(*plainLabel(title));
    row.set_child(*line);
    AccessibleNames::name(row, title);
}

void ManagerSidebar::addReviewRow() {
    Row& row = addRow(ManagerSelection::proposal());
    Gtk::Box* line = rowLine();
    line->append(*Gtk::make_managed<SymbolImage>("tray.and.arrow.down", 14, 15));
    AccessibleNames::name(row, "Review");
    auto* title = plainLabel("Review");
    title->set_hexpand(true);
    line->append(*title);
    reviewBadge_ = Gtk::make_managed<Gtk::Label>();
    reviewBadge_->add_css_class("manager-review-badge");
    reviewBadge_->set_valign(Gtk::Align::CENTER);
    line->append(*reviewBadge_);
    countReview();
    row.set_child(*line);
}

void ManagerSidebar::countReview() {
    if (!reviewBadge_) return;
    // What Apply writes, as its button counts it.
    const std::size_t count = inbox_->review() ? ReviewRules::applyCount(inbox_->applyingTally()) : 0;
    reviewBadge_->set_text(NumberText::grouped(count));
    reviewBadge_->set_visible(count > 0);
}

void ManagerSidebar::addBarRow(const Bar& bar, bool isShowing) {
    const ManagerSelection value = ManagerSelection::bar(bar.id);
    const bool renaming = rename_.isOpen(value);
    Row& row = addRow(renaming ? std::nullopt : std::optional<ManagerSelection>(value));
    Gtk::Box* line = rowLine();
    row.set_child(*line);
    if (renaming) {
        openNameField(*line, value);
        row.set_focusable(false);
    } else {
        line->append(*Gtk::make_managed<SymbolImage>("menubar.rectangle", 14, 15));
        auto* name = plainLabel(bar.name);
        name->set_hexpand(true);
        AccessibleNames::name(row, isShowing ? PlainText::forDisplay(bar.name) + ", showing" : PlainText::forDisplay(bar.name));
        line->append(*name);
        if (isShowing) line->append(showingMark());
    }

    const ID<Bar> id = bar.id;
    auto click = Gtk::GestureClick::create();
    click->set_button(3);
    click->signal_pressed().connect([this, id, rowWidget = &row](int, double x, double y) {
        showMenu(id, *rowWidget, x, y);
    });
    row.add_controller(click);

    auto drag = Gtk::DragSource::create();
    drag->set_actions(Gdk::DragAction::MOVE);
    drag->signal_prepare().connect(
        [id](double, double) {
            Glib::Value<Glib::ustring> text;
            text.init(Glib::Value<Glib::ustring>::value_type());
            text.set(std::string(barDragPrefix) + id.uuid.text());
            return Gdk::ContentProvider::create(text);
        },
        false);
    row.add_controller(drag);

    auto drop = Gtk::DropTarget::create(G_TYPE_STRING, Gdk::DragAction::COPY | Gdk::DragAction::MOVE);
    drop->signal_drop().connect(
        [this, id, rowWidget = &row](const Glib::ValueBase& value, double, double y) {
            if (!G_VALUE_HOLDS_STRING(value.gobj())) return false;
            const char* raw = g_value_get_string(value.gobj());
            const std::string text = raw ? raw : "";
            if (text.starts_with(barDragPrefix)) {
                auto dragged = UUID::parse(std::string_view(text).substr(barDragPrefix.size()));
                if (!dragged) return false;
                dropBar(ID<Bar>(*dragged), id, y > rowWidget->get_height() / 2.0);
                return true;
            }
            return accept(droppedLines(text), id);
        },
        false);
    row.add_controller(drop);
}

void ManagerSidebar::addSessionRow(const Session& session) {
    const ManagerSelection value = ManagerSelection::session(session.id);
    const bool renaming = rename_.isOpen(value);
    Row& row = addRow(renaming ? std::nullopt : std::optional<ManagerSelection>(value));
    Gtk::Box* line = rowLine();
    row.set_child(*line);
    if (renaming) {
        openNameField(*line, value);
        row.set_focusable(false);
    } else {
        auto* badge = Gtk::make_managed<SessionBadge>(session, 15);
        badge->set_valign(Gtk::Align::CENTER);
        line->append(*badge);
        line->append(*plainLabel(session.name));
        AccessibleNames::name(row, PlainText::forDisplay(session.name));
    }
    const ID<Session> id = session.id;
    auto click = Gtk::GestureClick::create();
    click->set_button(3);
    click->signal_pressed().connect([this, id, rowWidget = &row](int, double x, double y) {
        showSessionMenu(id, *rowWidget, x, y);
    });
    row.add_controller(click);
}

void ManagerSidebar::showSessionMenu(ID<Session> session, Gtk::Widget& row, double x, double y) {
    menuSession_ = session;
    auto model = Gio::Menu::create();
    auto top = Gio::Menu::create();
    top->append("Rename", "session.rename");
    model->append_section(top);
    auto bottom = Gio::Menu::create();
    bottom->append("Delete", "session.delete");
    model->append_section(bottom);
    popUpMenu(model, row, x, y);
}

void ManagerSidebar::popUpMenu(const Glib::RefPtr<Gio::Menu>& model, Gtk::Widget& row, double x, double y) {
    menu_.show(model, row, x, y);
}

namespace {

// The names of the bars or the accounts, for a free name.
template <typename Item>
std::vector<std::string> namesOf(const std::vector<Item>& items) {
    std::vector<std::string> names;
    for (const Item& item : items) names.push_back(item.name);
    return names;
}

template <typename Item>
std::optional<std::string> nameOf(const std::vector<Item>& items, ID<Item> id) {
    for (const Item& item : items) {
        if (item.id == id) return item.name;
    }
    return std::nullopt;
}

} // namespace

void ManagerSidebar::openRename(const ManagerSelection& row, std::string current) {
    rename_.begin(row, std::move(current), [this, row](const std::string& name) {
        if (std::optional<ID<Bar>> bar = row.barID()) store_.renameBar(*bar, name);
        if (std::optional<ID<Session>> session = row.sessionID()) store_.renameSession(*session, name);
    });
    remake();
    // The person is about to type the name, whatever had the focus.
    if (nameField_) nameField_->grab_focus();
}

void ManagerSidebar::perform(SessionAction action, ID<Session> session) {
    switch (action) {
    case SessionAction::rename:
        if (std::optional<std::string> name = nameOf(store_.sessions(), session)) {
            openRename(ManagerSelection::session(session), *name);
        }
        break;
    case SessionAction::remove:
        // The selection stays as it is; the pane shows the account gone.
        if (deleteSession) deleteSession(session);
        break;
    }
}

void ManagerSidebar::openNew(const ManagerSelection& made) {
    route_.setSelection(made);
    openRename(made, "");
}

void ManagerSidebar::newSession() {
    std::optional<ID<Session>> id =
        store_.addSession(SidebarRules::unusedName("New Session", namesOf(store_.sessions())));
    if (id) openNew(ManagerSelection::session(*id));
}

void ManagerSidebar::openNameField(Gtk::Box& content, const ManagerSelection& value) {
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_placeholder_text("Name");
    AccessibleNames::name(*entry, value.kind == ManagerSelection::Kind::bar ? "Bar name" : "Session name");
    entry->set_hexpand(true);
    entry->set_text(rename_.draftName());
    entry->signal_changed().connect([this, entry, value] {
        // Only the open field's own text is its draft.
        if (rename_.isOpen(value)) rename_.setDraftName(entry->get_text());
    });
    entry->signal_activate().connect([this, value] {
        if (!rename_.isOpen(value)) return;
        rename_.commit();
        remake();
    });
    content.append(*entry);
    nameField_ = entry;
}

Gtk::Widget& ManagerSidebar::footer() {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
    line->add_css_class("manager-footer");
    line->append(*AppIcon::area(16));
    // The name and the version whole (it is what a bug report asks for):
    // where the sidebar is too narrow for one line the words wrap, and
    // none is cut. The build's commit is not held to its number: some
    // commits' letters are wider than the narrowest sidebar has room for.
    std::string text = AppIcon::appName;
    text += ' ';
    text += BuildVersion::text();
    auto* words = plainLabel(text);
    words->add_css_class("dim-label");
    words->set_hexpand(true);
    words->set_ellipsize(Pango::EllipsizeMode::NONE);
    words->set_wrap(true);
    words->set_wrap_mode(Pango::WrapMode::WORD);
    line->append(*words);
    return *line;
}

Gtk::ListBoxRow* ManagerSidebar::rowFor(const ManagerSelection& selection) const {
    for (Row* row : rows_) {
        if (row->value && *row->value == selection) return row;
    }
    return nullptr;
}

void ManagerSidebar::followRoute() {
    const bool wasFollowing = following_;
    following_ = true;
    Gtk::ListBoxRow* row = route_.selection() ? rowFor(*route_.selection()) : nullptr;
    if (row) {
        list_.select_row(*row);
    } else {
        list_.unselect_all();
    }
    following_ = wasFollowing;
}

std::vector<SidebarRules::MenuEntry> ManagerSidebar::menuFor(ID<Bar> bar) const {
    const std::optional<ID<Bar>>& showing = store_.activeBarID();
    return SidebarRules::barMenu(showing && *showing == bar, store_.bars().size(), static_cast<bool>(exportBar),
                                 store_.isIndexHeld());
}

void ManagerSidebar::showMenu(ID<Bar> bar, Gtk::Widget& row, double x, double y) {
    menuBar_ = bar;
    auto model = Gio::Menu::create();
    auto section = Gio::Menu::create();
    for (const SidebarRules::MenuEntry& entry : menuFor(bar)) {
        if (entry.isDivider()) {
            model->append_section(section);
            section = Gio::Menu::create();
            continue;
        }
        const char* name = actionName(entry.action);
        if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(menuActions_->lookup_action(name))) {
            action->set_enabled(entry.isEnabled);
        }
        section->append(entry.title, std::string("bar.") + name);
    }
    model->append_section(section);
    popUpMenu(model, row, x, y);
}

void ManagerSidebar::perform(SidebarRules::MenuEntry::Action action, ID<Bar> bar) {
    using Action = SidebarRules::MenuEntry::Action;
    switch (action) {
    case Action::switchTo: store_.activate(bar); break;
    case Action::rename:
        if (std::optional<std::string> name = nameOf(store_.bars(), bar)) openRename(ManagerSelection::bar(bar), *name);
        break;
    case Action::exportBar:
        if (exportBar) exportBar(bar);
        break;
    case Action::remove:
        // The last bar always stays.
        if (store_.bars().size() > 1) store_.removeBar(bar);
        break;
    case Action::none: break;
    }
}

void ManagerSidebar::newBar() {
    std::optional<ID<Bar>> id = store_.addBar(SidebarRules::unusedName("New Bar", namesOf(store_.bars())));
    if (id) openNew(ManagerSelection::bar(*id));
}

bool ManagerSidebar::accept(const std::vector<std::string>& items, ID<Bar> bar) {
    bool moved = false;
    for (const std::string& item : items) {
        auto uuid = UUID::parse(item);
        if (!uuid) continue;
        // One move at a time; after a refusal (a bar that does not read or
        // write) nothing more is tried, so no id is written twice or lost.
        if (!store_.move(ID<Shortcut>(*uuid), bar)) break;
        moved = true;
    }
    return moved;
}

void ManagerSidebar::dropBar(ID<Bar> dragged, ID<Bar> onto, bool below) {
    const std::vector<Bar>& bars = store_.bars();
    std::optional<std::size_t> from;
    std::optional<std::size_t> to;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (bars[i].id == dragged) from = i;
        if (bars[i].id == onto) to = below ? i + 1 : i;
    }
    if (!from || !to) return;
    store_.moveBars({*from}, static_cast<std::int64_t>(*to));
}

} // namespace vellquin
