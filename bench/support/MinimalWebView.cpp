// The smallest WebKitGTK program that shows a page: a GTK window holding a
// web view that loads the address it is given. The yardstick for the app's
// first page after its start (bench_first_page); the page itself tells the
// bench it has loaded.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace {

void activate(GtkApplication* application, gpointer address) {
    GtkWidget* window = gtk_application_window_new(application);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    GtkWidget* view = webkit_web_view_new();
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), static_cast<const char*>(address));
    gtk_window_present(GTK_WINDOW(window));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    GtkApplication* application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(activate), argv[1]);
    const int status = g_application_run(G_APPLICATION(application), 1, argv);
    g_object_unref(application);
    return status;
}
