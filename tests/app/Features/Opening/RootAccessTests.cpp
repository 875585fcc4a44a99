/*
 * Checks when a path may be opened through a granted folder, and how folders come to be granted.
 * The fixture builds a small home with one granted folder and links that cross its border, and
 * gives the access object the same grant store and bookmark signer that the tests use. A path goes
 * into reach, and the bookmark that comes back is verified with that signer. Tests about foreign
 * or altered grants fill a store of their own and build a second access object on it. The caught
 * log shows which refusals are reported and which stay silent.
 */
#include "Features/Opening/RootAccess.hpp"

#include "Library/BookmarkCodec.hpp"
#include "support/ManualExecutor.hpp"

#include "OpeningFakes.hpp"
#include "app/UI/ChooserDriving.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace vellquin::testing {
namespace {

class RootAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto sub : {"home/Granted/Inner", "home/Other"}) std::filesystem::create_directories(folder / sub);
        writeText(folder / "home/Granted/a.txt", "x");
        writeText(folder / "home/Granted/Inner/b.txt", "x");
        writeText(folder / "home/Other/c.txt", "x");
        // The two links cross the border in opposite directions: "out" sits inside the grant and
        // leads to Other, while "in.txt" sits in Other and leads to a file inside the grant.
        std::filesystem::create_symlink(folder / "home/Other", folder / "home/Granted/out");
        std::filesystem::create_symlink(folder / "home/Granted/a.txt", folder / "home/Other/in.txt");
        // Minted after the folder has been created, because a missing path cannot be bookmarked.
        grants.add(bookmarks.mint(path("home/Granted")));
    }
    std::string path(const std::string& relative) { return (folder / relative).string(); }
    // Reduces a bookmark to its path, so that rows can compare plain strings, after checking that
    // it was signed with the fixture's key.
    std::optional<std::string> reached(const std::string& given) {
        auto bookmark = access.reach(given);
        if (!bookmark) return std::nullopt;
        EXPECT_TRUE(bookmarks.verify(*bookmark));
        return bookmark->displayPath;
    }

    TemporaryFolder folder;
    ManualExecutor executor;
    RootGrantStore grants{std::nullopt, 0.4, executor};
    BookmarkAccess bookmarks{keyOf(5)};
    // Must stay below the folder, the store and the signer, since members are built in order and
    // this one is made from all three.
    RootAccess access{grants, bookmarks, (folder / "home").string()};
    LogCatcher log;
};

TEST_F(RootAccessTest, ReachesItemsInsideGrantedFoldersByTheirRealPaths) {
    struct Row {
        const char* name;
        std::string given;
        std::optional<std::string> reached;
    };
    // Paths are judged by where they end up, not by their text. "Granted/../Other/c.txt" starts
    // with the granted path yet resolves to Other and is refused, while "Other/in.txt" starts
    // outside, resolves to "Granted/a.txt" and is returned under that real path. The tilde stands
    // for the home given to the access object, and a relative path is refused even though the file
    // exists under that home.
    const Row rows[] = {
        {"a file inside", path("home/Granted/a.txt"), path("home/Granted/a.txt")},
        {"deeper inside", path("home/Granted/Inner/b.txt"), path("home/Granted/Inner/b.txt")},
        {"the granted folder itself", path("home/Granted"), path("home/Granted")},
        {"a tilde path", "~/Granted/a.txt", path("home/Granted/a.txt")},
        {"dots that stay inside", path("home/Granted/Inner/../a.txt"), path("home/Granted/a.txt")},
        {"dots that lead out", path("home/Granted/../Other/c.txt"), std::nullopt},
        {"a link that leads out", path("home/Granted/out/c.txt"), std::nullopt},
        {"a link from outside to inside", path("home/Other/in.txt"), path("home/Granted/a.txt")},
        {"outside every grant", path("home/Other/c.txt"), std::nullopt},
        {"nothing there", path("home/Granted/none.txt"), std::nullopt},
        {"a relative path", "Granted/a.txt", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(reached(row.given), row.reached);
    }
    // A path that no grant covers is an ordinary refusal and logs nothing.
    EXPECT_TRUE(log.errors.empty());
}

// GTK's own folder chooser, driven as a person would: every folder chosen in
// its list is granted.
TEST_F(RootAccessTest, TheChooserOnScreenGrantsEveryFolderChosenInIt) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    std::filesystem::create_directories(folder / "home/Third");
    access.pickFolder(nullptr);
    Gtk::FileChooserDialog* chooser = shownChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->get_title(), "Grant Access to Folders");
    chooser->set_current_folder(Gio::File::create_for_path(path("home")));
    ASSERT_TRUE(selectInList(*chooser, {"Other", "Third"}));
    ASSERT_TRUE(press(*chooser, Gtk::ResponseType::ACCEPT));
    // The grants arrive in later turns of the main loop. Three is the fixture's own grant plus the
    // two chosen here.
    ASSERT_TRUE(iterateUntil([&] { return grants.roots().size() == 3; }));
    std::vector<std::string> granted;
    for (const auto& root : grants.roots()) granted.push_back(root.displayPath);
    EXPECT_EQ(granted, (std::vector<std::string>{path("home/Granted"), path("home/Other"), path("home/Third")}));
    EXPECT_EQ(reached(path("home/Other/c.txt")), path("home/Other/c.txt"));
}

