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
// Before the store looks, the cache folder is tidied (CompiledRulesCache:
// what is not a regular file is set aside, stale temporaries removed), and
// rules whose compilation failed in this engine are not compiled again
// until the rule file changes.
//
// A list taken from the store is on trial until a page holding it makes a
// request: a page's web process that ends before that (a list damaged in
// its body takes every page's process down) sets the list aside and has it
// compiled again, once a run; the pages holding it wait for the new one.
//
// Main thread only. Reading and hashing the rule file and tidying the cache
// run one at a time on the blocker's own worker thread, which its
// destructor finishes and joins, and hand their result back through the
// executor; a digest kept for the unchanged file is read here (a few
// hundred bytes), so the store looks at once and the temporaries' walk
// comes after. The digest is kept only once the store holds a list for it,
// so a kept digest with its list in place means nothing to compile. Web views are held weakly: one that is destroyed drops out by
// itself.

#include "Blocking/CompileWatch.hpp"
#include "Blocking/CompiledRulesCache.hpp"
#include "Blocking/ContentBlockerRules.hpp"
#include "Features/Browser/ContentBlocking.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Support/Executor.hpp"
#include "Support/Observable.hpp"
#include "Support/SerialQueue.hpp"

#include <webkit/webkit.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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
    // failure is not retried in this run. Returns at once. The rule file
    // is read and hashed only when the cache keeps no digest for it as it
    // is (CompiledRulesCache), or the store has no list for that digest.
    void prepare();

    // Has the compile run in a child process: `program` with
    // BrowserPort.hpp's blockingRulesCompilerArgument, the store's folder and
    // the identifier, the rules on its standard input. The engine parses the
    // whole list on the thread that asks it to compile before its own thread
    // takes over, which held the main loop for a second and more (a tray
    // click waited behind it). A child that does not start, ends by a
    // signal or cannot run leaves the compile to this process, as without a
    // program; the engine's refusal is a compile failure. A child that does
    // no work for a while, or outlasts the deadline (CompileWatch), is ended
    // and the compile fails for this run: pages wait for it.
    void compileApart(std::filesystem::path program) { compiler_ = std::move(program); }
    // What such a child does: compiles `rules` into the store at
    // `storeFolder` under `identifier` on a main loop of its own, waiting
    // for the engine. The engine's message when it refuses them.
    static std::optional<std::string> compileHere(const std::filesystem::path& storeFolder,
                                                  const std::string& identifier, std::string rules);

    // Brings the view to the wanted state (the filter installed when
    // `enabled` and a filter is in hand, else none) in the view's own
    // user-content manager; whether anything changed. A view that asks
    // before the filter is in hand waits for it, and while prepare() looks the
    // filter up or compiles it, so does its load (holdLoad()): no page loads
    // without the filter it wants. The program starts a needed compile at
    // start-up (ContentBlockerRules::needsCompiling), so a page rarely waits.
    bool apply(WebKitWebView* view, bool enabled) override;
    bool holdLoad(WebKitWebView* view, const std::string& uri) override;
    bool holdsLoad(WebKitWebView* view) const override { return heldLoads_.contains(view); }
    void dropHeldLoad(WebKitWebView* view) override { heldLoads_.erase(view); }

    // True once a filter is in hand; false after a failure.
    Observable<bool>& isReady() { return isReady_; }
    // The sentence of the last failure; cleared when a filter is adopted.
    Observable<std::optional<std::string>>& lastError() { return lastError_; }
    // The app-wide default the root keeps equal to the browsing defaults;
    // nothing here reads it, since every caller passes its page's setting.
    Observable<bool>& blocksAdsByDefault() { return blocksAdsByDefault_; }

    // $XDG_CACHE_HOME/Vellquin/ContentFilters (~/.cache without it).
    static std::filesystem::path defaultStoreFolder() { return ContentBlockerRules::storeFolder(); }
    // The bundle id (or "Vellquin") + ".adblock.".
    static std::string prefix(const std::optional<std::string>& bundleID) {
        return ContentBlockerRules::prefix(bundleID);
    }
    // The prefix + the digest's first 16 characters.
    static std::string identifier(std::string_view digest, const std::optional<std::string>& bundleID) {
        return ContentBlockerRules::identifier(digest, bundleID);
    }
    // The file's SHA-256 as 64 lower-case hex digits; a failure's
    // description when it cannot be read (not a regular file, too large).
    struct Failure {
        std::string description;
    };
    static std::variant<std::string, Failure> digest(const std::filesystem::path& file);
    // The largest rule file read.
    static constexpr std::size_t maxRulesSize = 256u << 20;

    // The worker thread's name, as the system lists it.
    static constexpr const char* workerName = "blocking-rules";

    static constexpr std::string_view missingMessage = "The blocking rules are missing from this build.";
    static constexpr std::string_view readMessage = "The blocking rules could not be read: ";
    static constexpr std::string_view compileMessage = "The blocking rules could not be compiled: ";
    static constexpr std::string_view storeMessage = "The blocking rules could not be stored: ";
    static constexpr std::string_view notRetriedNote =
        " They are not compiled again until the rules change.";
    static constexpr std::string_view nextStartNote = " They are compiled again at the next start.";
    // A compiled list is about four and a half times its rules.
    static constexpr std::uint64_t compiledSizePerRulesSize = 5;

