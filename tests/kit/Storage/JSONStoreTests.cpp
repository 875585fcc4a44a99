/*
 * Exercises JSONStore with a small value type against real files in a temporary folder. Time is
 * driven by hand: a test saves, advances the executor past the store's delay, and calls
 * waitForWrites so that the store's worker has finished before the file is examined. A flush is
 * the other way to disk and needs no advance. Log lines are collected by the fixture, because how
 * often a failure is logged is checked along with the stored bytes and the reported error.
 */
#include "Storage/AtomicFile.hpp"
#include "Storage/JSONStore.hpp"
#include "Support/Log.hpp"
#include "support/ManualExecutor.hpp"

#include "ReadErrors.hpp"
#include "TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

using namespace vellquin;
using vellquin::testing::modeOf;
using vellquin::testing::readText;
using vellquin::testing::TemporaryFolder;
using vellquin::testing::formatError;
using vellquin::testing::writeText;

namespace {
namespace fs = std::filesystem;

// Covers the decoding and encoding cases the tests need: a required string, a number that can be
// made impossible to encode with NaN or infinity, and a list whose key may be absent.
struct Note {
    std::string text;
    double weight = 1;
    std::vector<int> numbers;

    static Note fromJSON(const JSONReader& reader) {
        Note note;
        note.text = reader.get<std::string>("text");
        note.weight = reader.get<double>("weight");
        // Only an absent key falls back to an empty list. A key that is present with the wrong
        // type still fails the load, as the row with "numbers": "1" expects.
        note.numbers = reader.getIfPresent<std::vector<int>>("numbers").value_or(std::vector<int>{});
        return note;
    }
    Json toJSON() const {
        Json json{{"text", text}, {"weight", weight}};
        // An empty list is left out of the file, and fromJSON turns the absent key back into an
        // empty list, so the value survives the round trip.
        if (!numbers.empty()) json["numbers"] = numbers;
        return json;
    }
    friend bool operator==(const Note&, const Note&) = default;
};

using Store = JSONStore<Note>;
using Kind = Store::LoadResult::Kind;

// Expected only when a required key is absent. Syntax errors, bad UTF-8 and values of the wrong
// type are expected to give formatError instead.
const std::string missingError = "The data couldn\u2019t be read because it is missing.";

// Stores are locals of each test body, so they are destroyed before the executor, the folder and
// the log they work with. A new test should keep that order.
class JSONStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink may be called from a store's worker thread, hence the lock. Each line is
        // flattened to "category: message", which is why the expected texts start with "store: ".
        Log::setSink([this](const Log::Line& line) {
            std::lock_guard lock(logMutex);
            logged.push_back(line.category + ": " + line.message);
        });
    }
    // The sink holds this fixture's address, so it has to be taken off before the fixture is
    // destroyed; a later log line would otherwise be appended to a dead vector.
    void TearDown() override { Log::setSink(nullptr); }

    // The 0.4 is the write delay in seconds, and the timings in the tests are counted from it: 0.1
    // + 0.29 stops just short, and another 0.01 reaches it.
    std::unique_ptr<Store> makeStore(const fs::path& file) { return std::make_unique<Store>(file, 0.4, executor); }
    std::unique_ptr<Store> makeStore() { return makeStore(file); }

    // Returns a copy made under the lock, so a test can compare it while a worker is still able to
    // log.
    std::vector<std::string> log() {
        std::lock_guard lock(logMutex);
        return logged;
    }
    // The text of the value on disk, or "" when there is no file.
    std::string onDisk() {
        // Decodes the file directly instead of going through a store's load, so looking at the
        // disk cannot itself make a ".corrupt" copy.
        auto bytes = readText(file);
        if (!bytes) return "";
        return JSONReader(JSONReader::parse(*bytes)).as<Note>().text;
    }
    std::vector<std::string> filesInFolder() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
        // A directory iterator gives entries in no particular order; sorting lets the result be
        // compared with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Has to stay above file, whose initializer uses it: members are initialized in the order they
    // are declared.
    TemporaryFolder folder;
    fs::path file = folder / "note.json";
    ManualExecutor executor;
    std::mutex logMutex;
    std::vector<std::string> logged;
};

} // namespace

