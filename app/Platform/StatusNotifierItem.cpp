#include "Platform/StatusNotifierItem.hpp"

#include "Platform/GObjectPtr.hpp"
#include "Platform/Log.hpp"
#include "Platform/StatusNotifierWatcherClient.hpp"
#include "Support/PlainText.hpp"
#include "org.kde.StatusNotifierItem.h"

#include <unistd.h>

#include <cstring>

namespace vellquin {

namespace {

constexpr const char* itemPath = "/StatusNotifierItem";
constexpr const char* menuPath = "/MenuBar";

VellquinDBusStatusNotifierItem* glue(GDBusInterfaceSkeleton* skeleton) {
    return VELLQUIN_DBUS_STATUS_NOTIFIER_ITEM(skeleton);
}

const char* categoryText(StatusNotifierItem::Category category) {
    switch (category) {
    case StatusNotifierItem::Category::applicationStatus: return "ApplicationStatus";
    case StatusNotifierItem::Category::communications: return "Communications";
    case StatusNotifierItem::Category::systemServices: return "SystemServices";
    case StatusNotifierItem::Category::hardware: return "Hardware";
    }
    return "ApplicationStatus";
}

const char* statusText(StatusNotifierItem::Status status) {
    switch (status) {
    case StatusNotifierItem::Status::passive: return "Passive";
    case StatusNotifierItem::Status::active: return "Active";
    case StatusNotifierItem::Status::needsAttention: return "NeedsAttention";
    }
    return "Active";
}

// Marked trusted (any bytes are a valid "ay"): the skeleton compares each
// value it is given with the one it holds, and GLib compares untrusted
// values by printing both as text, which for a set of icons costs more than
// drawing them.
GVariant* pixelBytes(const std::vector<std::uint8_t>& argb) {
    g_autoptr(GBytes) bytes = g_bytes_new(argb.data(), argb.size());
    return g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
}

GVariant* pixmaps(const std::vector<TrayPixmap>& sizes) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    for (const TrayPixmap& pixmap : sizes) {
        if (!pixmap.isValid()) continue;
        g_variant_builder_add(&builder, "(ii@ay)", pixmap.width, pixmap.height, pixelBytes(pixmap.argb));
    }
    return g_variant_builder_end(&builder);
}

// Hosts may read the tool tip's texts as markup.
GVariant* toolTip(const std::string& title, const std::string& description) {
    return g_variant_new("(s@a(iiay)ss)", "", pixmaps({}), PlainText::forMarkup(title).c_str(),
                         PlainText::forMarkup(description).c_str());
}

// Every registration gets a name of its own, for the life of the process.
std::string nextBusName() {
    static unsigned counter = 0;
    return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

} // namespace

struct StatusNotifierItem::Handlers {
    // Through a copy: the callback may destroy the item, and with it the
    // std::function being run.
    template <typename Callback, typename... Args>
    static void call(const Callback& callback, Args... args) {
        if (Callback copy = callback) copy(args...);
    }

    static gboolean activate(VellquinDBusStatusNotifierItem* object, GDBusMethodInvocation* invocation, gint x, gint y,
                             gpointer self) {
        vellquin_dbus_status_notifier_item_complete_activate(object, invocation);
        post(self, [x, y](StatusNotifierItem& item) {
            call(item.onActivate, x, y);
        });
        return TRUE;
    }
    static gboolean secondaryActivate(VellquinDBusStatusNotifierItem* object, GDBusMethodInvocation* invocation,
                                      gint x, gint y, gpointer self) {
        vellquin_dbus_status_notifier_item_complete_secondary_activate(object, invocation);
        post(self, [x, y](StatusNotifierItem& item) {
            call(item.onSecondaryActivate, x, y);
        });
        return TRUE;
    }
    static gboolean contextMenu(VellquinDBusStatusNotifierItem* object, GDBusMethodInvocation* invocation, gint x,
                                gint y, gpointer self) {
        vellquin_dbus_status_notifier_item_complete_context_menu(object, invocation);
        post(self, [x, y](StatusNotifierItem& item) {
            call(item.onContextMenu, x, y);
        });
        return TRUE;
    }
    static gboolean scroll(VellquinDBusStatusNotifierItem* object, GDBusMethodInvocation* invocation, gint delta,
                           const gchar* orientation, gpointer self) {
        vellquin_dbus_status_notifier_item_complete_scroll(object, invocation);
        // Hosts write "horizontal" or "Horizontal"; anything else is the wheel.
        const auto direction = g_ascii_strcasecmp(orientation, "horizontal") == 0
                                   ? StatusNotifierItem::Orientation::horizontal
                                   : StatusNotifierItem::Orientation::vertical;
        post(self, [delta, direction](StatusNotifierItem& item) {
            call(item.onScroll, delta, direction);
        });
        return TRUE;
    }

