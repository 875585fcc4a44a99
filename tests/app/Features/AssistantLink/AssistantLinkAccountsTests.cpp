// An account that an applied proposal removes goes the way the Manager
// deletes one: through the root's deletion when it is wired, after the
// apply has returned.
#include "Features/AssistantLink/AssistantLinkModule.hpp"

#include "Core/AppSettings.hpp"
#include "Storage/PreferencesFile.hpp"

#include "kit/Storage/LibraryStoreFixture.hpp"

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Sets up one account that is used by one shortcut, on disk and in the store, so that a removal
// has both a session and a reference to clear.
class AssistantLinkAccountsTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        writeBars({{"Work", "library.json"}});
        write("sessions.json", SessionIndex({Session(account, "Mail", 0)}));
        write("library.json", Library(1, {webShortcut("inbox", account)}));
        // Made after the files are written, so that it finds the account in them.
        store = makeStore();
        settings = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(folder / "settings.json", executor));
        link = AssistantLinkModule::make(executor, *settings, *store);
    }
    void TearDown() override {
        // Released before the settings and the store, which the module was given by reference.
        link.reset();
        settings.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }

    ID<Session> account = ID<Session>::make();
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<AssistantLinkModule> link;
};

} // namespace

TEST_F(AssistantLinkAccountsTest, ARemovedAccountGoesThroughTheDeletionAfterTheApply) {
    std::vector<ID<Session>> deleted;
    link->deleteSession = [&](ID<Session> id) { deleted.push_back(id); };
    link->proposalInbox().removeSession(account);
    EXPECT_TRUE(deleted.empty()) << "not inside the apply";
    // The removal waits on the executor, and this runs it.
    executor.runPending();
    EXPECT_EQ(deleted, (std::vector<ID<Session>>{account}));
    // The handler above merely records the id, so the account must still be in the store: once a
    // handler is wired, the module leaves the removal to it.
    EXPECT_EQ(store->sessions().size(), 1u) << "the deletion does the rest";
}

// With deleteSession unset, one run of the executor must clear the store, the session file and the
// shortcut's use of the account.
TEST_F(AssistantLinkAccountsTest, WithoutTheDeletionTheStoreForgetsItAndWritesAtOnce) {
    link->proposalInbox().removeSession(account);
    executor.runPending();
    EXPECT_TRUE(store->sessions().empty());
    EXPECT_TRUE(sessionsOnDisk().empty());
    EXPECT_TRUE(read<Library>("library.json")->sessionIDsInUse().empty());
}
