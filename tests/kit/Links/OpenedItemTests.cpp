// What the app does with an argument or an address it is asked to open.
#include "Links/OpenedItem.hpp"

#include <gtest/gtest.h>

namespace vellquin::testing {
namespace {

using Kind = OpenedItem::Kind;

// Sorts what the app is asked to open into three kinds: an address in the app's own scheme, a
// proposal document, or an item handled as a drop. The first test sends arguments through
// OpenedItem::fromArgument with a fixed working folder, and the second checks the document
// extension rule by itself.
TEST(OpenedItemTest, ArgumentsAreRoutedByScheme) {
    struct Row {
        const char* name;
        const char* argument;
        OpenedItem expected;
    };
    const Row rows[] = {
        {"the app's scheme with a path", "vellquin:settings", {Kind::managerAddress, "vellquin:settings"}},
        {"the app's scheme with a host", "vellquin://bar/1?x=2", {Kind::managerAddress, "vellquin://bar/1?x=2"}},
        {"the scheme in capitals is another scheme", "VELLQUIN:x", {Kind::dropItem, "VELLQUIN:x"}},
        {"a web address", "https://example.com/a.vellquin", {Kind::dropItem, "https://example.com/a.vellquin"}},
        {"a relative document", "doc.vellquin", {Kind::proposalDocument, "/work/doc.vellquin"}},
        {"a document in capitals", "../Doc.VELLQUIN", {Kind::proposalDocument, "/Doc.VELLQUIN"}},
        {"an absolute file", "/tmp/notes.json", {Kind::dropItem, "file:///tmp/notes.json"}},
        {"a file URL of a document", "file:///tmp/a%20b.vellquin", {Kind::proposalDocument, "/tmp/a b.vellquin"}},
        {"a file URL of a folder", "file:///tmp/folder", {Kind::dropItem, "file:///tmp/folder"}},
        {"a name with a colon after one letter", "C:x.vellquin", {Kind::proposalDocument, "/work/C:x.vellquin"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Relative paths are resolved against /work and their dot segments removed, so
        // "../Doc.VELLQUIN" becomes /Doc.VELLQUIN. Documents come back as decoded paths, with %20
        // turned into a space, while other files come back as file URLs.
        EXPECT_EQ(OpenedItem::fromArgument(row.argument, "/work"), row.expected);
    }
}

// The extension has to be the last one and to follow a dot. That rules out /a/vellquin, where the
// word is the whole file name, and b.vellquin.json, which ends in json.
TEST(OpenedItemTest, TheDocumentExtensionIsComparedInLowerCase) {
    EXPECT_TRUE(OpenedItem::isProposalDocument("/a/b.vellquin"));
    EXPECT_TRUE(OpenedItem::isProposalDocument("B.VellQuin"));
    EXPECT_FALSE(OpenedItem::isProposalDocument("/a/b.json"));
    EXPECT_FALSE(OpenedItem::isProposalDocument("/a/vellquin"));
    EXPECT_FALSE(OpenedItem::isProposalDocument("/a/b.vellquin.json"));
}

} // namespace
} // namespace vellquin::testing
