// Starting apps: by id, by desktop file, and an address or a file with
// its default app.
#include "Platform/AppInfoParts.hpp"

#include "Platform/LaunchedChild.hpp"
#include "Platform/Log.hpp"

#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>

#include <chrono>

namespace vellquin {

namespace AppInfoParts {

namespace {

GObjectPtr<GAppLaunchContext> launchContext(bool withDisplay = true) {
    GdkDisplay* display = withDisplay ? gdk_display_get_default() : nullptr;
    GAppLaunchContext* context = display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display))
                                         : g_app_launch_context_new();
    return GObjectPtr<GAppLaunchContext>(context);
}

// GIO's refusal in words a person understands: its own messages name its
// parser ("Text was empty") or leave out the app.
std::string launchFailure(GAppInfo* info, const GError* failure) {
    if (failure == nullptr) return "The app did not start.";
    if (failure->domain == G_SHELL_ERROR) {
        return failure->code == G_SHELL_ERROR_EMPTY_STRING ? "Its desktop entry gives no command to run."
                                                           : "The command in its desktop entry can\u2019t be read.";
    }
    const bool terminal = G_IS_DESKTOP_APP_INFO(info) &&
                          g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(info), G_KEY_FILE_DESKTOP_KEY_TERMINAL);
    if (terminal && failure->domain == G_IO_ERROR) {
        return "It runs in a terminal, and no terminal app is installed on this computer.";
    }
    if (failure->domain == G_SPAWN_ERROR) return std::string("Its program could not be run: ") + failure->message + ".";
    std::string said = failure->message;
    if (!said.empty() && said.back() != '.') said += '.';
    return said;
}

// A local file's type as GIO's default handler would take it.
std::optional<std::string> contentTypeOf(const std::string& uri) {
    GObjectPtr<GFile> file(g_file_new_for_uri(uri.c_str()));
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
    if (type == nullptr) return std::nullopt;
    return std::string(type);
}

bool handledAsFiles(const char* scheme) {
    const gchar* const* schemes = g_vfs_get_supported_uri_schemes(g_vfs_get_default());
    return schemes != nullptr && g_strv_contains(schemes, scheme);
}

// How long a launch waits for GIO's launcher to run the program: it takes
// a few milliseconds; past this the launch counts as made.
constexpr std::chrono::milliseconds programStartBound{2000};

// A program GIO's launcher could not run, in a person's words.
std::string programFailure(GAppInfo* info) {
    // What env or a shell was to run, not the wrapper that said it could not.
    const char* line = g_app_info_get_commandline(info);
    const char* executable = g_app_info_get_executable(info);
    std::string program = line ? LaunchedChild::innerProgram(line) : std::string();
    if (program.empty() && executable) program = executable;
    if (program.empty()) return "Its program could not be run.";
    std::string said = "Its program, ";
    said += program;
    said += ", can\u2019t be run";
    if (const std::optional<std::string> why = LaunchedChild::whyNotRunnable(program)) {
        said += ": ";
        said += *why;
    }
    said += '.';
    return said;
}

// Why GIO made no app of the entry at the path though it is there: its
// program (or the one TryExec names) is missing or cannot be run, said
// as a launch that failed names it. Nothing when that is not why.
std::optional<std::string> programMissing(const std::string& path) {
    std::optional<KeyFilePtr> keys = plainKeysAt(path);
    if (!keys) return std::nullopt;
    for (const char* key : {"TryExec", "Exec"}) {
        g_autofree gchar* line = g_key_file_get_string(keys->get(), "Desktop Entry", key, nullptr);
        if (line == nullptr || *line == '\0') continue;
        // GIO looks at the first word only.
        gchar** argv = nullptr;
        if (!g_shell_parse_argv(line, nullptr, &argv, nullptr)) continue;
        const std::string first = argv[0];
        g_strfreev(argv);
        if (const std::optional<std::string> why = LaunchedChild::whyNotRunnable(first)) {
            return "Its program, " + first + ", can\u2019t be run: " + *why + ".";
        }
    }
    return std::nullopt;
}

} // namespace

