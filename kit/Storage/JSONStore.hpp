#pragma once
// One value in one JSON file.
//
//   JSONStore<BarIndex> store(directory.file("bars.json"), 0.4, executor);
//   auto result = store.load();    // on the caller's thread
//   store.save(index);             // returns at once
//   store.flush();                 // before switching files or quitting
//
// Saving: the first save of a burst schedules one write `interval` seconds
// later on the executor; when it fires, the write runs on the store's own
// worker and takes the newest value saved by then, so a burst of edits costs
// one write and the delay counts from the first save. flush() writes a
// pending value at once on the worker and waits for it. Writes are atomic
// (see AtomicFile) and pretty-printed with sorted keys (JSONWriter::pretty).
// A failed write sets lastSaveError() and logs; its value stays pending and
// is written by a retry, a flush or a newer save (see JSONStoreCore). The delayed write holds the store weakly:
// destroying the store writes nothing, also when the delay passes later.
//
// Loading tells four cases apart:
//   value         the file read and decoded;
//   unreadable    the file read but is damaged (not JSON, wrong shape, a
//                 newer schema): its bytes are copied aside (see
//                 JSONStoreCore) and the file itself is left in place;
//   missing       there is no file;
//   inaccessible  the file is there but could not be read at all
//                 (permission, disk, too large). That is no damage: nothing
//                 is copied, and this store writes nothing for the rest of
//                 its life, so data it never saw is not written over.
//
// T reads and writes itself through JSONCoding<T> (fromJSON / toJSON).

#include "Storage/JSONStoreCore.hpp"
#include "Support/DecodingError.hpp"
#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vellquin {

template <class T>
class JSONStore {
public:
    struct LoadResult {
        enum class Kind { value, unreadable, missing, inaccessible };
        Kind kind = Kind::missing;
        // For value.
        std::optional<T> value;
        // For unreadable: the copy set aside, absent when none could be made.
        std::optional<std::filesystem::path> backup;
        // For unreadable and inaccessible: the failure for a person.
        std::string error;

        static LoadResult loaded(T value) { return {Kind::value, std::move(value), std::nullopt, {}}; }
        static LoadResult unreadable(std::optional<std::filesystem::path> backup, std::string error) {
            return {Kind::unreadable, std::nullopt, std::move(backup), std::move(error)};
        }
        static LoadResult missing() { return {}; }
        static LoadResult inaccessible(std::string error) {
            return {Kind::inaccessible, std::nullopt, std::nullopt, std::move(error)};
        }
        friend bool operator==(const LoadResult&, const LoadResult&) = default;
    };

    // No disk access; the worker thread starts here.
    JSONStore(std::filesystem::path path, double interval, Executor& executor)
        : core_(std::move(path), interval, executor) {}

    const std::filesystem::path& path() const { return core_.path(); }
    double interval() const { return core_.interval(); }
    // The last failed write's description; absent at start and after a
    // successful write.
    std::optional<std::string> lastSaveError() const { return core_.lastSaveError(); }

    // Reads the file now, on the caller's thread. Never sees a value saved
    // and not yet written.
    LoadResult load() {
        JSONStoreCore::Read read = core_.read();
        switch (read.kind) {
        case JSONStoreCore::Read::Kind::missing:
            return LoadResult::missing();
        case JSONStoreCore::Read::Kind::inaccessible:
            return LoadResult::inaccessible(std::move(read.error));
        case JSONStoreCore::Read::Kind::bytes:
            break;
        }
        std::string error;
        try {
            return LoadResult::loaded(JSONReader::decode<T>(read.bytes));
        } catch (const DecodingError& failure) {
            error = failure.what();
        } catch (const std::exception&) {
            error = DecodingError::dataCorrupted({}, {}).what();
        }
        auto backup = core_.setAside(read.bytes, error);
        return LoadResult::unreadable(std::move(backup), std::move(error));
    }

    // Any thread; returns at once.
    void save(T value) {
        core_.save([value = std::move(value)] { return encode(value); });
    }
    // The same for a value shared with others, which is not copied.
    void save(std::shared_ptr<const T> value) {
        core_.save([value = std::move(value)] { return encode(*value); });
    }

    // Writes a pending value now, on the worker, and returns when it is on
    // disk. Not from the store's worker.
    void flush() { core_.flush(); }
    // As flush(), returning at once: `done` is told on the executor, if
    // `owner` still lives, with lastSaveError() once the write is over.
    void flushThen(Lifetime::Token owner, std::function<void(std::optional<std::string> error)> done) {
        core_.flushThen(std::move(owner), std::move(done));
    }

    // Tells the flushThen() callers whose write is over now, on the
    // executor's thread, rather than on a later turn (at quit).
    void tellFinishedWrites() { core_.tellFinishedWrites(); }

    // Waits for the writes already handed to the worker (a delayed write
    // that has fired), writing nothing itself.
    void waitForWrites() { core_.waitForWrites(); }
    // Lets go of a value on the worker: a large one took the main loop a
    // frame's time and more to free.
    void release(std::shared_ptr<void> value) { core_.release(std::move(value)); }

    // The bytes every store writes.
    static std::string encode(const T& value) { return JSONWriter::pretty(toJSON(value)); }

private:
    JSONStoreCore core_;
};

} // namespace vellquin
