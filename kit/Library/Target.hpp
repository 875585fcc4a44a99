#pragma once
// What a shortcut opens: an app, a file, a folder, a web address or other
// link, a group of further shortcuts, or a divider. Its JSON form is one
// object: "kind" and, beside it, the payload's own keys.

#include "Library/AppTarget.hpp"
#include "Library/FileTarget.hpp"
#include "Library/GroupTarget.hpp"
#include "Library/URLTarget.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

namespace vellquin {

class Target {
public:
    // Its raw values are the "kind" texts, matched exactly and with case;
    // a kind stored or sent on its own is that text.
    enum class Kind { app, file, folder, url, group, divider };

    // The kind of a target made from a file-system item: app, file or folder.
    static Kind inferKind(std::string_view pathExtension, bool isDirectory, bool isPackage,
                          const std::optional<std::string>& bundleID);

    static Target app(AppTarget app);
    static Target file(FileTarget file);
    static Target folder(FileTarget folder);
    static Target url(URLTarget url);
    static Target group(GroupTarget group);
    static Target divider();

    Kind kind() const { return kind_; }
    bool isDivider() const { return kind_ == Kind::divider; }
    bool isGroup() const { return kind_ == Kind::group; }

    // The payload, or nullptr when the target is of another kind.
    // fileTarget() serves both files and folders.
    const AppTarget* appTarget() const { return std::get_if<AppTarget>(&payload_); }
    AppTarget* appTarget() { return std::get_if<AppTarget>(&payload_); }
    const FileTarget* fileTarget() const { return std::get_if<FileTarget>(&payload_); }
    FileTarget* fileTarget() { return std::get_if<FileTarget>(&payload_); }
    const URLTarget* urlTarget() const { return std::get_if<URLTarget>(&payload_); }
    URLTarget* urlTarget() { return std::get_if<URLTarget>(&payload_); }
    const GroupTarget* groupTarget() const { return std::get_if<GroupTarget>(&payload_); }
    GroupTarget* groupTarget() { return std::get_if<GroupTarget>(&payload_); }

    static Target fromJSON(const JSONReader& reader);
    Json toJSON() const;

    // The stored object's keys that this build does not read (a newer
    // version's), an object or null. toJSON adds them where it writes no
    // key of the same name, so a rewrite keeps them.
    const Json& unknownKeys() const { return unknownKeys_; }
    void keepUnknownKeys(Json keys) { unknownKeys_ = std::move(keys); }
    // The keys fromJSON reads for a kind, "kind" among them.
    static std::span<const std::string_view> readKeys(Kind kind);

    auto hashedFields() const { return std::tie(kind_, payload_); }
    friend bool operator==(const Target& a, const Target& b);

private:
    using Payload = std::variant<std::monostate, AppTarget, FileTarget, URLTarget, GroupTarget>;
    Target(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
    static Target readKnown(const JSONReader& reader);
    Json payloadJSON() const;
    Kind kind_;
    Payload payload_;
    Json unknownKeys_;
};

// The name a new shortcut gets from the path shown for its item: the last
// path component, without its extension for an app or a file ("Mail.app"
// gives "Mail", "report.final.pdf" gives "report.final"); whole for a folder
// and every other kind.
std::string suggestedName(Target::Kind kind, std::string_view displayPath);

// The word for a kind, which a shortcut without a name goes by: "App",
// "File", "Folder", "Link", "Group", "Divider".
std::string_view title(Target::Kind kind);

template <>
struct RawValueCases<Target::Kind> {
    static constexpr std::string_view typeName = "Kind";
    static constexpr std::array<std::pair<Target::Kind, std::string_view>, 6> cases{{
        {Target::Kind::app, "app"},
        {Target::Kind::file, "file"},
        {Target::Kind::folder, "folder"},
        {Target::Kind::url, "url"},
        {Target::Kind::group, "group"},
        {Target::Kind::divider, "divider"},
    }};
};

} // namespace vellquin
