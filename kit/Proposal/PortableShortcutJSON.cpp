// The portable document shape of a library shortcut, written straight from
// the library's model. Members go in ascending key order, as the tree
// writer sorts them; what the portable copy leaves out (file bookmarks, a
// page's last address, custom agent text, panel and window sizes, the
// placement) is never written.
#include "Proposal/ProposedShortcut.hpp"

#include "Library/PageZoom.hpp"
#include "Support/JSONWriter.hpp"
#include "Support/RawValue.hpp"

#include <cmath>

namespace vellquin {

namespace {

// An id's text in a buffer of the writer's own, with no string made for it.
struct IDText {
    explicit IDText(const UUID& uuid) { uuid.writeText(text); }
    std::string_view view() const { return {text, UUID::textLength}; }
    char text[UUID::textLength];
};

void appendPortableURL(JSONWriter::PrettyObject& object, const URLTarget& url) {
    if (url.blocksAds) object.boolean("blocksAds", *url.blocksAds);
    if (url.browserBundleID) object.string("browserBundleID", *url.browserBundleID);
    if (url.isPrivate) object.boolean("isPrivate", true);
    if (url.keepsPlaying) object.boolean("keepsPlaying", true);
    object.string("kind", rawValue(Target::Kind::url));
    if (url.newWindowLinks) object.string("newWindowLinks", rawValue(*url.newWindowLinks));
    if (url.openMode) object.string("openMode", rawValue(*url.openMode));
    if (url.pageAppearance) object.string("pageAppearance", rawValue(*url.pageAppearance));
    // The zoom is written as held; only a value JSON cannot hold is clamped.
    if (url.pageZoom) object.number("pageZoom", std::isfinite(*url.pageZoom) ? *url.pageZoom : PageZoom::clamped(*url.pageZoom));
    if (url.reloadsOnOpen) object.boolean("reloadsOnOpen", true);
    if (url.sessionID) object.string("sessionID", IDText(url.sessionID->uuid).view());
    if (url.staysOnTop) object.boolean("staysOnTop", true);
    if (url.templateAddress) object.string("template", *url.templateAddress);
    object.string("url", url.url.text());
    if (url.userAgent) object.string("userAgent", rawValue(*url.userAgent));
}

void appendPortableTarget(std::string& out, const Target& target, int depth) {
    JSONWriter::PrettyObject object(out, depth);
    const Target::Kind kind = target.kind();
    switch (kind) {
    case Target::Kind::app:
        object.string("bundleID", target.appTarget()->bundleID);
        object.string("kind", rawValue(kind));
        break;
    case Target::Kind::file:
    case Target::Kind::folder: {
        const FileTarget& file = *target.fileTarget();
        object.string("kind", rawValue(kind));
        if (file.openWith) object.string("openWith", *file.openWith);
        object.string("path", file.bookmark.displayPath);
        break;
    }
    case Target::Kind::url: appendPortableURL(object, *target.urlTarget()); break;
    case Target::Kind::group: {
        const std::vector<Shortcut>& members = target.groupTarget()->members;
        object.string("kind", rawValue(kind));
        object.list("members", members.size(), [&](std::size_t i) {
            ProposedShortcut::appendPortableJSON(out, members[i], depth + 2);
        });
        break;
    }
    case Target::Kind::divider: object.string("kind", rawValue(kind)); break;
    }
    object.close();
}

} // namespace

void ProposedShortcut::appendPortableJSON(std::string& out, const Shortcut& shortcut, int depth) {
    JSONWriter::PrettyObject object(out, depth);
    if (shortcut.icon) object.field("icon", shortcut.icon->toJSON());
    if (shortcut.iconOpacity) object.number("iconOpacity", Shortcut::clampedOpacity(*shortcut.iconOpacity));
    if (shortcut.iconTint) object.field("iconTint", shortcut.iconTint->toJSON());
    object.string("id", IDText(shortcut.id.uuid).view());
    object.boolean("isInMenuBar", shortcut.isInMenuBar);
    object.string("name", shortcut.name);
    object.key("target");
    appendPortableTarget(out, shortcut.target, depth + 1);
    object.close();
}

} // namespace vellquin
