/*
 * Looks after the folder that holds the engine's compiled blocking rules, and two small JSON
 * records beside them: the last failed compile and the digest of a rules file. `tidy` first moves
 * aside whatever blocks the folder or the list, then clears what earlier runs left. Each compile
 * gets a folder of its own whose held lock marks it as running, and the cleanup tests that same
 * lock. A record that cannot be read or does not match counts as absent, so a damaged one costs no
 * more than the answer it held. Most file errors are logged and passed over; those that stop rules
 * from being kept come back as sentences.
 */
#include "Blocking/CompiledRulesCache.hpp"

#include "Storage/AtomicFile.hpp"
#include "Support/FileContents.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace vellquin {

namespace {

// The marker is a few lines; anything larger is not ours.
constexpr std::size_t maxFailureFileSize = 64 * 1024;

std::chrono::system_clock::time_point modified(const struct stat& info) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

std::string notRegularText(mode_t mode) {
    return FileContents::notRegularError(mode).message();
}

// Spelled out for ASCII, so the locale has no say and a byte above 127 is simply refused.
bool isLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A temporary the engine makes while it compiles: a stem, "-", six letters or digits.
bool isEngineTemporary(std::string_view name) {
    for (std::string_view stem : {std::string_view("ContentRuleList-"), std::string_view("SerializedNFA-")}) {
        // The exact length is tested first, which also keeps the start of the scan inside the
        // name. "SerializedNFA-a1B2c3" passes with 14 + 6 = 20 characters; one character more or
        // less fails.
        if (name.size() == stem.size() + 6 && name.starts_with(stem) &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(), isLetterOrDigit)) {
            return true;
        }
    }
    return false;
}

// Lets `unique_ptr` close the listing however the function is left; it does not call this for a
// null pointer.
struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// The names in the folder; none when it cannot be listed.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    // The names are gathered in full before the caller acts on them, so callers can delete entries
    // without disturbing a listing in progress.
    std::vector<std::string> names;
    std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
    if (!directory) return names;
    while (const dirent* entry = ::readdir(directory.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

} // namespace

CompiledRulesCache::CompiledRulesCache(std::filesystem::path folder, std::filesystem::path temporaryFolder,
                                       const Logger& log)
    : folder_(std::move(folder)), temporaryFolder_(std::move(temporaryFolder)), log_(log) {}

std::filesystem::path CompiledRulesCache::listFile(std::string_view identifier) const {
    std::string name(listPrefix);
    name += identifier;
    return folder_ / name;
}

// Renames `path` within its own folder, so the move never has to cross file systems and the old
// content is kept for inspection. A link is moved itself, not what it points to. Returns false,
// with the reason logged, when the name could not be freed.
bool CompiledRulesCache::setAside(const std::filesystem::path& path, std::string_view what, std::string_view found) {
    for (int number = 1; number <= 20; ++number) {
        std::string name(setAsidePrefix);
        if (number > 1) name += std::to_string(number) + "-";
        name += path.filename().string();
        const std::filesystem::path aside = path.parent_path() / name;
        // `RENAME_NOREPLACE` makes the kernel refuse a taken name instead of overwriting an
        // earlier file set aside. For "list" the tries are the prefix with "list", then with
        // "2-list", "3-list" and so on up to 20. Only a taken name is worth another try; any other
        // error ends the loop.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            log_.error(std::string(what) + " " + path.string() + " " + std::string(found) + "; it was set aside as " +
                       aside.string());
            return true;
        }
        if (errno != EEXIST) break;
    }
    const std::string why = std::error_code(errno, std::generic_category()).message();
    log_.error(std::string(what) + " " + path.string() + " " + std::string(found) +
               " and could not be set aside: " + why);
    return false;
}

bool CompiledRulesCache::setAsideList(std::string_view identifier, std::string_view found) {
    return setAside(listFile(identifier), "the compiled blocking rules", found);
}