TEST_F(JSONStoreTest, LoadTellsAValueAMissingFileAndADamagedFileApart) {
    struct Row {
        const char* name;
        // No content means that no file is written at all. That is different from the row with an
        // empty string, where a file of zero bytes counts as damage and not as missing.
        std::optional<std::string> content;
        Kind kind;
        std::string error;
    };
    const Row rows[] = {
        {"no file", std::nullopt, Kind::missing, ""},
        {"a value", R"({"text": "hello", "weight": 2, "unknown": true})", Kind::value, ""},
        {"empty file", "", Kind::unreadable, formatError},
        {"not JSON", "{\"text\": ", Kind::unreadable, formatError},
        {"not UTF-8", "{\"text\": \"\xff\", \"weight\": 1}", Kind::unreadable, formatError},
        {"a required key missing", R"({"weight": 1})", Kind::unreadable, missingError},
        {"a value of the wrong type", R"({"text": 5, "weight": 1})", Kind::unreadable, formatError},
        {"an optional key of the wrong type", R"({"text": "a", "weight": 1, "numbers": "1"})", Kind::unreadable,
         formatError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts each row with an empty folder. A copy left by an earlier damaged row would push
        // this row's copy to the name "note.json.corrupt-2".
        fs::remove_all(folder.path());
        fs::create_directory(folder.path());
        logged.clear();
        if (row.content) writeText(file, *row.content);

        // The store is a temporary that is gone after this statement, so the result has to stand
        // on its own.
        Store::LoadResult result = makeStore()->load();
        EXPECT_EQ(result.kind, row.kind);
        EXPECT_EQ(result.error, row.error);
        if (row.kind == Kind::value) {
            // The row's "unknown" key is ignored and its absent "numbers" becomes an empty list,
            // so neither makes the file unreadable.
            EXPECT_EQ(result.value, (Note{"hello", 2, {}}));
        }
        if (row.kind != Kind::unreadable) {
            EXPECT_EQ(result.backup, std::nullopt);
            EXPECT_EQ(log(), std::vector<std::string>{});
            continue;
        }
        // Copied aside, private, and the damaged file left as it was.
        EXPECT_EQ(result.backup, folder / "note.json.corrupt");
        // Compares raw bytes, so even content that is not valid UTF-8, like the lone 0xff, has to
        // be copied exactly.
        EXPECT_EQ(readText(folder / "note.json.corrupt"), row.content);
        EXPECT_EQ(modeOf(folder / "note.json.corrupt"), 0600);
        EXPECT_EQ(readText(file), row.content);
        EXPECT_EQ(log(), std::vector<std::string>{"store: note.json is unreadable: " + row.error});
    }
}

TEST_F(JSONStoreTest, ANewerSchemaIsReportedWithTheGeneralDescriptionOnly) {
    // A decoder that always refuses, with a detailed message of its own. That detail must appear
    // neither in the result nor in the log; both carry formatError. No return follows failAt, so
    // it is relied on not to return.
    struct Versioned {
        static Versioned fromJSON(const JSONReader& reader) {
            reader.failAt("schemaVersion", "written by a newer Vellquin (schema 2, this build reads up to 1)");
        }
        Json toJSON() const { return Json::object(); }
    };
    writeText(file, R"({"schemaVersion": 2})");
    auto result = JSONStore<Versioned>(file, 0.4, executor).load();
    EXPECT_EQ(result.kind, JSONStore<Versioned>::LoadResult::Kind::unreadable);
    EXPECT_EQ(result.error, formatError);
    EXPECT_EQ(log(), std::vector<std::string>{"store: note.json is unreadable: " + formatError});
}

// These loads give "inaccessible", a result apart from "unreadable": the content was never seen,
// so no copy is put aside, and the store refuses later saves instead of replacing something it
// could not read.
TEST_F(JSONStoreTest, AFileThatCannotBeReadIsNotDamageAndIsNeverWrittenOver) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string error;
    };
    const Row rows[] = {
        {"a folder at the file's place", [](const fs::path& f) { fs::create_directory(f); },
         "The file \u201Cnote.json\u201D couldn\u2019t be opened."},
        // Opening it must not wait for a writer.
        {"a named pipe at the file's place", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "The file \u201Cnote.json\u201D couldn\u2019t be opened."},
        {"larger than any stored file",
         [](const fs::path& f) {
             writeText(f, "{");
             // Grows the one-byte file to a single byte past the limit, the smallest size that has
             // to be refused. The added bytes read as zeros.
             fs::resize_file(f, AtomicFile::maxReadSize + 1);
         },
         "The file \u201Cnote.json\u201D couldn\u2019t be opened because it is too large."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(folder.path());
        fs::create_directory(folder.path());
        logged.clear();
        row.make(file);
        auto before = fs::status(file).type();
        // A size is only meaningful for a regular file, so the folder and pipe rows are compared
        // by type alone.
        auto sizeBefore = fs::is_regular_file(file) ? fs::file_size(file) : 0;

        auto store = makeStore();
        Store::LoadResult result = store->load();
        EXPECT_EQ(result, Store::LoadResult::inaccessible(row.error));
        EXPECT_EQ(filesInFolder(), std::vector<std::string>{"note.json"});

        // For the rest of its life the store writes nothing, and says so.
        store->save(Note{"new", 1, {}});
        // The flush forces the attempt now; without it the refusal would not show until the delay
        // had passed.
        store->flush();
        const std::string refused = "The file \u201Cnote.json\u201D wasn\u2019t saved because it couldn\u2019t be read.";
        EXPECT_EQ(store->lastSaveError(), refused);
        EXPECT_EQ(fs::status(file).type(), before);
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(fs::file_size(file), sizeBefore);
        }
        EXPECT_EQ(filesInFolder(), std::vector<std::string>{"note.json"});
        // The whole log is compared: one line for the load and one for the refused save, in that
        // order.
        EXPECT_EQ(log(), (std::vector<std::string>{"store: note.json is unreadable: " + row.error,
                                                   "store: cannot write note.json: " + refused}));
    }
}

