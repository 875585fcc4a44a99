// The look over the desktop's folders, and the entries read plainly
// while GIO's index is left alone.
#include "Platform/AppInfoParts.hpp"

#include "Platform/Log.hpp"
#include "Support/FileContents.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace vellquin::AppInfoParts {

namespace {

// MIME lists grow with the installed apps.
constexpr std::size_t maxMIMEListSize = 16u << 20;
// GIO reads every entry into memory it keeps, in one call no one can stop:
// past these the entries are read here one at a time instead, so a scan's
// memory and the time a quit waits for it stay bounded.
constexpr std::size_t maxIndexedEntries = 2000;
constexpr std::uintmax_t maxIndexedBytes = 32u << 20;
// What a plainly read entry keeps of its name and icon.
constexpr std::size_t maxKeptText = 1024;

// Roots are walked at depth 0. A folder at depth 9 is still recorded, so a change to it is
// noticed, but it is not opened. This also ends a loop of links between folders, since stat
// follows links.
constexpr int maxFolderDepth = 8;

// The dash form takes desktop-specific lists such as "gnome-mimeapps.list"; the bare
// "mimeapps.list" has no dash and needs its own test.
bool isMIMEList(std::string_view name) {
    return name == "mimeapps.list" || name.ends_with("-mimeapps.list") || name == "mimeinfo.cache" ||
           name == "defaults.list";
}

// A path that is missing or is no folder keeps zeros for device, inode and time. walk takes inode
// 0 as nothing to open, and a folder that appears there later compares as changed.
Look::Folder folderAt(const std::string& path) {
    Look::Folder folder{path};
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        folder.device = status.st_dev;
        folder.inode = status.st_ino;
        folder.modified = status.st_mtim;
    }
    return folder;
}

// A folder's modification time moves when a name in it is added, removed or renamed, not when a
// file in it is rewritten in place.
bool sameFolder(const Look::Folder& a, const Look::Folder& b) {
    return a.device == b.device && a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

// Walks one folder: desktop entries (sub-folders add "name-" to the id)
// or, with prefix unset, only MIME lists.
void walk(Look& look, const std::string& path, const std::optional<std::string>& prefix, int depth) {
    // Recorded before the folder is read, and even when it is missing: a change made during the
    // walk then differs from this stamp, and the next look walks again.
    look.folders.push_back(folderAt(path));
    if (look.folders.back().inode == 0 || depth > maxFolderDepth) return;
    struct Closer {
        void operator()(DIR* open) const { ::closedir(open); }
    };
    std::unique_ptr<DIR, Closer> folder(::opendir(path.c_str()));
    if (!folder) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    // readdir gives names in no set order. Sorting makes the first blocker, and the winner among
    // entries with one id, the same on each walk.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string child = path + "/" + name;
        const bool entry = prefix && name.ends_with(suffix);
        // With a prefix other names go on to stat as well, since they may be sub-folders.
        if (!entry && !isMIMEList(name) && !prefix) continue;
        struct stat status {};
        if (::stat(child.c_str(), &status) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            // With an empty prefix, "kde/viewer.desktop" is walked with prefix "kde-" and gets the
            // id "kde-viewer", without the suffix.
            if (prefix) walk(look, child, *prefix + name + "-", depth + 1);
            continue;
        }
        if (!entry && !isMIMEList(name)) continue;
        const std::size_t cap = entry ? maxDesktopEntrySize : maxMIMEListSize;
        const std::string id = entry ? *prefix + name.substr(0, name.size() - suffix.size()) : "";
        if (!S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) > cap) {
            const std::string is = S_ISREG(status.st_mode)
                                       ? "larger than any " + std::string(entry ? "desktop entry" : "MIME list") +
                                             " should be (" + std::to_string(status.st_size) + " bytes)"
                                       : "not a regular file";
            // The first problem of either kind becomes the blocker. A bad entry is also refused
            // under its id, while a bad MIME list sets unsafe, which stops more than one app.
            if (look.blocker.empty()) look.blocker = child + " is " + is;
            if (entry) {
                look.refused.try_emplace(id, Look::Refused{child, is});
            } else if (look.unsafe.empty()) {
                look.unsafe = child + " is " + is;
            }
            continue;
        }
        if (entry) {
            // Entries with the same id are all kept, in walk order; readers take the first.
            look.entries.emplace_back(id, child);
            look.entryBytes += static_cast<std::uintmax_t>(status.st_size);
        }
    }
}

// The user's folders come before the system's, so the user's entry wins an id found in both. The
// flag is true where entries are wanted and false where MIME lists alone are.
std::vector<std::pair<std::string, bool>> roots() {
    std::vector<std::pair<std::string, bool>> found;
    found.emplace_back(g_get_user_config_dir(), false);
    for (const gchar* const* dir = g_get_system_config_dirs(); dir && *dir; ++dir) found.emplace_back(*dir, false);
    found.emplace_back(std::string(g_get_user_data_dir()) + "/applications", true);
    for (const gchar* const* dir = g_get_system_data_dirs(); dir && *dir; ++dir) {
        found.emplace_back(std::string(*dir) + "/applications", true);
    }
    return found;
}

constexpr const char* entryGroup = "Desktop Entry";