std::optional<std::string> CompiledRulesCache::tidy(std::string_view identifier,
                                                    std::chrono::system_clock::time_point started,
                                                    std::chrono::system_clock::time_point now) {
    // The place comes first: if it is stuck, the compiled rules cannot be kept, and the sentence
    // is returned before any temporary is touched.
    if (std::optional<std::string> stuck = tidyPlace(identifier)) return stuck;
    removeStaleTemporaries(started, now);
    return std::nullopt;
}

// Returns a sentence only when something of the wrong kind is in the way and would not move. A
// folder that cannot be created is logged, but does not count as stuck here.
std::optional<std::string> CompiledRulesCache::tidyPlace(std::string_view identifier) {
    const std::string cannotKeep = "The compiled blocking rules could not be kept: ";
    auto stuck = [&](const std::filesystem::path& path, const std::string& found) {
        return cannotKeep + path.string() + " " + found + " and could not be moved.";
    };
    struct stat info {};
    struct stat link {};
    std::optional<std::string> folderFound;
    // `stat` follows links, so a link to a real folder is accepted as it is. When it finds
    // nothing, `lstat` tells a dangling link, which would block creating the folder, from a path
    // that is simply free.
    if (::stat(folder_.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            folderFound = S_ISREG(info.st_mode) ? "is a file, not a folder" : notRegularText(info.st_mode);
        }
    } else if (errno == ENOENT && ::lstat(folder_.c_str(), &link) == 0) {
        folderFound = "is a link to nothing";
    }
    if (folderFound && !setAside(folder_, "the compiled blocking rules' folder", *folderFound)) {
        return stuck(folder_, *folderFound);
    }
    // This runs after the move above, so a folder set aside is replaced by a new one in the same
    // call.
    if (std::error_code error = AtomicFile::createDirectories(folder_)) {
        log_.error("the compiled blocking rules' folder " + folder_.string() + " could not be made: " +
                   error.message());
    }
    const std::filesystem::path list = listFile(identifier);
    // Followed: a link to a regular file is the engine's to read.
    if (::stat(list.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        const std::string found = notRegularText(info.st_mode);
        if (!setAside(list, "the compiled blocking rules", found)) return stuck(list, found);
    }
    return std::nullopt;
}

// The two times serve different places: in the cache's own folder anything older than `started` is
// a leftover, while in the temporary folder a file must have gone unchanged for longer than
// `staleAfter` before `now`.
void CompiledRulesCache::removeStaleTemporaries(std::chrono::system_clock::time_point started,
                                                std::chrono::system_clock::time_point now) {
    auto remove = [&](const std::filesystem::path& file) {
        if (::unlink(file.c_str()) == 0) {
            log_.notice("removed the stale temporary file " + file.string());
        } else {
            log_.error("the stale temporary file " + file.string() + " could not be removed: " +
                       std::error_code(errno, std::generic_category()).message());
        }
    };
    for (const std::string& name : namesIn(folder_)) {
        if (!name.ends_with(".tmp")) continue;
        const std::filesystem::path file = folder_ / name;
        struct stat info {};
        // `lstat` and the regular-file test leave links and folders alone. A temporary modified at
        // or after `started` may belong to this session and stays.
        if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && modified(info) < started) remove(file);
    }
    // Only leftovers of the two records are named here; the predicate keeps the removal away from
    // the compiled list.
    AtomicFile::removeLeftovers(
        folder_, [](std::string_view name) { return name == failureFileName || name == digestFileName; }, started);
    removeEndedCompiles();
    if (temporaryFolder_.empty()) return;
    for (const std::string& name : namesIn(temporaryFolder_)) {
        if (!isEngineTemporary(name)) continue;
        const std::filesystem::path file = temporaryFolder_ / name;
        struct stat info {};
        // The name does not tell whose compile made the file, so it must belong to this user and
        // be old enough that a compile in progress is unlikely to need it. Comparing with
        // `started` would not do here, as another process may have begun its compile earlier.
        if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            modified(info) + staleAfter < now) {
            remove(file);
        }
    }
}

