#pragma once
// The folder where the web engine keeps compiled blocking lists (one file
// "ContentRuleList-<identifier>" a list), kept fit for the engine to use.
//
// The engine opens a compiled list with a blocking open, so a named pipe
// in its place would stop blocking for the whole run without a word, and
// a folder there makes it compile again on every start and fail to keep
// the result. Before the engine looks, tidy() sets aside whatever is not a
// regular file at the list's place, and whatever is not a folder at the
// folder's (a file, a pipe, a link to nothing), renamed beside it to
// "SetAside-<name>" ("SetAside-2-<name>" when taken: a name the engine
// does not take for one of its lists), and removes the temporaries of
// compilations cut short: "*.tmp" files in the folder from before this
// start, and the engine's own "ContentRuleList-XXXXXX" and
// "SerializedNFA-XXXXXX" files in the temporary folder, ours and untouched
// for ten minutes (another run may be compiling now). Links are never
// followed when removing. Each step is logged.
//
// A compile in a child of the app writes the engine's temporaries into a
// folder of its own (CompileFolder: "<folder>.compiling/<random>", its
// "lock" file locked by the app while the compile runs) rather than the
// shared temporary folder: the folder goes when the compile ends, and
// whatever a quit or a kill left there is removed at the next start,
// whatever its age, once its lock is free.
//
// A compilation that failed is remembered in "compile-failed.json" by the
// rule file's SHA-256 and the engine's version, so the same rules are not
// compiled again (15 s or more of CPU) on every start; a changed rule file
// or another engine tries again.
//
// The rule file's digest is kept in "rules-digest.json" with what cheaply
// tells that file apart from any other and from itself changed (FileStamp:
// path, device, inode, size, modification and change times), so a start
// with the same file finds its list without reading and hashing megabytes
// first; any difference, or a damaged record, means hashing again.

#include "Support/Log.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

class CompiledRulesCache {
public:
    static constexpr std::string_view listPrefix = "ContentRuleList-";
    static constexpr std::string_view failureFileName = "compile-failed.json";
    static constexpr std::string_view digestFileName = "rules-digest.json";
    static constexpr std::string_view setAsidePrefix = "SetAside-";
    // A temporary this long untouched belongs to no running compilation.
    static constexpr std::chrono::minutes staleAfter{10};

    CompiledRulesCache(std::filesystem::path folder, std::filesystem::path temporaryFolder, const Logger& log);

    const std::filesystem::path& folder() const { return folder_; }
    // Where the engine keeps the list of that identifier.
    std::filesystem::path listFile(std::string_view identifier) const;

    // Makes the folder and the list's place usable, as described above; a
    // sentence for the person when something in the way could not be moved
    // (then the engine must not be asked to look). `started` is when this
    // run started, `now` the time to judge the temporaries' age by.
    std::optional<std::string> tidy(std::string_view identifier, std::chrono::system_clock::time_point started,
                                    std::chrono::system_clock::time_point now);
    // The two halves of tidy(): the folder and the list's place (a few
    // looks, all the engine needs before it opens the list), and the
    // temporaries (a walk over the temporary folder, which may be long).
    std::optional<std::string> tidyPlace(std::string_view identifier);
    void removeStaleTemporaries(std::chrono::system_clock::time_point started,
                                std::chrono::system_clock::time_point now);

    // Which rules in which engine: a failed compilation's form.
    struct Form {
        std::string rulesDigest;
        std::string engineVersion;
        friend bool operator==(const Form&, const Form&) = default;
    };
    // The error of a remembered failure of the same form.
    std::optional<std::string> failure(const Form& form) const;
    // The same, from the record's bytes: nothing unless they are an object
    // whose "rules" and "engine" texts are the form's.
    static std::optional<std::string> failureIn(std::string_view record, const Form& form);
    // The record's bytes for a failure.
    static std::string record(const Form& form, std::string_view error);
    // Keeps the failure; an earlier one is replaced.
    void rememberFailure(const Form& form, std::string_view error);
    // Drops a remembered failure, after a list compiled or loaded.
    void forgetFailure();
    // A file as stat() sees it, times in nanoseconds.
    struct FileStamp {
        std::string path;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modified = 0;
        std::int64_t changed = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
        // None when the file cannot be looked at or is not a regular file.
        static std::optional<FileStamp> of(const std::filesystem::path& file);
    };
    // The digest kept for a file of exactly that stamp.
    std::optional<std::string> rememberedDigest(const FileStamp& stamp) const;
    // The same, from the record's bytes: nothing unless they are an object
    // holding that stamp and a digest of 64 lower-case hex digits.
    static std::optional<std::string> digestIn(std::string_view record, const FileStamp& stamp);
    // The record's bytes for a digest.
    static std::string digestRecord(const FileStamp& stamp, std::string_view digest);
    // Keeps the digest of the file of that stamp; an earlier one is replaced.
    void rememberDigest(const FileStamp& stamp, std::string_view digest);

    // Why a compiled list of about `size` bytes cannot be written where the
    // engine writes it (the temporary folder, then this folder): a sentence
    // naming the folder and the system's reason (read-only, full, not
    // permitted, too little room); none when both take it. Asked after a
    // failed compile: the engine says only "Unspecified error" then.
    std::optional<std::string> whyUnwritable(std::uint64_t size) const;

    // Sets the list aside as above, for what `found` says of it; false
    // (logged) when it could not be moved.
    bool setAsideList(std::string_view identifier, std::string_view found);

    // Where the compiles' own temporary folders are made.
    std::filesystem::path compilesFolder() const;
    // Removes every compile folder there whose lock is free (its compile
    // has ended, however): what a quit or a kill during a compile left.
    void removeEndedCompiles();

    // One compile's temporary folder, locked while this lives and removed
    // with what is in it when it goes.
    class CompileFolder {
    public:
        // Made in `compiles` (made if missing); none, logged, when it
        // cannot be.
        static std::unique_ptr<CompileFolder> make(const std::filesystem::path& compiles, const Logger& log);
        ~CompileFolder();
        CompileFolder(const CompileFolder&) = delete;
        CompileFolder& operator=(const CompileFolder&) = delete;
        const std::filesystem::path& path() const { return path_; }

    private:
        CompileFolder(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}
        std::filesystem::path path_;
        int lock_;
    };
    static constexpr std::string_view compileLockName = "lock";

private:
    bool setAside(const std::filesystem::path& path, std::string_view what, std::string_view found);

    std::filesystem::path folder_;
    std::filesystem::path temporaryFolder_;
    const Logger& log_;
};

} // namespace vellquin