TEST_F(JSONStoreTest, EarlierCopiesOfADamagedFileAreKeptAndEqualOnesNotRepeated) {
    auto store = makeStore();
    writeText(file, "damage one");
    EXPECT_EQ(store->load().backup, folder / "note.json.corrupt");
    // Same bytes again: the existing copy serves.
    EXPECT_EQ(store->load().backup, folder / "note.json.corrupt");

    writeText(file, "damage two");
    EXPECT_EQ(store->load().backup, folder / "note.json.corrupt-2");
    writeText(file, "damage three");
    EXPECT_EQ(store->load().backup, folder / "note.json.corrupt-3");
    // Earlier copies are all compared, not just the newest. These bytes were last seen two loads
    // ago, and the copy numbered 2 is reported again instead of a fourth being made.
    writeText(file, "damage two");
    EXPECT_EQ(store->load().backup, folder / "note.json.corrupt-2");

    EXPECT_EQ(readText(folder / "note.json.corrupt"), "damage one");
    EXPECT_EQ(readText(folder / "note.json.corrupt-2"), "damage two");
    EXPECT_EQ(readText(folder / "note.json.corrupt-3"), "damage three");
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"note.json", "note.json.corrupt", "note.json.corrupt-2",
                                                         "note.json.corrupt-3"}));
}

