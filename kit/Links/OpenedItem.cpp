/*
 * Sorts a thing to open into one of three kinds by its text alone. Arguments that carry a scheme
 * are treated as addresses, the rest as paths; file addresses and paths meet in fromPath(), so
 * both spellings of one file get the same kind.
 */
#include "Links/OpenedItem.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace vellquin {

namespace {

// The scheme as written, or empty when the text has none. One letter before
// the colon is no scheme, so "C:" stays a path.
std::string schemeOf(const std::string& text) {
    std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2) return {};
    if (!g_ascii_isalpha(text[0])) return {};
    for (std::size_t i = 1; i < colon; ++i) {
        char c = text[i];
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return text.substr(0, colon);
}

OpenedItem fromPath(const std::filesystem::path& path) {
    if (OpenedItem::isProposalDocument(path)) return {OpenedItem::Kind::proposalDocument, path.string()};
    std::unique_ptr<char, decltype(&g_free)> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr), &g_free);
    // GLib makes addresses from absolute paths only; when it fails, the bare path is kept as the
    // text.
    return {OpenedItem::Kind::dropItem, uri ? uri.get() : path.string()};
}

} // namespace

bool OpenedItem::isProposalDocument(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // Folds A to Z only, whatever the locale. "Plan.VELLQUIN" counts, while a file named just
    // ".vellquin" has no extension and does not.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return extension == ".vellquin";
}

OpenedItem OpenedItem::fromURI(const std::string& uri) {
    std::string scheme = schemeOf(uri);
    if (scheme == "vellquin") return {Kind::managerAddress, uri};
    if (g_ascii_strcasecmp(scheme.c_str(), "file") == 0) {
        std::unique_ptr<char, decltype(&g_free)> path(g_filename_from_uri(uri.c_str(), nullptr, nullptr), &g_free);
        if (path) return fromPath(path.get());
    }
    // Also reached by a file address that names no local path, which keeps its original text.
    return {Kind::dropItem, uri};
}

OpenedItem OpenedItem::fromArgument(const std::string& argument, const std::filesystem::path& directory) {
    if (!schemeOf(argument).empty()) return fromURI(argument);
    std::filesystem::path path(argument);
    // Joined before normalising, so "../a.txt" inside "/home/x/docs" becomes "/home/x/a.txt".
    if (path.is_relative()) path = directory / path;
    return fromPath(path.lexically_normal());
}

} // namespace vellquin
