// The editor drawer's state: opening, writing as the draft changes,
// reverting, closing (and what happens to a link left at the blank
// address), and taking the store's edit requests. No display needed.
#include "Features/Manager/DrawerController.hpp"

#include "app/Features/Editor/DraftFixtures.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Gives each test a store read from a written library and a closed drawer on that store. The
// library holds a link, an app, a group with one link in it, and a link at the blank address.
class DrawerControllerTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        // The bar list and the library file must both be written before makeStore(), since the
        // store starts from what they hold.
        writeBars({{"Work", "library.json"}});
        Library library;
        library.add(mail);
        library.add(notes);
        // The group is not kept in a field, so a test that needs its ID asks the library for the
        // parent of doc.
        library.add(groupShortcut("Work", {doc}));
        library.add(blank);
        write("library.json", library);
        store = makeStore();
        drawer = std::make_unique<DrawerController>(*store, nullptr, [](const Shortcut& shortcut) {
            return openDraft(shortcut);
        });
        // Connected before any test opens something, so the count starts at zero and includes the
        // first opening.
        drawer->draftChanged().connect([this] { ++draftsShown; });
    }
    void TearDown() override {
        // The drawer works on the store by reference, so it has to go first.
        drawer.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }

    // Returns a copy, which later changes to the library do not touch.
    std::optional<Shortcut> stored(ID<Shortcut> id) const { return store->library().find(id); }
    std::string storedAddress(ID<Shortcut> id) const {
        std::optional<Shortcut> shortcut = stored(id);
        // A missing shortcut and one that is not a link both end up as "(gone)".
        const URLTarget* link = shortcut ? shortcut->target.urlTarget() : nullptr;
        return link ? link->url.text() : "(gone)";
    }

    // Already in its finished form, so opening it changes nothing in the library.
    const Shortcut mail = draftLink("https://mail.example/", "Mail");
    // The draft saves the name trimmed.
    const Shortcut notes = draftOfKind(Target::Kind::app, "  Notes  ");
    // The spaces around the name show when the drawer writes: they stay until the first write and
    // are trimmed by it.
    const Shortcut doc = draftLink("https://doc.example/", "  Doc  ");
    const Shortcut blank = draftBlankLink();
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<DrawerController> drawer;
    // How often the drawer has told of a changed draft: on opening, reverting and closing, but not
    // on edits within a draft.
    int draftsShown = 0;
};

} // namespace

TEST_F(DrawerControllerTest, OpensWritesEachFinishableChangeRevertsAndCloses) {
    EXPECT_FALSE(drawer->isOpen());
    EXPECT_EQ(drawer->title(), "Shortcut");

    // No parent is given, which marks the shortcut as one at the top level.
    drawer->edit(mail, std::nullopt, EditorOpening::plain);
    ASSERT_TRUE(drawer->isOpen());
    EXPECT_EQ(drawer->editing(), mail.id);
    EXPECT_FALSE(drawer->editingMember());
    EXPECT_EQ(drawer->title(), "Mail");
    EXPECT_FALSE(drawer->draft()->hasChanges());
    EXPECT_EQ(store->library().find(mail.id), mail) << "opening a shortcut that finishes as it is writes nothing";

    // Each change that can be finished goes to the library, and the title
    // follows the library.
    drawer->draft()->setName("Inbox");
    // The setter alone is enough; there is no separate step for saving.
    EXPECT_EQ(stored(mail.id)->name, "Inbox");
    EXPECT_EQ(drawer->title(), "Inbox");
    // Changes are measured against the shortcut as it was opened, not against the library, so a
    // written change still counts and can be reverted.
    EXPECT_TRUE(drawer->draft()->hasChanges());
    // One that cannot waits; the title keeps the last name written.
    drawer->draft()->setAddress("https://exa mple");
    drawer->draft()->setName("Half typed");
    EXPECT_EQ(stored(mail.id)->name, "Inbox");
    EXPECT_EQ(storedAddress(mail.id), "https://mail.example/");
    EXPECT_EQ(drawer->title(), "Inbox");

    // Revert writes the original back and opens a fresh draft of it.
    const ShortcutDraft* before = drawer->draft();
    drawer->revert();
    EXPECT_NE(drawer->draft(), before);
    EXPECT_EQ(stored(mail.id), mail);
    EXPECT_FALSE(drawer->draft()->hasChanges());
    EXPECT_EQ(drawer->title(), "Mail");
    // One for opening and one for reverting; the three setter calls in between added none.
    EXPECT_EQ(draftsShown, 2);

    drawer->clearEditing();
    EXPECT_FALSE(drawer->isOpen());
    EXPECT_EQ(drawer->editing(), std::nullopt);
    EXPECT_EQ(drawer->title(), "Shortcut");
    EXPECT_EQ(draftsShown, 3);
    drawer->clearEditing();
    EXPECT_EQ(draftsShown, 3) << "closing a closed drawer tells nobody";

    // Reopened, it starts from what the library holds now.
    drawer->edit(*stored(mail.id), std::nullopt, EditorOpening::plain);
    EXPECT_EQ(drawer->draft()->original(), mail);
    EXPECT_EQ(stored(mail.id), mail);
}

