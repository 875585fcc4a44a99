/*
 * Puts one tray icon on D-Bus: setters write into a generated skeleton that holds the properties,
 * and method calls from hosts come back out as callbacks. registerItem() takes a share in a bus,
 * and once its connection is open exportOn() exports the skeleton, then the menu, and then names
 * the path to the watcher client; unregisterItem() takes these steps back. The setters need no
 * bus, so an item can be filled in before it is registered. A host's call is answered at once and
 * its callback posted through the executor, tied to the item's lifetime.
 */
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

// Every item has paths of its own for the life of the process.
unsigned nextSerial() {
    // Not synchronised, as items are made on the main thread only. The first item gets 1, hence
    // /StatusNotifierItem/1 and /MenuBar/1, and a destroyed item's number is not given out again.
    static unsigned counter = 0;
    return ++counter;
}

// Adds no reference: skeleton_ stays the owner, so the result must not be unreferenced or kept
// beyond the item.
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
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new enumerator is left out.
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
    // g_bytes_new copies the pixels, so the variant does not depend on the caller's vector. The
    // variant takes its own reference to the bytes, and this one is released on return.
    g_autoptr(GBytes) bytes = g_bytes_new(argb.data(), argb.size());
    return g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
}

// Returns a floating variant that the property setter or the enclosing g_variant_new takes over.
// The builder is given the full array type, so a list that is empty, or holds only invalid
// pixmaps, still yields a well-typed empty array.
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
    // The fields are icon name, icon pixmaps, title and description; the first two stay empty, so
    // the tool tip is text only. g_variant_new copies the strings, so the temporaries need to last
    // only for this call.
    return g_variant_new("(s@a(iiay)ss)", "", pixmaps({}), PlainText::forMarkup(title).c_str(),
                         PlainText::forMarkup(description).c_str());
}

} // namespace

// Static functions that GLib can call through plain pointers, nested here so that they reach the
// item's private executor_ and life_. Each host call takes the same path: complete the invocation,
// post the work, return TRUE.
struct StatusNotifierItem::Handlers {
    // Through a copy: the callback may destroy the item, and with it the
    // std::function being run.
    template <typename Callback, typename... Args>
    static void call(const Callback& callback, Args... args) {
        // An unset callback copies to an empty function, which tests false, so the host's call is
        // answered and otherwise ignored.
        if (Callback copy = callback) copy(args...);
    }

    static gboolean activate(VellquinDBusStatusNotifierItem* object, GDBusMethodInvocation* invocation, gint x, gint y,
                             gpointer self) {
        // Completing the call uses up the invocation, so it happens exactly once, and before the
        // post, so that the host never waits for what the callback does.
        vellquin_dbus_status_notifier_item_complete_activate(object, invocation);
        post(self, [x, y](StatusNotifierItem& item) {
            call(item.onActivate, x, y);
        });
        // TRUE tells the skeleton that the call was dealt with; on FALSE it would send an
        // unknown-method error for an invocation already completed.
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
        // The orientation is turned into an enum before the post because the string belongs to
        // this call and may be gone when the callback runs. The delta goes on unscaled: 120
        // arrives as 120, and 1 as 1.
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
        // The lambda holds a bare pointer, which life_ guards: the work must not run after the
        // item is destroyed. The callback member is read only when the work runs, so one replaced
        // in the meantime is the one called.
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->executor_.post(item->life_, [item, run = std::move(run)] { run(*item); });
    }
};

// Gives every property a value before anything is exported. For the title and the status this is
// also a precondition of setTitle() and setStatus(), which compare with the string the skeleton
// holds and need it to be non-null.
StatusNotifierItem::StatusNotifierItem(StatusNotifierWatcherClient& watcher, const std::string& id,
                                       Executor& executor)
    : watcher_(watcher),
      executor_(executor),
      skeleton_(G_DBUS_INTERFACE_SKELETON(vellquin_dbus_status_notifier_item_skeleton_new())),
      menu_(executor) {
    const std::string serial = std::to_string(nextSerial());
    path_ = "/StatusNotifierItem/" + serial;
    menuPath_ = "/MenuBar/" + serial;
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
    vellquin_dbus_status_notifier_item_set_menu(item, menuPath_.c_str());

    // The handlers get this as a bare pointer; the destructor finds them again by the same pointer
    // to disconnect them.
    g_signal_connect(skeleton_.get(), "handle-activate", G_CALLBACK(StatusNotifierItem::Handlers::activate), this);
    g_signal_connect(skeleton_.get(), "handle-secondary-activate", G_CALLBACK(StatusNotifierItem::Handlers::secondaryActivate), this);
    g_signal_connect(skeleton_.get(), "handle-context-menu", G_CALLBACK(StatusNotifierItem::Handlers::contextMenu), this);
    g_signal_connect(skeleton_.get(), "handle-scroll", G_CALLBACK(StatusNotifierItem::Handlers::scroll), this);
}

