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

// The menu as text: "title", "title ▸ [ … ]", "[section: … ]".
std::string addMenuShape(const std::vector<AddMenu::Entry>& entries) {
    std::string out;
    for (const AddMenu::Entry& entry : entries) {
        if (!out.empty()) out += ", ";
        switch (entry.kind) {
        case AddMenu::Entry::Kind::item: out += entry.title; break;
        case AddMenu::Entry::Kind::submenu: out += entry.title + " > [" + addMenuShape(entry.children) + "]"; break;
        case AddMenu::Entry::Kind::section:
            out += "[" + (entry.title.empty() ? "" : entry.title + ": ") + addMenuShape(entry.children) + "]";
            break;
        }
    }
    return out;
}

const AddMenu::Entry* findEntry(const std::vector<AddMenu::Entry>& entries, const std::string& title) {
    for (const AddMenu::Entry& entry : entries) {
        if (entry.title == title && entry.kind == AddMenu::Entry::Kind::item) return &entry;
        if (const AddMenu::Entry* inside = findEntry(entry.children, title)) return inside;
    }
    return nullptr;
}

DeepLinkTemplate offeredTemplate(const std::string& title) {
    DeepLinkTemplate made;
    made.title = title;
    made.address = "https://example.org/{query}";
    made.suggestedName = title + " search";
    made.typed = true;
    made.icon = IconOverride::symbol("magnifyingglass");
    return made;
}

DeepLinkCatalog::App catalogueApp(std::string name, std::string bundleID, bool installed,
                                  std::vector<std::string> templates) {
    DeepLinkCatalog::App app;
    app.name = std::move(name);
    app.bundleID = std::move(bundleID);
    app.isInstalled = installed;
    for (const std::string& title : templates) app.entries.push_back({offeredTemplate(title)});
    return app;
}

struct AddMenuOpened {
    Shortcut shortcut;
    std::optional<ID<Shortcut>> parent;
    EditorOpening opening;
};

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
        menu = std::make_shared<AddMenu>(*store);
        menu->onEdit = [this](const Shortcut& shortcut, std::optional<ID<Shortcut>> parent,
                              const EditorOpening& opening) { opened.push_back({shortcut, parent, opening}); };
        menu->pick = [this](AddMenu::Pick pick, std::function<void(AddMenu::Drafts)> done) {
            picks.push_back(pick);
            done(answer);
        };
    }
    void TearDown() override {
        menu.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }
    void run(const std::string& title) {
        const std::vector<AddMenu::Entry> entries = menu->entries();
        const AddMenu::Entry* entry = findEntry(entries, title);
        ASSERT_NE(entry, nullptr) << title;
        entry->run();
    }
    const Shortcut& last() const { return store->library().shortcuts.back(); }

    std::unique_ptr<LibraryStore> store;
    std::shared_ptr<AddMenu> menu;
    std::vector<AddMenuOpened> opened;
    std::vector<AddMenu::Pick> picks;
    AddMenu::Drafts answer;
};

} // namespace

TEST_F(AddMenuTest, TheLinesFollowTheCatalogue) {
    const std::string readsLinks = AppLinks::rules().front().bundleID;
    struct Row {
        const char* name;
        std::vector<DeepLinkCatalog::App> apps;
        std::string shape;
    };
    const Row rows[] = {
        {"no catalogue", {}, "[A Link, An App\u2026, A File or a Folder\u2026], [A Group, A Divider]"},
        {"installed and not",
         {catalogueApp("Maps", "org.example.maps", true, {"Directions"}),
          catalogueApp("Chat", readsLinks, true, {}),
          catalogueApp("Notes", "org.example.notes", false, {"New Note", "Search"})},
         "[A Link, An App\u2026, A File or a Folder\u2026, Into an App > ["
         "[Maps > [[Open Maps], [Directions]], Chat > [[Open Chat, A Link Copied in Chat]]], "
         "[Not installed here: Notes > [[New Note, Search]]]]], [A Group, A Divider]"},
        {"none installed",
         {catalogueApp("Notes", "org.example.notes", false, {"New Note"})},
         "[A Link, An App\u2026, A File or a Folder\u2026, Into an App > ["
         "[Not installed here: Notes > [[New Note]]]]], [A Group, A Divider]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        menu->catalogue = [&] { return row.apps; };
        EXPECT_EQ(addMenuShape(menu->entries()), row.shape);
    }
}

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
        const int editsBefore = edits.count;
        const std::size_t before = store->library().shortcuts.size();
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
            EXPECT_EQ(link->url.text(), "https://");
            EXPECT_EQ(link->templateAddress, row.templateAddress);
            EXPECT_FALSE(link->sessionID);
            EXPECT_FALSE(link->isPrivate);
        }
        if (row.kind == Target::Kind::group) {
            EXPECT_TRUE(made.target.groupTarget()->members.empty());
        }
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].shortcut, made);
        EXPECT_FALSE(opened[0].parent);
        EXPECT_EQ(opened[0].opening.appHint, row.appHint);
        EXPECT_EQ(opened[0].opening.linkTemplate.has_value(), row.opensTemplate);
    }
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
    ASSERT_EQ(shortcuts.size(), 4u);
    EXPECT_EQ(shortcuts[1].name, "Files");
    EXPECT_EQ(shortcuts[2].name, "Terminal");
    EXPECT_EQ(shortcuts[3].name, "Text Editor");
    for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(shortcuts[i].isInMenuBar);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].shortcut, shortcuts[3]);
    EXPECT_EQ(opened[0].opening, EditorOpening::plain);

    // Cancelled: nothing changes and nothing opens.
    answer.clear();
    opened.clear();
    run("A File or a Folder\u2026");
    EXPECT_EQ(picks.back(), AddMenu::Pick::filesOrFolders);
    EXPECT_EQ(store->library().shortcuts.size(), 4u);
    EXPECT_TRUE(opened.empty());
}

TEST_F(AddMenuTest, TheModelShowsNamesAsTheyAreAndRunsItsLines) {
    menu->catalogue = [] {
        return std::vector<DeepLinkCatalog::App>{catalogueApp("my_app", "org.example.mine", true, {})};
    };
    Glib::RefPtr<Gio::Menu> model = menu->model();
    auto into = model->get_item_link(0, Gio::MenuModel::Link::SECTION);
    ASSERT_EQ(into->get_n_items(), 4);
    auto submenu = into->get_item_link(3, Gio::MenuModel::Link::SUBMENU)->get_item_link(0, Gio::MenuModel::Link::SECTION);
    Glib::VariantBase label = submenu->get_item_attribute(0, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
    EXPECT_EQ(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get(), "my__app");
    // The first line of the second section is "A Group", run by its number.
    auto second = model->get_item_link(1, Gio::MenuModel::Link::SECTION);
    Glib::VariantBase target = second->get_item_attribute(0, Gio::MenuModel::Attribute::TARGET, Glib::VARIANT_TYPE_INT32);
    menu->actions()->activate_action("run", target);
    EXPECT_EQ(last().target.kind(), Target::Kind::group);
}
