#include "Platform/ApplicationWindows.hpp"

#include <gtkmm/application.h>

namespace vellquin::ApplicationWindows {

namespace {

void add(GtkWidget* window, gpointer) {
    auto application = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default());
    if (application) gtk_application_add_window(application->gobj(), GTK_WINDOW(window));
}

} // namespace

void join(Gtk::Window& window) {
    add(GTK_WIDGET(window.gobj()), nullptr);
    // The window's own handler, so it lives exactly as long as the window.
    g_signal_connect(window.gobj(), "show", G_CALLBACK(&add), nullptr);
}

} // namespace vellquin::ApplicationWindows
