#pragma once
// The one folder in which the app keeps its files:
//
//   $XDG_DATA_HOME/Vellquin/     (~/.local/share/Vellquin/ by default), 0700
//     bars.json                  the bar index
//     bars.json.last-good        its last whole copy, for the bars' names
//                                and ids while it cannot be read
//     library.json, library-xxxxxxxx.json
//                                one library per bar
//     sessions.json              the browsing accounts
//     grants.json                the granted folders
//     <name>.corrupt, <name>.corrupt-2, ...
//                                copies of files that did not read
//     WebsiteData/               the browsing accounts' website data
//       Default/                 the default account's (the app's own
//                                session, not the web engine's shared one)
//       <UUID>/                  one account's, named by its id in upper
//                                case; only such names count as accounts'
//
//   $XDG_CACHE_HOME/Vellquin/WebsiteData/Default/, <UUID>/
//                                the same accounts' caches
//
// Private pages keep nothing on disk. An account's two folders go together
// when the account is removed, or, 3 s after start, when no account and no
// bar names it any more (never through a symbolic link).
//
// Files in it are written with mode 0600. Something other than a folder in
// the data folder's place (a file, a pipe, a link to no folder) is set aside
// under a damaged copy's name ("Vellquin.corrupt", "Vellquin.corrupt-2",
// ...) and the folder is made. When the data folder still cannot be made,
// the same name under the state folder ($XDG_STATE_HOME, else
// ~/.local/state) takes its place, which a restart keeps (and it stays in
// use, with a notice, while it holds a bar index and the data folder holds
// none, so a library kept there is never hidden behind new bars); only when that
// fails too, a per-user folder in the temporary folder ("Vellquin-<uid>",
// 0700), and only when it is a real folder (not a link) that belongs to the
// user and is closed to everybody else; a folder of that name that fails the
// test is never used, and a fresh private folder is made instead.
// isTemporary() records the last fallback, and notice() says in a sentence
// for the person what was done, whenever it was anything but the plain
// data folder.

#include "Support/URL.hpp"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

class SupportDirectory {
public:
    // Where the folders are looked for. Tests give temporary folders.
    struct Environment {
        std::optional<std::string> xdgDataHome;
        std::optional<std::string> xdgStateHome;
        std::optional<std::string> home;
        std::string temporaryFolder;
        uid_t uid = 0;

        // XDG_DATA_HOME, XDG_STATE_HOME, HOME (else the user database), the temporary folder
        // GLib names (TMPDIR, else /tmp) and the real user id.
        static Environment current();
    };

    // Keeps all as given; no disk access.
    SupportDirectory(std::filesystem::path path, bool isTemporary, std::optional<std::string> notice = std::nullopt);

    // Finds and makes the folder. Never fails and never logs; a folder that
    // could not be made at all is still returned (as temporary), and the
    // stores report the writes that then fail.
    static SupportDirectory application(std::string_view name, const Environment& environment = Environment::current());

    // The folder.
    const std::filesystem::path& path() const { return path_; }
    // The folder as a file URL ending in a slash.
    URL url() const;
    bool isTemporary() const { return isTemporary_; }
    // What was done because the data folder could not be used as it was,
    // for the log and the Manager; absent when nothing was.
    const std::optional<std::string>& notice() const { return notice_; }
    // The file of that name in the folder; the disk is not touched.
    std::filesystem::path file(std::string_view name) const { return path_ / std::string(name); }

    friend bool operator==(const SupportDirectory&, const SupportDirectory&) = default;

private:
    std::filesystem::path path_;
    bool isTemporary_;
    std::optional<std::string> notice_;
};

} // namespace vellquin