// A sibling of the cache folder, not a child: "/x/rules" gives "/x/rules.compiling". Setting the
// cache folder aside therefore leaves the compiles where they are.
std::filesystem::path CompiledRulesCache::compilesFolder() const {
    return folder_.parent_path() / (folder_.filename().string() + ".compiling");
}

void CompiledRulesCache::removeEndedCompiles() {
    const std::filesystem::path compiles = compilesFolder();
    for (const std::string& name : namesIn(compiles)) {
        const std::filesystem::path one = compiles / name;
        struct stat info {};
        // Only real folders of this user are considered. `lstat` does not follow a link, so one
        // placed here is skipped rather than treated as the folder it points to.
        if (::lstat(one.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) continue;
        // A compile still running (another session of the same home) holds
        // its lock; one that ended, however, does not.
        const int lock = ::open((one / compileLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        // `LOCK_NB` makes the test return at once instead of waiting for a running compile to
        // finish. The kernel drops a `flock` when its last descriptor closes, even after a crash,
        // so no record of process ids is needed.
        if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(lock);
            continue;
        }
        std::error_code error;
        // The count includes the folder itself. On an error it holds no usable number, which is
        // why only the success message prints it.
        const std::uintmax_t removed = std::filesystem::remove_all(one, error);
        if (lock >= 0) ::close(lock);
        if (error) {
            log_.error("the ended compile's folder " + one.string() + " could not be removed: " + error.message());
        } else {
            log_.notice("removed the ended compile's folder " + one.string() + " (" + std::to_string(removed) +
                        " entries)");
        }
    }
}

// Makes a uniquely named folder and takes its lock before handing it out. The returned object owns
// both the folder and the descriptor, and the lock lasts as long as the object. Null means a step
// failed and was logged; a folder already made by then is removed again as far as possible.
std::unique_ptr<CompiledRulesCache::CompileFolder> CompiledRulesCache::CompileFolder::make(
    const std::filesystem::path& compiles, const Logger& log) {
    if (std::error_code error = AtomicFile::createDirectories(compiles)) {
        log.error("the blocking rules' compile folder " + compiles.string() + " could not be made: " +
                  error.message());
        return nullptr;
    }
    std::string pattern = (compiles / "compile-XXXXXX").string();
    // `mkdtemp` writes the chosen name over the X's in `pattern`, so the string holds the real
    // path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        log.error("no compile folder could be made in " + compiles.string() + ": " +
                  std::error_code(errno, std::generic_category()).message());
        return nullptr;
    }
    std::filesystem::path made(pattern);
    // `O_CLOEXEC` matters for the lock's meaning: a program started meanwhile would otherwise
    // inherit the descriptor and keep the folder looking busy after this process had let go.
    const int lock = ::open((made / compileLockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        log.error("the compile folder " + made.string() + " could not be locked: " +
                  std::error_code(errno, std::generic_category()).message());
        if (lock >= 0) ::close(lock);
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
        return nullptr;
    }
    return std::unique_ptr<CompileFolder>(new CompileFolder(std::move(made), lock));
}

CompiledRulesCache::CompileFolder::~CompileFolder() {
    // Removed while still locked, so no start takes it for an ended one
    // halfway.
    std::error_code ignored;
    // Errors are ignored because the lock is released next, and whatever remains can then be taken
    // by a later `removeEndedCompiles`.
    std::filesystem::remove_all(path_, ignored);
    ::close(lock_);
}

std::optional<std::string> CompiledRulesCache::failure(const Form& form) const {
    FileContents::Result read = FileContents::read(folder_ / failureFileName, maxFailureFileSize);
    if (!read.hasBytes()) return std::nullopt;
    return failureIn(read.bytes, form);
}

// Answers only for the same rules and the same engine: a record made with engine "1" says nothing
// once the form names engine "2", so that compile may be tried again. The returned text may be
// empty and still means a remembered failure; only no value means none.
std::optional<std::string> CompiledRulesCache::failureIn(std::string_view record, const Form& form) {
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object and
    // so ends at the next test.
    const nlohmann::json kept = nlohmann::json::parse(record, nullptr, false);
    if (!kept.is_object()) return std::nullopt;
    auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = kept.find(key);
        if (found == kept.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    // A missing or non-text key gives an empty optional, which differs from every string, so an
    // incomplete record never matches.
    if (text("rules") != form.rulesDigest || text("engine") != form.engineVersion) return std::nullopt;
    return text("error").value_or("");
}

std::string CompiledRulesCache::record(const Form& form, std::string_view error) {
    const nlohmann::json kept = {{"rules", form.rulesDigest}, {"engine", form.engineVersion}, {"error", error}};
    // An engine's message that is not UTF-8 is kept with replacement characters.
    return kept.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void CompiledRulesCache::rememberFailure(const Form& form, std::string_view error) {
    if (std::error_code failed = AtomicFile::write(folder_ / failureFileName, record(form, error))) {
        log_.error("the failed compilation of the blocking rules could not be remembered: " + failed.message());
    }
}

// Identifies a file's state without reading its content. A link is followed, so the numbers are
// the target's while the path stays as given. The change time is included because it moves even
// when a program sets the modification time back. Times become whole nanoseconds: 5 s and 20 ns
// give 5000000020.
std::optional<CompiledRulesCache::FileStamp> CompiledRulesCache::FileStamp::of(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    return FileStamp{file.string(),
                     static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::uint64_t>(info.st_size),
                     nanoseconds(info.st_mtim),
                     nanoseconds(info.st_ctim)};
}

std::optional<std::string> CompiledRulesCache::rememberedDigest(const FileStamp& stamp) const {
    FileContents::Result read = FileContents::read(folder_ / digestFileName, maxFailureFileSize);
    if (!read.hasBytes()) return std::nullopt;
    return digestIn(read.bytes, stamp);
}

// Gives the kept digest only if every part of the stamp still agrees, so a file replaced, resized
// or touched since then yields none and its digest has to be worked out anew.
std::optional<std::string> CompiledRulesCache::digestIn(std::string_view record, const FileStamp& stamp) {
    const nlohmann::json kept = nlohmann::json::parse(record, nullptr, false);
    if (!kept.is_object()) return std::nullopt;
    auto field = [&](const char* key) -> const nlohmann::json* {
        const auto found = kept.find(key);
        return found == kept.end() ? nullptr : &*found;
    };
    // Compares by the stamp field's own type, so a value of another JSON type is a mismatch and
    // not an exception.
    auto same = [&](const char* key, auto value) {
        const nlohmann::json* found = field(key);
        if (!found) return false;
        if constexpr (std::is_same_v<decltype(value), std::string>) {
            return found->is_string() && found->get<std::string>() == value;
        } else if constexpr (std::is_signed_v<decltype(value)>) {
            // The parser stores a non-negative integer as unsigned, and this test accepts both
            // kinds, so times before 1970 work as well as later ones.
            return found->is_number_integer() && found->get<std::int64_t>() == value;
        } else {
            // Negative and fractional numbers are refused here, before a conversion could turn
            // them into some other unsigned value.
            return found->is_number_unsigned() && found->get<std::uint64_t>() == value;
        }
    };
    if (!same("path", stamp.path) || !same("device", stamp.device) || !same("inode", stamp.inode) ||
        !same("size", stamp.size) || !same("modified", stamp.modified) || !same("changed", stamp.changed)) {
        return std::nullopt;
    }
    const nlohmann::json* digest = field("digest");
    if (!digest || !digest->is_string()) return std::nullopt;
    std::string text = digest->get<std::string>();
    // Exactly 64 lowercase hex digits are accepted. Uppercase letters or a shortened text count as
    // a damaged record.
    const bool isHex = text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                       });
    if (!isHex) return std::nullopt;
    return text;
}

// The keys must stay the same as those `digestIn` looks up; a key renamed on one side alone would
// make every record a mismatch.
std::string CompiledRulesCache::digestRecord(const FileStamp& stamp, std::string_view digest) {
    const nlohmann::json kept = {{"path", stamp.path},         {"device", stamp.device},
                                 {"inode", stamp.inode},       {"size", stamp.size},
                                 {"modified", stamp.modified}, {"changed", stamp.changed},
                                 {"digest", digest}};
    // A path that is not UTF-8 is kept with replacement characters, and so never matches.
    return kept.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void CompiledRulesCache::rememberDigest(const FileStamp& stamp, std::string_view digest) {
    if (std::error_code failed = AtomicFile::write(folder_ / digestFileName, digestRecord(stamp, digest))) {
        log_.error("the blocking rules' digest could not be kept: " + failed.message());
    }
}

void CompiledRulesCache::forgetFailure() {
    const std::filesystem::path file = folder_ / failureFileName;
    struct stat info {};
    // Having no record is the usual case and passes silently; only a record that exists and will
    // not go is logged.
    if (::lstat(file.c_str(), &info) != 0) return;
    if (::unlink(file.c_str()) != 0) {
        log_.error("the record of a failed compilation " + file.string() + " could not be removed: " +
                   std::error_code(errno, std::generic_category()).message());
    }
}

namespace {

std::string folderSentence(const std::filesystem::path& folder, std::string_view what) {
    std::string text = "the folder “";
    text += folder.string();
    text += "” ";
    text += what;
    return text;
}

std::string systemReason(int error) { return std::error_code(error, std::generic_category()).message(); }

// Decimal megabytes: 1500000 bytes read as "1.5 MB".
std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// Why `folder` does not take a file of `size` bytes, as above.
std::optional<std::string> unwritable(const std::filesystem::path& folder, std::uint64_t size) {
    // Tries the real operations in turn, since permission bits alone do not show a read-only or
    // full file system. The folder is created if it is missing and stays afterwards; the probe
    // file does not.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return folderSentence(folder, "could not be made (" + error.message() + ").");
    std::string probe = (folder / ".write-test-XXXXXX").string();
    const int file = ::mkstemp(probe.data());
    if (file < 0) return folderSentence(folder, "cannot be written to (" + systemReason(errno) + ").");
    // A full file system takes the name but not the bytes.
    static const char block[64 * 1024] = {};
    const ssize_t written = ::write(file, block, sizeof block);
    // The error is saved before `close` and `unlink` can overwrite `errno`. A short write sets no
    // error, so 4096 of the 65536 bytes taken is told as a full disk.
    const int writeError = written < 0 ? errno : ENOSPC;
    ::close(file);
    ::unlink(probe.c_str());
    if (written != static_cast<ssize_t>(sizeof block)) {
        return folderSentence(folder, "cannot be written to (" + systemReason(writeError) + ").");
    }
    struct statvfs room {};
    if (::statvfs(folder.c_str(), &room) == 0) {
        // `f_bavail` counts the blocks an ordinary user may fill, without those reserved for root.
        // With 1000 blocks of 4096 bytes, 4096000 are free, and a list of 5000000 is refused as
        // "4.1 MB free, about 5.0 MB needed". If the system gives no figures, the successful write
        // decides.
        const std::uint64_t free = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
        if (free < size) {
            return folderSentence(folder, "has too little room (" + megabytes(free) + " free, about " +
                                              megabytes(size) + " needed).");
        }
    }
    return std::nullopt;
}

} // namespace

// Each folder must have room for the whole list, and the first obstacle found is the one told.
// None means that both took the probe; space used up afterwards can still make the compile fail.
std::optional<std::string> CompiledRulesCache::whyUnwritable(std::uint64_t size) const {
    // The engine writes a list in the temporary folder, then moves it here.
    if (auto why = unwritable(temporaryFolder_, size)) return why;
    return unwritable(folder_, size);
}

} // namespace vellquin
