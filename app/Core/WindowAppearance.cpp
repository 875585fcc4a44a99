/*
 * Writes one answer, the preference or else the desktop's look, into GTK's dark-theme property,
 * again on each change of either.
 */
#include "Core/WindowAppearance.hpp"

#include "Core/AppSettings.hpp"

#include <gtkmm/settings.h>

namespace vellquin {

std::shared_ptr<WindowAppearance> WindowAppearance::make(AppSettings& settings) {
    // The constructor is private, which rules out make_shared; start() needs a shared owner for
    // its weak pointers.
    return std::shared_ptr<WindowAppearance>(new WindowAppearance(settings));
}

void WindowAppearance::start() {
    if (system_) return;
    std::weak_ptr<WindowAppearance> weak = weak_from_this();
    // Must come before the first apply(): it reads the GTK property that apply() overwrites.
    system_ = std::make_unique<SystemAppearance>();
    system_->changed().connect([weak] {
        auto appearance = weak.lock();
        if (!appearance) return;
        appearance->apply();
        if (appearance->onDesktopChange) appearance->onDesktopChange(appearance->system_->isDark());
    });
    system_->start();
    if (onDesktopChange) onDesktopChange(system_->isDark());
    settings_.changed().connect([weak](AppSettings::Key key) {
        if (key != AppSettings::Key::appearance) return;
        if (auto appearance = weak.lock()) appearance->apply();
    });
    apply();
}

void WindowAppearance::apply() {
    // The desktop's look counts only when the preference names neither dark nor light.
    const bool dark = prefersDark(settings_.appearance()).value_or(system_ && system_->isDark());
    // Every window of the app follows GTK's setting.
    if (auto gtk = Gtk::Settings::get_default()) {
        if (gtk->property_gtk_application_prefer_dark_theme().get_value() != dark) {
            gtk->property_gtk_application_prefer_dark_theme() = dark;
        }
    }
}

} // namespace vellquin
