/*
 * Serves one menu to hosts over D-Bus as com.canonical.dbusmenu. MenuRows become a tree of
 * numbered nodes, and the generated skeleton's signals bring each host call to a static handler
 * that answers from that tree. Each handler runs hostCalls() before it looks at the tree, since
 * rows given through setItemsLater are made at the first call. New rows of the same shape go into
 * the existing nodes, which keep their ids, and changed properties are signalled; otherwise the
 * nodes are rebuilt and the revision goes up. Clicks leave through the executor.
 */
#include "Platform/DBusMenu.hpp"

#include "Platform/GObjectPtr.hpp"
#include "Support/DBusMenuEvents.hpp"
#include "Support/PlainText.hpp"
#include "com.canonical.dbusmenu.h"

#include <glibmm/variant.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace vellquin {

namespace {

// The properties of one row as hosts read them. Values at their protocol
// default (enabled, visible, a standard row, no icon) are left out, as hosts
// expect.
using Properties = std::map<std::string, Glib::VariantBase>;
using NameFilter = std::set<std::string>; // empty: every property

Glib::VariantBase text(const std::string& value) { return Glib::VariantBase(g_variant_new_string(value.c_str())); }
Glib::VariantBase boolean(bool value) { return Glib::VariantBase(g_variant_new_boolean(value)); }
Glib::VariantBase int32(std::int32_t value) { return Glib::VariantBase(g_variant_new_int32(value)); }
Glib::VariantBase noBytes() { return Glib::VariantBase(g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, nullptr, 0, 1)); }
// The variant reads the image's own bytes and keeps them alive: a picture
// many rows share is never copied per row or per call.
Glib::VariantBase bytes(const MenuImage& image) {
    // The heap-allocated shared_ptr is one more owner of the image's bytes. GLib hands it to the
    // lambda once the variant no longer needs the data, and deleting it there gives up that share.
    auto* keep = new std::shared_ptr<const std::vector<std::uint8_t>>(image.sharedBytes());
    return Glib::VariantBase(g_variant_new_from_data(
        G_VARIANT_TYPE_BYTESTRING, image.data(), image.size(), TRUE,
        [](gpointer data) { delete static_cast<std::shared_ptr<const std::vector<std::uint8_t>>*>(data); }, keep));
}

// In the protocol "_" marks the access key and "__" is an underscore; rows
// carry plain text, shown without bidirectional controls.
std::string escapedLabel(const std::string& label) {
    std::string out;
    out.reserve(label.size());
    for (char c : PlainText::forDisplay(label)) {
        out += c;
        // The underscore just copied is doubled: "my_file" goes out as "my__file", and the host
        // marks no access key.
        if (c == '_') out += '_';
    }
    return out;
}

// What GetProperty answers for a property a row leaves at its default.
const Properties& defaults() {
    // These must agree with what propertiesOf leaves out: an enabled row has no "enabled" entry
    // there, and GetProperty answers true from this table.
    static const Properties values = {
        {"type", text("standard")},     {"label", text("")},          {"enabled", boolean(true)},
        {"visible", boolean(true)},     {"toggle-type", text("")},    {"toggle-state", int32(-1)},
        {"icon-data", noBytes()},       {"children-display", text("")},
    };
    return values;
}

// One row as hosts know it, by id. Id 0 is the root, which has no row of its own; the others take
// theirs from nextId, starting at 1.
struct Node {
    std::int32_t id = 0;
    MenuRow row; // its children live in `children`
    std::vector<Node> children;
};

// Built afresh on each call, so refill can compare a node before and after a change. The root and
// separators return early with a single property.
Properties propertiesOf(const Node& node) {
    Properties props;
    if (node.id == 0) {
        props.emplace("children-display", text("submenu"));
        return props;
    }
    const MenuRow& row = node.row;
    if (row.kind == MenuRow::Kind::separator) {
        props.emplace("type", text("separator"));
        return props;
    }
    // A section's heading comes here as a row that cannot be chosen.
    props.emplace("label", text(escapedLabel(row.title)));
    if (!row.isEnabled) props.emplace("enabled", boolean(false));
    // isOn has three states: unset gives a plain row without toggle properties, false a check mark
    // that is off (0), true one that is on (1).
    if (row.isOn) {
        props.emplace("toggle-type", text("checkmark"));
        props.emplace("toggle-state", int32(*row.isOn ? 1 : 0));
    }
    if (!row.image.empty()) props.emplace("icon-data", bytes(row.image));
    // A row with fill may have no children until it is shown, so the callback alone makes it a
    // submenu; otherwise the host would see a plain row.
    if (!node.children.empty() || row.fill) props.emplace("children-display", text("submenu"));
    return props;
}