TEST_F(JSONStoreTest, WhenNoCopyCanBeMadeTheLoadIsStillUnreadable) {
    fs::create_directory(folder / "note.json.corrupt");
    // Together with the plain name this blocks 100 names, up to "note.json.corrupt-100". The store
    // looks no further, or the load below would report a backup.
    for (int n = 2; n <= 100; ++n) fs::create_directory(folder / ("note.json.corrupt-" + std::to_string(n)));
    writeText(file, "damage");
    // Failing to make the copy changes only the backup, which is empty. The kind and the error
    // text stay as for any damaged file, and no extra line is logged.
    EXPECT_EQ(makeStore()->load(), Store::LoadResult::unreadable(std::nullopt, formatError));
    EXPECT_EQ(readText(file), "damage");
    EXPECT_EQ(log(), std::vector<std::string>{"store: note.json is unreadable: " + formatError});
}

// The saves come at 0 s and 0.1 s. Nothing is on disk at 0.39 s and the newest value is there at
// 0.4 s, so the second save does not restart the delay; if it did, the write would come at 0.5 s.
TEST_F(JSONStoreTest, ABurstOfSavesIsOneWriteOfTheNewestValueOneDelayAfterTheFirst) {
    auto store = makeStore();
    store->save(Note{"first", 1, {}});
    executor.advance(seconds(0.1));
    store->save(Note{"second", 1, {}});
    executor.advance(seconds(0.29));
    // Waiting before checking for absence matters: otherwise the file could be missing merely
    // because the worker had not got to it yet.
    store->waitForWrites();
    EXPECT_FALSE(fs::exists(file));

    executor.advance(seconds(0.01));
    store->waitForWrites();
    EXPECT_EQ(onDisk(), "second");
    EXPECT_EQ(executor.pendingCount(), 0u);
    EXPECT_EQ(store->lastSaveError(), std::nullopt);
    EXPECT_EQ(modeOf(file), 0600);
}

TEST_F(JSONStoreTest, SavesThatKeepComingAreWrittenOncePerDelay) {
    auto store = makeStore();
    std::vector<std::string> seen;
    // Save 1 at 0 s starts a delay that ends at 0.4 s, during the fourth step, when "4" is the
    // newest value. Save 5 then starts the next delay, which ends with "8", and save 9 the one
    // that ends with "12".
    for (int i = 1; i <= 12; ++i) {
        store->save(Note{std::to_string(i), 1, {}});
        executor.advance(seconds(0.1));
        store->waitForWrites();
        seen.push_back(onDisk());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"", "", "", "4", "4", "4", "4", "8", "8", "8", "8", "12"}));
}

TEST_F(JSONStoreTest, FlushWritesAtOnceAndLeavesTheDelayedWriteNothingToDo) {
    auto store = makeStore();
    // Nothing has been saved yet, so a flush has no value to write and must not make a file.
    store->flush();
    EXPECT_FALSE(fs::exists(file));

    store->save(Note{"now", 1, {}});
    // A load reads the disk, not the value waiting to be written.
    EXPECT_EQ(store->load().kind, Kind::missing);
    store->flush();
    EXPECT_EQ(onDisk(), "now");

    // Changes the file behind the store's back. If the delayed write still ran with the flushed
    // value, it would replace this text with "now".
    writeText(file, R"({"text": "changed since", "weight": 1})");
    executor.advance(seconds(1));
    store->waitForWrites();
    EXPECT_EQ(onDisk(), "changed since");
}

TEST_F(JSONStoreTest, ASaveAfterAFlushIsTakenByTheDelayedWriteAlreadyWaiting) {
    auto store = makeStore();
    store->save(Note{"a", 1, {}});
    executor.advance(seconds(0.1));
    store->flush();
    EXPECT_EQ(onDisk(), "a");
    // The first save's delay still ends at 0.4 s, since the flush did not cancel it. This value,
    // saved at 0.1 s, is therefore written after 0.3 s and not after a full delay of its own.
    store->save(Note{"b", 1, {}});

    executor.advance(seconds(0.3));
    store->waitForWrites();
    EXPECT_EQ(onDisk(), "b");

    writeText(file, R"({"text": "changed since", "weight": 1})");
    // Reaches 0.5 s, when a delay started by the second save would have ended. The changed file
    // shows that no such second write happens.
    executor.advance(seconds(0.1));
    store->waitForWrites();
    EXPECT_EQ(onDisk(), "changed since");
}

