#include "Storage/JSONStoreCore.hpp"

#include "Storage/AtomicFile.hpp"
#include "Support/DecodingError.hpp"
#include "Support/Log.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vellquin {

namespace {

// A damaged file's copies: "<name>.corrupt", then "<name>.corrupt-2" and on.
// An earlier copy is never replaced, so what a person may want back is kept.
constexpr int maxCopies = 100;

std::filesystem::path copyName(const std::filesystem::path& file, int number) {
    std::string name = file.filename().string() + ".corrupt";
    if (number > 1) {
        name += '-';
        name += std::to_string(number);
    }
    return file.parent_path() / name;
}

std::string inQuotes(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

std::string readFailure(const std::string& name, std::error_code error) {
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return "The file " + inQuotes(name) + " couldn\u2019t be opened because you don\u2019t have permission to view it.";
    }
    if (error == std::errc::file_too_large) {
        return "The file " + inQuotes(name) + " couldn\u2019t be opened because it is too large.";
    }
    return "The file " + inQuotes(name) + " couldn\u2019t be opened.";
}

} // namespace

bool JSONStoreCore::isLocked(const std::filesystem::path& file) {
    // Not blocking: a named pipe at the path opens at once and has no flags.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    int flags = 0;
    const bool locked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    ::close(fd);
    return locked;
}

std::string JSONStoreCore::writeFailure(const std::string& name, std::error_code error, bool locked) {
    // Said in the words a person acts on: the file, the folder (read-only,
    // immutable or not theirs) or the disk.
    if (locked && (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)) {
        return "The file " + inQuotes(name) + " couldn\u2019t be saved because the file itself is locked against "
               "changes (immutable).";
    }
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system) {
        return "The file " + inQuotes(name) + " couldn\u2019t be saved because its folder can\u2019t be written.";
    }
    if (error == std::errc::no_space_on_device || error.value() == EDQUOT) {
        return "The file " + inQuotes(name) + " couldn\u2019t be saved because the disk is full.";
    }
    return "The file " + inQuotes(name) + " couldn\u2019t be saved.";
}

namespace {

// What a damaged or unreadable file was when it was last logged, by path:
// a file looked at again and again (another bar's, asked for by every menu
// and tool call) is logged once per change of the file, not at every look.
class DamageLog {
public:
    struct Mark {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t modifiedSeconds = 0;
        long modifiedNanoseconds = 0;
        std::size_t content = 0;
        std::string error;
        friend bool operator==(const Mark&, const Mark&) = default;
    };

    // Whether this is news: true the first time a path is met with this
    // mark, false while the file stays as it was.
    static bool isNew(const std::filesystem::path& path, Mark mark) {
        static std::mutex mutex;
        static std::unordered_map<std::string, Mark> logged;
        std::lock_guard lock(mutex);
        auto [entry, inserted] = logged.try_emplace(path.string(), mark);
        if (inserted) return true;
        if (entry->second == mark) return false;
        entry->second = std::move(mark);
        return true;
    }

    static Mark markOf(const std::filesystem::path& path, std::size_t content, std::string error) {
        Mark mark;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            mark.device = info.st_dev;
            mark.inode = info.st_ino;
            mark.size = info.st_size;
            mark.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
            mark.modifiedNanoseconds = info.st_mtim.tv_nsec;
        }
        mark.content = content;
        mark.error = std::move(error);
        return mark;
    }
};

} // namespace

// A write that failed for a reason outside the value (permission, disk) is
// tried again, first after a second, then after ever longer waits up to a
// minute, so a full disk does not fill the log.
constexpr double firstRetry = 1.0;
constexpr double lastRetry = 60.0;

struct JSONStoreCore::State : std::enable_shared_from_this<State> {
    std::filesystem::path path;
    std::string name;
    Executor* executor = nullptr;
    double interval = 0;
    std::weak_ptr<SerialQueue> queue;

