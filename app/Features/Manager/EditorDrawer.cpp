#include "Features/Manager/EditorDrawer.hpp"

#include "Features/Manager/SidebarRules.hpp"
#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/CutLabel.hpp"
#include "UI/DisplayText.hpp"
#include "UI/KeyboardFocus.hpp"

#include <gtkmm/centerbox.h>
#include <gtkmm/separator.h>

#include <utility>

namespace vellquin {

namespace {

constexpr int drawerHeaderHeight = 40;
constexpr int drawerButtonInset = 10;
// Between the title and a button.
constexpr int drawerTitleGap = 8;
// An account the picker makes is named apart from the picker's own "New
// Session…", which it would otherwise sit beside, and from the others.
constexpr const char* newSessionName = "Session";
// What Done does: a library's shortcut is saved as it is edited; a proposed
// one's changes stay in the proposal until it is applied.
constexpr const char* savedDone = "Everything is already saved; this closes the editor";
constexpr const char* proposedDone = "Keeps the changes in the proposal and closes the editor; nothing is saved until you "
                                     "apply the proposal";

// The form's first field, else its first control.
Gtk::Widget* firstField(Gtk::Widget& at) {
    // Also not a part the form keeps out of sight (a stack's other page).
    if (!at.get_visible() || !at.get_child_visible() || !at.get_sensitive()) return nullptr;
    if (GTK_IS_ENTRY(at.gobj()) || GTK_IS_TEXT_VIEW(at.gobj())) return &at;
    for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) {
        if (Gtk::Widget* found = firstField(*child)) return found;
    }
    return nullptr;
}

} // namespace

EditorDrawer::EditorDrawer(DrawerController& controller, Executor& executor, FormMaker makeForm,
                           std::function<std::optional<ID<Session>>(const std::string&)> addSession)
    : Gtk::Box(Gtk::Orientation::VERTICAL), controller_(controller), makeForm_(std::move(makeForm)),
      addSession_(std::move(addSession)), executor_(executor) {
    // The title has the room between the two buttons and ellipsizes in it,
    // centred while it fits.
    auto* header = Gtk::make_managed<Gtk::CenterBox>();
    header->set_size_request(-1, drawerHeaderHeight);
    header->set_hexpand(true);
    header->set_margin_start(drawerButtonInset);
    header->set_margin_end(drawerButtonInset);
    title_.set_use_markup(false);
    title_.set_use_underline(false);
    title_.set_single_line_mode(true);
    title_.set_ellipsize(Pango::EllipsizeMode::END);
    CutLabel::wholeInTooltip(title_);
    title_.set_margin_start(drawerTitleGap);
    title_.set_margin_end(drawerTitleGap);
    title_.add_css_class("drawer-title");

    revert_.set_label("Revert");
    revert_.set_use_underline(false);
    AccessibleNames::tooltip(revert_, "Puts the shortcut back the way it was when the editor opened");
    revert_.set_valign(Gtk::Align::CENTER);
    done_.set_label("Done");
    done_.set_use_underline(false);
    AccessibleNames::tooltip(done_, savedDone);
    done_.add_css_class("suggested-action");
    done_.set_valign(Gtk::Align::CENTER);
    header->set_start_widget(revert_);
    header->set_center_widget(title_);
    header->set_end_widget(done_);
    append(*header);
    append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

    // The drawer's width is the person's: the form wraps to it, and what
    // cannot is clipped rather than widening the drawer.
    scroller_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    AccessibleNames::scroller(scroller_, "Editor");
    append(scroller_);

    // Only the controller is used: a press may close the drawer.
    revert_.signal_clicked().connect([&controller] { controller.revert(); });
    done_.signal_clicked().connect([&controller] { controller.clearEditing(); });
    connections_.push_back(controller_.draftChanged().connect([this] { rebuildForm(); }));
    connections_.push_back(controller_.headerChanged().connect([this] { refreshHeader(); }));
    rebuildForm();
}

EditorDrawer::~EditorDrawer() {
    for (auto& connection : connections_) connection.disconnect();
}

void EditorDrawer::rebuildForm() {
    hadFocus_ = KeyboardFocus::isWithin(*this);
    scroller_.unset_child();
    form_ = nullptr;
    refreshHeader();
    ShortcutDraft* draft = controller_.draft();
    const std::optional<ID<Shortcut>> shown = std::exchange(formFor_, std::nullopt);
    if (!draft || !makeForm_) return;
    ShortcutEditorView::Inputs inputs;
    inputs.sessions = controller_.editorSessions();
    if (!controller_.editingProposed()) {
        inputs.onRemove = [this] {
            std::optional<ID<Shortcut>> id = controller_.editing();
            if (!id) return;
            controller_.remove(*id);
            // The form goes with the drawer, so it closes once the press
            // that asked for it has been handled.
            executor_.post(life_, [this, removed = *id] { closeAfterRemoval(removed); });
        };
    }
    inputs.showsPlacement = !controller_.editingMember();
    inputs.onNewSession = [this](std::function<void(const Session&)> completion) {
        if (!addSession_) return;
        std::vector<std::string> names;
        for (const Session& session : controller_.editorSessions()) names.push_back(session.name);
        const std::string name = SidebarRules::unusedName(newSessionName, names);
        std::optional<ID<Session>> id = addSession_(name);
        if (!id) return;
        // The account as the store made it, name and all.
        for (const Session& session : controller_.editorSessions()) {
            if (session.id == *id) return completion(session);
        }
        completion(Session(*id, name));
    };
    form_ = makeForm_(*draft, std::move(inputs));
    if (!form_) return;
    scroller_.set_child(*form_);
    formFor_ = controller_.editing();
    if (formFor_ != shown) scroller_.get_vadjustment()->set_value(0);
}

bool EditorDrawer::takeKeyboard(const std::string& before) {
    if (!form_) return false;
    // Its title is said with the field it lands on.
    const std::string said = (before.empty() ? "" : before + " ") + "Editing " + title_.get_text().raw() + ".";
    if (Gtk::Widget* field = firstField(*form_); field && KeyboardFocus::land(*field, said)) return true;
    if (!form_->child_focus(Gtk::DirectionType::TAB_FORWARD)) return false;
    if (Gtk::Widget* focus = KeyboardFocus::current(*form_)) AccessibleNames::sayOnce(*focus, said);
    return true;
}

void EditorDrawer::closeAfterRemoval(ID<Shortcut> id) {
    if (controller_.editing() == id) controller_.clearEditing();
}

void EditorDrawer::refreshHeader() {
    // A shortcut deleted elsewhere (its line's trash button) leaves the
    // drawer; the form goes on a later turn, outside the press that did it.
    if (controller_.editsRemovedShortcut()) {
        executor_.post(life_, [this, removed = *controller_.editing()] {
            if (controller_.editsRemovedShortcut()) closeAfterRemoval(removed);
        });
    }
    const std::string title = DisplayText::clamped(controller_.title());
    if (title_.get_text().raw() != title) title_.set_text(title);
    ShortcutDraft* draft = controller_.draft();
    const char* done = controller_.editingProposed() ? proposedDone : savedDone;
    if (done_.get_tooltip_text().raw() != done) AccessibleNames::tooltip(done_, done);
    revert_.set_visible(draft != nullptr);
    revert_.set_sensitive(draft && draft->hasChanges());
}

} // namespace vellquin