TEST_F(JSONStoreTest, AStoreThatIsOnlyReadStartsNoThread) {
    auto threads = [] {
        std::size_t count = 0;
        // On Linux this folder has one entry for each thread of the process.
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
        return count;
    };
    writeText(file, R"({"text": "kept", "weight": 1})");
    const std::size_t before = threads();
    auto store = makeStore();
    EXPECT_EQ(store->load().value->text, "kept");
    EXPECT_EQ(threads(), before);
    // Its writes still run on a worker of its own.
    store->save(Note{"new", 1, {}});
    store->flush();
    // Exactly one thread more: the worker starts when there is something to write, and it is still
    // there after the flush has returned.
    EXPECT_EQ(threads(), before + 1);
    EXPECT_EQ(onDisk(), "new");
}

TEST_F(JSONStoreTest, AFlushWithNothingPendingTouchesNoDisk) {
    // The parent folder does not exist, so it would show up if an idle flush prepared the path
    // before finding nothing to write.
    auto store = makeStore(folder / "sub" / "note.json");
    store->flush();
    EXPECT_FALSE(fs::exists(folder / "sub"));
}

TEST_F(JSONStoreTest, ADeletedFolderIsMadeAgainPrivately) {
    fs::path nested = folder / "a" / "b" / "note.json";
    auto store = makeStore(nested);
    store->save(Note{"one", 1, {}});
    store->flush();
    // Removes both levels after a write that went well, so the store has to make the folders for
    // this write too and cannot rely on having made them once.
    fs::remove_all(folder / "a");
    store->save(Note{"two", 1, {}});
    store->flush();
    EXPECT_TRUE(readText(nested).has_value());
    EXPECT_EQ(modeOf(folder / "a"), 0700);
    EXPECT_EQ(modeOf(folder / "a" / "b"), 0700);
    EXPECT_EQ(modeOf(nested), 0600);
}

TEST_F(JSONStoreTest, AFailedWriteKeepsTheOldFileUntilTheNextWriteSucceeds) {
    struct Row {
        const char* name;
        Note value;
        std::function<void(const fs::path&)> breakIt;
        std::function<void(const fs::path&)> mend;
        std::string error;
    };
    // JSON has no form for NaN, so this row fails while encoding and needs nothing done to the
    // disk.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"a value JSON cannot hold", Note{"bad", nan, {}}, [](const fs::path&) {}, [](const fs::path&) {},
         "The data couldn\u2019t be written because it isn\u2019t in the correct format."},
        {"a folder in the file's place", Note{"good", 1, {}},
         [](const fs::path& f) {
             // The good file is moved aside, not deleted, so that mend can put it back and the
             // check for "old" can read it.
             fs::rename(f, f.string() + ".kept");
             fs::create_directory(f);
         },
         [](const fs::path& f) {
             fs::remove(f);
             fs::rename(f.string() + ".kept", f);
         },
         "The file \u201Cnote.json\u201D couldn\u2019t be saved."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(folder.path());
        fs::create_directory(folder.path());
        logged.clear();
        auto store = makeStore();
        store->save(Note{"old", 1, {}});
        store->flush();

        row.breakIt(file);
        store->save(row.value);
        store->flush();
        EXPECT_EQ(store->lastSaveError(), row.error);
        EXPECT_EQ(log(), std::vector<std::string>{"store: cannot write note.json: " + row.error});
        // Has to come before the checks below: until then a folder may stand at the file's place,
        // and the ".kept" file would show up in the listing.
        row.mend(file);
        EXPECT_EQ(onDisk(), "old");
        // No temporary file is left behind.
        EXPECT_EQ(filesInFolder(), std::vector<std::string>{"note.json"});

        store->save(Note{"new", 1, {}});
        store->flush();
        EXPECT_EQ(store->lastSaveError(), std::nullopt);
        EXPECT_EQ(onDisk(), "new");
    }
}

