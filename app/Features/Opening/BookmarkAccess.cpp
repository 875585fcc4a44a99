/*
 * Reads or makes the key that signs bookmarks and passes it to BookmarkCodec to make, check and
 * resolve them. forInstall loads the key first and only then looks for a set-aside copy, so a key
 * replaced during this very start already counts as replaced. From then on the methods only read
 * the key, and what the codec finds comes back as a value or is thrown as a Failure.
 */
#include "Features/Opening/BookmarkAccess.hpp"

#include "Library/BookmarkCodec.hpp"
#include "Platform/Log.hpp"
#include "Storage/AtomicFile.hpp"
#include "Support/FileContents.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace vellquin {

namespace {

constexpr std::string_view keyFileName = "bookmark.key";

// A view, not a copy: the bytes must outlive it.
std::string_view asText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// "bookmark.key.corrupt", then "bookmark.key.corrupt-2" and on, as the stores
// name the copies they set aside.
std::filesystem::path keyCopyName(const std::filesystem::path& file, int number) {
    std::string name = file.filename().string() + ".corrupt";
    if (number > 1) name += "-" + std::to_string(number);
    return file.parent_path() / name;
}

// Moves the file to the first free copy name; none when it could not.
std::optional<std::filesystem::path> setKeyAside(const std::filesystem::path& file) {
    for (int number = 1; number <= 100; ++number) {
        auto aside = keyCopyName(file, number);
        // RENAME_NOREPLACE makes the test for a free name and the move one step, so an earlier
        // copy is never overwritten. Only a taken name leads on to the next number.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

BookmarkAccess::Failure::Failure(Kind kind, const std::string& path)
    : std::runtime_error(kind == Kind::missing ? "nothing at " + path : "not a bookmark of this install: " + path),
      kind_(kind) {}

Bytes BookmarkAccess::installKey(const SupportDirectory& directory) {
    const auto file = directory.file(keyFileName);
    // One byte over the size tells a wrong size; a huge file is never read.
    auto read = FileContents::read(file, BookmarkCodec::keySize + 1);
    if (read.hasBytes() && read.bytes.size() == BookmarkCodec::keySize) {
        return Bytes(read.bytes.begin(), read.bytes.end());
    }
    Bytes key = BookmarkCodec::makeKey();
    // Too large and not regular are left out here: those mean that something other than a key sits
    // there, and they are handled below.
    if (read.kind == FileContents::Result::Kind::failed && read.error != std::errc::file_too_large &&
        !FileContents::isNotRegular(read.error)) {
        // Never write over a key we could not read: it may come back.
        Log::app().error("the bookmark key " + file.string() + " could not be read: " + read.error.message());
        return key;
    }
    if (read.kind != FileContents::Result::Kind::missing) {
        const std::string size = std::to_string(BookmarkCodec::keySize);
        const std::string found = read.hasBytes() ? "is " + std::to_string(read.bytes.size()) + " bytes long, not " + size
                                  : read.error == std::errc::file_too_large ? "is larger than " + size + " bytes"
                                                                            : read.error.message();
        // This has to come before the write, which would otherwise replace the old file. When the
        // move fails, the method returns without writing, so the old file stays as it is.
        auto aside = setKeyAside(file);
        if (!aside) {
            Log::app().error("the bookmark key " + file.string() + " " + found +
                             " and could not be set aside; a key for this run only is used");
            return key;
        }
        Log::app().error("the bookmark key " + file.string() + " " + found + "; it was set aside as " +
                         aside->string() + " and a new key made: files and folders kept before must be chosen again");
    }
    // A failed write is only logged. The key still goes back to the caller, but the next start
    // will not find it.
    if (auto error = AtomicFile::write(file, asText(key))) {
        Log::app().error("the bookmark key " + file.string() + " was not written: " + error.message());
    }
    return key;
}

bool BookmarkAccess::keyWasReplaced(const SupportDirectory& directory) {
    struct stat info {};
    // The first name is enough, since setKeyAside starts there and takes a numbered one only when
    // it is in use. lstat does not follow a link, so a dangling one counts too.
    return ::lstat(keyCopyName(directory.file(keyFileName), 1).c_str(), &info) == 0;
}

BookmarkAccess BookmarkAccess::forInstall(const SupportDirectory& directory) {
    Bytes key = installKey(directory);
    return BookmarkAccess(std::move(key), keyWasReplaced(directory));
}

BookmarkAccess::Resolved BookmarkAccess::resolve(const Bookmark& bookmark) const {
    auto resolution = BookmarkCodec::resolve(bookmark, key_);
    switch (resolution.status) {
    case BookmarkCodec::Status::current:
        return {resolution.path, false};
    case BookmarkCodec::Status::stale:
        // Stale is no failure: the path can be used, and the flag asks the caller to remake the
        // bookmark.
        return {resolution.path, true};
    case BookmarkCodec::Status::missing:
        throw Failure(Failure::Kind::missing, resolution.path);
    case BookmarkCodec::Status::invalid:
        // Leaves the switch for the throw below, so each way out either returns or throws.
        break;
    }
    throw Failure(Failure::Kind::invalid, bookmark.displayPath);
}

Bookmark BookmarkAccess::mint(const std::string& path) const {
    auto bookmark = BookmarkCodec::make(path, key_);
    if (!bookmark) throw Failure(Failure::Kind::missing, path);
    return *bookmark;
}

bool BookmarkAccess::verify(const Bookmark& bookmark) const { return BookmarkCodec::verify(bookmark.data, key_); }

} // namespace vellquin