TEST_F(DrawerControllerTest, AnUnnamedOneIsTitledByWhatItIs) {
    struct Row {
        Target::Kind kind;
        const char* title;
    };
    const Row rows[] = {
        {Target::Kind::divider, "Divider"},
        // Written in their finished form, named by their kind.
        {Target::Kind::app, "App"},
        {Target::Kind::group, "Group"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        const Shortcut unnamed = draftOfKind(row.kind);
        // The shortcut has to be in the library first, because the title is taken from there.
        store->mutate([&](Library& library) { library.add(unnamed); });
        // The drawer is not closed between rows; opening another shortcut simply replaces the one
        // shown.
        drawer->edit(unnamed, std::nullopt, EditorOpening::plain);
        EXPECT_EQ(drawer->title(), row.title);
    }
}

TEST_F(DrawerControllerTest, ATopLevelShortcutIsWrittenInItsFinishedFormOnOpeningAMemberAtItsFirstChange) {
    drawer->edit(notes, std::nullopt, EditorOpening::plain);
    // Opening alone has written the trimmed name, without any change to the draft.
    EXPECT_EQ(stored(notes.id)->name, "Notes");
    EXPECT_EQ(drawer->title(), "Notes");

    drawer->clearEditing();
    // The parent's ID is what makes this the editing of a member.
    drawer->edit(doc, store->library().parent(doc.id)->id, EditorOpening::plain);
    EXPECT_TRUE(drawer->editingMember());
    // Still untrimmed, so opening a member has written nothing.
    EXPECT_EQ(stored(doc.id)->name, "  Doc  ");
    drawer->draft()->setIsPrivate(true);
    // The change was to another field, yet the name is trimmed too, because the first write stores
    // the whole finished draft.
    EXPECT_EQ(stored(doc.id)->name, "Doc");
    EXPECT_TRUE(webTarget(store->library(), doc.id).isPrivate);
}

TEST_F(DrawerControllerTest, ALinkLeftAtTheBlankAddressGoesOnlyWhileItsStoredCopyIsBlank) {
    struct Row {
        const char* name;
        // The draft belongs to the drawer, so a row must finish with it before it closes the
        // drawer or opens something else.
        std::function<void(DrawerController&, ShortcutDraft&)> then;
        std::string address;
    };
    const Row rows[] = {
        {"closed untouched", [](DrawerController& d, ShortcutDraft&) { d.clearEditing(); }, "(gone)"},
        {"another shortcut opened",
         [this](DrawerController& d, ShortcutDraft&) { d.edit(mail, std::nullopt, EditorOpening::plain); }, "(gone)"},
        {"the same one opened again",
         [this](DrawerController& d, ShortcutDraft&) { d.edit(blank, std::nullopt, EditorOpening::plain); },
         "https://"},
        {"an address typed, then closed",
         [](DrawerController& d, ShortcutDraft& draft) {
             draft.setAddress("https://typed.example/");
             d.clearEditing();
         },
         "https://typed.example/"},
        {"typed, written, erased, then closed",
         [](DrawerController& d, ShortcutDraft& draft) {
             draft.setAddress("https://typed.example/");
             draft.setAddress("");
             // A failure here leaves only this lambda; the loop goes on with its checks.
             ASSERT_TRUE(draft.isBlankLink());
             d.clearEditing();
         },
         "https://typed.example/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Earlier rows may have deleted the link or given it an address, so it is put back fresh
        // each time. The removal has to accept an ID that is already gone.
        store->mutate([&](Library& library) {
            library.remove(blank.id);
            library.add(blank);
        });
        drawer->edit(blank, std::nullopt, EditorOpening::plain);
        row.then(*drawer, *drawer->draft());
        EXPECT_EQ(storedAddress(blank.id), row.address);
        // Closes whatever the row left open, so the next row does not replace the link under a
        // live draft. The address has been checked by then, as this may delete the link.
        drawer->clearEditing();
    }
}

TEST_F(DrawerControllerTest, TakesAnEditRequestOnceAndDropsOneForAShortcutThatIsNotThere) {
    const DeepLinkTemplate& linkTemplate = catalogueTemplate(slackChannel);
    // The request carries only the shortcut's ID, a template and an app hint. The drawer has to
    // find out from the library that doc is inside a group.
    store->setEditRequest(LibraryStore::EditRequest(doc.id, linkTemplate, "Slack"));
    drawer->takeEditRequest();
    ASSERT_TRUE(drawer->isOpen());
    EXPECT_EQ(drawer->editing(), doc.id);
    EXPECT_TRUE(drawer->editingMember()) << "the form hides its menu-bar row for a member";
    EXPECT_EQ(drawer->draft()->linkTemplate(), linkTemplate);
    EXPECT_EQ(drawer->draft()->appHint(), "Slack");
    EXPECT_EQ(store->editRequest(), std::nullopt);
    // With no request pending, this leaves the open shortcut as it is.
    drawer->takeEditRequest();
    EXPECT_EQ(drawer->editing(), doc.id);

    // Not on the showing bar: dropped and said, not left pending.
    const Shortcut later = draftLink("https://later.example/", "Later");
    // The log is compared whole below, so earlier lines must be gone.
    clearLog();
    store->setEditRequest(LibraryStore::EditRequest(later.id, std::nullopt, std::nullopt));
    drawer->takeEditRequest();
    EXPECT_EQ(drawer->editing(), doc.id);
    EXPECT_EQ(store->editRequest(), std::nullopt);
    EXPECT_EQ(log(), (std::vector<std::string>{"nothing to edit: no shortcut " + later.id.uuid.text() +
                                                " on the showing bar"}));
    // So the same request, once the shortcut is there, is a change again.
    store->mutate([&](Library& library) { library.add(later); });
    int changes = 0;
    store->editRequestChanged().connect([&] { ++changes; });
    store->setEditRequest(LibraryStore::EditRequest(later.id, std::nullopt, std::nullopt));
    // Checked before the request is taken, so that only the setting of it is counted.
    EXPECT_EQ(changes, 1);
    drawer->takeEditRequest();
    EXPECT_EQ(drawer->editing(), later.id);
    EXPECT_FALSE(drawer->editingMember());
}

TEST_F(DrawerControllerTest, RevertKeepsTheOpeningsTemplateAndAppHint) {
    const Shortcut fresh = draftBlankLink();
    store->mutate([&](Library& library) { library.add(fresh); });
    const DeepLinkTemplate& linkTemplate = catalogueTemplate(slackChannel);
    drawer->edit(fresh, std::nullopt, EditorOpening(linkTemplate, "Slack"));
    drawer->draft()->setName("Team");
    // The shortcut goes back to a blank link, whose address points to no template. Both values
    // must therefore come from the opening, which the drawer has to remember for the fresh draft.
    drawer->revert();
    EXPECT_EQ(drawer->draft()->linkTemplate(), linkTemplate);
    EXPECT_EQ(drawer->draft()->appHint(), "Slack");

    // A plain opening keeps the template the draft reads from its address
    // (and the link is written with it, its finished form).
    const Shortcut channel = draftLink("slack://channel?team=T1&id=C2", "Channel");
    store->mutate([&](Library& library) { library.add(channel); });
    drawer->edit(channel, std::nullopt, EditorOpening::plain);
    EXPECT_EQ(drawer->draft()->linkTemplate(), linkTemplate);
    // Opening has stored the template beside the link, while the address keeps its own team and id
    // values.
    EXPECT_EQ(webTarget(store->library(), channel.id).templateAddress, slackChannel);
    EXPECT_EQ(storedAddress(channel.id), "slack://channel?team=T1&id=C2");
}
