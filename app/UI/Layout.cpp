#include "UI/Layout.hpp"

#include "Platform/AppStyle.hpp"

#include <glib.h>

#include <string>

namespace vellquin::Layout {

namespace {

constexpr const char* folder = "/com/tessaloven/Vellquin/ui/";

} // namespace

Glib::RefPtr<Gtk::Builder> load(const char* name) {
    AppStyle::registerResources();
    try {
        return Gtk::Builder::create_from_resource(std::string(folder) + name);
    } catch (const Glib::Error& error) {
        g_error("The layout %s could not be read: %s", name, error.what());
    }
}

void missing(const char* id) { g_error("No widget \"%s\" in the layout", id); }

} // namespace vellquin::Layout
