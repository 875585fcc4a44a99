#pragma once
// Whether the desktop is dark. The desktop portal's "color-scheme" setting
// (org.freedesktop.portal.Settings, namespace "org.freedesktop.appearance":
// 1 prefers dark, 2 prefers light, 0 has no preference) decides when it
// says something; otherwise GTK's own settings as they were before the app
// touched them: gtk-application-prefer-dark-theme, or a theme whose name
// ends in "-dark" or ":dark". The bus is reached and the portal read and
// watched asynchronously; changed() tells of every change of the answer.
// Main thread only.

#include "Platform/GObjectPtr.hpp"

#include <gio/gio.h>
#include <sigc++/signal.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

class SystemAppearance {
public:
    // Reads GTK's settings now (GTK must be initialised); call start() to
    // ask the portal.
    SystemAppearance();
    ~SystemAppearance();
    SystemAppearance(const SystemAppearance&) = delete;
    SystemAppearance& operator=(const SystemAppearance&) = delete;

    void start();
    bool isDark() const;
    sigc::signal<void()>& changed() { return changed_; }

    // The portal's value: dark (true), light (false) or no preference.
    static std::optional<bool> fromColorScheme(std::uint32_t value);
    static bool themeLooksDark(std::string_view themeName);

private:
    static void gotBus(GObject*, GAsyncResult* result, gpointer self);
    static void readDone(GObject* source, GAsyncResult* result, gpointer self);
    static void settingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self);
    void setPortal(std::optional<bool> value);
    void setTheme(std::string themeName);

    std::optional<bool> portal_;
    bool gtkPrefersDark_ = false;
    std::string themeName_;
    GObjectPtr<GCancellable> cancellable_;
    bool started_ = false;
    GObjectPtr<GDBusConnection> connection_;
    guint subscription_ = 0;
    gulong themeHandler_ = 0;
    sigc::signal<void()> changed_;
};

} // namespace vellquin
