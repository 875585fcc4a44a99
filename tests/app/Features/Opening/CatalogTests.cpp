/*
 * Checks the lists of apps offered for opening a web page, a file or a folder, against a fake app
 * registry. Each fixture fills `apps.entries`, which maps a desktop file path to an identifier and
 * a name, and works out the URL text the registry is asked with. A test then sets `defaults` and
 * `handlers` under that text, or `byID` for lookups by identifier, and passes the fake to the
 * static catalogue functions. Both the order of the result and what is missing from it are
 * compared.
 */
#include "Features/Opening/BrowserCatalog.hpp"
#include "Features/Opening/OpenWithCatalog.hpp"
#include "Features/Opening/Workspace.hpp"

#include "OpeningFakes.hpp"

#include <gtest/gtest.h>

namespace vellquin::testing {
namespace {

using Candidate = OpenWithCatalog::Candidate;

// Joins identifier and path, because two entries may share an identifier: "firefox
// /a/firefox.desktop" and "firefox /b/firefox.desktop" must stay apart.
std::vector<std::string> ids(const std::vector<Candidate>& candidates) {
    std::vector<std::string> result;
    for (const auto& c : candidates) result.push_back(c.desktopID + " " + c.path);
    return result;
}

class BrowserCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Firefox is entered under two paths, so a list that dropped repeats by identifier instead
        // of by path would fail.
        apps.entries = {
            {"/a/firefox.desktop", {"firefox", "Firefox"}},
            {"/a/chromium.desktop", {"chromium", "Chromium"}},
            {"/b/firefox.desktop", {"firefox", "Firefox"}},
            {"/a/vellquin.desktop", {"com.tessaloven.Vellquin", "Vellquin"}},
        };
        // Handlers and defaults are looked up by the exact URL text, so the key comes from the
        // catalogue's own probe and not from a copy written here.
        probe = BrowserCatalog::probe().text();
    }
    FakeApps apps;
    std::string probe;
};

TEST_F(BrowserCatalogTest, TheDefaultComesFirstAndOnce) {
    apps.defaults[probe] = "/a/chromium.desktop";
    // The default stands second here and must move to the front without appearing again. The last
    // path has no entry, so it must drop out.
    apps.handlers[probe] = {"/a/firefox.desktop", "/a/chromium.desktop", "/b/firefox.desktop", "/a/nothing.desktop"};
    struct Row {
        int limit;
        std::vector<std::string> listed;
    };
    // The default counts towards the limit: with 2, chromium takes one place and only the first
    // firefox fits. A negative limit gives an empty list, as zero does.
    const Row rows[] = {
        {12, {"chromium /a/chromium.desktop", "firefox /a/firefox.desktop", "firefox /b/firefox.desktop"}},
        {2, {"chromium /a/chromium.desktop", "firefox /a/firefox.desktop"}},
        {1, {"chromium /a/chromium.desktop"}},
        {0, {}},
        {-3, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.limit);
        EXPECT_EQ(ids(BrowserCatalog::candidates(row.limit, apps)), row.listed);
    }
    EXPECT_EQ(BrowserCatalog::systemDefault(apps), (Candidate{"chromium", "Chromium", "/a/chromium.desktop", {}}));
}

TEST_F(BrowserCatalogTest, ThisAppIsLeftOutAfterTheCut) {
    // The limit of 2 keeps vellquin and firefox, then vellquin is taken out. One app is left, and
    // chromium does not move up into the free place.
    apps.handlers[probe] = {"/a/vellquin.desktop", "/a/firefox.desktop", "/a/chromium.desktop"};
    EXPECT_EQ(ids(BrowserCatalog::candidates(2, apps)), std::vector<std::string>{"firefox /a/firefox.desktop"});
    // Handlers alone make no default: without an entry in `defaults` the answer is empty.
    EXPECT_EQ(BrowserCatalog::systemDefault(apps), std::nullopt);
}

TEST_F(BrowserCatalogTest, ABrowserByIdIsAnyInstalledApp) {
    // No handler is registered for the probe here, so the lookup rests on `byID` and the entry
    // alone.
    apps.byID["chromium"] = "/a/chromium.desktop";
    EXPECT_EQ(BrowserCatalog::candidate("chromium", apps), (Candidate{"chromium", "Chromium", "/a/chromium.desktop", {}}));
    EXPECT_EQ(BrowserCatalog::candidate("gone", apps), std::nullopt);
}

class OpenWithCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeText(folder / "notes.txt", "x");
        // The target carries a bookmark instead of a path, so the catalogue needs a
        // `BookmarkAccess` that can resolve it before it can ask for handlers.
        file = FileTarget(bookmarks.mint((folder / "notes.txt").string()));
        uri = Workspace::fileURL((folder / "notes.txt").string())->text();
        apps.entries = {
            {"/a/gedit.desktop", {"org.gnome.gedit", "Text Editor"}},
            {"/a/code.desktop", {"code", "Visual Studio Code"}},
            {"/b/code.desktop", {"code", "Visual Studio Code"}},
            {"/a/nautilus.desktop", {"org.gnome.Nautilus", "Nautilus"}},
        };
    }
    TemporaryFolder folder;
    BookmarkAccess bookmarks{keyOf(2)};
    FakeApps apps;
    FileTarget file;
    std::string uri;
};

TEST_F(OpenWithCatalogTest, AFilesAppsComeDefaultFirstWithTheirFolderOpenerSection) {
    apps.defaults[uri] = "/a/code.desktop";
    apps.handlers[uri] = {"/a/gedit.desktop", "/a/code.desktop", "/b/code.desktop"};
    // The default /a/code.desktop moves ahead of gedit, and /b/code.desktop stays as an app of its
    // own. The last field follows the identifier: both code rows are editors, while gedit is no
    // folder opener and has none.
    auto listed = OpenWithCatalog::candidates(file, Target::Kind::file, 12, bookmarks, apps);
    EXPECT_EQ(listed, (std::vector<Candidate>{
                          {"code", "Visual Studio Code", "/a/code.desktop", FolderOpener::Kind::editor},
                          {"org.gnome.gedit", "Text Editor", "/a/gedit.desktop", std::nullopt},
                          {"code", "Visual Studio Code", "/b/code.desktop", FolderOpener::Kind::editor},
                      }));
    EXPECT_TRUE(OpenWithCatalog::candidates(file, Target::Kind::file, 0, bookmarks, apps).empty());
}

TEST_F(OpenWithCatalogTest, AFileWhoseBookmarkDoesNotResolveHasNoApps) {
    // A handler is registered for this very file, so the empty list can only come from the
    // bookmark, minted with key 8 and read with key 2.
    apps.handlers[uri] = {"/a/gedit.desktop"};
    FileTarget foreign(BookmarkAccess(keyOf(8)).mint((folder / "notes.txt").string()));
    EXPECT_TRUE(OpenWithCatalog::candidates(foreign, Target::Kind::file, 12, bookmarks, apps).empty());
}

TEST_F(OpenWithCatalogTest, AFolderListsTheInstalledOpenersWhateverTheLimit) {
    // The file manager's row is named as the desktop's own entry names it.
    apps.byID["com.apple.finder"] = "/a/nautilus.desktop";
    // The row keeps the opener's identifier, com.apple.finder, but takes name and path from the
    // desktop entry, whose own identifier is org.gnome.Nautilus. Even a limit of 0 leaves it in.
    EXPECT_EQ(OpenWithCatalog::candidates(file, Target::Kind::folder, 0, bookmarks, apps),
              (std::vector<Candidate>{{"com.apple.finder", "Nautilus", "/a/nautilus.desktop", FolderOpener::Kind::finder}}));
    apps.byID["com.microsoft.VSCode"] = "/a/code.desktop";
    EXPECT_EQ(OpenWithCatalog::candidates(file, Target::Kind::folder, 1, bookmarks, apps).size(), 2u);
    // With the editor gone again, the next comparison is about the file manager's row alone.
    apps.byID.erase("com.microsoft.VSCode");
    apps.byID["com.apple.finder"] = "/a/thunar.desktop";
    apps.entries["/a/thunar.desktop"] = {"thunar", "Thunar File Manager"};
    EXPECT_EQ(OpenWithCatalog::candidates(file, Target::Kind::folder, 0, bookmarks, apps),
              (std::vector<Candidate>{
                  {"com.apple.finder", "Thunar File Manager", "/a/thunar.desktop", FolderOpener::Kind::finder}}));
}

TEST_F(OpenWithCatalogTest, OtherKindsHaveNoApps) {
    // Both a file handler and a folder opener are in place, so an empty list is due to the kind
    // and not to a lack of apps.
    apps.handlers[uri] = {"/a/gedit.desktop"};
    apps.byID["com.apple.finder"] = "/a/nautilus.desktop";
    for (auto kind : {Target::Kind::app, Target::Kind::url, Target::Kind::group, Target::Kind::divider}) {
        SCOPED_TRACE(rawValue(kind));
        EXPECT_TRUE(OpenWithCatalog::candidates(file, kind, 12, bookmarks, apps).empty());
    }
}

} // namespace
} // namespace vellquin::testing
