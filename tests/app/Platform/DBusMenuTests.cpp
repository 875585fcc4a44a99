/*
 * Tests the menu an application offers over D-Bus by talking to it as a host would. Rows go in
 * through setItems or setItemsLater on one bus connection, and a second connection calls the
 * com.canonical.dbusmenu methods and records the signals. Layouts are turned into one line of
 * text, so a single comparison covers revision, ids, properties and nesting. Two rules run through
 * the tests: a change that keeps the menu's shape keeps its ids and revision, while a new shape
 * raises the revision and gives out ids not used before.
 */
#include "Platform/DBusMenu.hpp"
#include "Platform/MainLoopExecutor.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// A layout node as one line: id{name=value,...}[children].
std::string describe(GVariant* node) {
    gint32 id = 0;
    GVariant* props = nullptr;
    GVariant* children = nullptr;
    // The @ in the format hands over both containers as whole variants with a reference each,
    // which the two unrefs at the end give back.
    g_variant_get(node, "(i@a{sv}@av)", &id, &props, &children);
    std::string out = std::to_string(id) + "{";
    GVariantIter iter;
    g_variant_iter_init(&iter, props);
    const gchar* name = nullptr;
    GVariant* value = nullptr;
    bool first = true;
    // The loop releases each value before fetching the next and name is only borrowed, so neither
    // is freed here; leaving the loop early would leak the current value. Properties are printed
    // in the order they were sent, so the expected texts fix that order too.
    while (g_variant_iter_loop(&iter, "{&sv}", &name, &value)) {
        gchar* printed = g_variant_print(value, FALSE);
        out += std::string(first ? "" : ",") + name + "=" + printed;
        g_free(printed);
        first = false;
    }
    out += "}";
    if (g_variant_n_children(children) > 0) {
        out += "[";
        for (gsize i = 0; i < g_variant_n_children(children); ++i) {
            // A child sits inside a variant of its own, because the children are an array of
            // variants, and has to be unwrapped before the recursion can read it as a node.
            GVariant* boxed = g_variant_get_child_value(children, i);
            GVariant* child = g_variant_get_variant(boxed);
            out += (i ? " " : "") + describe(child);
            g_variant_unref(child);
            g_variant_unref(boxed);
        }
        out += "]";
    }
    g_variant_unref(props);
    g_variant_unref(children);
    return out;
}

// Builds a string array as a floating reference, which the g_variant_new call it is passed to
// takes over. The type is set before the first element, so an empty list still gives a valid
// array.
GVariant* names(const std::vector<const char*>& list) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const char* name : list) g_variant_builder_add(&builder, "s", name);
    return g_variant_builder_end(&builder);
}

GVariant* ids(const std::vector<gint32>& list) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("ai"));
    for (gint32 id : list) g_variant_builder_add(&builder, "i", id);
    return g_variant_builder_end(&builder);
}

// Plays both sides of the protocol in one process: app exports the menu and host calls it. The
// order of the members matters, since executor has to exist before menu is built on it and has to
// outlive it.
class DBusMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app && host) << "no session bus: run under dbus-run-session";
        ASSERT_TRUE(menu.exportOn(app.get(), "/MenuBar"));
        // The host addresses the app by its unique bus name, so the tests need not own a
        // well-known name.
        appName = g_dbus_connection_get_unique_name(app.get());
    }

    Reply menuCall(const char* method, GVariant* parameters) {
        return call(host.get(), appName, "/MenuBar", "com.canonical.dbusmenu", method, parameters);
    }
    // "revision: layout" of GetLayout.
    std::string layout(gint32 parent = 0, gint32 depth = -1, const std::vector<const char*>& properties = {}) {
        // The defaults ask for everything: parent 0 is the root, depth -1 sets no limit and an
        // empty name list selects all properties.
        Reply reply = menuCall("GetLayout", g_variant_new("(ii@as)", parent, depth, names(properties)));
        if (!reply.error.empty()) return "error: " + reply.error;
        guint32 revision = 0;
        GVariant* node = nullptr;
        g_variant_get(reply.value.gobj(), "(u@(ia{sv}av))", &revision, &node);
        std::string out = std::to_string(revision) + ": " + describe(node);
        g_variant_unref(node);
        return out;
    }
    // Signals from now on: what the menu sent before is out of the way first.
    std::unique_ptr<SignalRecorder> recordSignals() {
        g_dbus_connection_flush_sync(app.get(), nullptr, nullptr);
        return std::make_unique<SignalRecorder>(host.get(), appName, "com.canonical.dbusmenu");
    }
    // "ok" means only that the call was answered without an error. Whether an action ran shows in
    // clicks.
    std::string event(gint32 id, const char* eventId) {
        Reply reply = menuCall("Event", g_variant_new("(isvu)", id, eventId, g_variant_new_int32(0), 0u));
        return reply.error.empty() ? "ok" : reply.error;
    }

    Connection app = newBusConnection();
    Connection host = newBusConnection();
    std::string appName;
    MainLoopExecutor executor;
    DBusMenu menu{executor};
    std::vector<std::string> clicks;

    MenuRow recorded(const std::string& label) {
        // The label is captured by value, so the action can still record it after the argument is
        // gone.
        return MenuRow::item(label, [this, label] { clicks.push_back(label); });
    }
};