TEST_F(RootAccessTest, AGrantWhoseBookmarkIsNotOursReachesNothing) {
    RootGrantStore forged(std::nullopt, 0.4, executor);
    // Signed with key 6 but checked with key 5. The file does lie in the folder named, so the
    // signature alone decides the refusal.
    forged.add(BookmarkAccess(keyOf(6)).mint(path("home/Other")));
    RootAccess other(forged, bookmarks, path("home"));
    EXPECT_EQ(other.reach(path("home/Other/c.txt")), std::nullopt);
    EXPECT_EQ(log.errors, std::vector<std::string>{"the granted folder " + path("home/Other") + " could not be resolved"});
}

TEST_F(RootAccessTest, AGrantMadeUnderAReplacedKeySaysItMustBeGrantedAgain) {
    RootGrantStore earlier(std::nullopt, 0.4, executor);
    earlier.add(BookmarkAccess(keyOf(6)).mint(path("home/Other")));
    // The same mismatch of keys as in the test above; the flag that marks the key as a replacement
    // is what adds the reason to the message.
    RootAccess other(earlier, BookmarkAccess(bookmarks.key(), true), path("home"));
    EXPECT_EQ(other.reach(path("home/Other/c.txt")), std::nullopt);
    EXPECT_EQ(log.errors, std::vector<std::string>{"the granted folder " + path("home/Other") +
                                                   " could not be resolved: it was granted under a bookmark key "
                                                   "that was damaged and replaced, so it must be granted again"});
}

TEST_F(RootAccessTest, AGrantIsHeldToTheFolderItsSignedBookmarkNames) {
    // "grants.json" edited by hand: a real grant of Granted shown as the
    // whole home folder.
    RootGrantStore edited(std::nullopt, 0.4, executor);
    // The signed data names Granted while the path shown beside it says home. Going by the shown
    // path would open "Other/c.txt", so reach has to go by the signed data, which still covers
    // "Granted/a.txt".
    edited.add(Bookmark(bookmarks.mint(path("home/Granted")).data, path("home")));
    RootAccess other(edited, bookmarks, path("home"));
    EXPECT_EQ(other.reach(path("home/Other/c.txt")), std::nullopt);
    EXPECT_TRUE(other.reach(path("home/Granted/a.txt")));
}

TEST_F(RootAccessTest, ABroadFolderIsGrantedOnlyWhenThePersonSaysYes) {
    // No comes first because both passes share one store: a yes would leave home granted for the
    // pass after it. The second pass also grants Other again, and it must still be listed once.
    for (bool yes : {false, true}) {
        std::vector<std::vector<std::string>> asked;
        access.confirmBroad = [&](const std::vector<std::string>& broad, std::function<void(bool)> answer) {
            asked.push_back(broad);
            answer(yes);
        };
        access.grantChosen({path("home/Other"), path("home")});
        // The plain folder is granted at once; only home is asked about.
        EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{{path("home")}}));
        std::vector<std::string> granted;
        for (const auto& root : grants.roots()) granted.push_back(root.displayPath);
        EXPECT_EQ(std::count(granted.begin(), granted.end(), path("home")), yes ? 1 : 0) << yes;
        EXPECT_EQ(std::count(granted.begin(), granted.end(), path("home/Other")), 1);
    }
}

TEST_F(RootAccessTest, GrantingReplacesAnEarlierGrantAndSkipsWhatCannotBeBookmarked) {
    // Granted is already in the store and must not appear twice. Missing stands in the middle to
    // show that a failure does not stop the folders after it.
    access.grant({path("home/Granted"), path("home/Missing"), path("home/Other")});
    std::vector<std::string> shown;
    for (const auto& root : grants.roots()) shown.push_back(root.displayPath);
    EXPECT_EQ(shown, (std::vector<std::string>{path("home/Granted"), path("home/Other")}));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_TRUE(log.errors[0].starts_with("cannot grant " + path("home/Missing") + ": ")) << log.errors[0];
}

} // namespace
} // namespace vellquin::testing