GVariant* dictionary(const Properties& props, const NameFilter& names) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [name, value] : props) {
        if (names.empty() || names.contains(name)) g_variant_builder_add(&builder, "{sv}", name.c_str(), const_cast<GVariant*>(value.gobj()));
    }
    return g_variant_builder_end(&builder);
}

// Depth counts the levels of children to include: 0 gives the node alone, 1 its direct children
// with empty child lists, and a negative depth stays -1 all the way down, so the whole subtree is
// given. A node cut off by the depth still has its children-display property, unless names leaves
// it out.
GVariant* layoutOf(const Node& node, int depth, const NameFilter& names) {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (depth != 0) {
        for (const Node& child : node.children) {
            g_variant_builder_add(&children, "v", layoutOf(child, depth < 0 ? -1 : depth - 1, names));
        }
    }
    return g_variant_new("(i@a{sv}av)", node.id, dictionary(propertiesOf(node), names), &children);
}

NameFilter nameFilter(const gchar* const* names) {
    NameFilter filter;
    for (const gchar* const* name = names; name && *name; ++name) filter.insert(*name);
    return filter;
}

// A row filled when shown matches one with the same key whatever rows it
// holds: it keeps them until it is filled again.
bool isSeparatorRow(const MenuRow& row) { return row.kind == MenuRow::Kind::separator; }

// Rows and separators at the same places: a heading, an item and a
// childless submenu are all one kind of row to a host.
bool sameShape(const std::vector<Node>& nodes, const std::vector<MenuRow>& items) {
    // The shape fits when refill can pair the rows one to one: [item, separator, item] fits
    // another such list whatever the titles, but not [item, item, separator].
    if (nodes.size() != items.size()) return false;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (isSeparatorRow(nodes[i].row) != isSeparatorRow(items[i])) return false;
        if (static_cast<bool>(nodes[i].row.fill) != static_cast<bool>(items[i].fill)) return false;
        if (items[i].fill) {
            if (nodes[i].row.fillKey != items[i].fillKey) return false;
            continue;
        }
        if (nodes[i].children.empty() != items[i].children.empty()) return false;
        if (!sameShape(nodes[i].children, items[i].children)) return false;
    }
    return true;
}

// Gathered by refill over a whole tree and sent by announce as one signal: per row id, the
// properties with new values, and the names of those back at their default.
struct Changes {
    std::vector<std::pair<std::int32_t, Properties>> updated;
    std::vector<std::pair<std::int32_t, std::vector<std::string>>> removed;
};

} // namespace

struct DBusMenu::Impl {
    Impl(DBusMenu& owner, Executor& executor);
    ~Impl();

    // The pointer leads into the tree's vectors and holds until setItems, hostCalls or fill
    // replaces the nodes there; look the id up again after any of them. Null means no such row.
    Node* find(std::int32_t id);
    // Rows given to build and refill have their sections spread (flatSections).
    Node build(MenuRow row);
    std::vector<Node> buildAll(std::vector<MenuRow> rows);
    void refill(std::vector<Node>& nodes, std::vector<MenuRow>& items, Changes& changes);
    void setItems(std::vector<MenuRow> items);
    // Before a host's call is answered: makes rows that were left for it.
    void hostCalls();
    void fill(Node& node);
    void announce(const Changes& changes);
    void click(std::int32_t id);

    static gboolean handleGetLayout(VellquinDBusDbusmenu*, GDBusMethodInvocation*, gint parentId, gint depth,
                                    const gchar* const* names, gpointer self);
    static gboolean handleGetGroupProperties(VellquinDBusDbusmenu*, GDBusMethodInvocation*, GVariant* ids,
                                             const gchar* const* names, gpointer self);
    static gboolean handleGetProperty(VellquinDBusDbusmenu*, GDBusMethodInvocation*, gint id, const gchar* name,
                                      gpointer self);
    static gboolean handleEvent(VellquinDBusDbusmenu*, GDBusMethodInvocation*, gint id, const gchar* eventId,
                                GVariant* data, guint timestamp, gpointer self);
    static gboolean handleEventGroup(VellquinDBusDbusmenu*, GDBusMethodInvocation*, GVariant* events, gpointer self);
    static gboolean handleAboutToShow(VellquinDBusDbusmenu*, GDBusMethodInvocation*, gint id, gpointer self);
    static gboolean handleAboutToShowGroup(VellquinDBusDbusmenu*, GDBusMethodInvocation*, GVariant* ids,
                                           gpointer self);

