#pragma once
// The bytes of a Bookmark on Linux. The platform's security-scoped bookmarks
// do not exist here, so a bookmark is our own record of what the person
// chose: the canonical path and the device and inode it named, signed with
// HMAC-SHA256 under a per-install key (kept by the caller in the support
// folder, mode 0600).
//
// Layout, all integers little-endian:
//   "VQBK"  magic
//   1       version (one byte)
//   u64     device
//   u64     inode
//   u32     path length, then the path bytes (no terminator)
//   32      HMAC-SHA256 of everything before it
//
// Reading a record needs no key; trusting it does. A record from outside
// (a document, an assistant) whose signature does not verify is worth
// nothing but its path, which then goes through the granted-folder check.

#include "Library/Bookmark.hpp"
#include "Support/Base64.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vellquin {

namespace BookmarkCodec {

constexpr std::size_t keySize = 32;
// Longer paths are refused: PATH_MAX on Linux.
constexpr std::size_t maxPathSize = 4096;

struct Record {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    Bytes signature;

    friend bool operator==(const Record&, const Record&) = default;
};

// A fresh random key for a new install.
Bytes makeKey();

// The record's bytes, signed with the key.
Bytes encode(const std::string& path, std::uint64_t device, std::uint64_t inode, const Bytes& key);
// Reads a record without checking its signature; nothing for bytes that
// are not a whole record.
std::optional<Record> decode(const Bytes& data);
// Whether the bytes are a record signed with this key.
bool verify(const Bytes& data, const Bytes& key);

// Makes the bookmark of an existing file or folder: the path is resolved to
// its real path (symlinks and ".." gone) and its device and inode recorded.
// The display path is the real path. Nothing when the path does not exist.
std::optional<Bookmark> make(const std::string& path, const Bytes& key);

enum class Status {
    current, // the path still names the same device and inode
    stale,   // the path exists but names another file now: make it again
    missing, // nothing at the path
    invalid, // not a record signed with this key
};
struct Resolution {
    Status status;
    std::string path; // the record's path (empty when invalid)
};
// What a stored bookmark names now.
Resolution resolve(const Bookmark& bookmark, const Bytes& key);

} // namespace BookmarkCodec
} // namespace vellquin