// Open (with what only the app's own popup menu shows), a disabled row, a
// toggle, a section with its own toggle, a separator, a submenu with a
// section, a row with an icon and a label with an underscore.
std::vector<MenuRow> sampleMenu(const std::function<MenuRow(const std::string&)>& row) {
    // In a fresh menu these rows get their ids in reading order: Open 1, Gone 2, Pinned 3, Places
    // 4, Home 5, the separator 6, More 7, Deep 8, Nested 9, Deeper 10 and my_site 11. A section
    // takes an id like a row, but its rows follow beside it instead of below it.
    std::vector<MenuRow> items;
    MenuRow open = row("Open");
    open.keyEquivalent = "1";
    open.toolTip = [] { return std::string("Opens in a panel"); };
    open.context = [] { return std::vector<MenuRow>{MenuRow::item("Edit Shortcut…")}; };
    open.dividerOpacity = 0.5;
    items.push_back(open);
    MenuRow disabled = row("Gone");
    disabled.isEnabled = false;
    items.push_back(disabled);
    MenuRow pinned = row("Pinned");
    pinned.isOn = true;
    items.push_back(pinned);
    // A heading shows its title alone and does nothing.
    MenuRow places = MenuRow::section("Places", {row("Home")});
    // A row whose isOn is set to false is still a toggle and sends toggle-state 0. A row that
    // leaves isOn unset sends no toggle properties.
    places.children[0].isOn = false;
    // The check mark, action and image given to this heading must all be ignored; the host sees
    // just its label and enabled=false.
    places.isOn = true;
    places.action = row("Places").action;
    places.image = {0x89, 0x50};
    items.push_back(places);
    items.push_back(MenuRow::separator());
    items.push_back(MenuRow::submenu("More", {row("Deep"), MenuRow::section("Nested", {row("Deeper")})}));
    MenuRow icon = row("my_site");
    icon.image = {0x89, 0x50};
    items.push_back(icon);
    return items;
}

} // namespace

TEST_F(DBusMenuTest, LayoutCarriesEveryRowWithItsNonDefaultProperties) {
    EXPECT_EQ(layout(), "1: 0{children-display='submenu'}");
    menu.setItems(sampleMenu([this](const std::string& label) { return recorded(label); }));
    // Values equal to the protocol's default are left out, so an enabled row does not say so. The
    // underscore in my_site is doubled because a single one would mark the next letter as an
    // access key.
    EXPECT_EQ(layout(), "2: 0{children-display='submenu'}["
                        "1{label='Open'} "
                        "2{enabled=false,label='Gone'} "
                        "3{label='Pinned',toggle-state=1,toggle-type='checkmark'} "
                        "4{enabled=false,label='Places'} "
                        "5{label='Home',toggle-state=0,toggle-type='checkmark'} "
                        "6{type='separator'} "
                        "7{children-display='submenu',label='More'}"
                        "[8{label='Deep'} 9{enabled=false,label='Nested'} 10{label='Deeper'}] "
                        "11{icon-data=[0x89, 0x50],label='my__site'}]");
}

