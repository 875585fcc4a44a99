/*
 * Holds the table that ties bundle identifiers to desktop ids, and searches it row by row. find
 * compares bundle identifiers over the whole table first, then desktop ids as given, then desktop
 * ids with the suffix cut off. It returns pointers into the one table that all makes.
 */
#include "Links/AppAliases.hpp"

#include <algorithm>

namespace vellquin {

const std::vector<AppAliases::Alias>& AppAliases::all() {
    using Kind = DefaultHandler::Kind;
    // Being static, the rows are built on the first call and live until the program ends, so the
    // pointers find returns stay valid. Row order matters: both Telegram rows list the same
    // desktop ids, and a search by one of those gives the first.
    static const std::vector<Alias> rows{
        {"com.apple.mail", {}, DefaultHandler{Kind::uriScheme, "mailto"}, std::nullopt},
        {"com.apple.finder", {}, DefaultHandler{Kind::contentType, "inode/directory"}, "Files"},
        {"com.tinyspeck.slackmacgap", {"slack", "com.slack.Slack", "slack_slack"}, std::nullopt, std::nullopt},
        {"us.zoom.xos", {"Zoom", "us.zoom.Zoom"}, std::nullopt, std::nullopt},
        {"com.spotify.client", {"spotify", "com.spotify.Client", "spotify_spotify"}, std::nullopt, std::nullopt},
        {"com.tdesktop.Telegram",
         {"org.telegram.desktop", "telegram-desktop_telegram-desktop"},
         std::nullopt,
         std::nullopt},
        {"ru.keepcoder.Telegram",
         {"org.telegram.desktop", "telegram-desktop_telegram-desktop"},
         std::nullopt,
         std::nullopt},
        {"com.hnc.Discord", {"discord", "com.discordapp.Discord", "discord_discord"}, std::nullopt, std::nullopt},
        {"md.obsidian", {"obsidian", "md.obsidian.Obsidian", "obsidian_obsidian"}, std::nullopt, std::nullopt},
        {"com.microsoft.VSCode",
         {"code", "code-url-handler", "com.visualstudio.code", "code_code"},
         std::nullopt,
         std::nullopt},
        {"com.todoist.mac.Todoist", {"com.todoist.Todoist", "todoist_todoist"}, std::nullopt, std::nullopt},
        {"dev.warp.Warp-Stable", {"dev.warp.Warp"}, std::nullopt, std::nullopt},
        {"com.mitchellh.ghostty", {"com.mitchellh.ghostty"}, std::nullopt, std::nullopt},
        {"net.kovidgoyal.kitty", {"kitty"}, std::nullopt, std::nullopt},
        {"dev.zed.Zed", {"dev.zed.Zed"}, std::nullopt, std::nullopt},
        {"com.sublimetext.4", {"sublime_text", "com.sublimetext.three"}, std::nullopt, std::nullopt},
        {"com.sublimemerge", {"sublime_merge"}, std::nullopt, std::nullopt},
    };
    return rows;
}

const AppAliases::Alias* AppAliases::find(std::string_view appID) {
    const auto& rows = all();
    for (const Alias& row : rows)
        if (row.bundleID == appID) return &row;
    auto byDesktopID = [&](std::string_view id) -> const Alias* {
        // Reached with an empty id when find is given "" or just ".desktop".
        if (id.empty()) return nullptr;
        for (const Alias& row : rows)
            if (std::find(row.desktopIDs.begin(), row.desktopIDs.end(), id) != row.desktopIDs.end()) return &row;
        return nullptr;
    };
    // Some ids end in ".desktop" themselves ("org.telegram.desktop").
    if (const Alias* row = byDesktopID(appID)) return row;
    // Cutting comes last: "org.telegram.desktop" cut first would become "org.telegram" and match
    // no row. "kitty.desktop" matches nothing whole, loses its 8-character suffix and is found as
    // "kitty".
    if (appID.ends_with(".desktop")) return byDesktopID(appID.substr(0, appID.size() - 8));
    return nullptr;
}

} // namespace vellquin