    mutable std::mutex mutex;
    std::optional<Encode> pending;
    bool writeScheduled = false;
    std::optional<std::string> lastSaveError;
    // Set when the file could not be read at all: it may hold data this run
    // never saw, so it is not written over.
    bool readFailed = false;
    // Failed writes in a row; only the worker touches it.
    int failures = 0;
    // The failure last logged, until a write succeeds; only the worker
    // touches it. A store that stays unwritable is logged once, not at
    // every save or retry.
    std::optional<std::string> loggedFailure;
    // flushThen()'s callers whose write is over, until they are told on
    // the executor's thread; kept apart so a store that goes still tells.
    struct Finished {
        struct Told {
            Lifetime::Token owner;
            std::function<void()> tell;
        };
        std::mutex lock;
        std::vector<Told> told;

        void add(Lifetime::Token owner, std::function<void()> tell) {
            std::lock_guard held(lock);
            told.push_back({std::move(owner), std::move(tell)});
        }
        void tell() {
            std::vector<Told> due;
            {
                std::lock_guard held(lock);
                due.swap(told);
            }
            for (Told& one : due) {
                if (one.owner.alive()) one.tell();
            }
        }
    };
    const std::shared_ptr<Finished> finished = std::make_shared<Finished>();

    // Hands one write to the worker once the delay has passed; holds the
    // store weakly.
    void scheduleWrite(double delay) {
        std::weak_ptr<State> weakState = weak_from_this();
        std::weak_ptr<SerialQueue> weakQueue = queue;
        executor->postAfter(seconds(delay), [weakState, weakQueue] {
            std::shared_ptr<SerialQueue> queue = weakQueue.lock();
            if (!queue) return;
            queue->async([weakState] {
                if (std::shared_ptr<State> state = weakState.lock()) state->writeNow();
            });
        });
    }

    // A value that was not written stays pending unless a newer one came
    // meanwhile; it is never dropped. With retry, a delayed write is
    // scheduled for it.
    void keepPending(Encode encode, bool retry) {
        bool schedule = false;
        {
            std::lock_guard lock(mutex);
            if (pending) return;
            pending = std::move(encode);
            if (retry && !writeScheduled) {
                writeScheduled = true;
                schedule = true;
            }
        }
        if (!schedule) return;
        double delay = std::max(interval, firstRetry);
        for (int i = 1; i < failures && delay < lastRetry; ++i) delay *= 2;
        scheduleWrite(std::min(delay, lastRetry));
    }

    void setLastSaveError(std::optional<std::string> error) {
        std::lock_guard lock(mutex);
        lastSaveError = std::move(error);
    }

    void fail(const std::string& description) {
        setLastSaveError(description);
        if (loggedFailure == description) return;
        loggedFailure = description;
        Log::store().error("cannot write " + name + ": " + description);
    }

    // On the worker only.
    void writeNow() {
        std::optional<Encode> encode;
        bool refused;
        {
            std::lock_guard lock(mutex);
            encode = std::move(pending);
            pending.reset();
            writeScheduled = false;
            refused = readFailed;
        }
        if (!encode) return;
        if (refused) {
            fail("The file " + inQuotes(name) + " wasn\u2019t saved because it couldn\u2019t be read.");
            keepPending(std::move(*encode), false);
            return;
        }
        std::string bytes;
        try {
            bytes = (*encode)();
        } catch (const std::exception& error) {
            // The same value would fail again: kept for a flush or a newer
            // save, with no retry of its own.
            fail(error.what());
            keepPending(std::move(*encode), false);
            return;
        }
        if (std::error_code error = AtomicFile::write(path, bytes)) {
            ++failures;
            fail(writeFailure(name, error, isLocked(path)));
            keepPending(std::move(*encode), true);
            return;
        }
        failures = 0;
        loggedFailure.reset();
        setLastSaveError(std::nullopt);
    }
};

