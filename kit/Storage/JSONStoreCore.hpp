#pragma once
// The untyped half of JSONStore<T>: the file, the delayed and coalesced
// writes on the store's own worker, setting damaged files aside and the
// failure texts. JSONStore<T> adds the value's JSON coding on top.
//
// Threads: save() and the accessors may be called from any thread; the
// writes run on the worker; the delayed write is scheduled on the owner's
// executor and only hands the write to the worker when it fires. Everything
// the worker and the callers share sits behind one lock.
//
// A value that could not be written stays pending until a newer save
// replaces it or a write succeeds: a write that failed on the disk is tried
// again (after 1 s, then after waits doubling up to a minute), and flush()
// tries it at once. A value that will not encode, or any value of a store
// whose file could not be read, waits for a newer save without a retry.

#include "Support/Executor.hpp"
#include "Support/Lifetime.hpp"
#include "Support/SerialQueue.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vellquin {

class JSONStoreCore {
public:
    // Gives the bytes to write; may throw (EncodingError for a value JSON
    // cannot hold).
    using Encode = std::function<std::string()>;

    struct Read {
        enum class Kind { bytes, missing, inaccessible };
        Kind kind = Kind::missing;
        std::string bytes;
        // For inaccessible: the failure for a person.
        std::string error;
    };

    JSONStoreCore(std::filesystem::path path, double interval, Executor& executor);
    ~JSONStoreCore();
    JSONStoreCore(const JSONStoreCore&) = delete;
    JSONStoreCore& operator=(const JSONStoreCore&) = delete;

    const std::filesystem::path& path() const;
    double interval() const { return interval_; }
    std::optional<std::string> lastSaveError() const;

    // Reads the file on the caller's thread. A file that cannot be read at
    // all (permission, disk, too large) is logged and stops this store's
    // writes for the rest of its life.
    Read read();
    // For bytes that did not decode: copies them aside, logs, and gives the
    // copy's path (absent when no copy could be made).
    //
    // Both log a file's damage once per change of the file (its identity,
    // time, size, bytes and failure), across every store of the process: a
    // file read again as it was says nothing new.
    std::optional<std::filesystem::path> setAside(const std::string& bytes, const std::string& error);

    // A failed write said for a person, naming the file by `name`;
    // `locked`: the file itself is marked immutable or append-only, which
    // refuses a write as an immutable folder does.
    static std::string writeFailure(const std::string& name, std::error_code error, bool locked = false);
    // Whether the file at the path is so marked.
    static bool isLocked(const std::filesystem::path& file);

    void save(Encode encode);
    void flush();
    // As flush(), without waiting: `done` is posted to the executor for
    // `owner` with lastSaveError() once the write is over.
    void flushThen(Lifetime::Token owner, std::function<void(std::optional<std::string> error)> done);
    // Tells now, on the executor's thread, the flushThen() callers whose
    // write is over and who have not been told yet: at quit, when the
    // executor runs nothing more.
    void tellFinishedWrites();
    // Waits until the writes already handed to the worker have finished.
    void waitForWrites();
    // Lets go of `value` on the worker, after the writes handed to it.
    void release(std::shared_ptr<void> value);

    // For a process that must end now while its main thread may be stuck
    // (a signal's forced quit): hands every live store's pending value to
    // its worker and waits, at most `within`, until each is written. save()
    // has handed the value over already, so this only waits on the workers,
    // and touches nothing of the callers. Any thread but a store's worker.
    // What is not on disk after it, one text each: a store whose write
    // failed or did not end in time, and every change still on its way to
    // a store (expectChange); empty when everything is written.
    static std::vector<std::string> writeEveryPending(std::chrono::milliseconds within);
    // Marks a change that is decided but not yet saved to any store (made
    // on another thread, or left for the next turn of the loop), named by
    // `what` for a person, until the token goes: a forced end meanwhile
    // says it was not written rather than that everything was.
    static std::shared_ptr<const void> expectChange(std::string what);

    // Shared with the worker's tasks; public only for the list of every
    // store writeEveryPending() walks.
    struct State;

private:
    double interval_;
    std::shared_ptr<State> state_;
    std::shared_ptr<SerialQueue> queue_;
};

} // namespace vellquin
