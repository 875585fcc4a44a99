/*
 * Builds, reads and checks the signed record inside a bookmark. make resolves a path, takes its
 * device and inode, and has encode lay them out and append the HMAC. resolve goes the other way:
 * verify, decode, then a new stat compared with the recorded pair. decode proves the layout only,
 * so whoever relies on a record's contents calls verify first, with the key it was made with.
 */
#include "Library/BookmarkCodec.hpp"

#include "Support/UUID.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vellquin::BookmarkCodec {

namespace {

constexpr char magic[4] = {'V', 'Q', 'B', 'K'};
constexpr std::uint8_t version = 1;
// 25 bytes: device starts at 5, inode at 13, path length at 21, path at 25. decode has these
// offsets as plain numbers, so a change of layout must be made there too.
constexpr std::size_t headerSize = 4 + 1 + 8 + 8 + 4;
constexpr std::size_t macSize = 32;

// Low byte first whatever the machine's own order: 258 in width 4 becomes 2, 1, 0, 0.
void putInteger(Bytes& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t getInteger(const Bytes& in, std::size_t at, int width) {
    std::uint64_t value = 0;
    // Starts at the highest byte and shifts down to the lowest. The index isn't checked, so the
    // caller must have checked the size.
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | in[at + static_cast<std::size_t>(i)];
    return value;
}

Bytes mac(const std::uint8_t* data, std::size_t size, const Bytes& key) {
    std::unique_ptr<GHmac, decltype(&g_hmac_unref)> hmac(
        g_hmac_new(G_CHECKSUM_SHA256, key.data(), key.size()), g_hmac_unref);
    g_hmac_update(hmac.get(), data, static_cast<gssize>(size));
    Bytes digest(macSize);
    gsize length = digest.size();
    // GLib reads length as the buffer's room and sets it to the bytes written.
    g_hmac_get_digest(hmac.get(), digest.data(), &length);
    digest.resize(length);
    return digest;
}

// Constant-time, so a forger learns nothing from timing.
bool equalDigests(const Bytes& a, const std::uint8_t* b, std::size_t size) {
    if (a.size() != size) return false;
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < size; ++i) difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

std::optional<std::string> realPath(const std::string& path) {
    if (path.empty() || path.size() > maxPathSize) return std::nullopt;
    // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
    // It fails if any part of the path doesn't exist.
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

} // namespace

Bytes makeKey() {
    Bytes key;
    while (key.size() < keySize) {
        UUID u = UUID::random();
        key.insert(key.end(), u.bytes.begin(), u.bytes.end());
    }
    key.resize(keySize);
    return key;
}

Bytes encode(const std::string& path, std::uint64_t device, std::uint64_t inode, const Bytes& key) {
    Bytes out(magic, magic + 4);
    out.push_back(version);
    putInteger(out, device, 8);
    putInteger(out, inode, 8);
    putInteger(out, path.size(), 4);
    out.insert(out.end(), path.begin(), path.end());
    // Covers everything written so far, magic, version and path length included, so a change to
    // any of them breaks the signature.
    Bytes digest = mac(out.data(), out.size(), key);
    out.insert(out.end(), digest.begin(), digest.end());
    return out;
}

std::optional<Record> decode(const Bytes& data) {
    // At least 57 bytes, which every fixed offset read below depends on.
    if (data.size() < headerSize + macSize) return std::nullopt;
    if (std::memcmp(data.data(), magic, 4) != 0 || data[4] != version) return std::nullopt;
    std::uint64_t pathSize = getInteger(data, 21, 4);
    // The size must match exactly: a 10-byte path needs 67 bytes, and one byte more or less is
    // refused.
    if (pathSize > maxPathSize || data.size() != headerSize + pathSize + macSize) return std::nullopt;
    Record record;
    record.device = getInteger(data, 5, 8);
    record.inode = getInteger(data, 13, 8);
    record.path.assign(reinterpret_cast<const char*>(data.data() + headerSize), pathSize);
    record.signature.assign(data.end() - static_cast<std::ptrdiff_t>(macSize), data.end());
    return record;
}

bool verify(const Bytes& data, const Bytes& key) {
    // A successful decode also guarantees that the subtraction below can't wrap.
    if (key.empty() || !decode(data)) return false;
    std::size_t signedSize = data.size() - macSize;
    return equalDigests(mac(data.data(), signedSize, key), data.data() + signedSize, macSize);
}

std::optional<Bookmark> make(const std::string& path, const Bytes& key) {
    auto real = realPath(path);
    if (!real) return std::nullopt;
    struct stat info {};
    if (stat(real->c_str(), &info) != 0) return std::nullopt;
    return Bookmark(encode(*real, info.st_dev, info.st_ino, key), *real);
}

Resolution resolve(const Bookmark& bookmark, const Bytes& key) {
    if (!verify(bookmark.data, key)) return {Status::invalid, {}};
    // Dereferenced without a test because verify succeeds only for bytes that decode.
    Record record = *decode(bookmark.data);
    struct stat info {};
    // Any failure of stat counts as missing, and the path is still handed back.
    if (stat(record.path.c_str(), &info) != 0) return {Status::missing, record.path};
    // Both must match, as inode numbers are unique only within a device. A file replaced by
    // renaming another over it has a new inode and comes out stale.
    bool same = info.st_dev == record.device && info.st_ino == record.inode;
    return {same ? Status::current : Status::stale, record.path};
}

} // namespace vellquin::BookmarkCodec
