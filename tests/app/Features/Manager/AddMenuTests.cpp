// The bar pane's add menu: its lines for catalogues of each shape, and
// what each line makes (one edit of the shown library, at the end of the
// top level, in the menu bar, then the editor on it), over a store with a
// fake clock and a recording panel.
#include "Features/Manager/AddMenu.hpp"

#include "Links/AppLinks.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The menu as text: "title", "title > [ … ]", "[heading: … ]", "---".
std::string addMenuShape(const std::vector<MenuRow>& rows) {
    // Rows are joined with ", " at each level, and children are rendered by the same function, so
    // nesting shows as nested brackets.
    std::string out;
    for (const MenuRow& row : rows) {
        if (!out.empty()) out += ", ";
        switch (row.kind) {
        case MenuRow::Kind::item: out += row.title; break;
        case MenuRow::Kind::separator: out += "---"; break;
        case MenuRow::Kind::submenu: out += row.title + " > [" + addMenuShape(row.children) + "]"; break;
        case MenuRow::Kind::section:
            // A section without a title gets bare brackets, which tells it apart from a headed one
            // such as "[Not installed here: Notes > [...]]".
            out += "[" + (row.title.empty() ? "" : row.title + ": ") + addMenuShape(row.children) + "]";
            break;
        }
    }
    return out;
}

// Searches depth first and matches items only, so "Maps" does not find the submenu of that name.
// The pointer leads into rows and is valid only as long as that vector; null means no such line.
const MenuRow* findEntry(const std::vector<MenuRow>& rows, const std::string& title) {
    for (const MenuRow& row : rows) {
        if (row.title == title && row.kind == MenuRow::Kind::item) return &row;
        if (const MenuRow* inside = findEntry(row.children, title)) return inside;
    }
    return nullptr;
}

// The name and the address differ from the title on purpose: choosing "Directions" must yield the
// name "Directions search", so a test can tell which field was used.
DeepLinkTemplate offeredTemplate(const std::string& title) {
    DeepLinkTemplate made;
    made.title = title;
    made.address = "https://example.org/{query}";
    made.suggestedName = title + " search";
    made.typed = true;
    made.icon = IconOverride::symbol("magnifyingglass");
    return made;
}

// An app with an empty template list is still a valid catalogue entry; its submenu then has just
// the lines about the app itself.
DeepLinkCatalog::App catalogueApp(std::string name, std::string bundleID, bool installed,
                                  std::vector<std::string> templates) {
    DeepLinkCatalog::App app;
    app.name = std::move(name);
    app.bundleID = std::move(bundleID);
    app.isInstalled = installed;
    for (const std::string& title : templates) app.entries.push_back({offeredTemplate(title)});
    return app;
}

// Holds copies of what onEdit received, so they can be compared with the library after the
// callback has returned.
struct AddMenuOpened {
    Shortcut shortcut;
    std::optional<ID<Shortcut>> parent;
    EditorOpening opening;
};

// Starts with one top-level shortcut, a group with one member, so a test can see that new
// shortcuts go after it and not into it. run() chooses a line by title; the menu edits the store
// and calls onEdit, which is recorded in opened.
class AddMenuTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
        writeBars({{"Work", "library.json"}});
        Library library;
        library.add(groupShortcut("Group", {webShortcut("member")}));
        write("library.json", library);
        store = makeStore();
        menu = std::make_shared<AddMenu>(*store, executor);
        menu->onEdit = [this](const Shortcut& shortcut, std::optional<ID<Shortcut>> parent,
                              const EditorOpening& opening) { opened.push_back({shortcut, parent, opening}); };
        // The picker answers at once, inside the call, with whatever the test put in answer. Left
        // empty, it stands for a cancelled choice.
        menu->pick = [this](AddMenu::Pick pick, std::function<void(AddMenu::Drafts)> done) {
            picks.push_back(pick);
            done(answer);
        };
    }
    void TearDown() override {
        // The menu was built on *store, so it has to go before the store does.
        menu.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }
    void run(const std::string& title) {
        // Kept in a local because entry points into it; the action must run while the rows are
        // alive.
        const std::vector<MenuRow> entries = menu->entries();
        const MenuRow* entry = findEntry(entries, title);
        // This ends run() alone, not the calling test, which then fails on its own checks as well.
        ASSERT_NE(entry, nullptr) << title;
        entry->action();
        // Lets work the action left for a later turn happen before the test looks.
        executor.runPending();
    }
    // Refers into the library, so read it before the next edit.
    const Shortcut& last() const { return store->library().shortcuts.back(); }

    std::unique_ptr<LibraryStore> store;
    std::shared_ptr<AddMenu> menu;
    std::vector<AddMenuOpened> opened;
    std::vector<AddMenu::Pick> picks;
    AddMenu::Drafts answer;
};

} // namespace

