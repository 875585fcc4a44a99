#include "UI/RenewedWindow.hpp"

#include "Platform/WindowRelease.hpp"

#include <utility>

namespace vellquin {

RenewedWindow::RenewedWindow(Executor& executor, Make make)
    : executor_(executor), make_(std::move(make)), window_(make_()) {
    adopt(*window_);
}

RenewedWindow::~RenewedWindow() {
    life_.end();
    retiring_.cancel();
    letGo(retired_);
}

void RenewedWindow::adopt(Gtk::Window& window) {
    Lifetime::Token alive = life_.token();
    window.signal_show().connect([this, alive, &window] {
        if (!alive || !isCurrent(window)) return;
        shown_ = true;
        // GTK has passed the moment it gives a window shown without a focus
        // its first Tab stop (showing()).
        Gtk::Widget* child = window.get_child();
        if (child && !child->get_can_focus()) child->set_can_focus(true);
    });
    window.signal_hide().connect([this, alive, &window] {
        if (alive && isCurrent(window)) hidden(window);
    });
    window.property_is_active().signal_changed().connect([this, alive, &window] {
        if (alive && isCurrent(window) && window.is_active() && awaited_) keyboardCame(window);
    });
    WindowRelease::watch(window.gobj());
}

void RenewedWindow::hidden(Gtk::Window& window) {
    width_ = window.get_width();
    height_ = window.get_height();
    keepFocus(window);
    renew();
}

void RenewedWindow::keepFocus(Gtk::Window& window) {
    GtkRoot* root = GTK_ROOT(window.gobj());
    if (GtkWidget* focus = gtk_root_get_focus(root); focus && !asked_) focus_.reset(GTK_WIDGET(g_object_ref(focus)));
    // GTK 4.8 keeps a window's focus on a widget taken out of it, and would
    // tell it as without focus as that window goes, after the widget had the
    // keyboard in its new window.
    gtk_root_set_focus(root, nullptr);
}

bool RenewedWindow::needsRenewal() const {
    if (shown_) return true;
    GListModel* windows = gtk_window_get_toplevels();
    bool after = false;
    const guint count = g_list_model_get_n_items(windows);
    for (guint i = 0; i < count; ++i) {
        GObjectPtr<GtkWidget> listed(static_cast<GtkWidget*>(g_list_model_get_item(windows, i)));
        if (listed.get() == GTK_WIDGET(window_->gobj())) {
            after = true;
        } else if (after && gtk_widget_get_visible(listed.get())) {
            return true;
        }
    }
    return false;
}

Gtk::Window& RenewedWindow::showing() {
    if (window_->get_visible()) return *window_;
    // Where the keyboard is to go once the window has it: asked for, else
    // where it was. GTK 4.8 tells a focus given to a window before the window
    // itself, which a screen reader then takes for one it knows: it says
    // where the keyboard is, never which window it is in. So the window shows
    // with no focus, and GTK gives it none of its own meanwhile.
    keepFocus(*window_);
    awaited_ = true;
    if (needsRenewal()) renew();
    if (Gtk::Widget* child = window_->get_child()) child->set_can_focus(false);
    return *window_;
}

void RenewedWindow::renew() {
    Gtk::Window& before = *window_;
    // Held while it moves: a managed child would go with its last window.
    Gtk::Widget* child = before.get_child();
    GObjectPtr<GtkWidget> held(child ? GTK_WIDGET(g_object_ref(child->gobj())) : nullptr);
    const Glib::ustring title = before.get_title();
    int width = width_;
    int height = height_;
    if (width <= 0 || height <= 0) before.get_default_size(width, height);
    // GTK 4.8 keeps a window's default widget when the widget leaves it,
    // and takes it off when the window goes, with the widget gone as well.
    before.unset_default_widget();
    before.unset_child();
    retired_.push_back(std::move(window_));
    window_ = make_();
    shown_ = false;
    adopt(*window_);
    window_->set_title(title);
    if (width > 0 && height > 0) window_->set_default_size(width, height);
    if (child) window_->set_child(*child);
    retiring_.cancel();
    retiring_ = executor_.post(life_, [this] { letGo(retired_); });
}

void RenewedWindow::letGo(std::vector<std::unique_ptr<Gtk::Window>>& windows) {
    // Unrealized first: GTK 4.8 tells a screen reader of a window going as
    // it goes, as the application removed from itself, when the window's
    // accessible object was made again since it hid, and the reader then
    // drops the whole app. A window not realized tells nothing.
    for (const std::unique_ptr<Gtk::Window>& window : windows) {
        // One its holder destroyed already has no instance left.
        if (window->gobj() && window->get_realized()) gtk_widget_unrealize(GTK_WIDGET(window->gobj()));
    }
    windows.clear();
}

void RenewedWindow::focusOnceActive(Gtk::Widget& widget) {
    if (window_->get_visible() && window_->is_active()) {
        widget.grab_focus();
        return;
    }
    focus_.reset(GTK_WIDGET(g_object_ref(widget.gobj())));
    asked_ = true;
    awaited_ = true;
}

void RenewedWindow::keyboardCame(Gtk::Window& window) {
    // Only the first time after a showing or an ask: a later activation
    // leaves the keyboard where the person put it.
    awaited_ = false;
    GObjectPtr<GtkWidget> focus = std::move(focus_);
    const bool asked = std::exchange(asked_, false);
    if (!window.get_visible()) return;
    GtkRoot* root = GTK_ROOT(window.gobj());
    // A focus given since the window showed (GTK gives none meanwhile) stays,
    // unless another was asked for.
    if (gtk_root_get_focus(root) && !asked) return;
    if (focus && gtk_widget_get_root(focus.get()) == root && gtk_widget_get_mapped(focus.get()) &&
        gtk_widget_grab_focus(focus.get())) {
        return;
    }
    if (!gtk_root_get_focus(root)) gtk_widget_child_focus(GTK_WIDGET(window.gobj()), GTK_DIR_TAB_FORWARD);
}

} // namespace vellquin