TEST_F(DBusMenuTest, LayoutHonoursParentDepthAndPropertyNames) {
    menu.setItems(sampleMenu([this](const std::string& label) { return recorded(label); }));
    struct Row {
        const char* name;
        gint32 parent;
        gint32 depth;
        std::vector<const char*> properties;
        std::string expected;
    };
    // Depth 0 returns the node without children and depth 1 adds its direct children. A name list
    // filters the properties but not the nodes: row 9 loses its enabled=false, and rows with
    // nothing left still appear as empty braces.
    const Row rows[] = {
        {"a submenu alone", 7, 0, {}, "2: 7{children-display='submenu',label='More'}"},
        {"one level, labels only", 7, 1, {"label"},
         "2: 7{label='More'}[8{label='Deep'} 9{label='Nested'} 10{label='Deeper'}]"},
        {"the root one level deep keeps no grandchildren", 0, 1, {"children-display"},
         "2: 0{children-display='submenu'}[1{} 2{} 3{} 4{} 5{} 6{} 7{children-display='submenu'} 11{}]"},
        {"an unknown parent", 99, -1, {}, "error: No menu item with id 99"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(layout(row.parent, row.depth, row.properties), row.expected);
    }
}

TEST_F(DBusMenuTest, ClicksReachOnlyEnabledActionRows) {
    menu.setItems(sampleMenu([this](const std::string& label) { return recorded(label); }));
    struct Row {
        const char* name;
        gint32 id;
        const char* eventId;
        std::string reply;
    };
    // A known id is answered without an error even when the row does nothing; only an unknown id
    // fails the call.
    const Row rows[] = {
        {"an action", 1, "clicked", "ok"},
        {"a disabled row", 2, "clicked", "ok"},
        {"a toggle", 3, "clicked", "ok"},
        {"hovering is no click", 1, "hovered", "ok"},
        {"a submenu", 7, "clicked", "ok"},
        {"a section's heading", 4, "clicked", "ok"},
        {"a row inside a submenu", 8, "clicked", "ok"},
        {"an unknown row", 42, "clicked", "No menu item with id 42"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(event(row.id, row.eventId), row.reply);
    }
    // Actions may run after the reply, so the main loop is turned until three have arrived. They
    // come from ids 1, 3 and 8, and comparing the whole list also catches a click that reached a
    // disabled row, a submenu or a heading.
    ASSERT_TRUE(iterateUntil([&] { return clicks.size() >= 3; }));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Open", "Pinned", "Deep"}));
}

TEST_F(DBusMenuTest, EventGroupReportsUnknownIdsAndFailsWhenAllAreUnknown) {
    menu.setItems(sampleMenu([this](const std::string& label) { return recorded(label); }));
    auto group = [](const std::vector<gint32>& targets) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a(isvu)"));
        for (gint32 id : targets) g_variant_builder_add(&builder, "(isvu)", id, "clicked", g_variant_new_int32(0), 0u);
        return g_variant_new("(@a(isvu))", g_variant_builder_end(&builder));
    };
    // Ids 1 and 11 still act although 77 is unknown; the reply names only the ids that were not
    // found. When no id is known the whole call fails instead.
    Reply mixed = menuCall("EventGroup", group({1, 77, 11}));
    EXPECT_EQ(print(mixed.value), "([77],)");
    Reply unknown = menuCall("EventGroup", group({77, 78}));
    EXPECT_EQ(unknown.error, "None of the menu items exists");
    ASSERT_TRUE(iterateUntil([&] { return clicks.size() >= 2; }));
    // The action records the plain label, since the underscore is doubled only in what is sent to
    // the host.
    EXPECT_EQ(clicks, (std::vector<std::string>{"Open", "my_site"}));
}

// The menus the feature code describes: sections (an empty one too) are
// headings over their rows at every depth, a submenu may show a check mark,
// and rows without an action, disabled ones and headings do nothing.
TEST_F(DBusMenuTest, SectionsAreHeadingsOverTheirRowsAtEveryDepth) {
    MenuRow home = MenuRow::submenu("Home", {MenuRow::section("Inside", {recorded("Deep")})});
    home.isOn = true;
    MenuRow keyed = recorded("Keyed");
    keyed.image = {1, 2, 3};
    keyed.keyEquivalent = "1";
    MenuRow filesOff = recorded("Files");
    filesOff.isOn = false;
    MenuRow heading = MenuRow::section("Open In", {filesOff});
    heading.action = recorded("Open In").action;
    // An empty section still takes an id, 3 here, and the rows inside the submenu are counted
    // before the row after it. Home therefore is 5, its contents are 6 and 7, and Keyed is 8.
    menu.setItems({heading, MenuRow::section("Empty", {}), MenuRow::separator(), home, keyed,
                   MenuRow::disabled("No shortcuts yet"), MenuRow::item("Plain")});
    EXPECT_EQ(layout(), "2: 0{children-display='submenu'}["
                        "1{enabled=false,label='Open In'} "
                        "2{label='Files',toggle-state=0,toggle-type='checkmark'} "
                        "3{enabled=false,label='Empty'} "
                        "4{type='separator'} "
                        "5{children-display='submenu',label='Home',toggle-state=1,toggle-type='checkmark'}"
                        "[6{enabled=false,label='Inside'} 7{label='Deep'}] "
                        "8{icon-data=[0x01, 0x02, 0x03],label='Keyed'} "
                        "9{enabled=false,label='No shortcuts yet'} "
                        "10{label='Plain'}]");
    // All ten rows accept the click, but only 2, 7 and 8 are enabled rows with an action. The
    // action set on the heading, row 1, must not run.
    for (gint32 id = 1; id <= 10; ++id) EXPECT_EQ(event(id, "clicked"), "ok") << id;
    ASSERT_TRUE(iterateUntil([&] { return clicks.size() >= 3; }));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Files", "Deep", "Keyed"}));
    menu.setItems({});
    EXPECT_EQ(layout(), "3: 0{children-display='submenu'}");
}

TEST_F(DBusMenuTest, SameShapeSendsChangedPropertiesAndKeepsIds) {
    menu.setItems(sampleMenu([this](const std::string& label) { return recorded(label); }));
    auto recorder = recordSignals();
    // Reading the layout here fixes the starting point at revision 2, with the host having seen
    // these rows.
    ASSERT_EQ(layout().substr(0, 2), "2:");

    auto changed = sampleMenu([this](const std::string& label) { return recorded(label); });
    changed[0] = recorded("Open Now");
    // True is the default for enabled, so the property is not sent with a new value but listed
    // among the removed ones, as (2, ['enabled']). Pinned, whose isOn turns false, stays a toggle
    // and sends only its new toggle-state.
    changed[1].isEnabled = true;
    changed[2].isOn = false;
    menu.setItems(std::move(changed));
    ASSERT_TRUE(iterateUntil([&] { return !recorder->signals.empty(); }));
    EXPECT_EQ(recorder->signals,
              (std::vector<std::string>{"ItemsPropertiesUpdated ([(1, {'label': <'Open Now'>}), "
                                        "(3, {'toggle-state': <0>})], [(2, ['enabled'])])"}));
    EXPECT_EQ(menu.revision(), 2u);
    // The id is the old one but the action is the new one, so a change of properties must also
    // replace what a click runs.
    EXPECT_EQ(event(1, "clicked"), "ok");
    ASSERT_TRUE(iterateUntil([&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Open Now"}));
}

TEST_F(DBusMenuTest, NewShapeSendsNewRevisionWithFreshIds) {
    menu.setItems({recorded("A"), recorded("B")});
    auto recorder = recordSignals();
    ASSERT_EQ(layout(), "2: 0{children-display='submenu'}[1{label='A'} 2{label='B'}]");

    // B had id 2 but comes back as 3: with one row fewer the shape is new, and ids go on counting
    // instead of being reused. The signal carries the new revision 3 and the parent 0, meaning the
    // whole menu.
    menu.setItems({recorded("B")});
    ASSERT_TRUE(iterateUntil([&] { return !recorder->signals.empty(); }));
    EXPECT_EQ(recorder->signals, (std::vector<std::string>{"LayoutUpdated (3, 0)"}));
    EXPECT_EQ(layout(), "3: 0{children-display='submenu'}[3{label='B'}]");
    // A host still holding the old menu reaches nothing.
    EXPECT_EQ(event(1, "clicked"), "No menu item with id 1");
    EXPECT_EQ(event(2, "clicked"), "No menu item with id 2");
}

TEST_F(DBusMenuTest, AboutToShowLetsTheOwnerRefresh) {
    menu.setItems({recorded("A")});
    int calls = 0;
    std::vector<MenuRow> next = {recorded("A")};
    // next is captured by reference, so each row below decides what the owner supplies. The items
    // are replaced while the host's call is being answered, and the reply tells whether the layout
    // changed through it.
    menu.onAboutToShow = [&] {
        ++calls;
        menu.setItems(next);
    };
    struct Row {
        const char* name;
        std::vector<MenuRow> next;
        gint32 id;
        std::string reply;
    };
    // The rows build on each other. The second grows the menu from one row to two, which is a new
    // layout; the third keeps two rows and changes only a label, so the host need not fetch the
    // layout again.
    const Row rows[] = {
        {"nothing new", {recorded("A")}, 0, "(false,)"},
        {"a new row", {recorded("A"), recorded("B")}, 0, "(true,)"},
        {"a changed label only", {recorded("A"), recorded("C")}, 0, "(false,)"},
        {"an unknown id", {recorded("A")}, 12, "No menu item with id 12"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        next = row.next;
        Reply reply = menuCall("AboutToShow", g_variant_new("(i)", row.id));
        EXPECT_EQ(reply.error.empty() ? print(reply.value) : reply.error, row.reply);
    }
    // The unknown id is turned down before the owner is asked, so four calls make three refreshes.
    EXPECT_EQ(calls, 3);

    // The menu still holds A and C, because the unknown id left it alone, so D alone is a new
    // shape and 0 is reported as needing an update. The second group call finds D already there
    // and reports nothing.
    next = {recorded("D")};
    Reply group = menuCall("AboutToShowGroup", g_variant_new("(@ai)", ids({0, 50})));
    EXPECT_EQ(print(group.value), "([0], [50])");
    group = menuCall("AboutToShowGroup", g_variant_new("(@ai)", ids({0})));
    EXPECT_EQ(print(group.value), "([], [])");
}

TEST_F(DBusMenuTest, RowsLeftForTheHostAreMadeOnItsFirstCall) {
    int made = 0;
    auto rows = [&](std::vector<std::string> labels) {
        // The labels are copied into the inner function because the menu may call it long after
        // the outer one has returned, while made is shared so that every call is counted.
        return [&made, labels, this] {
            ++made;
            std::vector<MenuRow> items;
            for (const std::string& label : labels) items.push_back(recorded(label));
            return items;
        };
    };
    auto recorder = recordSignals();
    menu.setItemsLater(rows({"A"}));
    // Replaces the first function before it was ever called. The revision goes from 1 to 2 when
    // the host reads, not once for each call of setItemsLater.
    menu.setItemsLater(rows({"B", "C"}));
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(menu.wasRead());

    // The host gets the latest rows, made once, and no signal for them.
    EXPECT_EQ(layout(), "2: 0{children-display='submenu'}[1{label='B'} 2{label='C'}]");
    EXPECT_EQ(layout(), "2: 0{children-display='submenu'}[1{label='B'} 2{label='C'}]");
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(menu.wasRead());

    // Once read, rows are made at once and the host is told.
    menu.setItemsLater(rows({"D"}));
    // No call from the host lies between these two lines, so the count shows that the rows were
    // made inside setItemsLater.
    EXPECT_EQ(made, 2);
    ASSERT_TRUE(iterateUntil([&] { return !recorder->signals.empty(); }));
    EXPECT_EQ(recorder->signals, (std::vector<std::string>{"LayoutUpdated (3, 0)"}));
    EXPECT_EQ(event(3, "clicked"), "ok");
    ASSERT_TRUE(iterateUntil([&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks, (std::vector<std::string>{"D"}));
}

TEST_F(DBusMenuTest, AnyFirstCallMakesTheRowsLeftForTheHost) {
    struct Row {
        const char* name;
        const char* method;
        // A function instead of a finished variant, so that the arguments are built when their row
        // runs and the call can take over the floating reference.
        GVariant* (*parameters)();
    };
    // GetProperty and Event ask for id 1, which exists only after the rows have been made. They
    // would be answered with an error if the rows came too late.
    const Row rows[] = {
        {"GetLayout", "GetLayout", [] { return g_variant_new("(ii@as)", 0, -1, names({})); }},
        {"GetGroupProperties", "GetGroupProperties", [] { return g_variant_new("(@ai@as)", ids({}), names({})); }},
        {"GetProperty", "GetProperty", [] { return g_variant_new("(is)", 1, "label"); }},
        {"Event", "Event", [] { return g_variant_new("(isvu)", 1, "hovered", g_variant_new_int32(0), 0u); }},
        {"AboutToShow", "AboutToShow", [] { return g_variant_new("(i)", 0); }},
        {"AboutToShowGroup", "AboutToShowGroup", [] { return g_variant_new("(@ai)", ids({0})); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new menu for each row, since only the first call to a menu is of interest. It goes
        // away at the end of the pass and has to release /Fresh, or the next export would fail.
        DBusMenu fresh(executor);
        ASSERT_TRUE(fresh.exportOn(app.get(), "/Fresh"));
        int made = 0;
        fresh.setItemsLater([&] {
            ++made;
            return std::vector<MenuRow>{recorded("A")};
        });
        Reply reply = call(host.get(), appName, "/Fresh", "com.canonical.dbusmenu", row.method, row.parameters());
        EXPECT_EQ(reply.error, "");
        EXPECT_EQ(made, 1);
    }
}

TEST_F(DBusMenuTest, PropertiesOfRowsAndOfTheMenu) {
    menu.setItems(sampleMenu([this](const std::string& label) { return recorded(label); }));
    // The unknown id 99 is left out of the answer without an error, and so is each asked-for
    // property that has its default, such as the type of row 2.
    Reply some = menuCall("GetGroupProperties", g_variant_new("(@ai@as)", ids({2, 6, 99}), names({"label", "type"})));
    EXPECT_EQ(print(some.value), "([(2, {'label': <'Gone'>}), (6, {'type': <'separator'>})],)");
    // An empty id list stands for every node, the root included. Rows without the property are
    // listed with an empty set.
    Reply all = menuCall("GetGroupProperties", g_variant_new("(@ai@as)", ids({}), names({"enabled"})));
    EXPECT_EQ(print(all.value), "([(0, {}), (1, {}), (2, {'enabled': <false>}), (3, {}), (4, {'enabled': <false>}), "
                                "(5, {}), (6, {}), (7, {}), (8, {}), (9, {'enabled': <false>}), (10, {}), (11, {})],)");

    struct Row {
        const char* name;
        gint32 id;
        const char* property;
        std::string expected;
    };
    // Asked for singly, a property at its default is answered with that default, where the group
    // call leaves it out. A name the protocol does not know is an error.
    const Row rows[] = {
        {"a set label", 1, "label", "(<'Open'>,)"},
        {"enabled by default", 1, "enabled", "(<true>,)"},
        {"a standard row by default", 1, "type", "(<'standard'>,)"},
        {"an unknown property", 1, "colour", "No property colour on menu item 1"},
        {"an unknown row", 31, "label", "No menu item with id 31"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Reply reply = menuCall("GetProperty", g_variant_new("(is)", row.id, row.property));
        EXPECT_EQ(reply.error.empty() ? print(reply.value) : reply.error, row.expected);
    }

    EXPECT_EQ(print(property(host.get(), appName, "/MenuBar", "com.canonical.dbusmenu", "Version")), "3");
    EXPECT_EQ(print(property(host.get(), appName, "/MenuBar", "com.canonical.dbusmenu", "TextDirection")), "'ltr'");
    EXPECT_EQ(print(property(host.get(), appName, "/MenuBar", "com.canonical.dbusmenu", "Status")), "'normal'");
}

TEST_F(DBusMenuTest, AClickMayReplaceTheMenu) {
    menu.setItems({MenuRow::item("Reset", [this] {
        // setItems removes the very row whose action is running. The next statement still uses the
        // captured this, so the menu has to keep the action alive until it returns.
        menu.setItems({recorded("Fresh"), recorded("Second")});
        clicks.push_back("Reset");
    })});
    EXPECT_EQ(event(1, "clicked"), "ok");
    ASSERT_TRUE(iterateUntil([&] { return !clicks.empty(); }));
    EXPECT_EQ(layout(), "3: 0{children-display='submenu'}[2{label='Fresh'} 3{label='Second'}]");
}

TEST_F(DBusMenuTest, ASubmenuFilledWhenAHostIsAboutToShowIt) {
    int fills = 0;
    std::vector<MenuRow> contents = {recorded("Mail")};
    // Makes a submenu that starts empty and gets its rows from fill. Both fills and contents are
    // captured by reference, so the test can change what the next filling returns. The label is
    // Work whatever the key is.
    auto lazy = [&](const std::string& key) {
        MenuRow row = MenuRow::submenu("Work", {});
        row.fill = [&] {
            ++fills;
            return contents;
        };
        row.fillKey = key;
        return row;
    };
    menu.setItems({lazy("work"), recorded("Quit")});
    EXPECT_EQ(layout(), "2: 0{children-display='submenu'}[1{children-display='submenu',label='Work'} 2{label='Quit'}]");
    // Reading the layout does not fill a submenu; that waits until the host says it is about to
    // show it.
    EXPECT_EQ(fills, 0);
    // Not a row that acts.
    EXPECT_EQ(event(1, "clicked"), "ok");

    auto recorder = recordSignals();
    // The filling adds a row with id 3 and raises the revision to 3. The signal names parent 1, so
    // the host needs to fetch only this submenu again.
    EXPECT_EQ(print(menuCall("AboutToShow", g_variant_new("(i)", 1)).value), "(true,)");
    EXPECT_EQ(layout(1), "3: 1{children-display='submenu',label='Work'}[3{label='Mail'}]");
    ASSERT_TRUE(iterateUntil([&] { return !recorder->signals.empty(); }));
    EXPECT_EQ(recorder->signals, (std::vector<std::string>{"LayoutUpdated (3, 1)"}));

    // Made again on every showing; only a new shape is a new layout.
    struct Row {
        const char* name;
        std::vector<MenuRow> contents;
        const char* method;
        std::string reply;
        std::string layout;
    };
    // A new label keeps id 3 and revision 3, though the host reads Post afterwards. A second row
    // changes the shape, so the revision becomes 4 and both rows get new ids, 4 and 5.
    const Row rows[] = {
        {"the same rows", {recorded("Mail")}, "AboutToShow", "(false,)",
         "3: 1{children-display='submenu',label='Work'}[3{label='Mail'}]"},
        {"a changed label", {recorded("Post")}, "AboutToShow", "(false,)",
         "3: 1{children-display='submenu',label='Work'}[3{label='Post'}]"},
        {"another row, asked for in a group", {recorded("Post"), recorded("Chat")}, "AboutToShowGroup", "([1], [])",
         "4: 1{children-display='submenu',label='Work'}[4{label='Post'} 5{label='Chat'}]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        contents = row.contents;
        GVariant* arguments = std::string(row.method) == "AboutToShow" ? g_variant_new("(i)", 1)
                                                                        : g_variant_new("(@ai)", ids({1}));
        EXPECT_EQ(print(menuCall(row.method, arguments).value), row.reply);
        EXPECT_EQ(layout(1), row.layout);
    }
    // One filling before the loop and one for each of its three rows.
    EXPECT_EQ(fills, 4);

    // Given again under the same key the row keeps what it holds; under
    // another it starts empty.
    menu.setItems({lazy("work"), recorded("Quit")});
    EXPECT_EQ(layout(), "4: 0{children-display='submenu'}[1{children-display='submenu',label='Work'}"
                        "[4{label='Post'} 5{label='Chat'}] 2{label='Quit'}]");
    // Only the key differs here, yet the row counts as another one: it loses its contents, the
    // revision becomes 5 and both top rows get new ids. fill is not called for it until it is
    // about to be shown.
    menu.setItems({lazy("home"), recorded("Quit")});
    EXPECT_EQ(layout(), "5: 0{children-display='submenu'}[6{children-display='submenu',label='Work'} 7{label='Quit'}]");
    EXPECT_EQ(fills, 4);

    // Quit must answer to its new id, 7, after the replacement.
    EXPECT_EQ(event(7, "clicked"), "ok");
    ASSERT_TRUE(iterateUntil([&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Quit"}));
}