bool launchApp(GAppInfo* info, const std::vector<std::string>& uris, bool withDisplay, std::string* error) {
    GList* list = nullptr;
    for (auto it = uris.rbegin(); it != uris.rend(); ++it) list = g_list_prepend(list, const_cast<char*>(it->c_str()));
    GError* raw = nullptr;
    // Each process GIO starts stays this one's child (not handed to init at
    // once), so whether it ran its program can be seen.
    std::vector<GPid> children;
    const bool launched =
        G_IS_DESKTOP_APP_INFO(info)
            ? g_desktop_app_info_launch_uris_as_manager(
                  G_DESKTOP_APP_INFO(info), list, launchContext(withDisplay).get(),
                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                  [](GDesktopAppInfo*, GPid child, gpointer started) {
                      static_cast<std::vector<GPid>*>(started)->push_back(child);
                  },
                  &children, &raw)
            : g_app_info_launch_uris(info, list, launchContext(withDisplay).get(), &raw);
    g_list_free(list);
    GErrorPtr failure(raw);
    if (!launched) {
        Log::app().error("not started: " + std::string(failure ? failure->message : "no reason given"));
        return fail(error, launchFailure(info, failure.get()));
    }
    bool ran = true;
    for (const GPid child : children) {
        if (LaunchedChild::ranProgram(child, programStartBound) == LaunchedChild::Outcome::failed) ran = false;
    }
    if (!ran) {
        const std::string said = programFailure(info);
        Log::app().error("not started: its program ended as it was started: " + said);
        return fail(error, said);
    }
    return true;
}

// Why an entry the walk passed over makes its app unavailable.
bool refuse(std::string* error, const Look::Refused& entry) {
    return fail(error, "Its desktop entry, " + entry.path + ", is " + entry.reason + ", so Vellquin does not read it.");
}

// While a MIME list GIO must not open is there, no app starts.
bool refuseAll(std::string* error, const Look& found) {
    return fail(error, "Apps can\u2019t be started while " + found.unsafe + ".");
}

// Starts the entry at the path, read afresh. GIO's reader of one entry
// takes its index's lock and reads the MIME lists (no other entry), so
// only while none of them is unsafe.
bool launchAt(const std::string& path, const std::vector<std::string>& uris, bool withDisplay, std::string* error,
              const std::optional<std::string>& notAnApp) {
    GObjectPtr<GAppInfo> info = appAtPath(path);
    if (!info) {
        if (std::optional<std::string> missing = programMissing(path)) return fail(error, *missing);
        return fail(error, notAnApp.value_or("No app is described at " + path + "."));
    }
    return launchApp(info.get(), uris, withDisplay, error);
}

} // namespace AppInfoParts

bool AppInfo::launch(const std::string& id, const std::vector<std::string>& uris, std::string* error) {
    using namespace AppInfoParts;
    const std::string unknown = "No installed app has the id " + id + ".";
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        const std::shared_ptr<const Look> found = known ? known->look : look();
        if (auto refused = found->refused.find(id); refused != found->refused.end()) return refuse(error, refused->second);
        if (!found->unsafe.empty()) return refuseAll(error, *found);
        const Snapshot::App* app = known ? known->byID(id) : nullptr;
        if (app && app->info) return launchApp(app->info.get(), uris, true, error);
        const std::optional<std::string> path = app ? std::optional<std::string>(app->path) : entryFileFor(id);
        if (!path) return fail(error, unknown);
        // Left out of the scan as GIO leaves out an entry whose program is
        // not there: said as that, not as an app that is gone.
        if (known && !app) return fail(error, programMissing(*path).value_or(unknown));
        // The scan kept no app for it (past the count or size, or before
        // the first scan): GIO makes it here from its entry, so a refusal
        // is told as it is with the scan's own app.
        return launchAt(*path, uris, true, error, unknown);
    }
    const std::shared_ptr<const Look> found = look();
    if (auto refused = found->refused.find(id); refused != found->refused.end()) return refuse(error, refused->second);
    if (!found->unsafe.empty()) return refuseAll(error, *found);
    if (!found->blocker.empty()) {
        const std::optional<std::string> path = entryFileFor(id);
        return path && plainEntryAt(*path, id) ? launchAt(*path, uris, true, error, unknown) : fail(error, unknown);
    }
    GObjectPtr<GAppInfo> info = appWithId(id);
    if (!info) {
        const std::optional<std::string> path = entryFileFor(id);
        return fail(error, (path ? programMissing(*path) : std::nullopt).value_or(unknown));
    }
    return launchApp(info.get(), uris, true, error);
}

