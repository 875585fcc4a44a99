#pragma once
// Whole-file reads and atomic writes for the files in the support folder.
//
// A write goes into a temporary file beside the target (".<name>.XXXXXX",
// mode 0600), is flushed to disk, renamed over the target, and the folder is
// flushed too, so a reader (or the next start, after a crash) sees the old
// file or the new one, never a mixture. Folders it has to make are made with
// mode 0700.
//
// A file that is a symbolic link (a dotfile manager's, say) stays one: the
// write goes to the file the link leads to, wherever that is, with its
// temporary beside that file, so the link and whatever else shares its
// target keep seeing every change. A link that leads nowhere yet is
// followed too, but no folder is made for its target.

#include "Support/FileContents.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vellquin::AtomicFile {

// Files larger than this are not read: they did not come from the stores.
inline constexpr std::size_t maxReadSize = FileContents::defaultMaxSize;

using ReadResult = FileContents::Result;

// Reads the whole file through FileContents: nothing at the path is
// missing; a named pipe, a device or a folder is refused without blocking.
inline ReadResult read(const std::filesystem::path& file, std::size_t maxSize = maxReadSize) {
    return FileContents::read(file, maxSize);
}

// Makes the folder and its missing parents, each with mode 0700. An existing
// folder is fine.
std::error_code createDirectories(const std::filesystem::path& folder);

// Moves what is in a folder's place (a file, a pipe, a link to no folder)
// to the first free damaged copy's name beside it ("<name>.corrupt",
// "<name>.corrupt-2", ...) and makes the folder (0700); gives the copy's
// path, or nothing when either step failed (a copy made stays where it is).
std::optional<std::filesystem::path> setAsideAndMakeFolder(const std::filesystem::path& folder);

// Replaces the file with the bytes atomically, making its folder when needed.
std::error_code write(const std::filesystem::path& file, std::string_view bytes);

// Where a write of the file lands: the path itself, or, through any number
// of symbolic links (at most 40), the path the last one names. Fails with
// ELOOP for more links than that.
std::error_code writtenPath(const std::filesystem::path& file, std::filesystem::path& out);

// When this process started, less a margin for the file system's coarse
// clock: set as the program loads.
std::chrono::system_clock::time_point processStart();

// Removes the temporaries of writes cut short by a kill: regular files in
// the folder named "." + a name `isOwn` accepts + "." + six letters or
// digits, last modified before `before`. A link is never followed and
// nothing else is touched. Gives how many were removed.
int removeLeftovers(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& isOwn,
                    std::chrono::system_clock::time_point before = processStart());

// What flushes a file or a folder to the disk: fsync, or for tests and
// benchmarks a stand-in (a slow disk, a disk held until released) that
// must do what fsync does. Null puts fsync back.
using Sync = int (*)(int fd);
void setSync(Sync sync);

// Writes a new file (mode 0600) that must not exist yet; fails with EEXIST
// when something is at the path.
std::error_code writeNew(const std::filesystem::path& file, std::string_view bytes);

} // namespace vellquin::AtomicFile