// At most `maxKeptText` bytes, cut between two characters.
std::string kept(const char* text) {
    std::string_view whole(text);
    if (whole.size() <= maxKeptText) return std::string(whole);
    // whole[end] is the first byte left out. If a two-byte character fills bytes 1023 and 1024,
    // byte 1024 is a continuation byte, so end steps back to 1023 and the whole character is
    // dropped.
    std::size_t end = maxKeptText;
    while (end > 0 && (static_cast<unsigned char>(whole[end]) & 0xC0) == 0x80) --end;
    return std::string(whole.substr(0, end));
}

} // namespace

std::shared_ptr<const Look> look() {
    const std::shared_ptr<KeptLook> holder = keptLook();
    KeptLook& kept = *holder;
    std::mutex& lock = kept.lock;
    std::shared_ptr<const Look>& last = kept.last;
    std::string& said = kept.said;
    // Held through the walk, so callers arriving together wait for one walk and share its result.
    std::lock_guard<std::mutex> held(lock);
    if (last) {
        bool same = true;
        for (const Look::Folder& folder : last->folders) {
            if (!sameFolder(folder, folderAt(folder.path))) {
                same = false;
                break;
            }
        }
        // The same pointer is returned, not an equal copy: the tables' thread compares pointers to
        // tell whether anything changed.
        if (same) return last;
    }
    auto made = std::make_shared<Look>();
    for (const auto& [path, entries] : roots()) {
        walk(*made, path, entries ? std::optional<std::string>("") : std::nullopt, 0);
    }
    // An id met first as a regular entry is that entry's.
    for (const auto& [id, path] : made->entries) made->refused.erase(id);
    // Set even when another blocker was found, because the scan reads it separately to decide
    // whether to make GIO's apps. 2000 entries still fit; 2001 do not.
    made->crowded = made->entries.size() > maxIndexedEntries || made->entryBytes > maxIndexedBytes;
    if (made->blocker.empty() && made->crowded) {
        made->blocker = "the desktop holds " + std::to_string(made->entries.size()) + " app entries (" +
                        std::to_string(made->entryBytes >> 20) + " MB), more than its index is read with";
    }
    // A lasting blocker is logged once. A look without one empties the kept text, so the same
    // blocker is logged again if it returns.
    if (made->blocker != said) {
        said = made->blocker;
        if (!said.empty()) Log::app().error("installed apps are read without the desktop's defaults: " + said);
    }
    last = made;
    return last;
}

bool indexIsSafe() { return look()->blocker.empty(); }

std::optional<std::string> entryFileFor(const std::string& id) {
    const std::shared_ptr<const Look> found = look();
    for (const auto& [entryID, path] : found->entries) {
        if (entryID == id) return path;
    }
    return std::nullopt;
}

std::optional<KeyFilePtr> plainKeysAt(const std::string& path) {
    // The size limit is applied again here, as the file may have changed since the look measured
    // it.
    FileContents::Result read = FileContents::read(path, maxDesktopEntrySize);
    if (!read.hasBytes()) return std::nullopt;
    KeyFilePtr keys(g_key_file_new(), g_key_file_unref);
    if (!g_key_file_load_from_data(keys.get(), read.bytes.data(), read.bytes.size(), G_KEY_FILE_NONE, nullptr)) {
        return std::nullopt;
    }
    g_autofree gchar* type = g_key_file_get_string(keys.get(), entryGroup, "Type", nullptr);
    const bool application = type != nullptr && std::string_view(type) == "Application";
    // A missing Hidden key reads as false, so such an entry counts as not hidden.
    if (!application || g_key_file_get_boolean(keys.get(), entryGroup, "Hidden", nullptr)) return std::nullopt;
    return keys;
}

std::optional<DesktopApp> plainEntryOf(GKeyFile* keys, const std::string& id) {
    g_autofree gchar* name = g_key_file_get_locale_string(keys, entryGroup, "Name", nullptr, nullptr);
    if (name == nullptr) return std::nullopt;
    return DesktopApp{id, kept(name), !g_key_file_get_boolean(keys, entryGroup, "NoDisplay", nullptr)};
}

GObjectPtr<GIcon> plainIconOf(GKeyFile* keys) {
    g_autofree gchar* icon = g_key_file_get_locale_string(keys, entryGroup, "Icon", nullptr, nullptr);
    // An overlong icon is dropped rather than cut like the name: a shortened name or path would
    // mean a different icon.
    if (icon == nullptr || std::strlen(icon) > maxKeptText) return GObjectPtr<GIcon>(nullptr);
    return GObjectPtr<GIcon>(g_icon_new_for_string(icon, nullptr));
}

std::optional<DesktopApp> plainEntryAt(const std::string& path, const std::string& id) {
    std::optional<KeyFilePtr> keys = plainKeysAt(path);
    return keys ? plainEntryOf(keys->get(), id) : std::nullopt;
}

GObjectPtr<GIcon> plainIconAt(const std::string& path) {
    std::optional<KeyFilePtr> keys = plainKeysAt(path);
    return keys ? plainIconOf(keys->get()) : GObjectPtr<GIcon>(nullptr);
}

} // namespace vellquin::AppInfoParts