TEST_F(AddMenuTest, TheLinesFollowTheCatalogue) {
    // The link line of an app depends on its bundle ID. Chat borrows the ID of a real rule and so
    // gets "A Link Copied in Chat"; Maps has an ID of its own and gets none.
    const std::string readsLinks = AppLinks::rules().front().bundleID;
    struct Row {
        const char* name;
        std::vector<DeepLinkCatalog::App> apps;
        std::string shape;
    };
    // With no apps the "Into an App" submenu is left out entirely. An app that is not installed
    // goes under its own heading and has no "Open" line, but keeps its templates after the
    // separator.
    const Row rows[] = {
        {"no catalogue", {}, "A Link, An App\u2026, A File or a Folder\u2026, ---, A Group, A Divider"},
        {"installed and not",
         {catalogueApp("Maps", "org.example.maps", true, {"Directions"}),
          catalogueApp("Chat", readsLinks, true, {}),
          catalogueApp("Notes", "org.example.notes", false, {"New Note", "Search"})},
         "A Link, An App\u2026, A File or a Folder\u2026, Into an App > ["
         "[Maps > [Open Maps, ---, Directions], Chat > [Open Chat, A Link Copied in Chat, ---]], "
         "[Not installed here: Notes > [---, New Note, Search]]], ---, A Group, A Divider"},
        {"none installed",
         {catalogueApp("Notes", "org.example.notes", false, {"New Note"})},
         "A Link, An App\u2026, A File or a Folder\u2026, Into an App > ["
         "[Not installed here: Notes > [---, New Note]]], ---, A Group, A Divider"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        menu->catalogue = [&] { return row.apps; };
        EXPECT_EQ(addMenuShape(menu->entries()), row.shape);
    }
}

// The shortcut's name comes from the chosen line: "Open Maps" gives "Maps", the copied link gives
// "Chat", and the plain kinds start without a name.
TEST_F(AddMenuTest, EachKindLandsAtTheEndOfTheTopLevelInTheMenuBarThenOpens) {
    const std::string chatID = AppLinks::rules().front().bundleID;
    menu->catalogue = [&] {
        return std::vector<DeepLinkCatalog::App>{catalogueApp("Maps", "org.example.maps", true, {"Directions"}),
                                                 catalogueApp("Chat", chatID, true, {})};
    };
    struct Row {
        const char* title;
        Target::Kind kind;
        std::string name;
        std::optional<std::string> templateAddress;
        bool hasIcon;
        std::optional<std::string> appHint;
        bool opensTemplate;
    };
    const Row rows[] = {
        {"A Link", Target::Kind::url, "", std::nullopt, false, std::nullopt, false},
        {"A Group", Target::Kind::group, "", std::nullopt, false, std::nullopt, false},
        {"A Divider", Target::Kind::divider, "", std::nullopt, false, std::nullopt, false},
        {"Open Maps", Target::Kind::app, "Maps", std::nullopt, false, std::nullopt, false},
        {"A Link Copied in Chat", Target::Kind::url, "Chat", std::nullopt, false, "Chat", false},
        {"Directions", Target::Kind::url, "Directions search", "https://example.org/{query}", true, std::nullopt, true},
    };
    Counter edits(store->libraryChanged());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        // Compared per row, so a line that added the shortcut in one edit and adjusted it in a
        // second would fail.
        const int editsBefore = edits.count;
        const std::size_t before = store->library().shortcuts.size();
        // The rows share one menu and store, so earlier openings are dropped while the library
        // keeps growing.
        opened.clear();
        run(row.title);
        EXPECT_EQ(edits.count, editsBefore + 1);
        ASSERT_EQ(store->library().shortcuts.size(), before + 1);
        const Shortcut& made = last();
        EXPECT_EQ(made.target.kind(), row.kind);
        EXPECT_EQ(made.name, row.name);
        EXPECT_TRUE(made.isInMenuBar);
        EXPECT_EQ(made.icon.has_value(), row.hasIcon);
        if (const URLTarget* link = made.target.urlTarget()) {
            // The plain prefix is expected for a template too: its address with {query} is kept
            // apart in templateAddress.
            EXPECT_EQ(link->url.text(), "https://");
            EXPECT_EQ(link->templateAddress, row.templateAddress);
            EXPECT_FALSE(link->sessionID);
            EXPECT_FALSE(link->isPrivate);
        }
        if (row.kind == Target::Kind::group) {
            EXPECT_TRUE(made.target.groupTarget()->members.empty());
        }
        ASSERT_EQ(opened.size(), 1u);
        // The editor must be given the shortcut as stored, and no parent, which means the top
        // level.
        EXPECT_EQ(opened[0].shortcut, made);
        EXPECT_FALSE(opened[0].parent);
        EXPECT_EQ(opened[0].opening.appHint, row.appHint);
        EXPECT_EQ(opened[0].opening.linkTemplate.has_value(), row.opensTemplate);
    }
    // Index 0 is the group from SetUp; still one member after six additions.
    EXPECT_EQ(store->library().shortcuts[0].target.groupTarget()->members.size(), 1u) << "never into a group";
}

