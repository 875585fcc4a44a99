/*
 * Builds a layout from the program's resources, once those resources and the custom widget types
 * it may name are registered.
 */
#include "UI/Layout.hpp"

#include "Platform/AppStyle.hpp"
#include "UI/PaneParts.hpp"
#include "UI/ReadableText.hpp"

namespace vellquin::Layout {

Glib::RefPtr<Gtk::Builder> load(const std::string& file) {
    AppStyle::registerResources();
    PaneParts::registerTypes();
    ReadableText::registerType();
    return Gtk::Builder::create_from_resource(folder + file);
}

} // namespace vellquin::Layout