    DBusMenu& owner;
    Executor& executor;
    GObjectPtr<VellquinDBusDbusmenu> skeleton;
    Node root;
    // Counts up without going back, so an id from a replaced layout finds no node instead of
    // hitting a newer row.
    std::int32_t nextId = 1;
    // Goes up when nodes are rebuilt, not when properties change in place. The about-to-show
    // handlers compare it to tell the host whether to read again.
    std::uint32_t revision = 1;
    bool exported = false;
    bool read = false;
    std::function<std::vector<MenuRow>()> pending;
    // Click callbacks posted to the main loop run only while the menu lives.
    Lifetime life;
};

DBusMenu::Impl::Impl(DBusMenu& menuOwner, Executor& menuExecutor)
    : owner(menuOwner), executor(menuExecutor), skeleton(vellquin_dbus_dbusmenu_skeleton_new()) {
    vellquin_dbus_dbusmenu_set_version(skeleton.get(), 3);
    vellquin_dbus_dbusmenu_set_text_direction(skeleton.get(),
                                              gtk_widget_get_default_direction() == GTK_TEXT_DIR_RTL ? "rtl" : "ltr");
    vellquin_dbus_dbusmenu_set_status(skeleton.get(), "normal");
    const gchar* const noPaths[] = {nullptr};
    vellquin_dbus_dbusmenu_set_icon_theme_path(skeleton.get(), noPaths);

    g_signal_connect(skeleton.get(), "handle-get-layout", G_CALLBACK(handleGetLayout), this);
    g_signal_connect(skeleton.get(), "handle-get-group-properties", G_CALLBACK(handleGetGroupProperties), this);
    g_signal_connect(skeleton.get(), "handle-get-property", G_CALLBACK(handleGetProperty), this);
    g_signal_connect(skeleton.get(), "handle-event", G_CALLBACK(handleEvent), this);
    g_signal_connect(skeleton.get(), "handle-event-group", G_CALLBACK(handleEventGroup), this);
    g_signal_connect(skeleton.get(), "handle-about-to-show", G_CALLBACK(handleAboutToShow), this);
    g_signal_connect(skeleton.get(), "handle-about-to-show-group", G_CALLBACK(handleAboutToShowGroup), this);
}

DBusMenu::Impl::~Impl() {
    if (exported) g_dbus_interface_skeleton_unexport(G_DBUS_INTERFACE_SKELETON(skeleton.get()));
    // The skeleton is reference-counted, and a reference held elsewhere could outlive this object;
    // the handlers carry a bare this, so they must go first.
    g_signal_handlers_disconnect_by_data(skeleton.get(), this);
}

Node* DBusMenu::Impl::find(std::int32_t id) {
    if (id == 0) return &root;
    auto search = [id](auto& self, std::vector<Node>& nodes) -> Node* {
        for (Node& node : nodes) {
            if (node.id == id) return &node;
            if (Node* found = self(self, node.children)) return found;
        }
        return nullptr;
    };
    return search(search, root.children);
}

Node DBusMenu::Impl::build(MenuRow row) {
    Node node;
    // Taken before the children are built, so ids follow the order of the rows: in a new menu, A
    // holding B and C, then D, become 1, 2, 3 and 4.
    node.id = nextId++;
    std::vector<MenuRow> children = std::move(row.children);
    row.children.clear();
    node.row = std::move(row);
    node.children = buildAll(std::move(children));
    return node;
}

std::vector<Node> DBusMenu::Impl::buildAll(std::vector<MenuRow> rows) {
    std::vector<Node> nodes;
    nodes.reserve(rows.size());
    for (MenuRow& row : rows) nodes.push_back(build(std::move(row)));
    return nodes;
}

