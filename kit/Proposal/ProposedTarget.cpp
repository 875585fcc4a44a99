/*
 * Holds what a proposed shortcut opens as a kind plus the fields that kind uses; the factories,
 * the constructor from a library Target and fromJSON() fill only those and leave the rest at their
 * defaults. The other methods switch on the kind and rely on this, above all on url_ being set
 * whenever the kind is url. Groups hold proposed shortcuts, which hold targets again, so
 * converting, stripping, reading, writing and comparing all descend through the members.
 */
#include "Proposal/ProposedTarget.hpp"

#include "Proposal/ProposedShortcut.hpp"

#include "Library/TextBounds.hpp"

namespace vellquin {

namespace {

// Expects file or folder; every kind but folder would come out as a file.
ProposedTarget fileLike(Target::Kind kind, std::string path, std::optional<std::string> openWith,
                        std::optional<Bookmark> bookmark) {
    return kind == Target::Kind::folder ? ProposedTarget::folder(std::move(path), std::move(openWith), std::move(bookmark))
                                        : ProposedTarget::file(std::move(path), std::move(openWith), std::move(bookmark));
}

} // namespace

ProposedTarget::ProposedTarget(Target::Kind kind) : kind_(kind) {}
// The copy, move and destroy members are defaulted here and not in the header, because there
// ProposedShortcut is only declared and the members vector needs the complete type.
ProposedTarget::ProposedTarget(const ProposedTarget&) = default;
ProposedTarget::ProposedTarget(ProposedTarget&&) noexcept = default;
ProposedTarget& ProposedTarget::operator=(const ProposedTarget&) = default;
ProposedTarget& ProposedTarget::operator=(ProposedTarget&&) noexcept = default;
ProposedTarget::~ProposedTarget() = default;

ProposedTarget ProposedTarget::app(std::string bundleID) {
    ProposedTarget t(Target::Kind::app);
    t.text_ = std::move(bundleID);
    return t;
}

ProposedTarget ProposedTarget::file(std::string path, std::optional<std::string> openWith,
                                    std::optional<Bookmark> bookmark) {
    ProposedTarget t(Target::Kind::file);
    t.text_ = std::move(path);
    t.openWith_ = std::move(openWith);
    t.bookmark_ = std::move(bookmark);
    return t;
}

ProposedTarget ProposedTarget::folder(std::string path, std::optional<std::string> openWith,
                                      std::optional<Bookmark> bookmark) {
    // Files and folders store the same fields, so a folder is a file with its kind switched.
    ProposedTarget t = file(std::move(path), std::move(openWith), std::move(bookmark));
    t.kind_ = Target::Kind::folder;
    return t;
}

ProposedTarget ProposedTarget::url(URLTarget url) {
    ProposedTarget t(Target::Kind::url);
    // portable() and toJSON() dereference url_ without a check, so a url target must not be made
    // without filling it.
    t.url_ = std::move(url);
    return t;
}

ProposedTarget ProposedTarget::group(std::vector<ProposedShortcut> members) {
    ProposedTarget t(Target::Kind::group);
    t.members_ = std::move(members);
    return t;
}

ProposedTarget ProposedTarget::divider() {
    return ProposedTarget(Target::Kind::divider);
}

ProposedTarget::ProposedTarget(const Target& target) : kind_(target.kind()) {
    switch (target.kind()) {
    case Target::Kind::app: text_ = target.appTarget()->bundleID; break;
    case Target::Kind::file:
    case Target::Kind::folder:
        // The path is copied out of the bookmark, so it remains when portable() later drops the
        // bookmark.
        text_ = target.fileTarget()->bookmark.displayPath;
        openWith_ = target.fileTarget()->openWith;
        bookmark_ = target.fileTarget()->bookmark;
        break;
    case Target::Kind::url: url_ = *target.urlTarget(); break;
    case Target::Kind::group:
        members_.reserve(target.groupTarget()->members.size());
        // Builds each member through ProposedShortcut's constructor, which converts the member's
        // own target with this constructor again, down to the innermost group.
        for (const Shortcut& member : target.groupTarget()->members) members_.emplace_back(member);
        break;
    case Target::Kind::divider: break;
    }
}

const std::string& ProposedTarget::bundleID() const {
    // Static, so that the returned reference stays valid after the call.
    static const std::string none;
    return kind_ == Target::Kind::app ? text_ : none;
}

std::optional<std::string> ProposedTarget::path() const {
    if (kind_ == Target::Kind::file || kind_ == Target::Kind::folder) return text_;
    return std::nullopt;
}

ProposedTarget ProposedTarget::portable() const& {
    ProposedTarget copy = *this;
    // The move selects the overload that works in place, here on the copy, so the stripping rules
    // stand in one place.
    return std::move(copy).portable();
}

ProposedTarget ProposedTarget::portable() && {
    switch (kind_) {
    case Target::Kind::file:
    // The path and the opening app stay, so the target still names its file.
    case Target::Kind::folder: bookmark_.reset(); break;
    case Target::Kind::url:
        url_->lastVisitedURL.reset();
        url_->customUserAgent.reset();
        url_->popoverSize.reset();
        url_->windowSize.reset();
        break;
    case Target::Kind::group:
        // Only the members' targets are stripped; their names, icons and other fields stay as they
        // are.
        for (ProposedShortcut& member : members_) member.target = std::move(member.target).portable();
        break;
    case Target::Kind::app:
    case Target::Kind::divider: break;
    }
    // The result is moved out, so the object this was called on should not be read afterwards
    // unless it is assigned anew.
    return std::move(*this);
}

ProposedTarget ProposedTarget::fromJSON(const JSONReader& reader) {
    std::string kindText = reader.get<std::string>("kind");
    auto kind = fromRawValue<Target::Kind>(kindText);
    // The switch below reads *kind, so this relies on failAt not returning.
    if (!kind) reader.failAt("kind", "unknown target kind: " + kindText);
    switch (*kind) {
    case Target::Kind::app:
        TextBounds::checkMember(reader, "bundleID", TextBounds::appID);
        return app(reader.get<std::string>("bundleID"));
    case Target::Kind::file:
    case Target::Kind::folder: {
        TextBounds::checkMember(reader, "path", TextBounds::path);
        TextBounds::checkMember(reader, "openWith", TextBounds::appID);
        // A bookmark that does not read leaves the path to the review.
        auto bookmark = reader.getLenient<Bookmark>("bookmark");
        auto path = reader.getIfPresent<std::string>("path");
        // A path that is given wins over the bookmark's, even when it is empty. Without one, a
        // bookmark whose displayPath is "/a/b" gives the path "/a/b"; with neither, the read
        // fails.
        if (!path) {
            if (!bookmark) reader.failAt("path", "a " + kindText + " needs a path");
            path = bookmark->displayPath;
        }
        auto openWith = reader.getIfPresent<std::string>("openWith");
        return fileLike(*kind, std::move(*path), std::move(openWith), std::move(bookmark));
    }
    case Target::Kind::url:
        for (const char* key : {"url", "template", "lastVisitedURL"}) TextBounds::checkMember(reader, key, TextBounds::address);
        TextBounds::checkMember(reader, "browserBundleID", TextBounds::appID);
        TextBounds::checkMember(reader, "customUserAgent", TextBounds::userAgent);
        return url(URLTarget::fromJSON(reader));
    case Target::Kind::group:
        // A group without "members" reads as an empty group.
        return group(reader.getIfPresent<std::vector<ProposedShortcut>>("members").value_or(std::vector<ProposedShortcut>{}));
    case Target::Kind::divider: break;
    }
    return divider();
}

Json ProposedTarget::toJSON() const {
    Json out = Json::object();
    switch (kind_) {
    case Target::Kind::app: out["bundleID"] = text_; break;
    case Target::Kind::file:
    case Target::Kind::folder:
        out["path"] = text_;
        if (openWith_) out["openWith"] = *openWith_;
        if (bookmark_) out["bookmark"] = bookmark_->toJSON();
        break;
    case Target::Kind::url: out = url_->toJSON(); break;
    case Target::Kind::group: out["members"] = vellquin::toJSON(members_); break;
    case Target::Kind::divider: break;
    }
    // Set last because the url case replaces the whole object, which would lose a kind written
    // earlier.
    out["kind"] = vellquin::toJSON(kind_);
    return out;
}

bool operator==(const ProposedTarget& a, const ProposedTarget& b) {
    // Comparing members_ compares whole proposed shortcuts, nested groups included, and their
    // order counts.
    return a.kind_ == b.kind_ && a.text_ == b.text_ && a.openWith_ == b.openWith_ && a.bookmark_ == b.bookmark_ &&
           a.url_ == b.url_ && a.members_ == b.members_;
}

} // namespace vellquin
