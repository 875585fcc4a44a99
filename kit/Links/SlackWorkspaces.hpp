#pragma once
// The chat app's workspaces, read from the state file the chat app keeps.
//
// On Linux the chat app keeps its state under its config folder:
//   $XDG_CONFIG_HOME/Slack/storage/root-state.json
//   (~/.config/Slack/storage/root-state.json by default)
// The app's workspace store reads the file, with the person's consent, and
// keeps the parsed list in its preferences; this only names the place and
// parses the bytes it is handed.

#include "Links/SlackWorkspace.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

struct SlackWorkspaces {
    static constexpr std::string_view stateFileName = "root-state.json";
    // Larger state files are not read; the store reads at most this much.
    static constexpr std::size_t stateFileSizeLimit = 32 * 1024 * 1024;

    // Where the config folder is looked for. Tests give their own.
    struct Environment {
        // Used only when absolute, as XDG asks.
        std::optional<std::string> xdgConfigHome;
        std::string home;

        // XDG_CONFIG_HOME and the home folder GLib names.
        static Environment current();
    };

    // The folder holding stateFileName.
    static std::filesystem::path stateDirectory(const Environment& environment = Environment::current());

    // The workspaces in the state file's bytes, sorted by name (case ignored,
    // in the current locale's collation). Never fails: bytes that are not a
    // JSON object with a "workspaces" object, or are over the size limit,
    // give none; a member that is not an object or has no team identifier
    // (beginning with "T", from "id" or else its key) is skipped; a missing
    // name is the identifier; a missing domain is read from "url"'s host.
    static std::vector<SlackWorkspace> parse(std::string_view bytes);
};

} // namespace vellquin
