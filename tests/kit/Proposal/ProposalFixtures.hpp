#pragma once
// Small builders for the proposal tests: fixed ids, library shortcuts and
// their proposed shapes, and snapshots of one or a few bars.
#include "Library/BookmarkCodec.hpp"
#include "Library/Library.hpp"
#include "Proposal/LibrarySnapshot.hpp"
#include "Proposal/Proposal.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace vellquin::testing {

// A fixed UUID per number, so that expected texts can name it.
inline UUID uuid(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *UUID::parse(text);
}
template <class T = Shortcut>
ID<T> id(int n) {
    return ID<T>(uuid(n));
}

inline Bookmark bookmark(std::string path) {
    return Bookmark({0x01, 0x02, 0x03}, std::move(path));
}

inline URLTarget page(const char* address) {
    return URLTarget{.url = *URL::parse(address)};
}

// A page with every field the portable shape writes set away from its
// default, for the writers' byte-for-byte cases.
inline URLTarget everyFieldSet(const char* address, double zoom) {
    URLTarget everything = page(address);
    everything.templateAddress = "https://a.example/{name}";
    everything.openMode = OpenMode::window;
    everything.sessionID = id<Session>(9);
    everything.browserBundleID = "org.example.Browser";
    everything.userAgent = BrowserAgent::custom;
    everything.customUserAgent = "Agent/1";
    everything.pageAppearance = PageAppearance::forcedDark;
    everything.newWindowLinks = NewWindowLinks::browser;
    everything.pageZoom = zoom;
    everything.blocksAds = false;
    everything.popoverSize = ContentSize{400, 500};
    everything.windowSize = ContentSize{800, 600};
    everything.lastVisitedURL = URL::parse("https://a.example/b");
    everything.isPrivate = true;
    everything.staysOnTop = true;
    everything.reloadsOnOpen = true;
    everything.keepsPlaying = true;
    return everything;
}

inline Shortcut web(int n, std::string name, const char* address = "https://example.org/") {
    return Shortcut(id(n), std::move(name), Target::url(page(address)));
}
inline Shortcut app(int n, std::string name, std::string bundleID = "org.gnome.Calculator") {
    return Shortcut(id(n), std::move(name), Target::app(AppTarget(std::move(bundleID))));
}
inline Shortcut file(int n, std::string name, std::string path) {
    return Shortcut(id(n), std::move(name), Target::file(FileTarget(bookmark(std::move(path)))));
}
inline Shortcut group(int n, std::string name, std::vector<Shortcut> members) {
    return Shortcut(id(n), std::move(name), Target::group(GroupTarget(std::move(members))));
}

// The document shape of a library shortcut, with a placement.
inline ProposedShortcut proposed(const Shortcut& shortcut, std::optional<Placement> placement = std::nullopt) {
    return ProposedShortcut(shortcut, std::move(placement));
}
// The document shape of a library shortcut under another name.
inline ProposedShortcut renamed(const Shortcut& s, std::string name, std::optional<Placement> placement = std::nullopt) {
    ProposedShortcut p(s, std::move(placement));
    p.name = std::move(name);
    return p;
}
inline ProposedShortcut proposedGroup(int n, std::string name, std::vector<ProposedShortcut> members,
                                      std::optional<Placement> placement = std::nullopt) {
    return ProposedShortcut(id(n), std::move(name), ProposedTarget::group(std::move(members)), std::nullopt,
                            std::nullopt, std::nullopt, true, std::move(placement));
}
inline ProposedShortcut proposedFile(int n, std::string name, std::string path,
                                     std::optional<Bookmark> own = std::nullopt) {
    return ProposedShortcut(id(n), std::move(name), ProposedTarget::file(std::move(path), std::nullopt, std::move(own)));
}

inline Bar bar(int n, std::string name) {
    return Bar(id<Bar>(n), std::move(name), "bar-" + std::to_string(n) + ".json");
}

} // namespace vellquin::testing

namespace vellquin::testing {

// A reach function that grants everything under one folder and records the
// paths it was asked about, and the verifier of the tests' install key.
struct Access {
    std::string granted = "/granted/";
    std::vector<std::string> asked;
    Bytes key = Bytes(32, 7);

    Proposal::Reach reach() {
        return [this](const std::string& path) -> std::optional<Bookmark> {
            asked.push_back(path);
            if (path.rfind(granted, 0) != 0) return std::nullopt;
            return Bookmark({0x47}, path);
        };
    }
    Proposal::BookmarkVerifier verify() const {
        return [key = key](const Bookmark& b) { return BookmarkCodec::verify(b.data, key); };
    }
    // A bookmark signed with the key, naming the path it shows.
    Bookmark signedBookmark(const std::string& path) const {
        return Bookmark(BookmarkCodec::encode(path, 1, 2, key), path);
    }
};

} // namespace vellquin::testing
