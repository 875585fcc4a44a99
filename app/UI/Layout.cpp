#include "UI/Layout.hpp"

#include "Platform/AppStyle.hpp"
#include "UI/PaneParts.hpp"

namespace vellquin::Layout {

Glib::RefPtr<Gtk::Builder> load(const std::string& file) {
    AppStyle::registerResources();
    PaneParts::registerTypes();
    return Gtk::Builder::create_from_resource(folder + file);
}

} // namespace vellquin::Layout
