#include "UI/RenewedWindow.hpp"

#include "Platform/GObjectPtr.hpp"

#include <utility>

namespace vellquin {

RenewedWindow::RenewedWindow(Executor& executor, Make make)
    : executor_(executor), make_(std::move(make)), window_(make_()) {}

RenewedWindow::~RenewedWindow() {
    life_.end();
    retiring_.cancel();
}

void RenewedWindow::renew() {
    // Held while it moves: a managed child would go with its last window.
    Gtk::Widget* child = window_->get_child();
    GObjectPtr<GtkWidget> held(child ? GTK_WIDGET(g_object_ref(child->gobj())) : nullptr);
    window_->unset_child();
    retired_.push_back(std::move(window_));
    window_ = make_();
    if (child) window_->set_child(*child);
    retiring_.cancel();
    retiring_ = executor_.post(life_, [this] { retired_.clear(); });
}

} // namespace vellquin
