/*
 * Checks the life of a signed bookmark record, from making it to resolving it against the disk. A
 * key from makeKey goes into encode or make, decode reads the fields back without any key, and
 * verify and resolve need that same key again. Tests that touch real files work inside a
 * TempFolder, whose destructor clears away what they left. The resolving test depends on its order
 * of steps, since it replaces and then deletes the one file its bookmark points to.
 */
#include "Library/BookmarkCodec.hpp"

#include <gtest/gtest.h>

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace vellquin;
namespace fs = std::filesystem;

namespace {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes over the X characters in place, so the pattern has to be a writable
        // array, not a pointer to a literal.
        char pattern[] = "/tmp/vellquin-bookmark-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(path_); }
    std::string file(const std::string& name, const std::string& content = "x") const {
        std::string p = path_ + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the content is
        // written out before the path is returned.
        std::ofstream(p) << content;
        return p;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace

TEST(BookmarkCodec, RecordRoundTripsAndVerifiesOnlyWithItsKey) {
    Bytes key = BookmarkCodec::makeKey();
    Bytes other = BookmarkCodec::makeKey();
    ASSERT_EQ(key.size(), BookmarkCodec::keySize);
    ASSERT_NE(key, other);

    Bytes data = BookmarkCodec::encode("/home/a/Documents", 2049, 131074, key);
    auto record = BookmarkCodec::decode(data);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->path, "/home/a/Documents");
    EXPECT_EQ(record->device, 2049u);
    EXPECT_EQ(record->inode, 131074u);
    EXPECT_TRUE(BookmarkCodec::verify(data, key));
    EXPECT_FALSE(BookmarkCodec::verify(data, other));
    EXPECT_FALSE(BookmarkCodec::verify(data, {}));
}

TEST(BookmarkCodec, AnyChangedByteBreaksTheSignature) {
    Bytes key = BookmarkCodec::makeKey();
    Bytes data = BookmarkCodec::encode("/srv/share", 1, 2, key);
    // The loop runs over the whole record, signature bytes included, and flips one bit at a time
    // in a fresh copy.
    for (std::size_t i = 0; i < data.size(); ++i) {
        Bytes forged = data;
        forged[i] ^= 0x01;
        SCOPED_TRACE(i);
        EXPECT_FALSE(BookmarkCodec::verify(forged, key));
    }
}

TEST(BookmarkCodec, DecodeRefusesWhatIsNotAWholeRecord) {
    Bytes key = BookmarkCodec::makeKey();
    Bytes good = BookmarkCodec::encode("/a", 1, 2, key);
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes longer = good;
    longer.push_back(0);
    Bytes badMagic = good;
    badMagic[0] = 'X';
    Bytes hugeLength = good;
    // The row built from this counts on bytes 21 and 22 belonging to the stored path length, so a
    // new record layout has to move these indexes.
    hugeLength[21] = 0xFF;
    hugeLength[22] = 0xFF;
    struct Row {
        const char* name;
        Bytes data;
    };
    const Row rows[] = {
        {"empty", {}}, {"truncated", truncated}, {"trailing byte", longer},
        {"other magic", badMagic}, {"length beyond the data", hugeLength}, {"random text", {'h', 'e', 'l', 'l', 'o'}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BookmarkCodec::decode(row.data), std::nullopt);
        EXPECT_FALSE(BookmarkCodec::verify(row.data, key));
    }
}

TEST(BookmarkCodec, MakeRecordsTheRealPath) {
    TempFolder folder;
    Bytes key = BookmarkCodec::makeKey();
    std::string target = folder.file("notes.txt");
    std::string link = folder.path() + "/link.txt";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // The temporary folder may itself be reached through a link, so the expected path is made
    // canonical too.
    std::string real = fs::canonical(target).string();

    auto viaLink = BookmarkCodec::make(link, key);
    ASSERT_TRUE(viaLink);
    EXPECT_EQ(viaLink->displayPath, real);
    auto viaDots = BookmarkCodec::make(folder.path() + "/../" + fs::path(folder.path()).filename().string() + "/notes.txt", key);
    ASSERT_TRUE(viaDots);
    EXPECT_EQ(viaDots->displayPath, real);
    EXPECT_EQ(BookmarkCodec::make(folder.path() + "/absent", key), std::nullopt);
    EXPECT_EQ(BookmarkCodec::make("", key), std::nullopt);
}

TEST(BookmarkCodec, ResolveTellsCurrentStaleMissingAndInvalid) {
    TempFolder folder;
    Bytes key = BookmarkCodec::makeKey();
    std::string path = folder.file("report.txt");
    Bookmark bookmark = *BookmarkCodec::make(path, key);
    EXPECT_EQ(BookmarkCodec::resolve(bookmark, key).status, BookmarkCodec::Status::current);

    // Replaced by another file under the same name: a new inode.
    std::string replacement = folder.file("new.txt");
    // Both files exist at once before the rename, so their inodes must differ. Deleting and
    // recreating the file could reuse the old number.
    ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
    auto stale = BookmarkCodec::resolve(bookmark, key);
    EXPECT_EQ(stale.status, BookmarkCodec::Status::stale);
    EXPECT_EQ(stale.path, bookmark.displayPath);

    fs::remove(path);
    EXPECT_EQ(BookmarkCodec::resolve(bookmark, key).status, BookmarkCodec::Status::missing);
    // The file is already gone here, yet a wrong key gives invalid and not missing: the signature
    // decides before the state of the disk.
    EXPECT_EQ(BookmarkCodec::resolve(bookmark, BookmarkCodec::makeKey()).status, BookmarkCodec::Status::invalid);
    EXPECT_EQ(BookmarkCodec::resolve(Bookmark({1, 2, 3}, path), key).status, BookmarkCodec::Status::invalid);
}
