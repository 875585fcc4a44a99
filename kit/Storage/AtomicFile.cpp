/*
 * Does its file work through POSIX calls and hands errno back as an error_code. write() and
 * writeNew() share the same helpers for writing out the bytes and flushing, and every flush goes
 * through one process-wide pointer that setSync() swaps. removeLeftovers() knows temporaries by
 * the name pattern write() gives them, so the two must change together.
 */
#include "Storage/AtomicFile.hpp"
#include "Support/FileDescriptor.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>

namespace vellquin::AtomicFile {

namespace {

// Call it straight after the failing call, before another one can overwrite errno.
std::error_code lastError() {
    return std::error_code(errno, std::generic_category());
}

using Descriptor = FileDescriptor;

// write() may take fewer bytes than offered: if 4 of 10 go out, the loop offers the remaining 6. A
// call interrupted by a signal is repeated.
std::error_code writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::atomic<Sync> syncing{nullptr};

int syncNow(int fd) {
    // Loaded once, so a setSync(nullptr) on another thread cannot come between the test and the
    // call.
    const Sync sync = syncing.load();
    return sync ? sync(fd) : ::fsync(fd);
}

// A rename or a new entry is sure to outlast a crash only once the folder itself is flushed.
std::error_code syncFolder(const std::filesystem::path& folder) {
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return lastError();
    // Some file systems cannot sync a folder at all; that is no failure.
    if (syncNow(dir.get()) != 0 && errno != EINVAL) return lastError();
    return {};
}

// Taken while the program loads, before any store writes.
const std::chrono::system_clock::time_point started = std::chrono::system_clock::now();

bool isTemporaryLetter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The target's name in a temporary's name as write() makes it, or empty.
std::string_view temporaryTarget(std::string_view name) {
    constexpr std::size_t letters = 6;
    // The shortest match is a dot, one character of name, a dot and six letters, 9 in all.
    if (name.size() < 2 + 1 + letters || name.front() != '.') return {};
    std::string_view tail = name.substr(name.size() - letters);
    if (name[name.size() - letters - 1] != '.' || !std::all_of(tail.begin(), tail.end(), isTemporaryLetter)) return {};
    // For ".bars.json.a1B2c3", 17 characters long, this takes 9 from index 1: "bars.json".
    return name.substr(1, name.size() - letters - 2);
}

// A bare file name has an empty parent, which open() would refuse; "." names the same folder.
std::filesystem::path folderOf(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

} // namespace

std::error_code createDirectories(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? std::error_code() : std::make_error_code(std::errc::not_a_directory);
    }
    // Only a missing folder is made; a failure such as a denied permission is returned as it is.
    if (errno != ENOENT) return lastError();
    std::filesystem::path parent = folder.parent_path();
    // The root is its own parent, which ends the recursion.
    if (parent != folder && !parent.empty()) {
        if (std::error_code error = createDirectories(parent)) return error;
    }
    // EEXIST passes because another process may have made the folder since the stat().
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
    return {};
}

std::optional<std::filesystem::path> setAsideAndMakeFolder(const std::filesystem::path& folder) {
    struct stat info {};
    // lstat() rather than stat(), so a link that leads nowhere still counts as something to move.
    if (::lstat(folder.c_str(), &info) != 0) return std::nullopt;
    constexpr int maxCopies = 100;
    for (int number = 1; number <= maxCopies; ++number) {
        std::filesystem::path aside = folder;
        aside += number > 1 ? ".corrupt-" + std::to_string(number) : std::string(".corrupt");
        struct stat taken {};
        // rename() could replace a file already there, so a name is used only when lstat() says
        // ENOENT; any other answer counts as taken.
        if (::lstat(aside.c_str(), &taken) == 0 || errno != ENOENT) continue;
        if (::rename(folder.c_str(), aside.c_str()) != 0) return std::nullopt;
        if (::mkdir(folder.c_str(), 0700) != 0) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

std::error_code writtenPath(const std::filesystem::path& file, std::filesystem::path& out) {
    constexpr int maxLinks = 40;
    std::filesystem::path current = file;
    // Hops 0 to 40 look at 41 paths, so 40 links are followed and a 41st fails.
    for (int hops = 0; hops <= maxLinks; ++hops) {
        struct stat info {};
        // A path that cannot be examined ends the walk as well, which is how a link to a file not
        // made yet gives that file's path.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            out = current;
            return {};
        }
        // Some file systems report size 0 for a link, hence the PATH_MAX fallback. readlink() adds
        // no terminator, so its result sets the final length.
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
        ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) return lastError();
        target.resize(static_cast<std::size_t>(length));
        std::filesystem::path next(target);
        // A relative target counts from the link's own folder: "../b/y" in "/h/a" becomes
        // "/h/a/../b/y".
        current = next.is_absolute() ? next : folderOf(current) / next;
    }
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

std::error_code write(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path target;
    if (std::error_code error = writtenPath(file, target)) return error;
    std::filesystem::path folder = folderOf(target);
    // Only the path's own folder is made; a link's target folder must exist.
    if (target == file) {
        if (std::error_code error = createDirectories(folder)) return error;
    }

    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    // In the target's own folder, because rename() cannot cross file systems. mkostemp() writes
    // the chosen letters into this string, which the rename and unlink below then use.
    std::string temporary = (folder / name).string();
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) return lastError();
    std::error_code error = writeAll(fd.get(), bytes);
    if (!error && syncNow(fd.get()) != 0) error = lastError();
    // Closes in every case, but keeps the first error. The rename runs only if writing, flushing
    // and closing all succeeded, so an incomplete file never replaces the target.
    if (std::error_code closeError = fd.close(); !error) error = closeError;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = lastError();
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    // An error from here comes after the rename: the new bytes are already in place, though
    // perhaps not yet durable.
    return syncFolder(folder);
}

std::chrono::system_clock::time_point processStart() {
    // File times come from the kernel's coarse clock, which can stamp a file
    // written just after the start earlier than the start itself; a leftover
    // of a kill in the last two seconds waits for the next start.
    return started - std::chrono::seconds(2);
}

int removeLeftovers(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& isOwn,
                    std::chrono::system_clock::time_point before) {
    int folderFD = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFD < 0) return 0;
    // On success the stream owns the descriptor and closedir() closes it; on failure it must be
    // closed here.
    DIR* entries = ::fdopendir(folderFD);
    if (entries == nullptr) {
        ::close(folderFD);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(entries)) {
        std::string_view target = temporaryTarget(entry->d_name);
        if (target.empty() || !isOwn(target)) continue;
        struct stat info {};
        // Looked up relative to the open folder, so renaming the folder meanwhile does not lead
        // elsewhere.
        if (::fstatat(folderFD, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        auto modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
        // A temporary this recent may belong to a write still under way.
        if (modified >= before) continue;
        if (::unlinkat(folderFD, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(entries);
    return removed;
}

std::error_code writeNew(const std::filesystem::path& file, std::string_view bytes) {
    // O_EXCL makes the check and the creation one step. When it fails the function returns before
    // the unlink below, so a file that was there already is never removed.
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) return lastError();
    std::error_code error = writeAll(fd.get(), bytes);
    if (!error && syncNow(fd.get()) != 0) error = lastError();
    if (std::error_code closeError = fd.close(); !error) error = closeError;
    if (error) {
        ::unlink(file.c_str());
        return error;
    }
    return syncFolder(folderOf(file));
}

void setSync(Sync sync) {
    syncing.store(sync);
}

} // namespace vellquin::AtomicFile
