#include "Features/Opening/BookmarkAccess.hpp"

#include "Library/BookmarkCodec.hpp"

#include "OpeningFakes.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellquin::testing {
namespace {

TEST(BookmarkAccessKey, IsMadeOnceKeptPrivateAndReadBack) {
    TemporaryFolder folder;
    SupportDirectory directory(folder.path(), false);
    Bytes first = BookmarkAccess::installKey(directory);
    EXPECT_EQ(first.size(), BookmarkCodec::keySize);
    EXPECT_EQ(modeOf(folder / "bookmark.key"), 0600);
    EXPECT_EQ(BookmarkAccess::installKey(directory), first);
}

TEST(BookmarkAccessKey, AKeyOfTheWrongSizeIsReplaced) {
    TemporaryFolder folder;
    writeText(folder / "bookmark.key", "short");
    Bytes key = BookmarkAccess::installKey(SupportDirectory(folder.path(), false));
    EXPECT_EQ(key.size(), BookmarkCodec::keySize);
    EXPECT_EQ(readText(folder / "bookmark.key")->size(), BookmarkCodec::keySize);
}

class BookmarkAccessTest : public ::testing::Test {
protected:
    std::string file(const std::string& name) {
        auto path = (folder / name).string();
        writeText(path, "x");
        return path;
    }
    TemporaryFolder folder;
    BookmarkAccess access{keyOf(3)};
};

TEST_F(BookmarkAccessTest, ResolvesWhatTheBookmarkNamesNow) {
    const std::string path = file("a.txt");
    Bookmark bookmark = access.mint(path);
    EXPECT_EQ(access.resolve(bookmark), (BookmarkAccess::Resolved{path, false}));

    writeText(path + ".new", "y");
    std::filesystem::rename(path + ".new", path);
    EXPECT_EQ(access.resolve(bookmark), (BookmarkAccess::Resolved{path, true}));

    std::filesystem::remove(path);
    try {
        access.resolve(bookmark);
        ADD_FAILURE() << "a bookmark of nothing resolved";
    } catch (const BookmarkAccess::Failure& failure) {
        EXPECT_EQ(failure.kind(), BookmarkAccess::Failure::Kind::missing);
    }
}

TEST_F(BookmarkAccessTest, ABookmarkOfAnotherKeyIsInvalid) {
    Bookmark foreign = BookmarkAccess(keyOf(4)).mint(file("a.txt"));
    EXPECT_FALSE(access.verify(foreign));
    try {
        access.resolve(foreign);
        ADD_FAILURE() << "a foreign bookmark resolved";
    } catch (const BookmarkAccess::Failure& failure) {
        EXPECT_EQ(failure.kind(), BookmarkAccess::Failure::Kind::invalid);
    }
}

TEST_F(BookmarkAccessTest, MintingRecordsTheRealPath) {
    const std::string path = file("a.txt");
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_symlink(path, folder / "link.txt");
    EXPECT_EQ(access.mint((folder / "link.txt").string()).displayPath, path);
    EXPECT_EQ(access.mint((folder / "sub" / ".." / "a.txt").string()).displayPath, path);
    EXPECT_THROW(access.mint((folder / "none").string()), BookmarkAccess::Failure);
}

} // namespace
} // namespace vellquin::testing
