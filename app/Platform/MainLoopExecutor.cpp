/*
 * Keeps posted and delayed tasks in one list and runs them from main loop sources. schedule()
 * appends under the lock and adds an idle source, which reaches wake(); wake() runs what is due
 * and arms a timeout for the earliest entry left, and the timeout repeats that run-then-arm pair.
 * The sources hold the state weakly, so one that fires after the executor is gone does nothing.
 */
#include "Platform/MainLoopExecutor.hpp"

#include <glib.h>
#include <glibmm/main.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace vellquin {

struct MainLoopExecutor::State {
    std::mutex mutex;
    std::vector<TimedTask> entries;
    std::uint64_t nextOrder = 0;
    // True from the first post until wake() clears it: three posts before the loop turns add one
    // idle source.
    bool wakePending = false;
    // Main thread only.
    sigc::connection timer;
    Clock::time_point timerDue;

    static void wake(const std::shared_ptr<State>& state);
    static void runDue(const std::shared_ptr<State>& state);
    static void arm(const std::shared_ptr<State>& state);
};

namespace {

gboolean wakeUp(gpointer data) {
    if (auto state = static_cast<std::weak_ptr<MainLoopExecutor::State>*>(data)->lock()) {
        MainLoopExecutor::State::wake(state);
    }
    return G_SOURCE_REMOVE;
}

void dropWeak(gpointer data) { delete static_cast<std::weak_ptr<MainLoopExecutor::State>*>(data); }

} // namespace

void MainLoopExecutor::State::wake(const std::shared_ptr<State>& state) {
    {
        std::lock_guard lock(state->mutex);
        // Cleared before the pass: a post arriving after arm() had read the list would otherwise
        // find it true, add no source and wait.
        state->wakePending = false;
    }
    runDue(state);
    arm(state);
}

void MainLoopExecutor::State::runDue(const std::shared_ptr<State>& state) {
    const Clock::time_point start = Clock::now();
    std::uint64_t limit;
    {
        std::lock_guard lock(state->mutex);
        // With nextOrder at 5, tasks 0 to 4 may run in this pass; one posted meanwhile gets 5 and
        // waits.
        limit = state->nextOrder;
    }
    // `state` stays alive through the pass even when a task destroys the
    // executor; the destructor empties the list, which ends the pass.
    for (;;) {
        std::function<void()> task;
        TaskOwner owner;
        {
            std::lock_guard lock(state->mutex);
            std::erase_if(state->entries, [](const TimedTask& e) { return e.handle.isCancelled(); });
            auto next = std::min_element(state->entries.begin(), state->entries.end());
            if (next == state->entries.end() || next->due > start || next->order >= limit) break;
            task = std::move(next->task);
            owner = std::move(next->owner);
            state->entries.erase(next);
        }
        // Run without the lock, since a task may post or destroy the executor, and both take the
        // mutex.
        if (owner.alive()) task();
    }
}

void MainLoopExecutor::State::arm(const std::shared_ptr<State>& state) {
    Clock::time_point due;
    {
        std::lock_guard lock(state->mutex);
        std::erase_if(state->entries, [](const TimedTask& e) { return e.handle.isCancelled(); });
        auto next = std::min_element(state->entries.begin(), state->entries.end());
        if (next == state->entries.end()) {
            state->timer.disconnect();
            return;
        }
        due = next->due;
    }
    // An earlier timer is kept even if its task was cancelled: it fires, finds nothing due and
    // arms again.
    if (state->timer.connected() && state->timerDue <= due) return;
    state->timer.disconnect();
    state->timerDue = due;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(due - Clock::now(), Duration::zero()));
    std::weak_ptr<State> weak = state;
    state->timer = Glib::signal_timeout().connect(
        [weak] {
            if (auto locked = weak.lock()) {
                // Forgets the firing timeout; arm() would otherwise take it for a live timer and
                // return, and `return false` would then end it.
                locked->timer = sigc::connection();
                runDue(locked);
                arm(locked);
            }
            return false;
        },
        static_cast<unsigned int>(wait.count()));
}

MainLoopExecutor::MainLoopExecutor() : state_(std::make_shared<State>()) {}

MainLoopExecutor::~MainLoopExecutor() {
    std::lock_guard lock(state_->mutex);
    state_->entries.clear();
    state_->timer.disconnect();
}

Scheduled MainLoopExecutor::schedule(Duration delay, TaskOwner owner, std::function<void()> task) {
    Scheduled handle;
    bool wake = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->entries.push_back(
            TimedTask{Clock::now() + std::max(delay, Duration::zero()), state_->nextOrder++, std::move(task), handle,
                      std::move(owner)});
        wake = !state_->wakePending;
        state_->wakePending = true;
    }
    if (wake) {
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, wakeUp, new std::weak_ptr<State>(state_), dropWeak);
    }
    return handle;
}

} // namespace vellquin
