/*
 * Paints the app icon with cairo and offers it as a tray item whose menu comes from menuProvider.
 * install() gives the item its texts, pictures and menu before registering it, so a host that
 * reads it at once finds it complete.
 */
#include "Features/MenuBar/StatusItemController.hpp"

#include "Platform/Log.hpp"
#include "UI/AppIcon.hpp"

#include <cairo.h>

namespace vellquin {

namespace {

// One size of the app icon as a tray picture.
TrayPixmap drawIcon(int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    AppIcon::paint(cr, size);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly. The data pointer belongs to the
    // surface, so the pixmap is made before the surface is destroyed.
    cairo_surface_flush(surface);
    TrayPixmap pixmap = TrayPixmap::fromCairoARGB32(cairo_image_surface_get_data(surface), size, size,
                                                    cairo_image_surface_get_stride(surface));
    cairo_surface_destroy(surface);
    return pixmap;
}

} // namespace

StatusItemController::StatusItemController(StatusNotifierWatcherClient& watcher, Executor& executor)
    : item_(watcher, itemID, executor) {}

std::vector<TrayPixmap> StatusItemController::icon() {
    return {drawIcon(16), drawIcon(22), drawIcon(32), drawIcon(48)};
}

void StatusItemController::install() {
    if (installed_) return;
    installed_ = true;
    item_.setCategory(StatusNotifierItem::Category::applicationStatus);
    item_.setTitle(appName);
    item_.setToolTip(appName);
    item_.setIcon(icon());
    item_.setItemIsMenu(true);
    refreshMenu();
    // The anchor is updated before the menu is rebuilt, so a provider that reads anchor() sees the
    // new point. Without a pointer position the previous anchor stays.
    item_.menu().onAboutToShow = [this] {
        // The host opens the menu where the person clicked.
        if (auto pointer = X11Placement::pointer()) anchor_ = pointer;
        refreshMenu();
    };
    if (item_.registerItem()) Log::statusItem().info("status item installed");
}

void StatusItemController::refreshMenu() {
    item_.menu().setItems(menuProvider ? menuProvider() : std::vector<MenuRow>{});
}

} // namespace vellquin