// The caller must have checked sameShape, since items is indexed by the positions in nodes. Each
// node keeps its id and takes the whole new row, so a new action is used from the next click even
// when no property changed.
void DBusMenu::Impl::refill(std::vector<Node>& nodes, std::vector<MenuRow>& items, Changes& changes) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Node& node = nodes[i];
        const Properties before = propertiesOf(node);
        std::vector<MenuRow> children = std::move(items[i].children);
        items[i].children.clear();
        node.row = std::move(items[i]);
        const Properties after = propertiesOf(node);

        Properties updated;
        // Turning a check mark on changes toggle-state from 0 to 1, which lands in updated.
        // Enabling a disabled row drops its "enabled" entry, which lands in removed, and the host
        // goes back to the default of true.
        for (const auto& [name, value] : after) {
            auto old = before.find(name);
            if (old == before.end() || !old->second.equal(value)) updated.emplace(name, value);
        }
        std::vector<std::string> removed;
        for (const auto& [name, value] : before) {
            if (!after.contains(name)) removed.push_back(name);
        }
        if (!updated.empty()) changes.updated.emplace_back(node.id, std::move(updated));
        if (!removed.empty()) changes.removed.emplace_back(node.id, std::move(removed));
        // A fill row keeps the children it has; fill() compares them with new ones when the row is
        // next shown.
        if (!node.row.fill) refill(node.children, children, changes);
    }
}

void DBusMenu::Impl::announce(const Changes& changes) {
    // Setting equal rows again therefore sends no signal.
    if (changes.updated.empty() && changes.removed.empty()) return;
    GVariantBuilder updated;
    g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
    for (const auto& [id, props] : changes.updated) {
        g_variant_builder_add(&updated, "(i@a{sv})", id, dictionary(props, {}));
    }
    GVariantBuilder removed;
    g_variant_builder_init(&removed, G_VARIANT_TYPE("a(ias)"));
    for (const auto& [id, names] : changes.removed) {
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
        for (const std::string& name : names) g_variant_builder_add(&list, "s", name.c_str());
        g_variant_builder_add(&removed, "(ias)", id, &list);
    }
    vellquin_dbus_dbusmenu_emit_items_properties_updated(skeleton.get(), g_variant_builder_end(&updated),
                                                         g_variant_builder_end(&removed));
}

void DBusMenu::Impl::hostCalls() {
    read = true;
    // Later calls return here, as the callback is taken out of pending before it runs. Making the
    // rows raises a new menu's revision from 1 to 2.
    if (!pending) return;
    // No host holds a layout of this menu yet, so none is told of this one.
    root.children = buildAll(flatSections(std::exchange(pending, nullptr)()));
    ++revision;
}

void DBusMenu::Impl::setItems(std::vector<MenuRow> items) {
    // Rows given now win over any left for later; a pending callback would otherwise overwrite
    // them at the next host call.
    pending = nullptr;
    items = flatSections(std::move(items));
    // Keeping the nodes keeps the ids, so a host with the menu open need not read the layout
    // again. Two empty menus also match, and then nothing is sent.
    if (sameShape(root.children, items)) {
        Changes changes;
        refill(root.children, items, changes);
        announce(changes);
        return;
    }
    root.children = buildAll(std::move(items));
    ++revision;
    vellquin_dbus_dbusmenu_emit_layout_updated(skeleton.get(), revision, 0);
}

void DBusMenu::Impl::fill(Node& node) {
    std::vector<MenuRow> items = flatSections(node.row.fill());
    // A row without children goes on to the rebuild even when the callback gives no rows, so that
    // showing still raises the revision and tells the host to read the submenu.
    if (!node.children.empty() && sameShape(node.children, items)) {
        Changes changes;
        refill(node.children, items, changes);
        announce(changes);
        return;
    }
    node.children = buildAll(std::move(items));
    ++revision;
    vellquin_dbus_dbusmenu_emit_layout_updated(skeleton.get(), revision, node.id);
}

void DBusMenu::Impl::click(std::int32_t id) {
    Node* node = find(id);
    if (node == nullptr || node->id == 0) return;
    // Posted instead of run here, so the host gets its answer without waiting for the action, and
    // the action can replace the rows without pulling them from under the handler.
    if (node->row.acts()) executor.post(life, node->row.action);
}

