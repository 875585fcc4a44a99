#pragma once
// The editor's page-title job: names a new web link after its page. It is
// keyed by the draft's normalised address; a new key cancels the wait or
// the load under way (through its cancellable) and waits 0.7 s on the
// executor before one fetch of the new address, so typing starts no
// request until it pauses. An answer for an older key, or one that comes
// after the job is gone, is dropped. Main thread only.

#include "Features/Opening/PageTitle.hpp"
#include "Support/Executor.hpp"
#include "Support/URL.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vellquin {

class PageTitleJob {
public:
    static constexpr double delay = 0.7;
    using Fetch = std::function<void(const URL&, Executor&, PageTitle::Completion, GCancellable*)>;

    explicit PageTitleJob(Executor& executor, Fetch fetch = &PageTitle::fetch);
    ~PageTitleJob();
    PageTitleJob(const PageTitleJob&) = delete;
    PageTitleJob& operator=(const PageTitleJob&) = delete;

    // Follows the key: the same key changes nothing; another cancels the
    // running job and, when `wanted` holds, starts one for it that hands
    // its title to `deliver`.
    void follow(const std::optional<URL>& key, const std::function<bool()>& wanted,
                std::function<void(std::string)> deliver);
    void cancel();
    // Cancels, and takes the next key as new even when it is the same.
    void forget();

    const std::optional<URL>& key() const { return key_; }

private:
    struct Run;

    Executor& executor_;
    Fetch fetch_;
    std::optional<URL> key_;
    bool followed_ = false;
    std::shared_ptr<Run> run_;
};

} // namespace vellquin