    // Runs the call on a later turn of the main loop while the item lives.
    static void post(gpointer self, std::function<void(StatusNotifierItem&)> run) {
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->executor_.post(item->life_, [item, run = std::move(run)] { run(*item); });
    }
};

StatusNotifierItem::StatusNotifierItem(StatusNotifierWatcherClient& watcher, const std::string& id,
                                       Executor& executor)
    : watcher_(watcher),
      executor_(executor),
      skeleton_(G_DBUS_INTERFACE_SKELETON(vellquin_dbus_status_notifier_item_skeleton_new())),
      menu_(executor) {
    VellquinDBusStatusNotifierItem* item = glue(skeleton_.get());
    vellquin_dbus_status_notifier_item_set_category(item, categoryText(Category::applicationStatus));
    vellquin_dbus_status_notifier_item_set_id(item, id.c_str());
    vellquin_dbus_status_notifier_item_set_title(item, "");
    vellquin_dbus_status_notifier_item_set_status(item, statusText(Status::active));
    vellquin_dbus_status_notifier_item_set_window_id(item, 0);
    vellquin_dbus_status_notifier_item_set_icon_theme_path(item, "");
    vellquin_dbus_status_notifier_item_set_icon_name(item, "");
    vellquin_dbus_status_notifier_item_set_icon_pixmap(item, pixmaps({}));
    vellquin_dbus_status_notifier_item_set_overlay_icon_name(item, "");
    vellquin_dbus_status_notifier_item_set_overlay_icon_pixmap(item, pixmaps({}));
    vellquin_dbus_status_notifier_item_set_attention_icon_name(item, "");
    vellquin_dbus_status_notifier_item_set_attention_icon_pixmap(item, pixmaps({}));
    vellquin_dbus_status_notifier_item_set_attention_movie_name(item, "");
    vellquin_dbus_status_notifier_item_set_tool_tip(item, toolTip("", ""));
    vellquin_dbus_status_notifier_item_set_item_is_menu(item, FALSE);
    vellquin_dbus_status_notifier_item_set_menu(item, menuPath);

    g_signal_connect(skeleton_.get(), "handle-activate", G_CALLBACK(StatusNotifierItem::Handlers::activate), this);
    g_signal_connect(skeleton_.get(), "handle-secondary-activate", G_CALLBACK(StatusNotifierItem::Handlers::secondaryActivate), this);
    g_signal_connect(skeleton_.get(), "handle-context-menu", G_CALLBACK(StatusNotifierItem::Handlers::contextMenu), this);
    g_signal_connect(skeleton_.get(), "handle-scroll", G_CALLBACK(StatusNotifierItem::Handlers::scroll), this);
}

StatusNotifierItem::~StatusNotifierItem() {
    unregisterItem();
    menu_.unexport();
    g_signal_handlers_disconnect_by_data(skeleton_.get(), this);
    // Closing drops whatever the connection still owns.
    if (connection_) g_dbus_connection_close(connection_.get(), nullptr, nullptr, nullptr);
}

void StatusNotifierItem::setCategory(Category category) {
    vellquin_dbus_status_notifier_item_set_category(glue(skeleton_.get()), categoryText(category));
}

void StatusNotifierItem::setTitle(const std::string& title) {
    VellquinDBusStatusNotifierItem* item = glue(skeleton_.get());
    const std::string shown = PlainText::forDisplay(title);
    if (shown == vellquin_dbus_status_notifier_item_get_title(item)) return;
    vellquin_dbus_status_notifier_item_set_title(item, shown.c_str());
    vellquin_dbus_status_notifier_item_emit_new_title(item);
}

void StatusNotifierItem::setStatus(Status status) {
    VellquinDBusStatusNotifierItem* item = glue(skeleton_.get());
    if (std::strcmp(statusText(status), vellquin_dbus_status_notifier_item_get_status(item)) == 0) return;
    vellquin_dbus_status_notifier_item_set_status(item, statusText(status));
    vellquin_dbus_status_notifier_item_emit_new_status(item, statusText(status));
}

void StatusNotifierItem::setIcon(const std::vector<TrayPixmap>& sizes, const std::string& name) {
    if (sizes == icon_ && name == iconName_) return;
    VellquinDBusStatusNotifierItem* item = glue(skeleton_.get());
    if (sizes != icon_) {
        icon_ = sizes;
        vellquin_dbus_status_notifier_item_set_icon_pixmap(item, pixmaps(icon_));
    }
    if (name != iconName_) {
        iconName_ = name;
        vellquin_dbus_status_notifier_item_set_icon_name(item, name.c_str());
    }
    vellquin_dbus_status_notifier_item_emit_new_icon(item);
}

void StatusNotifierItem::setIconThemePath(const std::string& folder) {
    vellquin_dbus_status_notifier_item_set_icon_theme_path(glue(skeleton_.get()), folder.c_str());
}

void StatusNotifierItem::setToolTip(const std::string& title, const std::string& description) {
    if (title == toolTipTitle_ && description == toolTipDescription_) return;
    toolTipTitle_ = title;
    toolTipDescription_ = description;
    VellquinDBusStatusNotifierItem* item = glue(skeleton_.get());
    vellquin_dbus_status_notifier_item_set_tool_tip(item, toolTip(title, description));
    vellquin_dbus_status_notifier_item_emit_new_tool_tip(item);
}

void StatusNotifierItem::setItemIsMenu(bool itemIsMenu) {
    vellquin_dbus_status_notifier_item_set_item_is_menu(glue(skeleton_.get()), itemIsMenu);
}

bool StatusNotifierItem::connect() {
    if (connection_) return true;
    GError* raw = nullptr;
    g_autofree gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    if (address) {
        connection_.reset(g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &raw));
    }
    GErrorPtr error(raw);
    if (!connection_) {
        Log::statusItem().error(std::string("status item: no session bus: ") + (error ? error->message : "unknown"));
        return false;
    }
    return true;
}