TEST_F(JSONStoreTest, ADestroyedStoreWritesNothingWhenItsDelayPasses) {
    auto store = makeStore();
    store->save(Note{"lost", 1, {}});
    // Destroying a store drops its waiting value, unlike a flush. The delay then ends with the
    // store gone, and its callback must do nothing.
    store.reset();
    executor.advance(seconds(1));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST_F(JSONStoreTest, TheFileIsPrettyWithSortedKeysAtEveryLevel) {
    struct Nested {
        // Keys are given out of order at both levels, and the URL is there to show how slashes are
        // written.
        Json toJSON() const { return {{"zeta", {{"url", "https://example.com/a"}, {"b", 1}}}, {"alpha", Json::array()}}; }
        static Nested fromJSON(const JSONReader&) { return {}; }
    };
    JSONStore<Nested> store(file, 0.4, executor);
    store.save(Nested{});
    store.flush();
    // Exact bytes: two spaces of indent, a space on both sides of the colon, slashes escaped as
    // "\/", an empty array on one line and no newline at the end.
    EXPECT_EQ(readText(file), "{\n"
                              "  \"alpha\" : [],\n"
                              "  \"zeta\" : {\n"
                              "    \"b\" : 1,\n"
                              "    \"url\" : \"https:\\/\\/example.com\\/a\"\n"
                              "  }\n"
                              "}");
}

TEST_F(JSONStoreTest, SavesFromManyThreadsEndWithOneOfTheLastValues) {
    auto store = makeStore();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 500; ++i) store->save(Note{std::to_string(t) + ":" + std::to_string(i), 1, {}});
        });
    }
    // Lets delayed writes fall due while the threads are still saving, so that saves and writes
    // overlap.
    for (int step = 0; step < 20; ++step) executor.advance(seconds(0.4));
    for (std::thread& thread : threads) thread.join();
    store->flush();
    std::string last = onDisk();
    // The last save of all is also the last one of its own thread, so the text ends in ":499";
    // which thread it was depends on scheduling. With no file, the text would be empty and substr
    // would throw, failing the test.
    EXPECT_EQ(last.substr(last.find(':')), ":499");
}

TEST_F(JSONStoreTest, AValueThatFailedToWriteIsKeptAndTriedAgain) {
    auto store = makeStore();
    // A valid file kept ready under another name. It is moved into place near the end, so that the
    // flush there replaces an existing file.
    writeText(folder / "kept", R"({"text": "old", "weight": 1})");
    fs::create_directory(file);
    const std::string error = "The file \u201Cnote.json\u201D couldn\u2019t be saved.";

    store->save(Note{"edit", 1, {}});
    executor.advance(seconds(0.4));
    store->waitForWrites();
    EXPECT_EQ(store->lastSaveError(), error);

    // Retries wait 1 s, then 2 s, 4 s ... while the disk keeps refusing;
    // the failure is logged once, not at every retry.
    executor.advance(seconds(1));
    store->waitForWrites();
    executor.advance(seconds(2));
    store->waitForWrites();
    EXPECT_EQ(log().size(), 1u);
    EXPECT_EQ(store->lastSaveError(), error);
    fs::remove(file);
    // The write failed at 0.4 s and its retries at 1.4 s and 3.4 s. The next is due 4 s later, at
    // 7.4 s, so nothing happens at 7.3 s although the disk has been ready since 3.4 s.
    executor.advance(seconds(3.9));
    store->waitForWrites();
    EXPECT_FALSE(fs::exists(file));
    executor.advance(seconds(0.1));
    store->waitForWrites();
    EXPECT_EQ(onDisk(), "edit");
    EXPECT_EQ(store->lastSaveError(), std::nullopt);

    // A failure after a write that went well is logged again. A flush tries
    // at once; once the disk takes it, the value is written.
    fs::remove(file);
    fs::create_directory(file);
    store->save(Note{"again", 1, {}});
    executor.advance(seconds(0.4));
    store->waitForWrites();
    EXPECT_EQ(log().size(), 2u);
    fs::remove(file);
    fs::rename(folder / "kept", file);
    store->flush();
    EXPECT_EQ(onDisk(), "again");
    EXPECT_EQ(store->lastSaveError(), std::nullopt);

    // The retry still waiting finds nothing to do.
    writeText(file, R"({"text": "changed since", "weight": 1})");
    // Long enough for the waiting retry even if its wait had gone on doubling to 8 s.
    executor.advance(seconds(10));
    store->waitForWrites();
    EXPECT_EQ(onDisk(), "changed since");
}