// Like the other handlers, returns TRUE to tell GDBus that the invocation was answered, errors
// included; after FALSE the skeleton would report the method as not implemented.
gboolean DBusMenu::Impl::handleGetLayout(VellquinDBusDbusmenu* object, GDBusMethodInvocation* invocation,
                                         gint parentId, gint depth, const gchar* const* names, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    impl->hostCalls();
    Node* parent = impl->find(parentId);
    if (parent == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "No menu item with id %d", parentId);
        return TRUE;
    }
    vellquin_dbus_dbusmenu_complete_get_layout(object, invocation, impl->revision,
                                               layoutOf(*parent, depth, nameFilter(names)));
    return TRUE;
}

gboolean DBusMenu::Impl::handleGetGroupProperties(VellquinDBusDbusmenu* object, GDBusMethodInvocation* invocation,
                                                  GVariant* ids, const gchar* const* names, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    impl->hostCalls();
    const NameFilter filter = nameFilter(names);
    GVariantBuilder result;
    g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
    auto add = [&](const Node& node) {
        g_variant_builder_add(&result, "(i@a{sv})", node.id, dictionary(propertiesOf(node), filter));
    };
    if (g_variant_n_children(ids) == 0) {
        // No ids asks for every row.
        auto walk = [&](auto& self, const Node& node) -> void {
            add(node);
            for (const Node& child : node.children) self(self, child);
        };
        walk(walk, impl->root);
    } else {
        GVariantIter iter;
        g_variant_iter_init(&iter, ids);
        gint32 id = 0;
        while (g_variant_iter_next(&iter, "i", &id)) {
            // Ids without a node are left out of the answer with no error, so one stale id does
            // not fail the whole request.
            if (const Node* node = impl->find(id)) add(*node);
        }
    }
    vellquin_dbus_dbusmenu_complete_get_group_properties(object, invocation, g_variant_builder_end(&result));
    return TRUE;
}

gboolean DBusMenu::Impl::handleGetProperty(VellquinDBusDbusmenu* object, GDBusMethodInvocation* invocation, gint id,
                                           const gchar* name, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    impl->hostCalls();
    const Node* node = impl->find(id);
    if (node == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "No menu item with id %d", id);
        return TRUE;
    }
    const Properties props = propertiesOf(*node);
    // found points into props or, when the row leaves the property out, into defaults(), so each
    // test uses the end of the map just searched. "label" on a separator gives "", while a name in
    // neither map is an error.
    auto found = props.find(name);
    if (found == props.end()) {
        found = defaults().find(name);
        if (found == defaults().end()) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  "No property %s on menu item %d", name, id);
            return TRUE;
        }
    }
    vellquin_dbus_dbusmenu_complete_get_property(
        object, invocation, g_variant_new_variant(const_cast<GVariant*>(found->second.gobj())));
    return TRUE;
}

gboolean DBusMenu::Impl::handleEvent(VellquinDBusDbusmenu* object, GDBusMethodInvocation* invocation, gint id,
                                     const gchar* eventId, GVariant*, guint, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    impl->hostCalls();
    if (impl->find(id) == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "No menu item with id %d", id);
        return TRUE;
    }
    // Other events on a known row are acknowledged and change nothing.
    if (g_strcmp0(eventId, "clicked") == 0) impl->click(id);
    vellquin_dbus_dbusmenu_complete_event(object, invocation);
    return TRUE;
}

gboolean DBusMenu::Impl::handleEventGroup(VellquinDBusDbusmenu* object, GDBusMethodInvocation* invocation,
                                          GVariant* events, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    impl->hostCalls();
    // The predicate tells the reader which rows exist. When none does the call fails; otherwise
    // the unknown ids go back in the reply and the clicks are carried out.
    const DBusMenuEvents::Group group =
        DBusMenuEvents::read(events, [impl](std::int32_t id) { return impl->find(id) != nullptr; });
    if (group.noneExist()) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "None of the menu items exists");
        return TRUE;
    }
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    for (std::int32_t id : group.unknown) g_variant_builder_add(&errors, "i", id);
    for (std::int32_t target : group.clicked) impl->click(target);
    vellquin_dbus_dbusmenu_complete_event_group(object, invocation, g_variant_builder_end(&errors));
    return TRUE;
}

