// The root's side of a shortcut's context menu: what the context holds for
// a shortcut of the showing bar and of another bar, and where its callbacks
// lead.

#include "Features/MenuBar/ShortcutMenuContextBuilder.hpp"
#include "Storage/LibraryStore.hpp"
#include "support/ManualExecutor.hpp"

#include "kit/Library/TreeHelpers.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Works on its own copy, so the shortcut passed in keeps its mode. The URL target is dereferenced
// unchecked: pass only shortcuts that have one.
Shortcut withMode(Shortcut shortcut, OpenMode mode) {
    shortcut.target.urlTarget()->openMode = mode;
    return shortcut;
}

// A link with an app's own scheme is still a URL target, which makes it the case that tells "has a
// URL" apart from "has browsing" in the field table.
Shortcut linkIntoApp(const std::string& name) {
    URLTarget link{.url = *URL::parse("slack://channel?team=T1&id=C1")};
    return Shortcut(ID<Shortcut>::make(), name, Target::url(link));
}

// Two bars, one showing and one named Home, each with a group whose member is reachable only
// through that group. The builder's hooks do no real work: they append a line to calls, so a test
// can compare both which hook ran and in what order.
class ShortcutMenuContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder / "Vellquin");
        store = LibraryStore::standard(SupportDirectory(folder / "Vellquin", false), executor);
        // Without a bar ID, mutate writes the showing bar. The member is not listed here because
        // it comes in with its group.
        store->mutate([&](Library& library) { library.shortcuts = {page, windowed, link, group, app}; });
        // Adding a bar must not switch to it: the tests count on the five shortcuts above staying
        // in the showing bar and on Home being the other one.
        other = *store->addBar("Home");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // half-filled Home bar.
        ASSERT_TRUE(store->mutate(other, [&](Library& library) { library.shortcuts = {away, awayGroup}; }));
        // With a session in the store, comparing the context's sessions with the store's is more
        // than comparing two empty lists.
        account = *store->addSession("Work");

        builder = ShortcutMenuContextBuilder::make(*store);
        // This answer, not the shortcut's stored open mode, stands for where the shortcut is now.
        // It decides whether opening as a popover or window means a plain open or a move.
        builder->isWindow = [&](ID<Shortcut> id) { return id == windowed.id; };
        // Only Page has a place on the screen. For the others the anchor is absent, and the
        // recorded line then has no " at" part.
        builder->anchor = [&](ID<Shortcut> id) -> ShortcutMenuContextBuilder::Anchor {
            if (id == page.id) return X11Placement::Point{40, 2};
            return std::nullopt;
        };
        builder->open = [&](const Shortcut& shortcut, ShortcutMenuContextBuilder::Anchor anchor) {
            calls.push_back("open " + shortcut.name +
                            (anchor ? " at " + std::to_string(anchor->x) + "," + std::to_string(anchor->y) : ""));
        };
        builder->moveToPanel = [&](ID<Shortcut> id) { calls.push_back("to panel " + nameOf(id)); };
        builder->moveToWindow = [&](ID<Shortcut> id) { calls.push_back("to window " + nameOf(id)); };
        builder->editShortcut = [&](ID<Shortcut> id) {
            // The active bar is read at the moment of the call, so " on Home" appears only if the
            // switch to that bar came before the edit hook.
            calls.push_back("edit " + nameOf(id) + (store->activeBarID() == other ? " on Home" : ""));
        };
    }
    // Pending writes go out while the folder they belong to still exists.
    void TearDown() override { store->flush(); }

    // Looks in the fixture's own copies and not in the store, so a shortcut already removed from
    // the library still gets its name. An ID that is none of them gives "?".
    std::string nameOf(ID<Shortcut> id) {
        for (const Shortcut& shortcut : {page, windowed, link, group, member, app, away, awayGroup, awayMember}) {
            if (shortcut.id == id) return shortcut.name;
        }
        return "?";
    }

    // Members are destroyed in reverse order, so the folder and the executor outlive the store
    // that was built on them. Keep them declared before it.
    TemporaryFolder folder;
    ManualExecutor executor;
    std::unique_ptr<LibraryStore> store;
    std::shared_ptr<ShortcutMenuContextBuilder> builder;
    std::vector<std::string> calls;

    Shortcut page = webShortcut("Page");
    Shortcut windowed = withMode(webShortcut("Windowed"), OpenMode::window);
    Shortcut link = linkIntoApp("Link");
    // Must stand before the group, whose initializer copies it: members are initialized in the
    // order of declaration. The same holds for awayMember and awayGroup.
    Shortcut member = webShortcut("Member");
    Shortcut group = groupShortcut("Group", {member});
    Shortcut app = appShortcut("App");
    Shortcut away = webShortcut("Away");
    Shortcut awayMember = appShortcut("AwayMember");
    Shortcut awayGroup = groupShortcut("AwayGroup", {awayMember});
    ID<Bar> other;
    ID<Session> account;
};

} // namespace

