#pragma once
// Installed apps through GIO (GDesktopAppInfo). An app's id is its
// desktop-file id without ".desktop": "org.gnome.Nautilus" for
// org.gnome.Nautilus.desktop, "kde-okular" for kde/okular.desktop.
//
// Launching always goes through GIO, which runs the entry's own command
// line: nothing here reaches a shell or builds an Exec= line. Apps start
// with the display's launch context when there is a display, so the desktop
// can show that they are starting.
//
// An app's location is the path of its desktop entry.
//
// GIO's index opens each entry and MIME list with a blocking open and reads
// it whole, keeping what it read, so the folders it reads are looked over
// first (only when one of them changed): while anything there is not a
// regular file (a named pipe would hold the caller and GIO's lock for ever)
// or is larger than any real one, or the entries are more or larger than a
// desktop holds, entries are read here one at a time through the one file
// reader, no app is a default, and that is logged once. An entry never read
// (not a regular file, oversized) stays its app's, and starting that app
// says why; every other app starts, made by GIO from the key file read
// here (GIO's reader of one key file reads no other entry). A MIME list
// never read stops every app (that reader reads every MIME list), and the
// refusal names it. Past the count or size alone, a launch has GIO make
// its app from the entry read afresh.
//
// GIO reads its index under one lock, whichever thread asks, so the main
// loop never asks it: while a `Tables` lives, calls on the thread that made
// it are answered from the last scan its own thread made (every scheme an
// app takes is in it; a type's default asked for the first time is nothing
// until the next scan has it), entries read plainly stand in before the
// first scan, and an address whose default would need GIO is handed to
// that thread. Other threads ask GIO themselves. Safe from any thread.
//
// GIO starts a program through its launcher, which runs it in the same
// process after GIO has answered: the launch waits a moment
// (LaunchedChild) to tell a program that could not be run.

#include "Platform/GObjectPtr.hpp"
#include "Platform/InstalledApps.hpp"
#include "Support/Executor.hpp"
#include "Support/Lifetime.hpp"

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vellquin {

struct DesktopApp {
    std::string id;
    // The name in the person's language.
    std::string name;
    // False for entries that ask not to be listed (NoDisplay, OnlyShowIn).
    bool shouldShow = true;

    friend bool operator==(const DesktopApp&, const DesktopApp&) = default;
};

struct AppInfo {
    // Every installed app, in GIO's order.
    static std::vector<DesktopApp> all();
    // The installed apps arranged for the tools and the editor: from the
    // tables' last scan on the thread they serve (none before their first),
    // else read now.
    static std::shared_ptr<const InstalledApps> installed();
    // Runs the task on the thread the tables serve, through their executor,
    // once their next scan is in (at once when one is in and none is
    // asked); dropped when its owner is gone first. Without tables or an
    // executor it runs at once.
    static void afterScan(Lifetime::Token owner, std::function<void()> task);

    // Whether GIO's index may be read: every entry and MIME list in its
    // folders is a regular file of a likely size, and they are not too many.
    static bool indexIsReadable();
    // Why the desktop's default apps cannot be used at the moment (while
    // its index is not read), or nothing. Each app itself still starts.
    static std::optional<std::string> launchRefusal();
    // The same reason, as a clause ("… is not a regular file").
    static std::optional<std::string> indexRefusal();
    static std::optional<DesktopApp> find(const std::string& id);

    // Starts the app, with the URIs (http:, file:, ...) for it to open when
    // given. False, with the reason in a sentence a person understands in
    // `error`, when it did not start: an entry that could not be read, an
    // empty command, a terminal it needs that is not installed, a program
    // that cannot be run.
    static bool launch(const std::string& id, const std::vector<std::string>& uris = {}, std::string* error = nullptr);

    // The id of the default app for a URI scheme ("mailto") or a MIME type
    // ("text/html"); nothing when there is none.
    static std::optional<std::string> defaultForURIScheme(const std::string& scheme);
    static std::optional<std::string> defaultForType(const std::string& mimeType);

    // Opens a URL, or a file as a file: URI, with its default app.
    static bool openURI(const std::string& uri, std::string* error = nullptr);

    // The desktop file of an installed app, by desktop id with or without
    // ".desktop".
    static std::optional<std::string> fileForID(const std::string& desktopID);
    // The desktop files of the default app for a URI scheme or a content
    // type, and of every app for a content type.
    static std::optional<std::string> defaultFileForURIScheme(const std::string& scheme);
    static std::optional<std::string> defaultFileForType(const std::string& contentType);
    static std::vector<std::string> filesForType(const std::string& contentType);

    // The entry a desktop file describes, wherever the file is; its id is
    // GIO's and may be empty.
    static std::optional<DesktopApp> atPath(const std::string& path);

    // Starts the entry at a desktop file's path with the URIs; the display's
    // launch context only when `withDisplay`. False, with the reason in
    // `error`, when it did not start.
    static bool launchFile(const std::string& path, const std::vector<std::string>& uris, bool withDisplay,
                           std::string* error = nullptr);

    // An app's icon by id or by desktop file; null when it has none.
    static GObjectPtr<GIcon> icon(const std::string& id);
    static GObjectPtr<GIcon> iconAt(const std::string& path);

    // The answers the thread that makes it reads, kept by a thread of its
    // own that scans at once, again when something new is asked or (at most
    // once a second, when asked) the folders changed. The destructor stops
    // and joins the thread; one at a time.
    class Tables {
    public:
        // Scans' waiters run through the executor, which must outlive the
        // tables; none: they run at once.
        explicit Tables(Executor* executor = nullptr);
        ~Tables();
        Tables(const Tables&) = delete;
        Tables& operator=(const Tables&) = delete;

        // How many scans have been published (for tests to wait on).
        int scans() const;

        struct State;

    private:
        std::shared_ptr<State> state_;
        std::jthread thread_;
    };
};

} // namespace vellquin