bool StatusNotifierItem::registerItem() {
    if (isRegistered()) return true;
    if (!connect()) return false;

    GError* raw = nullptr;
    if (!g_dbus_interface_skeleton_export(skeleton_.get(), connection_.get(), itemPath, &raw)) {
        GErrorPtr error(raw);
        Log::statusItem().error(std::string("status item: cannot export: ") + error->message);
        return false;
    }
    std::string menuError;
    if (!menu_.exportOn(connection_.get(), menuPath, &menuError)) {
        g_dbus_interface_skeleton_unexport(skeleton_.get());
        Log::statusItem().error("status item: cannot export its menu: " + menuError);
        return false;
    }

    // Owning the name before registering: watchers check that it is owned.
    const std::string name = nextBusName();
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name.c_str(), 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, &raw);
    GErrorPtr error(raw);
    guint32 result = 0;
    if (reply) g_variant_get(reply, "(u)", &result);
    if (result != 1 /* PRIMARY_OWNER */) {
        menu_.unexport();
        g_dbus_interface_skeleton_unexport(skeleton_.get());
        Log::statusItem().error("status item: cannot own " + name + ": " +
                                (error ? error->message : "the name is taken"));
        return false;
    }
    busName_ = name;
    watcher_.add(busName_);
    return true;
}

void StatusNotifierItem::unregisterItem() {
    if (!isRegistered()) return;
    watcher_.remove(busName_);
    // The name goes first, so hosts stop asking before the objects go.
    g_dbus_connection_call(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ReleaseName", g_variant_new("(s)", busName_.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    busName_.clear();
    menu_.unexport();
    g_dbus_interface_skeleton_unexport(skeleton_.get());
}

} // namespace vellquin