gboolean DBusMenu::Impl::handleAboutToShow(VellquinDBusDbusmenu* object, GDBusMethodInvocation* invocation, gint id,
                                           gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    impl->hostCalls();
    if (impl->find(id) == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "No menu item with id %d", id);
        return TRUE;
    }
    // Taken after hostCalls, whose own increment must not count as a change. If the owner's
    // callback or fill rebuilds nodes, say from revision 5 to 6, the answer is true; changes made
    // in place leave it at 5 and answer false, having gone out as a signal.
    const std::uint32_t before = impl->revision;
    if (impl->owner.onAboutToShow) impl->owner.onAboutToShow();
    // The owner may have replaced the rows: the id is looked up again.
    if (Node* node = impl->find(id); node && node->row.fill) impl->fill(*node);
    vellquin_dbus_dbusmenu_complete_about_to_show(object, invocation, impl->revision != before);
    return TRUE;
}

gboolean DBusMenu::Impl::handleAboutToShowGroup(VellquinDBusDbusmenu* object, GDBusMethodInvocation* invocation,
                                                GVariant* ids, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    impl->hostCalls();
    std::vector<std::int32_t> known;
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    GVariantIter iter;
    g_variant_iter_init(&iter, ids);
    gint32 id = 0;
    while (g_variant_iter_next(&iter, "i", &id)) {
        if (impl->find(id) != nullptr) {
            known.push_back(id);
        } else {
            g_variant_builder_add(&errors, "i", id);
        }
    }
    const std::uint32_t before = impl->revision;
    // Called once for the whole group, not per id, and not at all when no id is known.
    if (!known.empty() && impl->owner.onAboutToShow) impl->owner.onAboutToShow();
    for (std::int32_t target : known) {
        // Looked up one at a time, because the owner's callback or an earlier fill may have
        // replaced the node.
        if (Node* node = impl->find(target); node && node->row.fill) impl->fill(*node);
    }
    GVariantBuilder updates;
    g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
    // The revision covers the whole menu, so a rebuild anywhere reports each known id, even one
    // whose own submenu stayed the same.
    if (impl->revision != before) {
        for (std::int32_t target : known) g_variant_builder_add(&updates, "i", target);
    }
    vellquin_dbus_dbusmenu_complete_about_to_show_group(object, invocation, g_variant_builder_end(&updates),
                                                        g_variant_builder_end(&errors));
    return TRUE;
}

// Impl keeps a reference to this object, so the menu must stay at one address for its life.
DBusMenu::DBusMenu(Executor& executor) : impl_(std::make_unique<Impl>(*this, executor)) {}

DBusMenu::~DBusMenu() = default;

void DBusMenu::setItems(std::vector<MenuRow> items) { impl_->setItems(std::move(items)); }

void DBusMenu::setItemsLater(std::function<std::vector<MenuRow>()> make) {
    // A host that has called may hold a layout, so it must hear of the new rows now, through
    // setItems.
    if (impl_->read) {
        impl_->setItems(make ? make() : std::vector<MenuRow>{});
        return;
    }
    // A null make becomes a callback giving no rows. Left null, pending would mean nothing to do,
    // and rows set earlier would stay.
    impl_->pending = make ? std::move(make) : [] { return std::vector<MenuRow>{}; };
}

bool DBusMenu::wasRead() const { return impl_->read; }

std::uint32_t DBusMenu::revision() const { return impl_->revision; }

bool DBusMenu::exportOn(GDBusConnection* connection, const std::string& objectPath, std::string* error) {
    // The menu is on one path at a time: an earlier export ends first, and stays ended if the new
    // one fails.
    unexport();
    GError* raw = nullptr;
    if (!g_dbus_interface_skeleton_export(G_DBUS_INTERFACE_SKELETON(impl_->skeleton.get()), connection,
                                          objectPath.c_str(), &raw)) {
        GErrorPtr failure(raw);
        if (error) *error = failure->message;
        return false;
    }
    impl_->exported = true;
    return true;
}

void DBusMenu::unexport() {
    // GLib expects the skeleton to be exported when it is taken off, so the flag turns a repeated
    // call into nothing.
    if (!impl_->exported) return;
    g_dbus_interface_skeleton_unexport(G_DBUS_INTERFACE_SKELETON(impl_->skeleton.get()));
    impl_->exported = false;
}

bool DBusMenu::isExported() const { return impl_->exported; }

} // namespace vellquin
