#pragma once
// Turning a stored bookmark into a usable path and back.
//
// On Linux a bookmark is our own signed record (kit/Library/BookmarkCodec):
// the real path with its device and inode, signed under the install's key.
// The key lives in the support folder as "bookmark.key" (32 random bytes,
// mode 0600), made on the first start; installKey() reads or makes it.
//
// There is no sandbox here, so no access has to be started: withAccess()
// only runs its body and a Hold only keeps the location for the length of
// an asynchronous use. Both stay so the opener keeps one shape: resolve,
// remake a stale bookmark, then use the location.

#include "Library/Bookmark.hpp"
#include "Storage/SupportDirectory.hpp"
#include "Support/Base64.hpp"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace vellquin {

class BookmarkAccess {
public:
    struct Resolved {
        std::string path;
        // The path names another file now (another device or inode): make
        // the bookmark again and store it.
        bool isStale = false;

        friend bool operator==(const Resolved&, const Resolved&) = default;
    };

    // Why a bookmark did not resolve or could not be made.
    class Failure : public std::runtime_error {
    public:
        enum class Kind {
            missing, // nothing at the path
            invalid, // not a record signed with this install's key
        };
        Failure(Kind kind, const std::string& path);
        Kind kind() const { return kind_; }

    private:
        Kind kind_;
    };

    // Keeps the location for as long as an asynchronous use needs it.
    class Hold {
    public:
        explicit Hold(std::string path) : path_(std::move(path)) {}
        const std::string& path() const { return path_; }
        // Nothing is started on Linux.
        bool started() const { return false; }

    private:
        std::string path_;
    };

    explicit BookmarkAccess(Bytes key, bool keyReplaced = false) : key_(std::move(key)), keyReplaced_(keyReplaced) {}

    // The install's key from "bookmark.key" in the folder, made (0600) when
    // missing. One of the wrong size (read no further than one byte past
    // it) or a named pipe, a folder or the like in its place is first set
    // aside as "bookmark.key.corrupt" (numbered when taken) and logged: the
    // bookmarks it signed can no longer verify, and its copy is kept. A key
    // that cannot be read for another reason, or set aside, or written, is
    // still made and used for this run only; bookmarks made with it go
    // stale-by-signature later and then go through the granted folders.
    static Bytes installKey(const SupportDirectory& directory);
    // Whether a key was ever set aside there.
    static bool keyWasReplaced(const SupportDirectory& directory);
    // The access with the install's key, knowing whether it was replaced.
    static BookmarkAccess forInstall(const SupportDirectory& directory);

    // What the bookmark names now; throws Failure.
    Resolved resolve(const Bookmark& bookmark) const;
    // A fresh bookmark of an existing item; its display path is the item's
    // real path. Throws Failure (missing) when nothing is there.
    Bookmark mint(const std::string& path) const;
    // Whether the bookmark is one of this install's.
    bool verify(const Bookmark& bookmark) const;

    // Runs the body with the location; the body's exceptions pass through.
    template <class Body>
    static auto withAccess(const std::string& path, Body&& body) {
        return std::forward<Body>(body)(path);
    }

    const Bytes& key() const { return key_; }
    // A damaged key was replaced once: bookmarks that do not verify were
    // most likely signed with it.
    bool keyReplaced() const { return keyReplaced_; }

private:
    Bytes key_;
    bool keyReplaced_ = false;
};

} // namespace vellquin