namespace {

// Every live store of the process, for writeEveryPending(): looked at only
// by weak reference, so the list keeps no store alive. Also the changes on
// their way to a store.
struct Everyone {
    std::mutex lock;
    std::vector<std::weak_ptr<JSONStoreCore::State>> stores;
    std::vector<std::weak_ptr<const std::string>> expected;
};

Everyone& everyone() {
    // Never destroyed: a forced end may look at it while statics go.
    static Everyone* const list = new Everyone;
    return *list;
}

} // namespace

JSONStoreCore::JSONStoreCore(std::filesystem::path path, double interval, Executor& executor)
    : interval_(interval), state_(std::make_shared<State>()) {
    state_->name = path.filename().string();
    state_->path = std::move(path);
    state_->executor = &executor;
    state_->interval = interval;
    queue_ = std::make_shared<SerialQueue>("com.tessaloven.Vellquin.store." + state_->name);
    state_->queue = queue_;
    Everyone& list = everyone();
    std::lock_guard lock(list.lock);
    std::erase_if(list.stores, [](const std::weak_ptr<State>& store) { return store.expired(); });
    list.stores.push_back(state_);
}

JSONStoreCore::~JSONStoreCore() {
    {
        Everyone& list = everyone();
        std::lock_guard lock(list.lock);
        std::erase_if(list.stores, [this](const std::weak_ptr<State>& store) {
            return store.expired() || store.lock() == state_;
        });
    }
    // A write already running finishes; queued and delayed ones find the
    // state gone and do nothing.
    state_.reset();
    queue_.reset();
}

std::shared_ptr<const void> JSONStoreCore::expectChange(std::string what) {
    auto token = std::make_shared<const std::string>(std::move(what));
    Everyone& list = everyone();
    std::lock_guard lock(list.lock);
    std::erase_if(list.expected, [](const std::weak_ptr<const std::string>& one) { return one.expired(); });
    list.expected.push_back(token);
    return token;
}

std::vector<std::string> JSONStoreCore::writeEveryPending(std::chrono::milliseconds within) {
    struct Waiting {
        std::mutex lock;
        std::condition_variable done;
        std::size_t left = 0;
        // By store, in the order below: its write is over.
        std::vector<bool> over;
    };
    auto waiting = std::make_shared<Waiting>();
    // Held until the wait is over, so no queue is ended on its own worker.
    std::vector<std::shared_ptr<SerialQueue>> queues;
    std::vector<std::shared_ptr<State>> states;
    {
        Everyone& list = everyone();
        std::lock_guard lock(list.lock);
        for (const std::weak_ptr<State>& weak : list.stores) {
            std::shared_ptr<State> state = weak.lock();
            std::shared_ptr<SerialQueue> queue = state ? state->queue.lock() : nullptr;
            // Also a store with nothing pending: its worker may be writing.
            if (!queue) continue;
            std::size_t slot;
            {
                std::lock_guard held(waiting->lock);
                ++waiting->left;
                slot = waiting->over.size();
                waiting->over.push_back(false);
            }
            queue->async([state, waiting, slot] {
                state->writeNow();
                std::lock_guard held(waiting->lock);
                waiting->over[slot] = true;
                if (--waiting->left == 0) waiting->done.notify_all();
            });
            queues.push_back(std::move(queue));
            states.push_back(std::move(state));
        }
    }
    std::vector<bool> over;
    {
        std::unique_lock held(waiting->lock);
        waiting->done.wait_for(held, within, [&] { return waiting->left == 0; });
        over = waiting->over;
    }
    // A write that failed keeps its value pending: said, never counted as
    // written.
    std::vector<std::string> unwritten;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const State& state = *states[i];
        if (!over[i]) {
            unwritten.push_back(state.name + ": still being written");
            continue;
        }
        std::lock_guard lock(state.mutex);
        if (state.pending) unwritten.push_back(state.name + ": " + state.lastSaveError.value_or("not written"));
    }
    Everyone& list = everyone();
    std::lock_guard lock(list.lock);
    for (const std::weak_ptr<const std::string>& weak : list.expected) {
        if (std::shared_ptr<const std::string> what = weak.lock()) unwritten.push_back(*what + ": not yet handed to its file");
    }
    return unwritten;
}

