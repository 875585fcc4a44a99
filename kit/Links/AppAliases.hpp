#pragma once
// Linux identities of the apps the catalogues name.
//
// Catalogue rows and stored shortcuts name apps by the bundle identifiers of
// the other platform ("com.tinyspeck.slackmacgap"); here an app is its
// desktop-file id without ".desktop" (GDesktopAppInfo). Each row maps one
// catalogued app that also exists on Linux to all the desktop ids it is
// installed under: the distribution's or vendor's package, Flathub, the Snap
// Store ("<snap>_<app>"). Two rows stand for no particular app but for the
// desktop's default handler of a kind of link or item: the mail app for
// "mailto" links, the file manager (shown as "Files") for folders; the app
// layer resolves them through GIO (g_app_info_get_default_for_uri_scheme,
// g_app_info_get_default_for_type).
//
// An app of the catalogues without a row has no Linux counterpart: it stays
// in the catalogues as data and never counts as installed here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

struct AppAliases {
    struct DefaultHandler {
        enum class Kind { uriScheme, contentType };
        Kind kind;
        // "mailto", "inode/directory".
        std::string name;

        friend bool operator==(const DefaultHandler&, const DefaultHandler&) = default;
    };

    struct Alias {
        // How catalogues and stored shortcuts name the app.
        std::string bundleID;
        // Its desktop ids, without ".desktop"; empty for a default handler.
        std::vector<std::string> desktopIDs;
        std::optional<DefaultHandler> defaultHandler;
        // The name shown here in place of the catalogue's, when it differs.
        std::optional<std::string> displayName;

        friend bool operator==(const Alias&, const Alias&) = default;
    };

    // Every row; made once.
    static const std::vector<Alias>& all();

    // The row of an app named by a bundle identifier or by one of its
    // desktop ids (with or without ".desktop"), as a shortcut's app or
    // open-with choice may hold either. Exact, case counts: desktop ids
    // differ by case ("Zoom", "us.zoom.Zoom"). A bundle identifier wins over
    // a desktop id; among desktop ids the first row wins. Nothing for an app
    // the table does not know.
    static const Alias* find(std::string_view appID);
};

} // namespace vellquin
