#pragma once
// The editor drawer's content: a header 40 high with the shortcut's name in
// the middle, "Revert" at the left (while the draft differs from the
// shortcut it was made from) and "Done" at the right, and under it the
// editor's form for the draft the controller holds, made anew whenever the
// controller takes another draft. Everything it does goes through the
// DrawerController. Main thread only.

#include "Features/Editor/ShortcutEditorView.hpp"
#include "Features/Manager/DrawerController.hpp"
#include "Support/Executor.hpp"

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <vector>

namespace vellquin {

class EditorDrawer : public Gtk::Box {
public:
    // Makes the form for a draft; null leaves the drawer without one.
    using FormMaker = std::function<Gtk::Widget*(ShortcutDraft&, ShortcutEditorView::Inputs)>;

    // The controller must outlive the drawer. `addSession` makes an account
    // with the name and gives its id, or nothing.
    EditorDrawer(DrawerController& controller, Executor& executor, FormMaker makeForm,
                 std::function<std::optional<ID<Session>>(const std::string&)> addSession);
    ~EditorDrawer() override;

    Gtk::Label& titleLabel() { return title_; }
    Gtk::Button& revertButton() { return revert_; }
    Gtk::Button& doneButton() { return done_; }
    // The keyboard to the form's first field, the drawer's title said with
    // it after `before`; false when nothing in it could take it.
    bool takeKeyboard(const std::string& before = {});
    // The form now shown, if any.
    Gtk::Widget* form() const { return form_; }
    // Where the form is scrolled to.
    Glib::RefPtr<Gtk::Adjustment> scrolling() { return scroller_.get_vadjustment(); }
    // Whether the keyboard was in the drawer when its last form went (GTK
    // has moved it on by the time others hear the draft changed).
    bool hadFocusAtLastForm() const { return hadFocus_; }

private:
    void rebuildForm();
    void refreshHeader();
    void closeAfterRemoval(ID<Shortcut> id);

    DrawerController& controller_;
    FormMaker makeForm_;
    std::function<std::optional<ID<Session>>(const std::string&)> addSession_;
    Gtk::Label title_;
    Gtk::Button revert_;
    Gtk::Button done_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Widget* form_ = nullptr;
    // The shortcut the form shows; a form made again for it (Revert) keeps
    // its place, another shortcut's, or one opened again, starts at the top.
    std::optional<ID<Shortcut>> formFor_;
    bool hadFocus_ = false;
    std::vector<sigc::connection> connections_;
    Executor& executor_;
    Lifetime life_;
};

} // namespace vellquin