TEST_F(AddMenuTest, ThreeChosenAppsAreAddedInOrderInOneEditAndTheThirdOpens) {
    for (const char* name : {"Files", "Terminal", "Text Editor"}) {
        answer.push_back({Target::app(AppTarget(std::string("org.example.") + name)), name});
    }
    Counter edits(store->libraryChanged());
    run("An App\u2026");
    EXPECT_EQ(picks, (std::vector<AddMenu::Pick>{AddMenu::Pick::apps}));
    EXPECT_EQ(edits.count, 1);
    const std::vector<Shortcut>& shortcuts = store->library().shortcuts;
    // The group from SetUp plus three apps, which is why the new ones start at index 1.
    ASSERT_EQ(shortcuts.size(), 4u);
    EXPECT_EQ(shortcuts[1].name, "Files");
    EXPECT_EQ(shortcuts[2].name, "Terminal");
    EXPECT_EQ(shortcuts[3].name, "Text Editor");
    for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(shortcuts[i].isInMenuBar);
    // One opening for three additions, and it is the last app's.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].shortcut, shortcuts[3]);
    // It opens saying what was done, as it takes the keyboard.
    EXPECT_FALSE(opened[0].opening.linkTemplate || opened[0].opening.appHint);
    EXPECT_EQ(opened[0].opening.said, "3 apps added.");

    // Cancelled: nothing changes and nothing opens.
    answer.clear();
    opened.clear();
    run("A File or a Folder\u2026");
    EXPECT_EQ(picks.back(), AddMenu::Pick::filesOrFolders);
    EXPECT_EQ(store->library().shortcuts.size(), 4u);
    EXPECT_TRUE(opened.empty());
}

TEST_F(AddMenuTest, TheMenuShowsNamesAsTheyAreAndRunsItsLines) {
    menu->catalogue = [] {
        return std::vector<DeepLinkCatalog::App>{catalogueApp("my_app", "org.example.mine", true, {})};
    };
    // The separator splits the rows into Gio sections: four kinds before it and two after.
    BuiltMenu built = buildMenu(menu->entries(), "add");
    // Two sections: the kinds with "Into an App", then the group and divider.
    ASSERT_EQ(built.menu->get_n_items(), 2);
    auto kinds = built.menu->get_item_link(0, Gio::MenuModel::Link::SECTION);
    ASSERT_EQ(kinds->get_n_items(), 4);
    auto apps = kinds->get_item_link(3, Gio::MenuModel::Link::SUBMENU)->get_item_link(0, Gio::MenuModel::Link::SECTION);
    auto label = apps->get_item_attribute(0, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
    // In a GTK menu label a single underscore marks a mnemonic, so it is doubled to be shown as
    // one.
    EXPECT_EQ(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get(), "my__app");
    // Only "Open my_app": no separator under it.
    EXPECT_EQ(apps->get_item_link(0, Gio::MenuModel::Link::SUBMENU)->get_n_items(), 1);

    auto second = built.menu->get_item_link(1, Gio::MenuModel::Link::SECTION);
    auto action = second->get_item_attribute(0, Gio::MenuModel::Attribute::ACTION, Glib::VARIANT_TYPE_STRING);
    const std::string name = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(action).get();
    // The menu names actions with the group prefix, while the group itself knows them without it;
    // substr(4) below drops the four characters of "add.".
    ASSERT_EQ(name.rfind("add.", 0), 0u);
    built.actions->activate_action(name.substr(4));
    // The first line of the second section is "A Group". The executor has not been run, so the
    // edit must be made by the time the action returns.
    EXPECT_EQ(last().target.kind(), Target::Kind::group);
}
