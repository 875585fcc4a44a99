#pragma once
// The one ad and tracker blocker of the app's web pages. It turns the rule
// file (WebKit's content-blocking JSON, ContentBlockerRules) into a compiled
// filter once per run and, through WebKit's store, once per distinct file
// across runs, and installs it into or removes it from single web views.
//
// Compiled filters are a cache: the store lives in
// $XDG_CACHE_HOME/Vellquin/ContentFilters (defaultStoreFolder()). A filter's
// identifier is the prefix — the application id, or "Vellquin" without one,
// then ".adblock." — followed by the first 16 lower-case hex digits of the
// rule file's SHA-256, so a changed file compiles once under a new name and
// the old names of the same prefix are removed after that compile.
//
// Main thread only. Hashing and reading the rule file run on a thread of
// their own and hand their result back through the executor. Web views are
// held weakly: one that is destroyed drops out by itself.

#include "Features/Browser/ContentBlocking.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Support/Executor.hpp"
#include "Support/Observable.hpp"

#include <webkit/webkit.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vellquin {

class ContentBlocker : public ContentBlocking {
public:
    // The store compiles, keeps and lists filters; the rule file is looked
    // up in `dataFolder`; `bundleID` names the filters.
    ContentBlocker(WebKitUserContentFilterStore* store, std::filesystem::path dataFolder,
                   std::optional<std::string> bundleID, Executor& executor);
    ~ContentBlocker() override;
    ContentBlocker(const ContentBlocker&) = delete;
    ContentBlocker& operator=(const ContentBlocker&) = delete;

    // Finds, loads or compiles the filter; at most once per blocker, so a
    // failure is not retried in this run. Returns at once.
    void prepare();

    // Brings the view to the wanted state (the filter installed when
    // `enabled` and a filter is in hand, else none) in the view's own
    // user-content manager; whether anything changed. A view that asks
    // before the filter is in hand waits for it.
    bool apply(WebKitWebView* view, bool enabled) override;

    // True once a filter is in hand; false after a failure.
    Observable<bool>& isReady() { return isReady_; }
    // The sentence of the last failure; cleared when a filter is adopted.
    Observable<std::optional<std::string>>& lastError() { return lastError_; }
    // The app-wide default the root keeps equal to the browsing defaults;
    // nothing here reads it, since every caller passes its page's setting.
    Observable<bool>& blocksAdsByDefault() { return blocksAdsByDefault_; }

    // $XDG_CACHE_HOME/Vellquin/ContentFilters (~/.cache without it).
    static std::filesystem::path defaultStoreFolder();
    // The bundle id (or "Vellquin") + ".adblock.".
    static std::string prefix(const std::optional<std::string>& bundleID);
    // The prefix + the digest's first 16 characters.
    static std::string identifier(std::string_view digest, const std::optional<std::string>& bundleID);
    // The file's SHA-256 as 64 lower-case hex digits, read in 1 MiB chunks;
    // a failure's description when it cannot be opened or read.
    struct Failure {
        std::string description;
    };
    static std::variant<std::string, Failure> digest(const std::filesystem::path& file);

    static constexpr std::string_view missingMessage = "The blocking rules are missing from this build.";
    static constexpr std::string_view readMessage = "The blocking rules could not be read: ";
    static constexpr std::string_view compileMessage = "The blocking rules could not be compiled: ";

private:
    struct Handoff;

    void digested(std::variant<std::string, Failure> result);
    void looked(WebKitUserContentFilter* filter);
    void read(std::variant<GBytes*, Failure> text);
    void compiled(WebKitUserContentFilter* filter, GError* error);
    void adopt(WebKitUserContentFilter* filter);
    void fail(std::string message);
    void prune(std::vector<std::string> identifiers);
    // Runs `job` on a thread of its own and `done` with its result here.
    template <class Result>
    void background(std::function<Result()> job, std::function<void(Result)> done);

    void watch(WebKitWebView* view);
    void unwatchIfIdle(WebKitWebView* view);
    static void viewGone(gpointer self, GObject* view);

    GObjectPtr<WebKitUserContentFilterStore> store_;
    std::filesystem::path dataFolder_;
    std::optional<std::string> bundleID_;
    Executor& executor_;
    GObjectPtr<GCancellable> cancellable_;
    std::shared_ptr<Handoff> handoff_;
    std::shared_ptr<ContentBlocker*> alive_;

    Observable<bool> isReady_{false};
    Observable<std::optional<std::string>> lastError_;
    Observable<bool> blocksAdsByDefault_{true};
    WebKitUserContentFilter* filter_ = nullptr;
    std::vector<WebKitWebView*> waiting_;
    std::unordered_map<WebKitWebView*, bool> applied_;
    std::vector<WebKitWebView*> watched_;
    bool prepared_ = false;

    std::filesystem::path rulesFile_;
    std::string identifier_;
    Clock::time_point compileStart_;
};

} // namespace vellquin