bool AppInfo::launchFile(const std::string& path, const std::vector<std::string>& uris, bool withDisplay,
                         std::string* error) {
    using namespace AppInfoParts;
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        const std::shared_ptr<const Look> found = known ? known->look : look();
        if (const Look::Refused* refused = found->refusedAt(path)) return refuse(error, *refused);
        if (!found->unsafe.empty()) return refuseAll(error, *found);
        if (const Snapshot::App* app = known ? known->byPath(path) : nullptr; app && app->info) {
            return launchApp(app->info.get(), uris, withDisplay, error);
        }
        if (!plainKeysAt(path)) return fail(error, "No app is described at " + path + ".");
        return launchAt(path, uris, withDisplay, error);
    }
    const std::shared_ptr<const Look> found = look();
    if (const Look::Refused* refused = found->refusedAt(path)) return refuse(error, *refused);
    if (!found->unsafe.empty()) return refuseAll(error, *found);
    return launchAt(path, uris, withDisplay, error);
}

bool AppInfo::openURI(const std::string& uri, std::string* error) {
    using namespace AppInfoParts;
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        if (known && !known->readable()) return fail(error, "The desktop's default apps cannot be read at the moment.");
        // An address goes to its scheme's default app, a file to its type's,
        // when the last scan knows it.
        const char* scheme = g_uri_peek_scheme(uri.c_str()); // lower case, interned
        const bool file = scheme != nullptr && std::string_view(scheme) == "file";
        std::optional<std::string> key;
        if (scheme != nullptr && !file) key = schemeKey(scheme);
        if (file) {
            if (std::optional<std::string> type = contentTypeOf(uri)) key = typeKey(*type);
        }
        if (key) {
            state->ask(&Tables::State::defaultKeys, *key);
            const auto found = known ? known->defaults.find(*key) : Snapshot::Defaults::const_iterator();
            // Every scheme an app takes is in the scan: another has no app.
            if (known && (found != known->defaults.end() || !file)) {
                const std::optional<Snapshot::Default> answer =
                    found != known->defaults.end() ? found->second : std::nullopt;
                const Snapshot::App* app = answer ? known->byID(answer->id) : nullptr;
                if (app && app->info) return launchApp(app->info.get(), {uri}, true, error);
                // GIO hands a scheme its file system reads (sftp:, smb:)
                // to the files' default app instead.
                if (!answer && (file || !handledAsFiles(scheme))) return fail(error, "Nothing opens " + uri + ".");
            }
        }
        // Otherwise GIO finds the default app under its index's lock: the
        // tables' thread asks and opens, and says there what failed.
        state->handOver([uri] {
            if (!indexIsSafe()) return;
            GError* raw = nullptr;
            GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
            const bool opened = g_app_info_launch_default_for_uri(uri.c_str(), context.get(), &raw);
            GErrorPtr failure(raw);
            if (!opened) Log::app().error("not opened: " + uri + ": " + (failure ? failure->message : "no app opens it"));
        });
        return true;
    }
    if (!indexIsSafe()) return fail(error, "The desktop's default apps cannot be read at the moment.");
    GError* raw = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(uri.c_str(), launchContext().get(), &raw);
    GErrorPtr failure(raw);
    if (!opened) return fail(error, failure ? failure->message : "Nothing opens " + uri + ".");
    return true;
}

} // namespace vellquin