TEST_F(JSONStoreTest, ARetryTakesANewerValueSavedMeanwhile) {
    auto store = makeStore();
    fs::create_directory(file);
    store->save(Note{"first", 1, {}});
    executor.advance(seconds(0.4));
    store->waitForWrites();
    // Saved while the retry for "first" is waiting. The newer value takes its place, so the older
    // one must not reach the disk afterwards, and no timer may be left.
    store->save(Note{"second", 1, {}});
    fs::remove(file);
    executor.advance(seconds(1));
    store->waitForWrites();
    EXPECT_EQ(onDisk(), "second");
    EXPECT_EQ(store->lastSaveError(), std::nullopt);
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST_F(JSONStoreTest, AValueThatWillNotEncodeWaitsForANewerSaveWithoutRetries) {
    auto store = makeStore();
    store->save(Note{"bad", std::numeric_limits<double>::infinity(), {}});
    executor.advance(seconds(0.4));
    store->waitForWrites();
    EXPECT_EQ(log().size(), 1u);
    // Trying the same value again would fail the same way, so no retry is set up; a minute is far
    // more than the early retry waits after a disk failure.
    executor.advance(seconds(60));
    store->waitForWrites();
    EXPECT_EQ(executor.pendingCount(), 0u);
    // A flush tries again, and the same failure is not logged again.
    store->flush();
    EXPECT_EQ(log().size(), 1u);
    EXPECT_TRUE(store->lastSaveError().has_value());
    EXPECT_FALSE(fs::exists(file));
    store->save(Note{"good", 1, {}});
    store->flush();
    EXPECT_EQ(onDisk(), "good");
}

// A forced end hears only what is so: a store whose write failed, and a
// change on its way to a store, are named as not written; a store written
// well is not.
TEST_F(JSONStoreTest, AForcedEndNamesWhatIsNotOnDisk) {
    const fs::path blocked = folder / "blocked.json";
    struct Row {
        const char* name;
        bool failing;
        bool onItsWay;
        std::vector<std::string> unwritten;
    };
    const Row rows[] = {
        {"everything written", false, false, {}},
        {"a write the disk refused", true, false,
         {"blocked.json: The file \u201Cblocked.json\u201D couldn\u2019t be saved."}},
        {"a change not yet handed to a store", false, true, {"a test change: not yet handed to its file"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An earlier row leaves either a file or a folder here; remove_all takes both.
        fs::remove_all(blocked);
        if (row.failing) fs::create_directory(blocked);
        // Both stores end with their row. The one that stays failing in the second row is
        // therefore gone before the third row asks what is unwritten.
        auto store = makeStore();
        auto other = makeStore(blocked);
        store->save(Note{"kept", 1, {}});
        other->save(Note{"blocked", 1, {}});
        // While this token is held, the change counts as on its way and is named in the result;
        // releasing it ends that.
        std::shared_ptr<const void> token = row.onItsWay ? JSONStoreCore::expectChange("a test change") : nullptr;
        // Reaches both stores without being given them, and writes their waiting values although
        // the executor is never advanced.
        EXPECT_EQ(JSONStoreCore::writeEveryPending(std::chrono::seconds(30)), row.unwritten);
        EXPECT_EQ(onDisk(), "kept");
        token.reset();
        // With the token released nothing is left to name. The failing row is not asked again,
        // since its folder still blocks the write.
        if (row.onItsWay) EXPECT_EQ(JSONStoreCore::writeEveryPending(std::chrono::seconds(30)), std::vector<std::string>{});
    }
}