private:
    struct Prepared;

    // Reads and hashes the rule file on the worker, and tidies the cache
    // there.
    void read();
    void digested(std::shared_ptr<Prepared> prepared);
    void looked(WebKitUserContentFilter* filter);
    // Compiles the rules here (the engine's parse holds this thread), or
    // in the child; whether the child started.
    void compileInProcess(GBytes* rules);
    bool compileInChild(GBytes* rules);
    void childEnded(GSubprocess* child, GError* failure, GBytes* errors, GBytes* rules);
    void compiled(WebKitUserContentFilter* filter, GError* error);
    // A failed compile: the folders the list is written to looked at first,
    // since the engine says "Unspecified error" for a full or read-only one.
    void compileFailed(std::string why);
    // Looks at the child's processor time once a second while it compiles.
    void lookAtChild();
    void endChild(CompileWatch::Verdict verdict);
    // The wait told to the pages while the rules compile.
    void tellWait(bool compiling);
    void adopt(WebKitUserContentFilter* filter);
    void fail(std::string message);
    void prune(std::vector<std::string> identifiers);
    // What a job is for: only this blocker (skipped once it is ending), or
    // a record on disk that later runs read (written even then).
    enum class Job { forTheBlocker, keptOnDisk };
    // Runs `job` on the worker and `done` with its result here.
    template <class Result>
    void background(std::function<Result()> job, std::function<void(Result)> done, Job kind = Job::forTheBlocker);

    void requested(WebKitWebView* view);
    void processEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason);
    void watch(WebKitWebView* view);
    void unwatchIfIdle(WebKitWebView* view);
    // Makes the view's held load, if it has one; whether it had.
    bool releaseLoad(WebKitWebView* view);
    static void viewGone(gpointer self, GObject* view);

    GObjectPtr<WebKitUserContentFilterStore> store_;
    std::filesystem::path dataFolder_;
    std::optional<std::string> bundleID_;
    Executor& executor_;
    GObjectPtr<GCancellable> cancellable_;
    Lifetime alive_;

    Observable<bool> isReady_{false};
    Observable<std::optional<std::string>> lastError_;
    Observable<bool> blocksAdsByDefault_{true};
    WebKitUserContentFilter* filter_ = nullptr;
    std::vector<WebKitWebView*> waiting_;
    // The loads of waiting views, made when they stop waiting.
    std::unordered_map<WebKitWebView*, std::string> heldLoads_;
    std::unordered_map<WebKitWebView*, bool> applied_;
    std::vector<WebKitWebView*> watched_;
    // The watched views' request and process-end handlers.
    std::unordered_map<WebKitWebView*, std::pair<gulong, gulong>> handlers_;
    bool listOnTrial_ = false;
    bool recompiledOnce_ = false;
    bool preparing_ = false;
    // From prepare() until a filter is adopted or has failed: the time
    // waiting views hold their loads.
    bool coming_ = false;

    std::filesystem::path rulesFile_;
    CompiledRulesCache cache_;
    // Set when the blocker goes: the jobs that only it wanted are skipped.
    std::shared_ptr<std::atomic<bool>> ending_;
    // The jobs' one thread; finished and joined first when the blocker goes.
    std::unique_ptr<SerialQueue> work_;
    std::string identifier_;
    CompiledRulesCache::Form form_;
    // Held from the read until the store has a list or compiled one.
    std::shared_ptr<Prepared> prepared_;
    Clock::time_point compileStart_;
    // What is kept with the digest once the compile in progress succeeds.
    std::optional<CompiledRulesCache::FileStamp> compiledStamp_;
    std::string compiledDigest_;
    // The program that compiles apart, and its child while it runs, which
    // the blocker's end stops.
    std::optional<std::filesystem::path> compiler_;
    GObjectPtr<GSubprocess> child_;
    // The child's temporary folder, where the engine writes as it compiles:
    // removed when the compile ends, else at the next start.
    std::unique_ptr<CompiledRulesCache::CompileFolder> childFolder_;
    // Its own, so an ended child's outcome is dropped.
    GObjectPtr<GCancellable> childCancellable_;
    std::optional<CompileWatch> watch_;
    // Which child a look is for: a look for one that has ended does nothing.
    unsigned childNumber_ = 0;
    std::uint64_t rulesSize_ = 0;
};

} // namespace vellquin
