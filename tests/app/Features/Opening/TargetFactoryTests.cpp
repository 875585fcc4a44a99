/*
 * Checks how an address or a file on disk becomes a draft, which is a target paired with a
 * suggested name. Web and other addresses are kept as they are and named from their parts. File
 * addresses are tried on real items in a temporary folder, because drafting one makes a signed
 * bookmark, which the tests verify with the same signer. An item that cannot be bookmarked ends in
 * an exception whose text is meant to be read by a person.
 */
#include "Features/Opening/TargetFactory.hpp"

#include "Features/Opening/Workspace.hpp"

#include "OpeningFakes.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellquin::testing {
namespace {

TEST(TargetFactoryAddresses, BecomeWebTargetsNamedByTheirHost) {
    struct Row {
        const char* address;
        const char* name;
    };
    const Row rows[] = {
        {"https://www.example.com/path?q=1", "example.com"},
        {"http://wiki.example.org", "wiki.example.org"},
        {"mailto:someone@example.com", "mailto"},
        {"slack://open?team=T1", "open"},
    };
    BookmarkAccess bookmarks(keyOf(1));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        URL url = *URL::parse(row.address);
        auto draft = TargetFactory::draft(url, bookmarks);
        ASSERT_EQ(draft.target.kind(), Target::Kind::url);
        EXPECT_EQ(draft.target.urlTarget()->url, url);
        // Compares the whole target with one that has only its address set, so a draft that filled
        // in any other field would fail.
        EXPECT_EQ(*draft.target.urlTarget(), URLTarget{.url = url});
        EXPECT_EQ(draft.suggestedName, row.name);
    }
}

class TargetFactoryFiles : public ::testing::Test {
protected:
    // Joins the path without escaping it, so item names used with this helper must hold no spaces,
    // "#" or "%".
    URL uri(const std::filesystem::path& path) { return *URL::parse("file://" + path.string()); }
    void entry(const std::string& name, const std::string& body) { writeText(folder / name, body); }

    TemporaryFolder folder;
    BookmarkAccess bookmarks{keyOf(1)};
};

TEST_F(TargetFactoryFiles, FilesFoldersAndDesktopEntries) {
    std::filesystem::create_directory(folder / "Photos.2024");
    std::filesystem::create_directory(folder / "Tools.app");
    writeText(folder / "Report.final.pdf", "x");
    writeText(folder / "Photos.2024.jpg", "x");
    entry("org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Example Editor\nExec=true\n");
    entry("link.desktop", "[Desktop Entry]\nType=Link\nName=A link\nURL=https://example.com/\n");

    struct Row {
        const char* item;
        Target::Kind kind;
        const char* name;
        std::optional<std::string> bundleID;
    };
    // A folder keeps its full name, dot included, while a file loses only its last extension:
    // "Report.final.pdf" becomes "Report.final". "Tools.app" is a directory on disk, yet it is
    // drafted as a file and loses its suffix. Only an entry of type Application becomes an app,
    // named by its Name line and identified by its file name without ".desktop"; the Link entry is
    // a plain file and its Name line is ignored.
    const Row rows[] = {
        {"Report.final.pdf", Target::Kind::file, "Report.final", {}},
        {"Photos.2024", Target::Kind::folder, "Photos.2024", {}},
        {"Photos.2024.jpg", Target::Kind::file, "Photos.2024", {}},
        {"Tools.app", Target::Kind::file, "Tools", {}},
        {"org.example.Editor.desktop", Target::Kind::app, "Example Editor", "org.example.Editor"},
        {"link.desktop", Target::Kind::file, "link", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        const auto path = folder / row.item;
        auto draft = TargetFactory::draft(uri(path), bookmarks);
        EXPECT_EQ(draft.target.kind(), row.kind);
        EXPECT_EQ(draft.suggestedName, row.name);
        // App and file targets each carry their own bookmark, so it is copied out here and checked
        // once for both.
        std::optional<Bookmark> bookmark;
        if (auto* app = draft.target.appTarget()) {
            EXPECT_EQ(app->bundleID, row.bundleID);
            bookmark = app->bookmark;
        } else {
            ASSERT_NE(draft.target.fileTarget(), nullptr);
            EXPECT_EQ(draft.target.fileTarget()->openWith, std::nullopt);
            bookmark = draft.target.fileTarget()->bookmark;
        }
        ASSERT_TRUE(bookmark);
        EXPECT_EQ(bookmark->displayPath, path.string());
        EXPECT_TRUE(bookmarks.verify(*bookmark));
    }
}

TEST_F(TargetFactoryFiles, DotsAreResolvedBeforeAnythingElse) {
    std::filesystem::create_directory(folder / "a");
    writeText(folder / "Notes.txt", "x");
    // Joining path parts does not simplify them, so the dots are still in the address that is
    // built here.
    auto draft = TargetFactory::draft(uri(folder / "a" / ".." / "." / "Notes.txt"), bookmarks);
    EXPECT_EQ(draft.suggestedName, "Notes");
    EXPECT_EQ(draft.target.fileTarget()->bookmark.displayPath, (folder / "Notes.txt").string());
}

TEST_F(TargetFactoryFiles, AnItemThatCannotBeBookmarkedThrows) {
    struct Row {
        const char* name;
        std::string address;
        const char* description;
    };
    // The message names only the last part of the path, whichever part is missing. The last row
    // names a host, so it does not mean a file on this machine.
    const Row rows[] = {
        {"missing", "file://" + (folder / "Report.pdf").string(), "Report.pdf cannot be read."},
        {"below a missing folder", "file://" + (folder / "gone" / "x.txt").string(), "x.txt cannot be read."},
        {"another host", "file://server/share/Report.pdf", "Report.pdf cannot be read."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            TargetFactory::draft(*URL::parse(row.address), bookmarks);
            // Reports a draft that did not throw and lets the remaining rows run. An exception of
            // another type is not caught here and fails the test.
            ADD_FAILURE() << "no failure";
        } catch (const TargetFactory::Failure& failure) {
            EXPECT_STREQ(failure.what(), row.description);
        }
    }
}

TEST_F(TargetFactoryFiles, AnEntryWithoutANameIsNamedByItsFile) {
    entry("plain.desktop", "[Desktop Entry]\nType=Application\nName=\nExec=true\n");
    // An empty Name line and an entry that does not exist end the same way, with the file name
    // less its extension.
    EXPECT_EQ(TargetFactory::appName((folder / "plain.desktop").string()), "plain");
    EXPECT_EQ(TargetFactory::appName((folder / "none.desktop").string()), "none");
}

} // namespace
} // namespace vellquin::testing
