// The compiled blocking lists' folder made fit for the engine: what is not a
// regular file is set aside, stale temporaries go, and a failed compilation
// is remembered by the rules and the engine it failed in.
#include "Blocking/CompiledRulesCache.hpp"

#include "kit/Storage/TemporaryFolder.hpp"
#include "support/RefusingFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>

using namespace vellquin;
using vellquin::testing::readText;
using vellquin::testing::RefusingFolder;
using vellquin::testing::TemporaryFolder;
using vellquin::testing::writeText;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// The lines of one logger while it lives.
class CacheLog {
public:
    // The sink is shared by the whole process and captures this object, so only one CacheLog can
    // listen at a time and it must be taken out again before the object dies. Lines of other
    // categories are dropped, which keeps unrelated logging out of the checks.
    CacheLog() {
        Log::setSink([this](const Log::Line& line) {
            if (line.category != "cache-test") return;
            std::lock_guard lock(mutex_);
            lines_.push_back(line.message);
        });
    }
    // Without this the sink would go on writing into a destroyed vector at the next log line.
    ~CacheLog() { Log::setSink(nullptr); }
    bool has(std::string_view part) {
        std::lock_guard lock(mutex_);
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    // The category here must stay the same as the one the sink filters on, or has() finds nothing.
    const Logger logger{"com.tessaloven.Vellquin", "cache-test"};

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Splits the time into whole seconds and the nanoseconds left over, as timespec wants them: 1.5 s
// becomes 1 and 500000000. Access and modification time get the same stamp. A link is stamped
// itself and not its target, so that a link can be made old while the file it points to keeps its
// time.
void setModified(const fs::path& path, Clock::time_point when) {
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const timespec stamp{seconds.count(), static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
    const timespec times[2] = {stamp, stamp};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Asks about the name itself and does not follow a link, so a link counts as there even when its
// target is gone, and a link that was moved away counts as gone even when its target remains.
bool isThere(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

const std::string cachedIdentifier = "com.tessaloven.Vellquin.adblock.0123456789abcdef";
// Fixed times, 50 years of 365 days after the epoch and one minute later, are handed to the cache
// in place of the real clock. Files the tests write carry the real time, which is later than both,
// so a file that should count as old has to be stamped with setModified.
const Clock::time_point cacheStarted = Clock::time_point(std::chrono::hours(24 * 365 * 50));
const Clock::time_point cacheNow = cacheStarted + std::chrono::minutes(1);

// Each row puts one kind of thing at the list's place, tidies, and checks both names: the original
// and the one with SetAside- in front. A link is judged by what it leads to, so a link to a file
// stays and a link to a pipe is moved.
TEST(CompiledRulesCacheTest, SetsAsideWhatIsNotARegularFileAtTheListsPlace) {
    enum class Shape { nothing, file, linkToFile, fifo, folder, linkToFifo };
    struct Row {
        const char* name;
        Shape shape;
        bool setAside;
        const char* logged;
    };
    const Row rows[] = {
        {"nothing yet", Shape::nothing, false, nullptr},
        {"a compiled list", Shape::file, false, nullptr},
        {"a link to a compiled list", Shape::linkToFile, false, nullptr},
        {"a named pipe, which the engine would wait on for ever", Shape::fifo, true, "is a named pipe"},
        {"a folder, which the engine can neither read nor replace", Shape::folder, true, "is a folder"},
        {"a link to a named pipe", Shape::linkToFifo, true, "is a named pipe"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder home;
        const fs::path folder = home / "ContentFilters";
        fs::create_directory(folder);
        CacheLog log;
        // The temporary folder named here is not created, so tidy also has to cope with one that
        // is missing.
        CompiledRulesCache cache(folder, home / "tmp", log.logger);
        const fs::path list = cache.listFile(cachedIdentifier);
        EXPECT_EQ(list, folder / ("ContentRuleList-" + cachedIdentifier));
        switch (row.shape) {
        case Shape::nothing: break;
        case Shape::file: writeText(list, "compiled"); break;
        case Shape::linkToFile:
            writeText(home / "elsewhere", "compiled");
            fs::create_symlink(home / "elsewhere", list);
            break;
        case Shape::fifo: ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0); break;
        case Shape::folder:
            fs::create_directory(list);
            // The file inside shows later that the folder was moved whole, not emptied or made
            // anew under the other name.
            writeText(list / "inside", "kept");
            break;
        case Shape::linkToFifo:
            ASSERT_EQ(::mkfifo((home / "pipe").c_str(), 0600), 0);
            fs::create_symlink(home / "pipe", list);
            break;
        }
        EXPECT_EQ(cache.tidy(cachedIdentifier, cacheStarted, cacheNow), std::nullopt);
        const fs::path aside = folder / ("SetAside-ContentRuleList-" + cachedIdentifier);
        EXPECT_EQ(isThere(aside), row.setAside);
        // The list's place is filled afterwards only if something was put there and it was fit to
        // stay; the row with nothing must not gain a file from tidying.
        EXPECT_EQ(isThere(list), !row.setAside && row.shape != Shape::nothing);
        if (row.logged) {
            EXPECT_TRUE(log.has(row.logged));
        }
        if (row.shape == Shape::folder) {
            EXPECT_EQ(readText(aside / "inside"), "kept");
        }
        // Only the link is moved. The pipe it leads to lies outside the store and must stay where
        // it is.
        if (row.shape == Shape::linkToFifo) {
            EXPECT_TRUE(isThere(home / "pipe"));
        }
    }
}

// The first pipe takes the plain SetAside- name and is left there, so the second finds that name
// taken and gets SetAside-2-. Nothing set aside earlier may be overwritten.
TEST(CompiledRulesCacheTest, ASecondThingInTheWayIsSetAsideUnderANumberedName) {
    TemporaryFolder home;
    const fs::path folder = home / "ContentFilters";
    fs::create_directory(folder);
    CacheLog log;
    CompiledRulesCache cache(folder, {}, log.logger);
    const fs::path list = cache.listFile(cachedIdentifier);
    for (int round = 0; round < 2; ++round) {
        // mkfifo fails if the name exists, so in the second round this also proves that the first
        // tidy cleared the place.
        ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
        EXPECT_EQ(cache.tidy(cachedIdentifier, cacheStarted, cacheNow), std::nullopt);
    }
    EXPECT_TRUE(isThere(folder / ("SetAside-ContentRuleList-" + cachedIdentifier)));
    EXPECT_TRUE(isThere(folder / ("SetAside-2-ContentRuleList-" + cachedIdentifier)));
    EXPECT_FALSE(isThere(list));
}

// The same setting aside, one level up: the store folder's own path is taken by something else.
// Tidy must move that away within the parent folder and then make a real folder under the old
// name.
TEST(CompiledRulesCacheTest, WhatIsNoFolderInPlaceOfTheFolderIsSetAsideAndTheFolderMade) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* found;
    };
    const Row rows[] = {
        {"a file", [](const fs::path& folder) { writeText(folder, "not a folder"); }, "is a file, not a folder"},
        {"a named pipe", [](const fs::path& folder) { ASSERT_EQ(::mkfifo(folder.c_str(), 0600), 0); },
         "is a named pipe, not a regular file"},
        {"a link to nothing", [](const fs::path& folder) { fs::create_symlink("gone", folder); },
         "is a link to nothing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder home;
        const fs::path folder = home / "ContentFilters";
        row.make(folder);
        CacheLog log;
        CompiledRulesCache cache(folder, {}, log.logger);
        EXPECT_EQ(cache.tidy(cachedIdentifier, cacheStarted, cacheNow), std::nullopt);
        // symlink_status does not follow links, so a link to some folder would not pass for the
        // folder itself.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
        // The link row leads to nothing, and a plain fs::exists on it would follow the link and
        // say false although it was moved correctly.
        EXPECT_TRUE(fs::exists(fs::symlink_status(home / "SetAside-ContentFilters")));
        EXPECT_TRUE(log.has("the compiled blocking rules' folder " + folder.string() + " " + row.found +
                            "; it was set aside as " + (home / "SetAside-ContentFilters").string()));
    }
}

// Two rules of age are at work. In the store folder a temporary is stale when it was modified
// before this start, since a later one may be this run's own. In the shared temporary folder,
// where another run may be compiling, it must be older than staleAfter and bear one of the
// engine's names.
TEST(CompiledRulesCacheTest, RemovesOnlyStaleTemporariesOfItsOwn) {
    TemporaryFolder home;
    const fs::path folder = home / "ContentFilters";
    const fs::path temporary = home / "tmp";
    fs::create_directories(folder);
    fs::create_directories(temporary);
    // Both link rows point at this file. Its text is read again at the end to show that nothing
    // reached it through a link.
    writeText(home / "outside", "someone's");

    struct Row {
        const char* name;
        fs::path path;
        enum { file, folder, link } shape;
        Clock::time_point modified;
        bool removed;
    };
    const auto before = cacheStarted - std::chrono::seconds(5);
    // One second to either side of the limit, so that the two rows using these times pin down
    // where staleAfter falls.
    const auto longAgo = cacheNow - CompiledRulesCache::staleAfter - std::chrono::seconds(1);
    const auto lately = cacheNow - CompiledRulesCache::staleAfter + std::chrono::seconds(1);
    // The name has to match as well as the age: ContentRuleList-x.adblock.1 begins like the
    // engine's own files but does not end like them, so it stays however old it is. Folders and
    // links stay even when both name and age would fit.
    const Row rows[] = {
        {"a .tmp from before this start", folder / "ContentRuleList-x.tmp", Row::file, before, true},
        {"a .tmp written since this start", folder / "fresh.tmp", Row::file, cacheStarted + std::chrono::seconds(1), false},
        {"a folder named .tmp", folder / "dir.tmp", Row::folder, before, false},
        {"a link named .tmp, never followed", folder / "link.tmp", Row::link, before, false},
        {"a compiled list", folder / ("ContentRuleList-" + cachedIdentifier), Row::file, before, false},
        {"the marker's cut-short write", folder / ".compile-failed.json.Ab12Cd", Row::file, before, true},
        {"the engine's list left by a kill", temporary / "ContentRuleList-D0ykb3", Row::file, longAgo, true},
        {"the engine's graph left by a kill", temporary / "SerializedNFA-WnZy4G", Row::file, longAgo, true},
        {"one another run may be compiling now", temporary / "ContentRuleList-Zz9yX8", Row::file, lately, false},
        {"another name in the temporary folder", temporary / "ContentRuleList-x.adblock.1", Row::file, longAgo, false},
        {"a link with the engine's name", temporary / "ContentRuleList-Qq1Ww2", Row::link, longAgo, false},
    };
    for (const Row& row : rows) {
        switch (row.shape) {
        case Row::file: writeText(row.path, "x"); break;
        case Row::folder: fs::create_directory(row.path); break;
        case Row::link: fs::create_symlink(home / "outside", row.path); break;
        }
        // Stamped after the thing is made, because making or writing it sets the time to the
        // present.
        setModified(row.path, row.modified);
    }
    CacheLog log;
    CompiledRulesCache cache(folder, temporary, log.logger);
    EXPECT_EQ(cache.tidy(cachedIdentifier, cacheStarted, cacheNow), std::nullopt);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isThere(row.path), !row.removed);
        // The marker's unfinished write is the one removed row whose name begins with a dot, and
        // no log line is asked for it.
        if (row.removed && row.path.filename().string().front() != '.') {
            EXPECT_TRUE(log.has("removed the stale temporary file " + row.path.string()));
        }
    }
    EXPECT_EQ(readText(home / "outside"), "someone's");
}

// There is room for one failure, kept under both the digest of the rules and the engine's version.
// A change in either makes failure() answer nothing, so that new rules or a new engine get a fresh
// try.
TEST(CompiledRulesCacheTest, RemembersAFailureForTheSameRulesInTheSameEngineOnly) {
    TemporaryFolder home;
    CacheLog log;
    // The store folder does not exist yet, so the cache must also manage to keep its record when
    // nobody has made the folder before.
    CompiledRulesCache cache(home / "ContentFilters", {}, log.logger);
    const CompiledRulesCache::Form form{std::string(64, 'a'), "2.50.1"};
    EXPECT_EQ(cache.failure(form), std::nullopt);

    cache.rememberFailure(form, "Invalid url-filter object.");
    EXPECT_EQ(cache.failure(form), "Invalid url-filter object.");
    EXPECT_EQ(cache.failure({std::string(64, 'b'), "2.50.1"}), std::nullopt) << "the rules changed";
    EXPECT_EQ(cache.failure({std::string(64, 'a'), "2.52.0"}), std::nullopt) << "another engine";

    const CompiledRulesCache::Form other{std::string(64, 'b'), "2.50.1"};
    cache.rememberFailure(other, "Unspecified error during compile.");
    // The second failure replaced the first, so the earlier form is no longer known.
    EXPECT_EQ(cache.failure(form), std::nullopt);
    EXPECT_EQ(cache.failure(other), "Unspecified error during compile.");

    cache.forgetFailure();
    EXPECT_EQ(cache.failure(other), std::nullopt);
    // Forgetting again with no record left must do no harm.
    cache.forgetFailure();
}

// A record that cannot be read counts as no record: the answer is empty, with no exception and no
// wait.
TEST(CompiledRulesCacheTest, ADamagedOrSpecialRecordRemembersNothing) {
    const CompiledRulesCache::Form form{std::string(64, 'a'), "2.50.1"};
    for (const char* shape : {"garbage", "wrong types", "named pipe"}) {
        SCOPED_TRACE(shape);
        TemporaryFolder home;
        const fs::path folder = home / "ContentFilters";
        fs::create_directory(folder);
        const fs::path record = folder / std::string(CompiledRulesCache::failureFileName);
        if (std::string_view(shape) == "garbage") {
            writeText(record, "\x01{{ not json");
        } else if (std::string_view(shape) == "wrong types") {
            // This is valid JSON with the expected keys, so it passes the parser and only a check
            // of each value's type can turn it down.
            writeText(record, R"({"rules":1,"engine":["2.50.1"],"error":{}})");
        } else {
            // A plain open for reading waits on a pipe until someone writes to it, so a cache that
            // did not look at the file's kind first would hang the test here.
            ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
        }
        CacheLog log;
        CompiledRulesCache cache(folder, {}, log.logger);
        EXPECT_EQ(cache.failure(form), std::nullopt);
    }
}

} // namespace

// The rule file's digest is taken from the record only for the very file it
// was computed from; any other file, or the same one changed, is hashed again.
// (A file rewritten in place with its time put back differs in its change
// time, which the kernel keeps at a coarser step than a test can count on.)
TEST(CompiledRulesCacheTest, KeepsARuleFilesDigestOnlyForThatFileUnchanged) {
    const std::string digest(64, 'c');
    struct Row {
        const char* name;
        // Runs between remembering the digest and asking for it, and may change the rule file, the
        // record or both.
        std::function<void(const fs::path& rules, const fs::path& record)> after;
        bool kept;
    };
    // Only the untouched file keeps its digest. The touched row sets the time five seconds ahead,
    // so that it differs from the first stamp even where the file system keeps time coarsely. The
    // rows about the record leave the rule file alone, so there the stamp still fits and the
    // record itself has to be turned down.
    const Row rows[] = {
        {"the same file", [](const fs::path&, const fs::path&) {}, true},
        {"touched",
         [](const fs::path& rules, const fs::path&) { setModified(rules, std::chrono::system_clock::now() + std::chrono::seconds(5)); },
         false},
        {"replaced by another of the same size and time",
         [](const fs::path& rules, const fs::path&) {
             struct stat before {};
             ASSERT_EQ(::stat(rules.c_str(), &before), 0);
             // The new file has three bytes like the old one and is given its modification time
             // too. Size and time therefore cannot tell the two apart, and the stamp has to know
             // the file by something more.
             const fs::path other = rules.parent_path() / "other.json";
             writeText(other, "[2]");
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
             fs::rename(other, rules);
         },
         false},
        {"no record", [](const fs::path&, const fs::path& record) { fs::remove(record); }, false},
        {"a damaged record", [](const fs::path&, const fs::path& record) { writeText(record, "{\"path\": \x01"); },
         false},
        {"a record whose digest is not one",
         [](const fs::path& rules, const fs::path& record) {
             // The stamp in this record is right, so only a check on the form of the digest can
             // refuse it.
             writeText(record, CompiledRulesCache::digestRecord(*CompiledRulesCache::FileStamp::of(rules), "../x"));
         },
         false},
        {"a record of the wrong types",
         [](const fs::path&, const fs::path& record) {
             // The size as a text: "3" rather than 3.
             std::string text = readText(record).value_or("");
             // The rule file holds [1], three bytes. The nine characters looked for are replaced
             // by the same key with its value in quotes; if the record's layout changes, the
             // assertion below stops the test before replace is called with a position that does
             // not exist.
             const std::size_t size = text.find("\"size\": 3");
             ASSERT_NE(size, std::string::npos) << text;
             text.replace(size, 9, "\"size\": \"3\"");
             writeText(record, text);
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder home;
        CacheLog log;
        CompiledRulesCache cache(home / "ContentFilters", {}, log.logger);
        // Made by hand so that the rows can write to the record's place directly.
        fs::create_directory(cache.folder());
        const fs::path rules = home / "adblock-rules.json";
        writeText(rules, "[1]");
        const std::optional<CompiledRulesCache::FileStamp> stamp = CompiledRulesCache::FileStamp::of(rules);
        ASSERT_TRUE(stamp);
        cache.rememberDigest(*stamp, digest);

        row.after(rules, cache.folder() / std::string(CompiledRulesCache::digestFileName));
        // The stamp is taken anew after the change, as a later start would do, and it must match
        // the recorded one for the digest to be given out.
        const std::optional<CompiledRulesCache::FileStamp> now = CompiledRulesCache::FileStamp::of(rules);
        ASSERT_TRUE(now);
        EXPECT_EQ(cache.rememberedDigest(*now), row.kept ? std::optional(digest) : std::nullopt);
    }
    // What is not a regular file has no stamp at all.
    TemporaryFolder home;
    EXPECT_EQ(CompiledRulesCache::FileStamp::of(home.path()), std::nullopt);
    EXPECT_EQ(CompiledRulesCache::FileStamp::of(home / "missing.json"), std::nullopt);
}

// The engine says only "Unspecified error" when it cannot write a list:
// the folder it could not write to, and why, is what the person is told.
TEST(CompiledRulesCacheTest, NamesTheFolderThatTakesNoListAndWhy) {
    using Kind = RefusingFolder::Kind;
    struct Row {
        const char* name;
        Kind kind;
        // Chooses which of the two folders refuses: the temporary one if true, else the store's.
        bool temporary;
    };
    const Row rows[] = {
        {"a read-only store folder", Kind::readOnly, false},
        {"a full store folder", Kind::full, false},
        {"an immutable store folder", Kind::immutable, false},
        {"a full temporary folder", Kind::full, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder home;
        CacheLog log;
        CompiledRulesCache cache(home / "ContentFilters", home / "tmp", log.logger);
        fs::create_directories(home / "tmp");
        // Checked first while both folders still take files, so that the complaint below can come
        // only from the refusal. The number is the size in bytes the list is expected to have.
        EXPECT_EQ(cache.whyUnwritable(1 << 20), std::nullopt) << "both folders take a list";
        EXPECT_TRUE(fs::is_directory(cache.folder())) << "the store's folder is made when missing";

        const fs::path refusing = row.temporary ? home / "tmp" : cache.folder();
        RefusingFolder folder(refusing, row.kind);
        // Skipping returns from the whole test, so the rows that follow are not tried either.
        if (!folder.made()) GTEST_SKIP() << "needs root: " << folder.why();
        EXPECT_EQ(cache.whyUnwritable(1 << 20),
                  "the folder “" + refusing.string() + "” cannot be written to (" + folder.refusal() + ").");
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(refusing)) left.push_back(entry.path().filename());
        // The check writes a file to find out whether the folder takes one, and must not leave it
        // behind. A file named filling may be there, which is not the trial file.
        EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"filling"}) << "the trial file is gone";
    }
}

TEST(CompiledRulesCacheTest, NamesAFolderWithTooLittleRoomForTheList) {
    TemporaryFolder home;
    CacheLog log;
    const fs::path folder = home / "ContentFilters";
    fs::create_directories(folder);
    // 1 MB of room, as a nearly full disk has: a list of 60 MB does not fit.
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "needs root";
    CompiledRulesCache cache(folder, home.path(), log.logger);
    // 60,000,000 bytes are told as 60.0 MB, and the 1,048,576 bytes of the mount as 1.0 MB, so the
    // message counts a megabyte as a million bytes.
    const std::optional<std::string> why = cache.whyUnwritable(60'000'000);
    ::umount2(folder.c_str(), MNT_DETACH);
    // Checked only after the unmount: a failed ASSERT leaves the test at once, and the mount would
    // stay over a folder that still has to be deleted.
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->starts_with("the folder “" + folder.string() + "” has too little room (1.0 MB free, about 60.0 MB needed")) << *why;
}

