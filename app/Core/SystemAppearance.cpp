/*
 * Settles one dark-or-light answer from two sources that arrive at different times. The
 * constructor reads GTK at once and follows its theme name; start() then chains the bus, a
 * subscription and a first read, each begun once the step before it is done. The read's reply and
 * later signals both end in setPortal(), theme changes in setTheme(), and those two emit only when
 * the combined answer differs. The callbacks hold a bare pointer to the object, so the destructor
 * cancels the waits and disconnects the handlers.
 */
#include "Core/SystemAppearance.hpp"

#include "Platform/GObjectPtr.hpp"
#include "Platform/DesktopPortal.hpp"
#include "Platform/Log.hpp"

#include <gtk/gtk.h>

#include <memory>

namespace vellquin {

namespace {
constexpr const char* portalName = DesktopPortal::busName;
constexpr const char* portalPath = DesktopPortal::objectPath;
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
constexpr const char* colorSchemeKey = "color-scheme";

using VariantPtr = std::unique_ptr<GVariant, decltype(&g_variant_unref)>;

// Read() wraps the value in one or two variants, depending on the portal's
// version.
std::optional<std::uint32_t> colorScheme(GVariant* value) {
    // Takes a reference of its own, because each reset below drops the one held while the caller
    // keeps its value.
    VariantPtr current(g_variant_ref(value), &g_variant_unref);
    // Peels as many layers as there are: a number wrapped twice takes two passes, a bare one none.
    // The inner value is fetched with its own reference before reset() lets the outer go.
    while (g_variant_is_of_type(current.get(), G_VARIANT_TYPE_VARIANT)) {
        current.reset(g_variant_get_variant(current.get()));
    }
    // A value of another type gives none, and the callers then keep the portal's last answer. That
    // differs from a readable 0, which clears it.
    if (!g_variant_is_of_type(current.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
    return g_variant_get_uint32(current.get());
}

std::string themeName(GtkSettings* settings) {
    // g_object_get hands out a copy of the string, freed here on return; a null name becomes an
    // empty one.
    g_autofree gchar* name = nullptr;
    g_object_get(settings, "gtk-theme-name", &name, nullptr);
    return name ? name : "";
}
} // namespace

std::optional<bool> SystemAppearance::fromColorScheme(std::uint32_t value) {
    // 0 and numbers above 2 fall through to no preference, which hands the decision back to GTK's
    // settings.
    if (value == 1) return true;
    if (value == 2) return false;
    return std::nullopt;
}

bool SystemAppearance::themeLooksDark(std::string_view name) {
    auto endsWith = [&](std::string_view suffix) {
        // Without this check a name shorter than the suffix would be read from before its start.
        // For "Adwaita-dark" the comparison starts at 12 - 5 = 7, ignoring ASCII case.
        if (name.size() < suffix.size()) return false;
        return g_ascii_strncasecmp(name.data() + name.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
    };
    return endsWith("-dark") || endsWith(":dark");
}

SystemAppearance::SystemAppearance() : cancellable_(g_cancellable_new()) {
    if (GtkSettings* settings = gtk_settings_get_default()) {
        gboolean prefersDark = FALSE;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &prefersDark, nullptr);
        // Taken once and not followed: WindowAppearance later writes this same property, so
        // listening to it would feed the app's own choice back as the desktop's.
        gtkPrefersDark_ = prefersDark;
        themeName_ = themeName(settings);
        themeHandler_ = g_signal_connect(settings, "notify::gtk-theme-name",
                                         G_CALLBACK(+[](GtkSettings* s, GParamSpec*, gpointer self) {
                                             static_cast<SystemAppearance*>(self)->setTheme(themeName(s));
                                         }),
                                         this);
    }
}

SystemAppearance::~SystemAppearance() {
    g_cancellable_cancel(cancellable_.get());
    if (themeHandler_) {
        if (GtkSettings* settings = gtk_settings_get_default()) g_signal_handler_disconnect(settings, themeHandler_);
    }
    if (connection_ && subscription_) g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
}

void SystemAppearance::start() {
    // A second run would overwrite the subscription's id, and the first could no longer be
    // unsubscribed.
    if (started_) return;
    started_ = true;
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &SystemAppearance::gotBus, this);
}

// A cancelled wait (the object gone) ends in an error before `self` is
// touched.
void SystemAppearance::gotBus(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, &error));
    if (!bus) {
        GErrorPtr owned(error);
        if (g_error_matches(owned.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        Log::app().info(std::string("no desktop portal: ") + owned->message);
        return;
    }
    auto& self = *static_cast<SystemAppearance*>(data);
    self.connection_ = std::move(bus);
    // Subscribed before the read is sent, so a change made in between is not missed. The namespace
    // is matched against the signal's first argument.
    self.subscription_ = g_dbus_connection_signal_subscribe(
        self.connection_.get(), portalName, settingsInterface, "SettingChanged", portalPath, appearanceNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE, &SystemAppearance::settingChanged, &self, nullptr);
    g_dbus_connection_call(self.connection_.get(), portalName, portalPath, settingsInterface, "Read",
                           g_variant_new("(ss)", appearanceNamespace, colorSchemeKey), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, self.cancellable_.get(), &SystemAppearance::readDone, &self);
}

void SystemAppearance::readDone(GObject* source, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        GErrorPtr owned(error);
        // Cancelled: the object is gone.
        if (g_error_matches(owned.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        Log::app().info(std::string("the desktop portal gives no colour scheme: ") + owned->message);
        return;
    }
    VariantPtr owned(reply, &g_variant_unref);
    // The call asked for the reply type "(v)", so child 0 exists; it comes with a reference of its
    // own, apart from the reply's.
    VariantPtr value(g_variant_get_child_value(reply, 0), &g_variant_unref);
    if (std::optional<std::uint32_t> scheme = colorScheme(value.get())) {
        static_cast<SystemAppearance*>(self)->setPortal(fromColorScheme(*scheme));
    }
}

void SystemAppearance::settingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                      GVariant* parameters, gpointer self) {
    const gchar* space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    // The two strings are borrowed from the parameters and must not be freed; the value comes out
    // of its variant as a new reference, owned from the next line on, also on the early return.
    g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
    VariantPtr owned(value, &g_variant_unref);
    if (g_strcmp0(space, appearanceNamespace) != 0 || g_strcmp0(key, colorSchemeKey) != 0) return;
    if (std::optional<std::uint32_t> scheme = colorScheme(value)) {
        static_cast<SystemAppearance*>(self)->setPortal(fromColorScheme(*scheme));
    }
}

bool SystemAppearance::isDark() const {
    // An explicit light from the portal wins even over a dark GTK theme.
    if (portal_) return *portal_;
    return gtkPrefersDark_ || themeLooksDark(themeName_);
}

void SystemAppearance::setPortal(std::optional<bool> value) {
    // Compares answers, not stored values: going from no preference to dark under a theme that is
    // already dark emits nothing.
    const bool before = isDark();
    portal_ = value;
    if (isDark() != before) changed_.emit();
}

void SystemAppearance::setTheme(std::string name) {
    const bool before = isDark();
    // Kept even while the portal decides, so the name is current when the portal drops its
    // preference.
    themeName_ = std::move(name);
    if (isDark() != before) changed_.emit();
}

} // namespace vellquin