// Also runs for an item that was never registered, where unregisterItem() returns at once. The
// handlers are disconnected explicitly because the skeleton is reference-counted: if something
// else still held it, a late call would reach a destroyed item.
StatusNotifierItem::~StatusNotifierItem() {
    unregisterItem();
    menu_.unexport();
    g_signal_handlers_disconnect_by_data(skeleton_.get(), this);
}

// Writes the property without comparing it first or emitting a signal of the item's interface.
void StatusNotifierItem::setCategory(Category category) {
    vellquin_dbus_status_notifier_item_set_category(glue(skeleton_.get()), categoryText(category));
}

void StatusNotifierItem::setTitle(const std::string& title) {
    VellquinDBusStatusNotifierItem* item = glue(skeleton_.get());
    // The cleaned text is what gets compared, so two titles that differ only in characters
    // forDisplay() removes count as equal and send nothing. The property is written before the
    // signal, since hosts answer NewTitle by reading the title back.
    const std::string shown = PlainText::forDisplay(title);
    if (shown == vellquin_dbus_status_notifier_item_get_title(item)) return;
    vellquin_dbus_status_notifier_item_set_title(item, shown.c_str());
    vellquin_dbus_status_notifier_item_emit_new_title(item);
}

void StatusNotifierItem::setStatus(Status status) {
    VellquinDBusStatusNotifierItem* item = glue(skeleton_.get());
    if (std::strcmp(statusText(status), vellquin_dbus_status_notifier_item_get_status(item)) == 0) return;
    vellquin_dbus_status_notifier_item_set_status(item, statusText(status));
    // Unlike the other signals here, NewStatus carries the new value itself.
    vellquin_dbus_status_notifier_item_emit_new_status(item, statusText(status));
}

// Compares with the caller's values as last given, invalid pixmaps included, so an unchanged icon
// costs no variant. A change of name alone leaves the pixmaps as they are. Since name defaults to
// empty, calling with sizes only also clears a name set earlier.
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
    // The raw texts are compared, before any escaping. Leaving the description out counts as a
    // change: ("Mail", "3 new") followed by ("Mail") clears it and emits NewToolTip.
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

bool StatusNotifierItem::registerItem() { return registerItem(StatusItemBus::open()); }

// An item already registered stays on its present bus, whichever one is passed; call
// unregisterItem() first to move it. True means that the item has taken its share in the bus, not
// that hosts can see it: connection() stays null until exportOn() succeeds.
bool StatusNotifierItem::registerItem(std::shared_ptr<StatusItemBus> bus) {
    if (isRegistered()) return true;
    if (!bus || bus->failed()) return false;
    // Must be set before whenReady(), which runs the work at once on an open bus: the check inside
    // would otherwise find another bus and skip the export.
    bus_ = std::move(bus);
    // A bare pointer, used only for comparison. A shared one would make the bus's waiting work
    // hold the bus itself and keep it from closing.
    StatusItemBus* asked = bus_.get();
    bus_->whenReady([this, asked, life = life_.token()](GDBusConnection* connection) {
        // Gone, or taken out (and maybe put on another bus) meanwhile.
        if (!life.alive() || bus_.get() != asked) return;
        exportOn(connection);
    });
    return true;
}

// All or nothing: if the menu cannot be exported, the item's own export is undone, so hosts never
// meet an item whose menu path leads nowhere. The watcher is told last, when both paths can
// already answer.
void StatusNotifierItem::exportOn(GDBusConnection* connection) {
    GError* raw = nullptr;
    if (!g_dbus_interface_skeleton_export(skeleton_.get(), connection, path_.c_str(), &raw)) {
        GErrorPtr error(raw);
        Log::statusItem().error(std::string("status item: cannot export: ") + error->message);
        return;
    }
    std::string menuError;
    if (!menu_.exportOn(connection, menuPath_, &menuError)) {
        g_dbus_interface_skeleton_unexport(skeleton_.get());
        Log::statusItem().error("status item: cannot export its menu: " + menuError);
        return;
    }
    // Borrowed from bus_, which keeps the connection alive. It is set only after both exports, so
    // a non-null value tells unregisterItem() that there is something to undo.
    exportedOn_ = connection;
    watcher_.add(connection, path_);
}

std::string StatusNotifierItem::busName() const {
    return exportedOn_ && bus_ ? bus_->uniqueName() : std::string();
}

void StatusNotifierItem::unregisterItem() {
    if (!isRegistered()) return;
    // Skipped when the bus has not opened yet or the export failed; then only the share in the bus
    // is let go, and work still waiting there sees that bus_ has changed. The connection is needed
    // to name the entry to the watcher client, so all this comes before the bus is released.
    if (exportedOn_) {
        watcher_.remove(exportedOn_, path_);
        menu_.unexport();
        g_dbus_interface_skeleton_unexport(skeleton_.get());
        exportedOn_ = nullptr;
    }
    // The last item to let its bus go closes it, and hosts drop the set.
    bus_.reset();
}

} // namespace vellquin