TEST_F(ShortcutMenuContextTest, FieldsFollowTheShortcutAndItsBar) {
    struct Row {
        std::string name;
        ID<Shortcut> id;
        std::optional<ID<Bar>> bar; // absent: the showing bar
        bool browsing;
        std::optional<ContentSize> currentSize;
        bool onOpen, onSize;
        bool isWindow, isGroupMember;
    };
    // No shortcut here sets a size of its own, so the expected sizes are these defaults: the
    // popover's for a page, the window's for one in window mode.
    const BrowsingDefaults defaults = BrowsingDefaults::standard();
    const Row rows[] = {
        {"a page of the showing bar", page.id, std::nullopt, true, defaults.popoverSize, true, true, false, false},
        {"a page opening in a window has the window's size", windowed.id, std::nullopt, true, defaults.windowSize, true,
         true, true, false},
        {"a link into an app has no browsing", link.id, std::nullopt, false, std::nullopt, false, false, false, false},
        {"a group has no browsing", group.id, std::nullopt, false, std::nullopt, false, false, false, false},
        {"a member of a group says so", member.id, std::nullopt, true, defaults.popoverSize, true, true, false, true},
        {"an app", app.id, std::nullopt, false, std::nullopt, false, false, false, false},
        {"a page of another bar has no size row", away.id, other, true, defaults.popoverSize, true, false, false, false},
        {"a member on another bar", awayMember.id, other, false, std::nullopt, false, false, false, true},
        {"the showing bar named as a bar", page.id, store->activeBarID(), true, defaults.popoverSize, true, true, false,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The two overloads must agree for the showing bar: the first row leaves the bar out, the
        // last names it by ID, and both expect the same fields.
        std::optional<ShortcutMenu::Context> context = row.bar ? builder->context(row.id, *row.bar) : builder->context(row.id);
        ASSERT_TRUE(context);
        EXPECT_EQ(context->shortcut.id, row.id);
        EXPECT_EQ(context->browsing.has_value(), row.browsing);
        EXPECT_EQ(context->currentSize, row.currentSize);
        EXPECT_EQ(context->sessions, store->sessions());
        EXPECT_EQ(context->appBrowserID, defaults.browserBundleID);
        // Only whether the callback is set matters here; it is not called. onOpen goes with
        // browsing, while onSize also needs the showing bar: Away has the first and not the
        // second.
        EXPECT_EQ(static_cast<bool>(context->onOpen), row.onOpen);
        EXPECT_EQ(static_cast<bool>(context->onSize), row.onSize);
        EXPECT_TRUE(context->onOpenFile);
        EXPECT_TRUE(context->onChange);
        EXPECT_TRUE(context->onEdit);
        EXPECT_EQ(context->isWindow, row.isWindow);
        EXPECT_EQ(context->isGroupMember, row.isGroupMember);
    }
}

TEST_F(ShortcutMenuContextTest, UnknownShortcutsAndBarsGiveNoRows) {
    // Away exists, but on Home, and a lookup without a bar does not go on to other bars. The
    // reverse, Page looked up on Home, fails the same way.
    EXPECT_FALSE(builder->context(away.id));
    EXPECT_EQ(builder->rows(away.id).size(), 0u);
    EXPECT_FALSE(builder->context(page.id, other));
    EXPECT_FALSE(builder->context(page.id, ID<Bar>::make()));
    EXPECT_EQ(builder->rows(page.id, ID<Bar>::make()).size(), 0u);
    // The counterpart to the empty results above: a known shortcut does have rows.
    EXPECT_FALSE(builder->rows(page.id).empty());
}

TEST_F(ShortcutMenuContextTest, ShowingBarCallbacksOpenAnchoredAndWriteTheLibrary) {
    ShortcutMenu::Context pageContext = *builder->context(page.id);
    ShortcutMenu::Context windowContext = *builder->context(windowed.id);

    // Page is not in a window, so system and popover both open it at its anchor, and window moves
    // it there. Windowed already is in one, so popover moves it to the panel.
    pageContext.onOpen(OpenMode::system);
    pageContext.onOpen(OpenMode::popover);
    pageContext.onOpen(OpenMode::window);
    windowContext.onOpen(OpenMode::popover);
    pageContext.onOpenFile();
    pageContext.onEdit();
    EXPECT_EQ(calls, (std::vector<std::string>{"open Page at 40,2", "open Page at 40,2", "to window Page",
                                               "to panel Windowed", "open Page at 40,2", "edit Page"}));

    // Until the panel browser records them, changes go into the library.
    pageContext.onChange(ShortcutChange::showInMenuBar(false));
    // The same callback writes a different field by open mode: 500 by 600 becomes Page's popover
    // size, 700 by 800 becomes Windowed's window size.
    pageContext.onSize(ContentSize(500, 600));
    windowContext.onSize(ContentSize(700, 800));
    EXPECT_FALSE(store->library().find(page.id)->isInMenuBar);
    EXPECT_EQ(store->library().find(page.id)->target.urlTarget()->popoverSize, ContentSize(500, 600));
    EXPECT_EQ(store->library().find(windowed.id)->target.urlTarget()->windowSize, ContentSize(700, 800));

    // Once it does, they go there.
    std::vector<std::string> recorded;
    // Set after the contexts were made and still obeyed, so onChange must look for this hook when
    // it is called, not when the context is built.
    builder->record = [&](const ShortcutChange& change, ID<Shortcut> id) {
        recorded.push_back(nameOf(id) + (change.kind() == ShortcutChange::Kind::keepsPlaying ? " keeps playing" : ""));
    };
    pageContext.onChange(ShortcutChange::keepsPlaying(true));
    EXPECT_EQ(recorded, std::vector<std::string>{"Page keeps playing"});
    // The recorder takes the place of the library write; the change is not made twice.
    EXPECT_FALSE(store->library().find(page.id)->target.urlTarget()->keepsPlaying);

    // A shortcut removed while its menu is open opens nothing.
    calls.clear();
    // The context still holds its copy of Page, so its callbacks have to check the library again
    // when called.
    store->mutate([&](Library& library) { library.remove(page.id); });
    pageContext.onOpenFile();
    pageContext.onOpen(OpenMode::system);
    EXPECT_EQ(calls, std::vector<std::string>{});
}

TEST_F(ShortcutMenuContextTest, AnotherBarsCallbacksWriteItsFileAndOpenUnanchored) {
    ShortcutMenu::Context context = *builder->context(away.id, other);
    context.onChange(ShortcutChange::keepsPlaying(true));
    EXPECT_TRUE(store->library(other)->find(away.id)->target.urlTarget()->keepsPlaying);
    // The change went to Home's library alone and did not bring the shortcut into the showing bar.
    EXPECT_FALSE(store->library().find(away.id));

    // On the showing bar this mode led to moveToWindow; for a shortcut of another bar it leads to
    // the open hook, just as onOpenFile does.
    context.onOpen(OpenMode::window);
    context.onOpenFile();
    EXPECT_EQ(calls, (std::vector<std::string>{"open Away", "open Away"}));

    // Editing shows that bar first.
    context.onEdit();
    EXPECT_EQ(calls.back(), "edit Away on Home");
    EXPECT_EQ(store->activeBarID(), other);
}

TEST_F(ShortcutMenuContextTest, CallbacksDoNothingOnceTheBuilderIsGone) {
    ShortcutMenu::Context context = *builder->context(page.id);
    // Drops the fixture's reference while the context lives on. The callbacks must not keep the
    // builder alive or reach into it afterwards.
    builder.reset();
    context.onOpenFile();
    context.onChange(ShortcutChange::showInMenuBar(false));
    context.onEdit();
    EXPECT_EQ(calls, std::vector<std::string>{});
    // The store is still there, so an unchanged value shows that onChange wrote nothing.
    EXPECT_TRUE(store->library().find(page.id)->isInMenuBar);
}