// A compile's own folder goes with it; one a quit or a kill left behind is
// removed at the next tidy whatever its age, once nothing holds its lock,
// and one whose compile still runs (its lock held) stays. A link in the
// compiles' folder is never followed.
TEST(CompiledRulesCacheTest, RemovesTheFoldersOfEndedCompilesWhateverTheirAge) {
    TemporaryFolder home;
    const fs::path folder = home / "ContentFilters";
    fs::create_directories(folder);
    writeText(home / "outside", "someone's");
    CacheLog log;
    CompiledRulesCache cache(folder, {}, log.logger);
    // The compiles' folder lies beside the store folder, not in it, under the same name with
    // .compiling added.
    const fs::path compiles = cache.compilesFolder();
    EXPECT_EQ(compiles, home / "ContentFilters.compiling");

    // While this object lives it holds the lock in its folder. That lock, and not the folder's
    // age, is what keeps the clean-up away from it.
    auto running = CompiledRulesCache::CompileFolder::make(compiles, log.logger);
    ASSERT_TRUE(running);
    const fs::path runningFolder = running->path();
    EXPECT_EQ(runningFolder.parent_path(), compiles);
    writeText(runningFolder / "ContentRuleList-Ab12Cd", "being written");
    // What a killed run left: its lock file no longer held, or never made.
    const fs::path killed = compiles / "compile-Kk11Ll";
    fs::create_directories(killed);
    // The lock file outlives the process that held it but the lock does not, so the file's
    // presence alone must not be taken for a running compile.
    writeText(killed / std::string(CompiledRulesCache::compileLockName), "");
    writeText(killed / "SerializedNFA-Zz9yX8", "left");
    // Stamped with the present moment of the test, so a rule of age would spare it. Its removal
    // shows that only the lock counts here.
    setModified(killed / "SerializedNFA-Zz9yX8", cacheNow);
    const fs::path unlocked = compiles / "compile-Mm22Nn";
    fs::create_directories(unlocked);
    // No lock file at all, as when a run ended between making the folder and locking it; this
    // counts as ended too.
    writeText(unlocked / "ContentRuleList-Pp33Qq", "left");
    // The link leads to the folder that holds everything in this test. Following it while removing
    // would take the file outside along.
    fs::create_symlink(home.path(), compiles / "compile-Link00");

    cache.removeStaleTemporaries(cacheStarted, cacheNow);
    EXPECT_FALSE(isThere(killed));
    EXPECT_FALSE(isThere(unlocked));
    EXPECT_TRUE(log.has("removed the ended compile's folder " + killed.string()));
    EXPECT_TRUE(isThere(runningFolder / "ContentRuleList-Ab12Cd"));
    EXPECT_TRUE(isThere(compiles / "compile-Link00"));
    EXPECT_EQ(readText(home / "outside"), "someone's");

    // Its compile over, the folder goes with what is in it.
    running.reset();
    // Dropping the object removes its folder even though a file was still in it.
    EXPECT_FALSE(isThere(runningFolder));
}
