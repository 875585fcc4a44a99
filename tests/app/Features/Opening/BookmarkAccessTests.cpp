/*
 * Checks how the key that signs bookmarks is installed in a support folder, and how bookmarks are
 * minted and resolved with a key. The key tests plant something at bookmark.key, or nothing, call
 * installKey and then look at what is left in the folder: the key, its mode, what was set aside
 * and what was logged. The bookmark tests use fixed keys instead and need no key file. What ties
 * the two halves together is that a bookmark resolves only under the key that minted it, so
 * replacing a key ends the bookmarks made before.
 */
#include "Features/Opening/BookmarkAccess.hpp"

#include "Library/BookmarkCodec.hpp"

#include "OpeningFakes.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace vellquin::testing {
namespace {

TEST(BookmarkAccessKey, IsMadeOnceKeptPrivateAndReadBack) {
    TemporaryFolder folder;
    SupportDirectory directory(folder.path(), false);
    Bytes first = BookmarkAccess::installKey(directory);
    EXPECT_EQ(first.size(), BookmarkCodec::keySize);
    EXPECT_EQ(modeOf(folder / "bookmark.key"), 0600);
    // The second call must read the file back. A fresh key each time would invalidate each
    // bookmark kept so far.
    EXPECT_EQ(BookmarkAccess::installKey(directory), first);
}

// A damaged key is replaced, and kept aside: the bookmarks it signed can no
// longer verify, and the person is told so where they are used.
TEST(BookmarkAccessKey, AKeyOfTheWrongSizeIsReplaced) {
    namespace fs = std::filesystem;
    // make plants the damage, keptAside recognises it under its new name, and found is the middle
    // part of the logged sentence.
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> keptAside;
        std::string found;
    };
    // Compares the size without reading the content, which keeps the 200 MB row cheap.
    const auto sizeIs = [](std::uintmax_t size) {
        return [size](const fs::path& aside) { return fs::is_regular_file(aside) && fs::file_size(aside) == size; };
    };
    const Row rows[] = {
        {"too short", [](const fs::path& key) { writeText(key, "short"); },
         [](const fs::path& aside) { return readText(aside) == "short"; }, "is 5 bytes long, not 32"},
        {"one byte too long", [](const fs::path& key) { writeText(key, std::string(33, 'k')); }, sizeIs(33),
         "is 33 bytes long, not 32"},
        {"empty", [](const fs::path& key) { writeText(key, ""); }, sizeIs(0), "is 0 bytes long, not 32"},
        // Never read: the size alone tells.
        {"200 MB",
         [](const fs::path& key) {
             // Growing an empty file sets its size to 209,715,200 bytes without the test writing
             // them.
             writeText(key, "");
             fs::resize_file(key, 200u << 20);
         },
         sizeIs(200u << 20), "is larger than 32 bytes"},
        {"a named pipe", [](const fs::path& key) { ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0); },
         [](const fs::path& aside) { return fs::is_fifo(fs::symlink_status(aside)); },
         "is a named pipe, not a regular file"},
        {"a folder", [](const fs::path& key) { fs::create_directory(key); },
         [](const fs::path& aside) { return fs::is_directory(fs::symlink_status(aside)); },
         "is a folder, not a regular file"},
        {"a link to an endless device", [](const fs::path& key) { fs::create_symlink("/dev/zero", key); },
         [](const fs::path& aside) { return fs::is_symlink(fs::symlink_status(aside)); },
         "is a character device, not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row: in a shared one bookmark.key.corrupt would already be taken,
        // and the next key would be set aside under another name.
        TemporaryFolder folder;
        SupportDirectory directory(folder.path(), false);
        const fs::path key = folder / "bookmark.key";
        row.make(key);
        // Must exist before installKey runs, or the error it logs would be missed.
        LogCatcher log;
        Bytes made = BookmarkAccess::installKey(directory);
        EXPECT_EQ(made.size(), BookmarkCodec::keySize);
        EXPECT_EQ(readText(key)->size(), BookmarkCodec::keySize);
        EXPECT_EQ(modeOf(key), 0600);
        // The checks for pipe, folder and link use symlink_status, which does not follow links:
        // the link itself must have been moved, not what it points to.
        EXPECT_TRUE(row.keptAside(folder / "bookmark.key.corrupt"));
        // Stops here when nothing was logged, since the next line reads the first entry.
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.errors[0], "the bookmark key " + key.string() + " " + row.found + "; it was set aside as " +
                                     (folder / "bookmark.key.corrupt").string() +
                                     " and a new key made: files and folders kept before must be chosen again");
        // The file now has the right size, yet the replacement must still be known to later
        // callers, which is how the person can be told.
        EXPECT_TRUE(BookmarkAccess::keyWasReplaced(directory));
        EXPECT_TRUE(BookmarkAccess::forInstall(directory).keyReplaced());
        EXPECT_EQ(BookmarkAccess::forInstall(directory).key(), made) << "the new key is kept";
    }
}

TEST(BookmarkAccessKey, ASecondDamagedKeyIsKeptBesideTheFirst) {
    TemporaryFolder folder;
    SupportDirectory directory(folder.path(), false);
    // A key made because there was none does not count as replaced.
    EXPECT_FALSE(BookmarkAccess::forInstall(directory).keyReplaced());
    for (const char* damage : {"first", "second"}) {
        // The second round overwrites the key that the first had just made, so two damaged files
        // want the same name. The earlier one keeps it and the later gets "-2".
        writeText(folder / "bookmark.key", damage);
        BookmarkAccess::installKey(directory);
    }
    EXPECT_EQ(readText(folder / "bookmark.key.corrupt"), "first");
    EXPECT_EQ(readText(folder / "bookmark.key.corrupt-2"), "second");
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
    // A fixed key, so no support folder is involved and another test can mint with a different
    // one.
    BookmarkAccess access{keyOf(3)};
};

TEST_F(BookmarkAccessTest, ResolvesWhatTheBookmarkNamesNow) {
    const std::string path = file("a.txt");
    Bookmark bookmark = access.mint(path);
    EXPECT_EQ(access.resolve(bookmark), (BookmarkAccess::Resolved{path, false}));

    writeText(path + ".new", "y");
    // The new file is made beside the old one and moved over it, so the path stays while the file
    // behind it is another. The bookmark still resolves, but its second field turns true.
    std::filesystem::rename(path + ".new", path);
    EXPECT_EQ(access.resolve(bookmark), (BookmarkAccess::Resolved{path, true}));

    std::filesystem::remove(path);
    // Caught by hand because the kind matters, not only that something was thrown. ADD_FAILURE
    // covers the case where nothing is.
    try {
        access.resolve(bookmark);
        ADD_FAILURE() << "a bookmark of nothing resolved";
    } catch (const BookmarkAccess::Failure& failure) {
        EXPECT_EQ(failure.kind(), BookmarkAccess::Failure::Kind::missing);
    }
}

TEST_F(BookmarkAccessTest, ABookmarkOfAnotherKeyIsInvalid) {
    // The file exists, so only the key can be the reason for refusing, and the kind is invalid
    // rather than missing.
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
    // Has to exist for the path through "sub/.." below to lead anywhere on the disk.
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_symlink(path, folder / "link.txt");
    EXPECT_EQ(access.mint((folder / "link.txt").string()).displayPath, path);
    EXPECT_EQ(access.mint((folder / "sub" / ".." / "a.txt").string()).displayPath, path);
    // A path to nothing fails at minting already, not first when it is resolved.
    EXPECT_THROW(access.mint((folder / "none").string()), BookmarkAccess::Failure);
}

} // namespace
} // namespace vellquin::testing
