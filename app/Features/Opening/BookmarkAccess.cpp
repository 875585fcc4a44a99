#include "Features/Opening/BookmarkAccess.hpp"

#include "Library/BookmarkCodec.hpp"
#include "Platform/Log.hpp"
#include "Storage/AtomicFile.hpp"

namespace vellquin {

namespace {

constexpr std::string_view keyFileName = "bookmark.key";

std::string_view asText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

BookmarkAccess::Failure::Failure(Kind kind, const std::string& path)
    : std::runtime_error(kind == Kind::missing ? "nothing at " + path : "not a bookmark of this install: " + path),
      kind_(kind) {}

Bytes BookmarkAccess::installKey(const SupportDirectory& directory) {
    const auto file = directory.file(keyFileName);
    auto read = AtomicFile::read(file, BookmarkCodec::keySize + 1);
    if (read.kind == AtomicFile::ReadResult::Kind::bytes && read.bytes.size() == BookmarkCodec::keySize) {
        return Bytes(read.bytes.begin(), read.bytes.end());
    }
    Bytes key = BookmarkCodec::makeKey();
    if (read.kind == AtomicFile::ReadResult::Kind::failed && read.error != std::errc::file_too_large) {
        // Never write over a key we could not read: it may come back.
        Log::app().error("the bookmark key " + file.string() + " could not be read: " + read.error.message());
        return key;
    }
    if (auto error = AtomicFile::write(file, asText(key))) {
        Log::app().error("the bookmark key " + file.string() + " was not written: " + error.message());
    }
    return key;
}

BookmarkAccess::Resolved BookmarkAccess::resolve(const Bookmark& bookmark) const {
    auto resolution = BookmarkCodec::resolve(bookmark, key_);
    switch (resolution.status) {
    case BookmarkCodec::Status::current:
        return {resolution.path, false};
    case BookmarkCodec::Status::stale:
        return {resolution.path, true};
    case BookmarkCodec::Status::missing:
        throw Failure(Failure::Kind::missing, resolution.path);
    case BookmarkCodec::Status::invalid:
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
