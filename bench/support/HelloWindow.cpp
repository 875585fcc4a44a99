// A gtkmm hello world with its window open: the yardstick for the app's
// resident memory (bench_app_memory). Prints "hello window shown" once the
// window is mapped.
#include <gtkmm/application.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <cstdio>

namespace {

class HelloWindow : public Gtk::Window {
public:
    HelloWindow() {
        set_title("Hello");
        set_default_size(200, 100);
        set_child(label_);
        signal_map().connect([] {
            std::puts("hello window shown");
            std::fflush(stdout);
        });
    }

private:
    Gtk::Label label_{"Hello, world"};
};

} // namespace

int main(int argc, char** argv) {
    auto application = Gtk::Application::create("", Gio::Application::Flags::NON_UNIQUE);
    return application->make_window_and_run<HelloWindow>(argc, argv);
}
