// The anchor for the app's start: a gtkmm 4 hello world that says "mapped"
// on its standard output once its window is on the screen, then stays until
// it is ended.
#include <gtkmm.h>

#include <cstdio>

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("org.example.HelloWorld", Gio::Application::Flags::NON_UNIQUE);
    app->signal_activate().connect([app] {
        auto* window = new Gtk::Window();
        window->set_title("Hello");
        window->set_child(*Gtk::make_managed<Gtk::Label>("Hello, world"));
        window->signal_map().connect([] {
            std::puts("mapped");
            std::fflush(stdout);
        });
        app->add_window(*window);
        window->present();
    });
    return app->run(argc, argv);
}
