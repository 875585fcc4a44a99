#pragma once
// What a proposed shortcut opens, in the shape a document can carry. Unlike
// the library's Target, a file or folder is named by its path and its
// bookmark is optional (another computer or an assistant can name a path
// but cannot hand over access), an app is its id alone, and a group's
// members are proposed shortcuts. The review turns it into a Target.
//
// Include "Proposal/ProposedShortcut.hpp" to use a group's members.

#include "Library/Bookmark.hpp"
#include "Library/Target.hpp"
#include "Library/URLTarget.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vellquin {

struct ProposedShortcut;

class ProposedTarget {
public:
    static ProposedTarget app(std::string bundleID);
    static ProposedTarget file(std::string path, std::optional<std::string> openWith = std::nullopt,
                               std::optional<Bookmark> bookmark = std::nullopt);
    static ProposedTarget folder(std::string path, std::optional<std::string> openWith = std::nullopt,
                                 std::optional<Bookmark> bookmark = std::nullopt);
    static ProposedTarget url(URLTarget url);
    static ProposedTarget group(std::vector<ProposedShortcut> members);
    static ProposedTarget divider();

    // The document shape of a library target: a file or folder by its
    // bookmark's path (bookmark kept), an app without its bookmark, a
    // group's members without placements.
    explicit ProposedTarget(const Target& target);

    ProposedTarget(const ProposedTarget&);
    ProposedTarget(ProposedTarget&&) noexcept;
    ProposedTarget& operator=(const ProposedTarget&);
    ProposedTarget& operator=(ProposedTarget&&) noexcept;
    ~ProposedTarget();

    Target::Kind kind() const { return kind_; }
    bool isDivider() const { return kind_ == Target::Kind::divider; }

    // An app's id; empty for every other kind.
    const std::string& bundleID() const;
    // A file's or folder's path; absent for every other kind.
    std::optional<std::string> path() const;
    // A file's or folder's opening app and bookmark; absent otherwise.
    const std::optional<std::string>& openWith() const { return openWith_; }
    const std::optional<Bookmark>& bookmark() const { return bookmark_; }
    // The web target, or nullptr for every other kind.
    const URLTarget* urlTarget() const { return url_ ? &*url_ : nullptr; }
    URLTarget* urlTarget() { return url_ ? &*url_ : nullptr; }
    // A group's members; empty for every other kind.
    const std::vector<ProposedShortcut>& members() const { return members_; }
    // A group's members to edit in place, or nullptr for every other kind.
    std::vector<ProposedShortcut>* groupMembers() { return kind_ == Target::Kind::group ? &members_ : nullptr; }

    // A copy that carries nothing bound to this computer or to the pages
    // visited: no file bookmarks, no last address, custom agent text or
    // panel and window sizes, at every depth of a group.
    ProposedTarget portable() const&;
    // The same, made of this one in place.
    ProposedTarget portable() &&;

    static ProposedTarget fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(kind_, text_, openWith_, bookmark_, url_, members_); }
    friend bool operator==(const ProposedTarget& a, const ProposedTarget& b);

private:
    explicit ProposedTarget(Target::Kind kind);

    Target::Kind kind_;
    // The app's id, or the file's or folder's path.
    std::string text_;
    std::optional<std::string> openWith_;
    std::optional<Bookmark> bookmark_;
    std::optional<URLTarget> url_;
    std::vector<ProposedShortcut> members_;
};

} // namespace vellquin