const std::filesystem::path& JSONStoreCore::path() const {
    return state_->path;
}

std::optional<std::string> JSONStoreCore::lastSaveError() const {
    std::lock_guard lock(state_->mutex);
    return state_->lastSaveError;
}

JSONStoreCore::Read JSONStoreCore::read() {
    AtomicFile::ReadResult file = AtomicFile::read(state_->path);
    Read result;
    switch (file.kind) {
    case AtomicFile::ReadResult::Kind::missing:
        break;
    case AtomicFile::ReadResult::Kind::bytes:
        result.kind = Read::Kind::bytes;
        result.bytes = std::move(file.bytes);
        break;
    case AtomicFile::ReadResult::Kind::failed:
        result.kind = Read::Kind::inaccessible;
        result.error = readFailure(state_->name, file.error);
        {
            std::lock_guard lock(state_->mutex);
            state_->readFailed = true;
        }
        if (DamageLog::isNew(state_->path, DamageLog::markOf(state_->path, 0, result.error))) {
            Log::store().error(state_->name + " is unreadable: " + result.error);
        }
        break;
    }
    return result;
}

std::optional<std::filesystem::path> JSONStoreCore::setAside(const std::string& bytes, const std::string& error) {
    std::optional<std::filesystem::path> backup;
    std::optional<std::filesystem::path> free;
    for (int number = 1; number <= maxCopies && !backup; ++number) {
        std::filesystem::path candidate = copyName(state_->path, number);
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) != 0) {
            if (!free) free = candidate;
            continue;
        }
        if (!S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) != bytes.size()) continue;
        AtomicFile::ReadResult copy = AtomicFile::read(candidate);
        if (copy.kind == AtomicFile::ReadResult::Kind::bytes && copy.bytes == bytes) backup = candidate;
    }
    if (!backup && free && !AtomicFile::writeNew(*free, bytes)) backup = free;
    // The bytes count too: a file rewritten in place within the clock's
    // tick keeps its time and may keep its size.
    if (DamageLog::isNew(state_->path, DamageLog::markOf(state_->path, std::hash<std::string>{}(bytes), error))) {
        Log::store().error(state_->name + " is unreadable: " + error);
    }
    return backup;
}

void JSONStoreCore::save(Encode encode) {
    bool alreadyScheduled;
    {
        std::lock_guard lock(state_->mutex);
        state_->pending = std::move(encode);
        alreadyScheduled = state_->writeScheduled;
        state_->writeScheduled = true;
    }
    if (alreadyScheduled) return;
    state_->scheduleWrite(interval_);
}

void JSONStoreCore::flush() {
    queue_->sync([state = state_] { state->writeNow(); });
}

void JSONStoreCore::flushThen(Lifetime::Token owner, std::function<void(std::optional<std::string>)> done) {
    queue_->async([state = state_, owner = std::move(owner), done = std::move(done)]() mutable {
        state->writeNow();
        std::optional<std::string> error;
        {
            std::lock_guard lock(state->mutex);
            error = state->lastSaveError;
        }
        state->finished->add(std::move(owner),
                             [done = std::move(done), error = std::move(error)] { done(error); });
        // Told by the first of this task and tellFinishedWrites().
        state->executor->post([finished = state->finished] { finished->tell(); });
    });
}

void JSONStoreCore::tellFinishedWrites() {
    // Held here: one told may let go of this store.
    const std::shared_ptr<State::Finished> finished = state_->finished;
    finished->tell();
}

void JSONStoreCore::waitForWrites() {
    queue_->sync([] {});
}

void JSONStoreCore::release(std::shared_ptr<void> value) {
    queue_->async([value = std::move(value)]() mutable { value.reset(); });
}

} // namespace vellquin
