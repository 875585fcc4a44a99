/*
 * Turns paths into file addresses and back, then drafts a target from an escaped address to see
 * that its name comes out plain.
 */
#include "Features/Opening/Workspace.hpp"

#include "Features/Opening/TargetFactory.hpp"

#include "OpeningFakes.hpp"

#include <gtest/gtest.h>

namespace vellquin::testing {
namespace {

TEST(WorkspaceFileURLs, AreEscapedAndReadBack) {
    struct Row {
        const char* path;
        const char* uri;
    };
    // A space becomes %20, "#" becomes %23 so that it does not begin a fragment, and "Ü" is
    // written as its two UTF-8 bytes, %C3%9C.
    const Row rows[] = {
        {"/tmp/notes.txt", "file:///tmp/notes.txt"},
        {"/tmp/My Notes #2.txt", "file:///tmp/My%20Notes%20%232.txt"},
        {"/tmp/Überblick.md", "file:///tmp/%C3%9Cberblick.md"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        auto uri = Workspace::fileURL(row.path);
        ASSERT_TRUE(uri);
        EXPECT_EQ(uri->text(), row.uri);
        EXPECT_EQ(Workspace::path(*uri), row.path);
    }
    // Neither direction guesses: a relative path gets no address, and a web address gives no path.
    EXPECT_EQ(Workspace::fileURL("notes.txt"), std::nullopt);
    EXPECT_EQ(Workspace::path(*URL::parse("https://example.com/notes.txt")), std::nullopt);
}

TEST(WorkspaceFileURLs, AnEscapedNameGivesTheDraftItsPlainName) {
    TemporaryFolder folder;
    writeText(folder / "My Notes.txt", "x");
    auto draft = TargetFactory::draft(*Workspace::fileURL((folder / "My Notes.txt").string()), BookmarkAccess(keyOf(1)));
    EXPECT_EQ(draft.suggestedName, "My Notes");
    EXPECT_EQ(draft.target.fileTarget()->bookmark.displayPath, (folder / "My Notes.txt").string());
}

} // namespace
} // namespace vellquin::testing
