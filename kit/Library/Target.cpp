/*
 * Holds a kind together with its payload, moves both to and from JSON, and derives a kind and a
 * name from a path. The factories fix which payload goes with which kind, and reading passes
 * through them too. The kind decides which type parses the object and which keys count as known;
 * the rest are kept and merged back on writing.
 */
#include "Library/Target.hpp"

#include "Library/Shortcut.hpp"
#include "Support/Unicode.hpp"
#include "Support/UnknownKeys.hpp"

namespace vellquin {

Target::Kind Target::inferKind(std::string_view pathExtension, bool isDirectory, bool isPackage,
                               const std::optional<std::string>& bundleID) {
    if (bundleID) return Kind::app;
    // Tested before the directory checks, which would otherwise make an app bundle without an id a
    // folder or, as a package, a file.
    if (Unicode::lowercased(pathExtension) == "app") return Kind::app;
    if (!isDirectory || isPackage) return Kind::file;
    return Kind::folder;
}

std::string suggestedName(Target::Kind kind, std::string_view displayPath) {
    // Trailing slashes go first, so "/tmp/docs/" gives "docs", while "/" stays as it is.
    std::string_view path = displayPath;
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    std::size_t slash = path.rfind('/');
    std::string_view last = (slash == std::string_view::npos || path.size() == 1) ? path : path.substr(slash + 1);
    // Folders and the remaining kinds keep their dots: a folder "my.files" is not shortened.
    if (kind != Target::Kind::app && kind != Target::Kind::file) return std::string(last);
    // An extension needs a dot that neither starts nor ends the name.
    std::size_t dot = last.rfind('.');
    // ".profile" and "notes." stay whole, while "archive.tar.gz" loses only its last part and
    // becomes "archive.tar".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == last.size()) return std::string(last);
    return std::string(last.substr(0, dot));
}

std::string_view title(Target::Kind kind) {
    switch (kind) {
    case Target::Kind::app: return "App";
    case Target::Kind::file: return "File";
    case Target::Kind::folder: return "Folder";
    case Target::Kind::url: return "Link";
    case Target::Kind::group: return "Group";
    case Target::Kind::divider: return "Divider";
    }
    return "Link";
}

Target Target::app(AppTarget app) {
    return Target(Kind::app, std::move(app));
}

Target Target::file(FileTarget file) {
    return Target(Kind::file, std::move(file));
}

Target Target::folder(FileTarget folder) {
    // Files and folders share one payload type, so the kind alone tells them apart.
    return Target(Kind::folder, std::move(folder));
}

Target Target::url(URLTarget url) {
    return Target(Kind::url, std::move(url));
}

Target Target::group(GroupTarget group) {
    return Target(Kind::group, std::move(group));
}

Target Target::divider() {
    return Target(Kind::divider, std::monostate{});
}

Target Target::readKnown(const JSONReader& reader) {
    std::string text = reader.get<std::string>("kind");
    auto kind = fromRawValue<Kind>(text);
    // This call must not return, because the empty optional would be dereferenced just below.
    if (!kind) reader.failAt("kind", "unknown target kind: " + text);
    switch (*kind) {
    // The payload is read from the same object that holds the kind, not from a nested one.
    case Kind::app: return app(reader.as<AppTarget>());
    case Kind::file: return file(reader.as<FileTarget>());
    case Kind::folder: return folder(reader.as<FileTarget>());
    case Kind::url: return url(reader.as<URLTarget>());
    case Kind::group: return group(reader.as<GroupTarget>());
    case Kind::divider: break;
    }
    return divider();
}

Target Target::fromJSON(const JSONReader& reader) {
    Target target = readKnown(reader);
    // Done once the kind is settled, since the known keys depend on it: openWith is known for a
    // file but kept as unknown for a url.
    target.unknownKeys_ = UnknownKeys::of(reader, readKeys(target.kind_));
    return target;
}

// What each payload's fromJSON reads, kept beside them here: a key missing
// from its list would be read and also carried back as it was stored.
std::span<const std::string_view> Target::readKeys(Kind kind) {
    // Static storage keeps the arrays alive after the return; a span over a local array would
    // dangle.
    static constexpr std::string_view app[] = {"kind", "bundleID", "bookmark"};
    static constexpr std::string_view file[] = {"kind", "bookmark", "openWith"};
    static constexpr std::string_view url[] = {
        "kind",           "url",          "template",    "openMode",       "sessionID",  "browserBundleID",
        "userAgent",      "customUserAgent", "pageAppearance", "blocksAds", "popoverSize", "windowSize",
        "lastVisitedURL", "isPrivate",    "staysOnTop",  "reloadsOnOpen",  "keepsPlaying", "newWindowLinks",
        "pageZoom"};
    static constexpr std::string_view group[] = {"kind", "members"};
    static constexpr std::string_view divider[] = {"kind"};
    switch (kind) {
    case Kind::app: return app;
    case Kind::file:
    case Kind::folder: return file;
    case Kind::url: return url;
    case Kind::group: return group;
    case Kind::divider: return divider;
    }
    return divider;
}

Json Target::toJSON() const {
    Json out = payloadJSON();
    // Set after the payload is written, so the kind in the result is this target's own.
    out["kind"] = std::string(rawValue(kind_));
    UnknownKeys::addTo(out, unknownKeys_);
    return out;
}

Json Target::payloadJSON() const {
    return std::visit(
        [](const auto& payload) -> Json {
            // std::monostate has no toJSON, so it is split off at compile time; the empty object
            // gives the kind a place to go.
            if constexpr (std::is_same_v<std::decay_t<decltype(payload)>, std::monostate>) {
                return Json::object();
            } else {
                return payload.toJSON();
            }
        },
        payload_);
}

bool operator==(const Target& a, const Target& b) {
    // The kept keys count too, so targets that differ only in those are unequal.
    return a.kind_ == b.kind_ && a.payload_ == b.payload_ && a.unknownKeys_ == b.unknownKeys_;
}

} // namespace vellquin
