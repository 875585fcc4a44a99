// An account that an applied proposal removes goes the way the Manager
// deletes one: through the root's deletion when it is wired, after the
// apply has returned.
#include "Features/Proposals/ProposalsModule.hpp"

#include "Features/Icons/RemoteIconStore.hpp"

#include "kit/Storage/LibraryStoreFixture.hpp"

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Runs the module against a real store whose files hold one account and one shortcut that uses it.
// The files are written before makeStore(), and each test drives the module through its inbox and
// then the executor.
class ProposalsAccountsTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        writeBars({{"Work", "library.json"}});
        write("sessions.json", SessionIndex({Session(account, "Mail", 0)}));
        write("library.json", Library(1, {webShortcut("inbox", account)}));
        store = makeStore();
        icons = std::make_unique<RemoteIconStore>(std::nullopt, executor);
        proposals = ProposalsModule::make(executor, *store, *icons);
    }
    void TearDown() override {
        // Reverse of the order in SetUp: the module was made from references to the store and the
        // icons, so it goes first.
        proposals.reset();
        icons.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }

    ID<Session> account = ID<Session>::make();
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<RemoteIconStore> icons;
    std::shared_ptr<ProposalsModule> proposals;
};

} // namespace

TEST_F(ProposalsAccountsTest, ARemovedAccountGoesThroughTheDeletionAfterTheApply) {
    std::vector<ID<Session>> deleted;
    proposals->deleteSession = [&](ID<Session> id) { deleted.push_back(id); };
    proposals->inbox().removeSession(account);
    // The call is queued on the executor, so nothing is recorded until runPending().
    EXPECT_TRUE(deleted.empty()) << "not inside the apply";
    executor.runPending();
    EXPECT_EQ(deleted, (std::vector<ID<Session>>{account}));
    // The callback here only notes the id, so the account still being stored shows that the module
    // leaves the removal to it.
    EXPECT_EQ(store->sessions().size(), 1u) << "the deletion does the rest";
}

TEST_F(ProposalsAccountsTest, WithoutTheDeletionTheStoreForgetsItAndWritesAtOnce) {
    proposals->inbox().removeSession(account);
    executor.runPending();
    EXPECT_TRUE(store->sessions().empty());
    EXPECT_TRUE(sessionsOnDisk().empty());
    // The shortcut was saved with this account, so the library on disk must have let go of it too.
    EXPECT_TRUE(read<Library>("library.json")->sessionIDsInUse().empty());
}
