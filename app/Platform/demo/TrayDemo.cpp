// A hand-run check of the tray on a real desktop: three items sharing one
// Id, each with a drawn icon and a menu, plus a panel placed at each click.
// Build with -DVELLQUIN_PLATFORM_DEMO=ON and run build/app/platform_demo.
// Every host call is printed.

#include "Platform/StatusNotifierItem.hpp"
#include "Platform/StatusNotifierWatcherClient.hpp"
#include "Platform/X11Placement.hpp"

#include <cairo.h>
#include <gtkmm.h>

#include <iostream>
#include <memory>
#include <vector>

using namespace vellquin;

namespace {

// Draws one filled circle and hands its pixels over as a tray pixmap. The radius leaves a
// one-pixel margin: size 22 gives centre 11 and radius 10.
TrayPixmap disc(double red, double green, double blue, int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_arc(cr, size / 2.0, size / 2.0, size / 2.0 - 1, 0, 6.2832);
    // Cairo keeps ARGB32 premultiplied by alpha, so a red of 0.9 at alpha 0.9 is stored as 0.81.
    cairo_set_source_rgba(cr, red, green, blue, 0.9);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly. They belong to the surface, so
    // the pixmap is made before the surface is destroyed.
    cairo_surface_flush(surface);
    TrayPixmap pixmap = TrayPixmap::fromCairoARGB32(cairo_image_surface_get_data(surface), size, size,
                                                    cairo_image_surface_get_stride(surface));
    cairo_surface_destroy(surface);
    return pixmap;
}

} // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("com.tessaloven.Vellquin.TrayDemo");
    // Declared before the items, which are built with it: locals are destroyed in reverse order,
    // so the items go first.
    StatusNotifierWatcherClient watcher;
    std::vector<std::unique_ptr<StatusNotifierItem>> items;
    // Lives outside the handlers so that a panel stays open after the click that made it returns.
    std::unique_ptr<Gtk::Window> panel;

    app->signal_activate().connect([&] {
        // No window is added to the application, so without this hold run() would return soon
        // after activation.
        app->hold();
        // Both handlers are connected before start(), so nothing it reports can be missed.
        watcher.signalNoWatcher().connect([] { std::cout << "no StatusNotifierWatcher: nothing will show\n"; });
        watcher.signalWatcherAppeared().connect([] { std::cout << "watcher appeared\n"; });
        watcher.start();

        const char* names[] = {"Red", "Green", "Blue"};
        const double colours[][3] = {{0.9, 0.2, 0.2}, {0.2, 0.7, 0.3}, {0.2, 0.4, 0.9}};
        for (int i = 0; i < 3; ++i) {
            auto item = std::make_unique<StatusNotifierItem>(watcher, "com.tessaloven.Vellquin");
            const std::string name = names[i];
            item->setTitle(name);
            item->setToolTip(name);
            // The same disc at two sizes, 22 and 44 pixels.
            item->setIcon({disc(colours[i][0], colours[i][1], colours[i][2], 22),
                           disc(colours[i][0], colours[i][1], colours[i][2], 44)});
            // True for the last item alone, Blue, so both kinds of item can be compared side by
            // side.
            item->setItemIsMenu(i == 2);
            // The name is copied because it ends with this loop pass; the panel is taken by
            // reference and lives in main() until run() has returned.
            item->onActivate = [&, name](int x, int y) {
                std::cout << name << ": activate " << x << " " << y << "\n";
                // Assigning the new window destroys the previous one, so at most one panel is
                // open, whichever item was clicked.
                panel = std::make_unique<Gtk::Window>();
                panel->set_decorated(false);
                panel->set_default_size(240, 160);
                panel->set_child(*Gtk::make_managed<Gtk::Label>(name + " panel"));
                // Must come before place(), which needs a shown window to know its size. The
                // result prints as 1 or 0, and off X11 it is 0.
                panel->present();
                std::cout << "placed: " << X11Placement::place(*panel, {x, y}) << "\n";
            };
            item->onSecondaryActivate = [name](int x, int y) {
                std::cout << name << ": secondary " << x << " " << y << "\n";
            };
            item->onScroll = [name](int delta, StatusNotifierItem::Orientation o) {
                std::cout << name << ": scroll " << delta
                          << (o == StatusNotifierItem::Orientation::horizontal ? " horizontal\n" : " vertical\n");
            };
            // The four kinds of entry a menu can show are covered below: plain, checked, separator
            // and submenu. Their actions only print, apart from Quit.
            TrayMenuItem pinned = TrayMenuItem::action("Pinned", [name] { std::cout << name << ": pinned\n"; });
            pinned.toggleType = TrayMenuItem::ToggleType::checkmark;
            pinned.toggled = true;
            TrayMenuItem more;
            more.label = "More";
            more.children = {TrayMenuItem::action("Deep_er", [name] { std::cout << name << ": deeper\n"; })};
            item->menu().setItems({TrayMenuItem::action("Open " + name, [name] { std::cout << name << ": open\n"; }),
                                   pinned, TrayMenuItem::separator(), more,
                                   TrayMenuItem::action("Quit", [&] { app->quit(); })});
            item->menu().onAboutToShow = [name] { std::cout << name << ": about to show\n"; };
            // The item is moved into the list last, once its handlers and menu are set, as the
            // local pointer is empty afterwards. The list keeps it alive while the application
            // runs.
            items.push_back(std::move(item));
        }
        // Last to first, as the app reconciles.
        for (auto it = items.rbegin(); it != items.rend(); ++it) (*it)->registerItem();
    });
    // Blocks until Quit calls app->quit(), which ends the loop in spite of the hold.
    return app->run(argc, argv);
}
