#pragma once
// Reaching files and folders by path through the folders the person has
// granted (kit/Storage/RootGrantStore). An assistant or a document names an
// item by its path; when a granted folder holds the item, a fresh bookmark
// of it is made. Main thread only.
//
// Containment is decided on real paths (symlinks and ".." resolved), first
// by the grant store and then again against the path the grant's own
// signed bookmark names, so neither a link out of a granted folder nor an
// edited "grants.json" reaches anything outside it.

#include "Features/Opening/BookmarkAccess.hpp"
#include "Storage/RootGrantStore.hpp"
#include "Support/Lifetime.hpp"
#include "UI/Dialogs.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class RootAccess {
public:
    // home expands "~": the person's real home folder unless given.
    RootAccess(RootGrantStore& grants, BookmarkAccess bookmarks, std::optional<std::string> home = std::nullopt);

    // A fresh bookmark of the item at the path, which may start with "~/"
    // and hold ".." and links; its display path is the item's real path.
    // Nothing, silently, for a path outside every granted folder or with no
    // item; a granted folder whose bookmark does not resolve is logged.
    std::optional<Bookmark> reach(const std::string& path) const;

    // Lets the person grant folders in a folder dialog over `parent`, the
    // window asked from. A broad folder (see RootGrantRule::isBroad) is
    // granted only once confirmBroad says yes.
    void pickFolder(Gtk::Window* parent);
    // Grants the folders chosen in the dialog, asking first (over `parent`
    // while it lives) about the broad ones; the rest are granted at once.
    void grantChosen(const std::vector<std::string>& folders, const Dialogs::Asker& parent = {});
    // Asks whether the broad folders may be granted; answers once. Unset: a
    // modal question over the window asked from.
    std::function<void(const std::vector<std::string>& broad, std::function<void(bool)> answer)> confirmBroad;
    // Grants the folders, in order; one that cannot be bookmarked is logged
    // and skipped.
    void grant(const std::vector<std::string>& folders);

    const std::string& home() const { return home_; }
    // The install's bookmarks (its key), for whoever verifies bookmarks.
    const BookmarkAccess& bookmarks() const { return bookmarks_; }

private:
    // Answers that come after this object is gone are dropped.
    Lifetime alive_;
    RootGrantStore& grants_;
    BookmarkAccess bookmarks_;
    std::string home_;
};

} // namespace vellquin
