/*
 * Waits for an address to settle, then fetches its page title once and hands it on. follow()
 * replaces the current Run, which bundles the timer, the cancellable and the receiver; cancel()
 * stops both the wait and the fetch and drops the job's reference to it.
 */
#include "Features/Editor/PageTitleJob.hpp"

#include <gio/gio.h>

namespace vellquin {

// One wait and fetch; the job holds it, the timer and the answer only
// weakly, so both find it gone once the key moved on.
struct PageTitleJob::Run {
    URL url;
    std::function<void(std::string)> deliver;
    Scheduled wait;
    GCancellable* cancellable = g_cancellable_new();

    ~Run() { g_object_unref(cancellable); }
    void cancel() {
        wait.cancel();
        g_cancellable_cancel(cancellable);
    }
};

PageTitleJob::PageTitleJob(Executor& executor, Fetch fetch) : executor_(executor), fetch_(std::move(fetch)) {}

PageTitleJob::~PageTitleJob() { cancel(); }

void PageTitleJob::cancel() {
    if (run_) run_->cancel();
    run_.reset();
}

void PageTitleJob::forget() {
    cancel();
    followed_ = false;
}

void PageTitleJob::follow(const std::optional<URL>& key, const std::function<bool()>& wanted,
                          std::function<void(std::string)> deliver) {
    // followed_ is false after forget(), so a key equal to the stored one passes this test and
    // starts again.
    if (followed_ && key == key_) return;
    followed_ = true;
    key_ = key;
    cancel();
    // The key is already recorded, so an address that was not wanted is not asked about again
    // until the key changes or forget() is called.
    if (!key || !wanted()) return;

    auto run = std::make_shared<Run>();
    run->url = *key;
    run->deliver = std::move(deliver);
    run_ = run;
    std::weak_ptr<Run> weak = run;
    run->wait = executor_.postAfter(seconds(delay), [this, weak] {
        std::shared_ptr<Run> waiting = weak.lock();
        if (!waiting || g_cancellable_is_cancelled(waiting->cancellable)) return;
        fetch_(waiting->url, executor_,
               [weak](std::optional<std::string> title) {
                   std::shared_ptr<Run> answered = weak.lock();
                   if (!answered || g_cancellable_is_cancelled(answered->cancellable) || !title) return;
                   answered->deliver(std::move(*title));
               },
               waiting->cancellable);
    });
}

} // namespace vellquin
