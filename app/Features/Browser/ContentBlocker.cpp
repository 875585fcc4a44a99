#include "Features/Browser/ContentBlocker.hpp"

#include "Features/Browser/BrowserPort.hpp"

#include "Blocking/ContentBlockerRules.hpp"
#include "Platform/Log.hpp"
#include "Storage/AtomicFile.hpp"
#include "Support/FileContents.hpp"

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace vellquin {

// What the background read found: the rules, their digest, and what the
// cache knows of them. The rules are read only when the digest had to be
// computed; a digest the cache remembered comes without them.
struct ContentBlocker::Prepared {
    std::optional<std::string> failure;
    std::string digest;
    bool hasRules = false;
    std::string rules;
    bool isUTF8 = false;
    // The error of an earlier compilation of these rules in this engine.
    std::optional<std::string> remembered;
    // The file as it was read, when it did not change meanwhile: kept with
    // the digest once the store holds a list for it.
    std::optional<CompiledRulesCache::FileStamp> stamp;
};

namespace {

// A WebKit call's way back: the blocker, unless it is gone.
struct BlockerToken {
    ContentBlocker* blocker;
    Lifetime::Token life;

    ContentBlocker* get() const { return life ? blocker : nullptr; }
};

ContentBlocker* blockerFromToken(gpointer data) {
    std::unique_ptr<BlockerToken> token(static_cast<BlockerToken*>(data));
    return token->get();
}

std::string blockerErrorText(GError* error) {
    return error && error->message ? error->message : "The file could not be read.";
}

std::string rulesReadFailure(const std::filesystem::path& file, std::error_code error) {
    std::string text = "The file “";
    text += file.filename().string();
    text += "” ";
    if (FileContents::isNotRegular(error)) {
        text += error.message();
    } else if (error == std::errc::file_too_large) {
        text += "is too large";
    } else {
        text += "could not be read (" + error.message() + ")";
    }
    text += ".";
    return text;
}

std::string rulesDigestOf(std::string_view bytes) {
    g_autofree gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256,
                                                        reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    return std::string(hex);  // lower-case, two digits a byte
}

// The bytes go to the engine without a copy; the string goes with them.
GBytes* bytesOf(std::string text) {
    auto* owned = new std::string(std::move(text));
    return g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer kept) { delete static_cast<std::string*>(kept); }, owned);
}

std::string webEngineVersion() {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}

} // namespace

ContentBlocker::ContentBlocker(WebKitUserContentFilterStore* store, std::filesystem::path dataFolder,
                               std::optional<std::string> bundleID, Executor& executor)
    : store_(WEBKIT_USER_CONTENT_FILTER_STORE(g_object_ref(store))),
      dataFolder_(std::move(dataFolder)),
      bundleID_(std::move(bundleID)),
      executor_(executor),
      cancellable_(g_cancellable_new()),
      cache_(webkit_user_content_filter_store_get_path(store_.get()), g_get_tmp_dir(), Log::browser()),
      ending_(std::make_shared<std::atomic<bool>>(false)),
      work_(std::make_unique<SerialQueue>("blocking rules")) {}

ContentBlocker::~ContentBlocker() {
    // The jobs end first: those only this blocker wanted are skipped, a
    // record on its way to disk is written. None posts after this, nor
    // outlives the blocker.
    ending_->store(true);
    // A compile cut short leaves only the engine's temporary file, in the
    // child's own folder: removed here, or by a later start.
    if (child_) g_subprocess_force_exit(child_.get());
    childFolder_.reset();
    if (childCancellable_) g_cancellable_cancel(childCancellable_.get());
    work_->sync([] {});
    work_.reset();
    alive_.end();
    g_cancellable_cancel(cancellable_.get());
    for (auto* view : watched_) {
        const auto& [request, end] = handlers_[view];
        g_signal_handler_disconnect(view, request);
        g_signal_handler_disconnect(view, end);
        g_object_weak_unref(G_OBJECT(view), viewGone, this);
    }
    if (filter_) webkit_user_content_filter_unref(filter_);
}

std::variant<std::string, ContentBlocker::Failure> ContentBlocker::digest(const std::filesystem::path& file) {
    FileContents::Result read = FileContents::read(file, maxRulesSize);
    if (read.kind == FileContents::Result::Kind::missing) {
        return Failure{rulesReadFailure(file, std::make_error_code(std::errc::no_such_file_or_directory))};
    }
    if (!read.hasBytes()) return Failure{rulesReadFailure(file, read.error)};
    return rulesDigestOf(read.bytes);
}

template <class Result>
void ContentBlocker::background(std::function<Result()> job, std::function<void(Result)> done, Job kind) {
    // At the thread's own priority: a first page may be waiting for it.
    work_->async([job = std::move(job), done = std::move(done), executor = &executor_, alive = alive_.token(),
                  ending = ending_, kind] {
        pthread_setname_np(pthread_self(), workerName);
        if (kind == Job::forTheBlocker && ending->load()) return;
        auto result = std::make_shared<Result>(job());
        executor->post(alive, [done, result] { done(std::move(*result)); });
    });
}

void ContentBlocker::prepare() {
    if (preparing_) return;
    preparing_ = true;
    const auto file = ContentBlockerRules::rulesFile(dataFolder_);
    if (!file) {
        fail(std::string(missingMessage));
        return;
    }
    rulesFile_ = *file;
    coming_ = true;
    // The same file as last time: its kept digest (a few hundred bytes read
    // here) has the store look at once, while the first page is being made;
    // the temporaries' walk comes after, on the worker.
    const std::optional<CompiledRulesCache::FileStamp> stamp = CompiledRulesCache::FileStamp::of(rulesFile_);
    std::optional<std::string> kept = stamp ? cache_.rememberedDigest(*stamp) : std::nullopt;
    if (!kept) {
        read();
        return;
    }
    background<bool>(
        [cache = cache_]() mutable {
            cache.removeStaleTemporaries(AtomicFile::processStart(), std::chrono::system_clock::now());
            return true;
        },
        [](bool) {});
    auto prepared = std::make_shared<Prepared>();
    prepared->digest = std::move(*kept);
    // The store must never be asked to open a named pipe: it would wait for ever.
    if (auto stuck = cache_.tidyPlace(identifier(prepared->digest, bundleID_))) {
        fail(std::move(*stuck));
        return;
    }
    prepared->remembered = cache_.failure({prepared->digest, webEngineVersion()});
    digested(std::move(prepared));
}

void ContentBlocker::read() {
    background<std::shared_ptr<Prepared>>(
        [file = rulesFile_, cache = cache_, bundleID = bundleID_]() mutable {
            auto prepared = std::make_shared<Prepared>();
            const std::optional<CompiledRulesCache::FileStamp> stamp = CompiledRulesCache::FileStamp::of(file);
            {
                FileContents::Result read = FileContents::read(file, maxRulesSize);
                if (!read.hasBytes()) {
                    const std::error_code error = read.kind == FileContents::Result::Kind::missing
                                                      ? std::make_error_code(std::errc::no_such_file_or_directory)
                                                      : read.error;
                    prepared->failure = std::string(readMessage) + rulesReadFailure(file, error);
                    return prepared;
                }
                prepared->digest = rulesDigestOf(read.bytes);
                prepared->isUTF8 = g_utf8_validate(read.bytes.data(), static_cast<gssize>(read.bytes.size()), nullptr);
                prepared->rules = std::move(read.bytes);
                prepared->hasRules = true;
            }
            // The store must never be asked to open a named pipe: it would wait for ever.
            if (auto stuck = cache.tidy(identifier(prepared->digest, bundleID), AtomicFile::processStart(),
                                        std::chrono::system_clock::now())) {
                prepared->failure = std::move(stuck);
                return prepared;
            }
            // Kept once the store has a list for it, and only when the file did not change while it was read.
            if (stamp && CompiledRulesCache::FileStamp::of(file) == stamp) prepared->stamp = stamp;
            prepared->remembered = cache.failure({prepared->digest, webEngineVersion()});
            return prepared;
        },
        [this](std::shared_ptr<Prepared> prepared) { digested(std::move(prepared)); });
}

void ContentBlocker::digested(std::shared_ptr<Prepared> prepared) {
    if (prepared->failure) {
        fail(*prepared->failure);
        return;
    }
    identifier_ = identifier(prepared->digest, bundleID_);
    form_ = {prepared->digest, webEngineVersion()};
    prepared_ = std::move(prepared);
    webkit_user_content_filter_store_load(
        store_.get(), identifier_.c_str(), cancellable_.get(),
        [](GObject* store, GAsyncResult* result, gpointer data) {
            // An error (none stored under the name, or unreadable) means compiling.
            g_autoptr(WebKitUserContentFilter) filter =
                webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
            if (auto* self = blockerFromToken(data)) {
                self->looked(filter);
            }
        },
        new BlockerToken{this, alive_.token()});
}

void ContentBlocker::looked(WebKitUserContentFilter* filter) {
    auto prepared = std::move(prepared_);
    if (filter) {
        if (prepared && prepared->remembered) cache_.forgetFailure();
        if (prepared && prepared->stamp) cache_.rememberDigest(*prepared->stamp, prepared->digest);
        listOnTrial_ = !recompiledOnce_;
        adopt(filter);
        return;
    }
    if (!prepared) return;
    if (prepared->remembered) {
        Log::browser().notice("the blocking rules are not compiled again: they failed to compile before");
        std::string message(compileMessage);
        message += *prepared->remembered;
        message += notRetriedNote;
        fail(std::move(message));
        return;
    }
    if (!prepared->hasRules) {
        // The store has no list for the remembered digest: the rules are read
        // and hashed now, and looked up once more under what they hash to.
        read();
        return;
    }
    if (!prepared->isUTF8) {
        std::string message(compileMessage);
        message += "The file “";
        message += rulesFile_.filename().string();
        message += "” is not UTF-8 text.";
        fail(std::move(message));
        return;
    }
    compiledStamp_ = prepared->stamp;
    compiledDigest_ = prepared->digest;
    g_autoptr(GBytes) bytes = bytesOf(std::move(prepared->rules));
    rulesSize_ = g_bytes_get_size(bytes);
    prepared.reset();
    // A compile takes seconds (the first start after an install, which
    // starts it at once): waiting pages keep holding their loads, so none
    // loads without the rules while they are on.
    compileStart_ = executor_.now();
    if (compiler_ && compileInChild(bytes)) return;
    compileInProcess(bytes);
}

void ContentBlocker::compileInProcess(GBytes* rules) {
    tellWait(false);
    webkit_user_content_filter_store_save(
        store_.get(), identifier_.c_str(), rules, cancellable_.get(),
        [](GObject* store, GAsyncResult* result, gpointer data) {
            GError* raw = nullptr;
            g_autoptr(WebKitUserContentFilter) filter =
                webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &raw);
            GErrorPtr error(raw);
            if (auto* self = blockerFromToken(data)) {
                self->compiled(filter, error.get());
            }
        },
        new BlockerToken{this, alive_.token()});
}

namespace {

// A child's compile on its way: the blocker, and the rules for a compile
// here should the child fail to do it.
struct ChildCompile {
    BlockerToken blocker;
    GBytes* rules;

    ~ChildCompile() { g_bytes_unref(rules); }
};

// The last line the child wrote: its own message follows whatever the
// engine said before it.
std::string lastLine(GBytes* bytes) {
    gsize size = 0;
    const auto* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
    std::string_view text(data ? data : "", data ? size : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    const std::size_t start = text.rfind('\n');
    return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

} // namespace

bool ContentBlocker::compileInChild(GBytes* rules) {
    const std::string program = compiler_->string();
    const std::string folder = webkit_user_content_filter_store_get_path(store_.get());
    const gchar* argv[] = {program.c_str(), blockingRulesCompilerArgument, folder.c_str(), identifier_.c_str(),
                           nullptr};
    GObjectPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE)));
    // Ends with the app, also when nothing of the app runs to end it.
    g_subprocess_launcher_set_child_setup(
        launcher.get(), [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); }, nullptr, nullptr);
    // The engine's temporaries (tens of megabytes) go into a folder of the
    // compile's own, never left in the shared temporary folder.
    childFolder_ = CompiledRulesCache::CompileFolder::make(cache_.compilesFolder(), Log::browser());
    if (childFolder_) g_subprocess_launcher_setenv(launcher.get(), "TMPDIR", childFolder_->path().c_str(), TRUE);
    GError* raw = nullptr;
    GSubprocess* child = g_subprocess_launcher_spawnv(launcher.get(), argv, &raw);
    GErrorPtr error(raw);
    if (!child) {
        childFolder_.reset();
        Log::browser().error("the blocking rules' compiler did not start (" + blockerErrorText(error.get()) +
                             "): compiling them here");
        return false;
    }
    child_.reset(child);
    childCancellable_.reset(g_cancellable_new());
    Log::browser().notice(std::string("compiling the blocking rules in process ") + g_subprocess_get_identifier(child));
    // Watched from now: a child that does no work, or outlasts the
    // deadline, is ended rather than hold the pages that wait.
    watch_.emplace(executor_.now(), rulesSize_);
    tellWait(false);
    executor_.postAfter(alive_, CompileWatch::lookEvery, [this, number = ++childNumber_] {
        if (number == childNumber_) lookAtChild();
    });
    // Written to its input and read from its errors without blocking; done
    // once it has ended.
    g_subprocess_communicate_async(
        child, rules, childCancellable_.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<ChildCompile> job(static_cast<ChildCompile*>(data));
            g_autoptr(GBytes) errors = nullptr;
            GError* raw = nullptr;
            g_subprocess_communicate_finish(G_SUBPROCESS(source), result, nullptr, &errors, &raw);
            GErrorPtr error(raw);
            // Cancelled: the watch ended it, and the compile has failed.
            if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
            if (auto* self = job->blocker.get()) self->childEnded(G_SUBPROCESS(source), error.get(), errors, job->rules);
        },
        new ChildCompile{{this, alive_.token()}, g_bytes_ref(rules)});
    return true;
}

void ContentBlocker::lookAtChild() {
    if (!child_ || !watch_) return;
    std::optional<Duration> spent;
    if (const char* pid = g_subprocess_get_identifier(child_.get())) {
        const FileContents::Result read = FileContents::read(std::string("/proc/") + pid + "/stat", 4096);
        const std::optional<std::uint64_t> ticks =
            read.hasBytes() ? CompileWatch::processorTicks(read.bytes) : std::nullopt;
        static const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
        if (ticks && ticksPerSecond > 0) {
            spent = std::chrono::duration_cast<Duration>(
                std::chrono::duration<double>(static_cast<double>(*ticks) / static_cast<double>(ticksPerSecond)));
        }
    }
    const CompileWatch::Verdict verdict = watch_->look(executor_.now(), spent);
    if (verdict == CompileWatch::Verdict::stalled || verdict == CompileWatch::Verdict::overdue) {
        endChild(verdict);
        return;
    }
    tellWait(verdict == CompileWatch::Verdict::waiting);
    executor_.postAfter(alive_, CompileWatch::lookEvery, [this, number = childNumber_] {
        if (number == childNumber_) lookAtChild();
    });
}

void ContentBlocker::endChild(CompileWatch::Verdict verdict) {
    const std::string why = CompileWatch::endedSentence(verdict);
    const char* pid = g_subprocess_get_identifier(child_.get());
    Log::browser().error(std::string("the blocking rules' compiler in process ") + (pid ? pid : "?") + ": " + why +
                         " Pages load without the rules.");
    // Its outcome, should it come, is no longer wanted.
    g_cancellable_cancel(childCancellable_.get());
    g_subprocess_force_exit(child_.get());
    child_.reset();
    childFolder_.reset();
    watch_.reset();
    ++childNumber_;
    // Not remembered: the rules are not at fault, and the next start tries again.
    fail(std::string(compileMessage) + why + std::string(nextStartNote));
}

void ContentBlocker::tellWait(bool quiet) {
    ContentBlocking::Wait told;
    told.compiling = true;
    told.quiet = quiet;
    if (watch_) {
        told.fraction = watch_->fraction();
        told.seconds = watch_->seconds();
    }
    wait_.set(told);
}

void ContentBlocker::childEnded(GSubprocess* child, GError* failure, GBytes* errors, GBytes* rules) {
    child_.reset();
    watch_.reset();
    // Moved into the store, or left by a failure: either way not kept.
    childFolder_.reset();
    ++childNumber_;
    const bool exited = !failure && g_subprocess_get_if_exited(child);
    const int status = exited ? g_subprocess_get_exit_status(child) : -1;
    const std::string said = lastLine(errors);
    if (status == 1 && !said.empty()) {
        // The engine refused the rules: the same failure as here.
        GErrorPtr refusal(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, said.c_str()));
        compiled(nullptr, refusal.get());
        return;
    }
    if (status != 0) {
        std::string why;
        if (failure) {
            why = blockerErrorText(failure);
        } else if (exited) {
            why = said.empty() ? "ended with status " + std::to_string(status) : said;
        } else if (g_subprocess_get_if_signaled(child)) {
            why = "ended by signal " + std::to_string(g_subprocess_get_term_sig(child));
        }
        Log::browser().error("the blocking rules' compiler failed (" + why + "): compiling them here");
        // Never two compiles of the same list at once.
        if (failure) g_subprocess_force_exit(child);
        compileInProcess(rules);
        return;
    }
    // In the store now: taken from there, as a later start takes it.
    webkit_user_content_filter_store_load(
        store_.get(), identifier_.c_str(), cancellable_.get(),
        [](GObject* store, GAsyncResult* result, gpointer data) {
            std::unique_ptr<ChildCompile> job(static_cast<ChildCompile*>(data));
            g_autoptr(WebKitUserContentFilter) filter =
                webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
            auto* self = job->blocker.get();
            if (!self) return;
            if (filter) {
                self->compiled(filter, nullptr);
            } else {
                Log::browser().error("the list the blocking rules' compiler wrote does not load: compiling them here");
                self->compileInProcess(job->rules);
            }
        },
        new ChildCompile{{this, alive_.token()}, g_bytes_ref(rules)});
}

std::optional<std::string> ContentBlocker::compileHere(const std::filesystem::path& storeFolder,
                                                       const std::string& identifier, std::string rules) {
    GObjectPtr<WebKitUserContentFilterStore> store(webkit_user_content_filter_store_new(storeFolder.c_str()));
    g_autoptr(GBytes) bytes = bytesOf(std::move(rules));
    struct Outcome {
        GMainLoop* loop = nullptr;
        bool done = false;
        std::optional<std::string> failure;
    } outcome;
    outcome.loop = g_main_loop_new(nullptr, FALSE);
    webkit_user_content_filter_store_save(
        store.get(), identifier.c_str(), bytes, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* outcome = static_cast<Outcome*>(data);
            GError* raw = nullptr;
            g_autoptr(WebKitUserContentFilter) filter =
                webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &raw);
            GErrorPtr error(raw);
            if (!filter) outcome->failure = blockerErrorText(error.get());
            outcome->done = true;
            g_main_loop_quit(outcome->loop);
        },
        &outcome);
    if (!outcome.done) g_main_loop_run(outcome.loop);
    g_main_loop_unref(outcome.loop);
    return outcome.failure;
}

void ContentBlocker::compiled(WebKitUserContentFilter* filter, GError* error) {
    if (!filter) {
        compileFailed(blockerErrorText(error));
        return;
    }
    cache_.forgetFailure();
    // Only now: a compile cut short by a quit leaves no digest that claims a list.
    if (compiledStamp_) cache_.rememberDigest(*compiledStamp_, compiledDigest_);
    listOnTrial_ = false;
    const double seconds = std::chrono::duration<double>(executor_.now() - compileStart_).count();
    char line[64];
    std::snprintf(line, sizeof line, "compiled blocking rules in %.*f s", 1, seconds);
    Log::browser().notice(line);
    adopt(filter);

    webkit_user_content_filter_store_fetch_identifiers(
        store_.get(), cancellable_.get(),
        [](GObject* store, GAsyncResult* result, gpointer data) {
            g_auto(GStrv) names =
                webkit_user_content_filter_store_fetch_identifiers_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result);
            std::vector<std::string> identifiers;
            for (gchar** name = names; name && *name; ++name) identifiers.emplace_back(*name);
            if (auto* self = blockerFromToken(data)) self->prune(std::move(identifiers));
        },
        new BlockerToken{this, alive_.token()});
}

void ContentBlocker::compileFailed(std::string why) {
    // Off the main thread: the folders are tried with a file, and the
    // record is written and flushed to disk (also once the blocker ends).
    const std::uint64_t size = rulesSize_ * compiledSizePerRulesSize;
    background<std::optional<std::string>>(
        [cache = cache_, form = form_, why, size]() mutable {
            std::optional<std::string> folder = cache.whyUnwritable(size);
            // A folder that takes no list is not the rules' fault: they
            // are compiled again at the next start.
            if (!folder) cache.rememberFailure(form, why);
            return folder;
        },
        [this, why](std::optional<std::string> folder) {
            if (folder) {
                fail(std::string(storeMessage) + *folder + std::string(nextStartNote));
            } else {
                fail(std::string(compileMessage) + why);
            }
        },
        Job::keptOnDisk);
}

void ContentBlocker::prune(std::vector<std::string> identifiers) {
    // One removal at a time, each awaited; a failed one is passed over.
    const auto ownPrefix = prefix(bundleID_);
    const auto next = std::find_if(identifiers.begin(), identifiers.end(), [&](const std::string& name) {
        return name.starts_with(ownPrefix) && name != identifier_;
    });
    if (next == identifiers.end()) return;
    const std::string name = *next;
    identifiers.erase(identifiers.begin(), next + 1);
    struct Removal {
        BlockerToken blocker;
        std::vector<std::string> rest;
    };
    webkit_user_content_filter_store_remove(
        store_.get(), name.c_str(), cancellable_.get(),
        [](GObject* store, GAsyncResult* result, gpointer data) {
            webkit_user_content_filter_store_remove_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
            std::unique_ptr<Removal> removal(static_cast<Removal*>(data));
            if (auto* self = removal->blocker.get()) self->prune(std::move(removal->rest));
        },
        new Removal{{this, alive_.token()}, std::move(identifiers)});
}

void ContentBlocker::adopt(WebKitUserContentFilter* filter) {
    if (filter_) webkit_user_content_filter_unref(filter_);
    filter_ = webkit_user_content_filter_ref(filter);
    coming_ = false;
    wait_.set({});
    isReady_.set(true);
    lastError_.set(std::nullopt);
    auto served = std::move(waiting_);
    waiting_.clear();
    for (auto* view : served) {
        const bool changed = apply(view, true);
        if (!releaseLoad(view) && changed && webkit_web_view_get_uri(view)) webkit_web_view_reload(view);
    }
}

void ContentBlocker::fail(std::string message) {
    coming_ = false;
    wait_.set({});
    Log::browser().error(message);
    lastError_.set(std::move(message));
    isReady_.set(false);
    auto dropped = std::move(waiting_);
    waiting_.clear();
    for (auto* view : dropped) {
        unwatchIfIdle(view);
        // Without the rules, as every page loads after a failure.
        releaseLoad(view);
    }
}

bool ContentBlocker::apply(WebKitWebView* view, bool enabled) {
    const bool wanted = enabled && filter_;
    const auto waiting = std::find(waiting_.begin(), waiting_.end(), view);
    bool stopsWaiting = false;
    if (enabled && !filter_) {
        if (waiting == waiting_.end()) {
            watch(view);
            waiting_.push_back(view);
        }
    } else if (waiting != waiting_.end()) {
        waiting_.erase(waiting);
        stopsWaiting = true;
    }

    const auto record = applied_.find(view);
    bool changed = false;
    if ((record != applied_.end() && record->second == wanted) || (record == applied_.end() && !wanted)) {
        unwatchIfIdle(view);
    } else {
        // The view's own manager: a page never shares it, so this touches no other page.
        WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
        if (wanted) {
            webkit_user_content_manager_add_filter(manager, filter_);
        } else {
            webkit_user_content_manager_remove_all_filters(manager);
        }
        watch(view);
        applied_[view] = wanted;
        changed = true;
    }
    // A view that no longer waits makes the load it held, as it now wants it.
    if (stopsWaiting) releaseLoad(view);
    return changed;
}

bool ContentBlocker::holdLoad(WebKitWebView* view, const std::string& uri) {
    if (!coming_ || std::find(waiting_.begin(), waiting_.end(), view) == waiting_.end()) return false;
    heldLoads_[view] = uri;
    return true;
}

bool ContentBlocker::releaseLoad(WebKitWebView* view) {
    const auto held = heldLoads_.find(view);
    if (held == heldLoads_.end()) return false;
    const std::string uri = std::move(held->second);
    heldLoads_.erase(held);
    webkit_web_view_load_uri(view, uri.c_str());
    return true;
}

void ContentBlocker::requested(WebKitWebView* view) {
    if (auto record = applied_.find(view); record != applied_.end() && record->second) listOnTrial_ = false;
}

void ContentBlocker::processEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason) {
    const auto record = applied_.find(view);
    if (!listOnTrial_ || recompiledOnce_ || reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ||
        record == applied_.end() || !record->second) {
        return;
    }
    recompiledOnce_ = true;
    listOnTrial_ = false;
    Log::browser().error("a page's web process ended before its first request with the stored blocking rules; "
                         "compiling them again");
    for (auto it = applied_.begin(); it != applied_.end();) {
        if (!it->second) {
            ++it;
            continue;
        }
        webkit_user_content_manager_remove_all_filters(webkit_web_view_get_user_content_manager(it->first));
        waiting_.push_back(it->first);
        it = applied_.erase(it);
    }
    webkit_user_content_filter_unref(filter_);
    filter_ = nullptr;
    isReady_.set(false);
    if (!cache_.setAsideList(identifier_, "ended a page's web process")) {
        fail(std::string(compileMessage) + "the stored rules could not be set aside.");
        return;
    }
    preparing_ = false;
    prepare();
}

void ContentBlocker::watch(WebKitWebView* view) {
    if (std::find(watched_.begin(), watched_.end(), view) != watched_.end()) return;
    g_object_weak_ref(G_OBJECT(view), viewGone, this);
    watched_.push_back(view);
    handlers_[view] = {
        // The view first: a swapped handler would take the resource for it,
        // and no request would ever end the list's trial.
        g_signal_connect(view, "resource-load-started",
                         G_CALLBACK(+[](WebKitWebView* view, WebKitWebResource*, WebKitURIRequest*, gpointer self) {
                             static_cast<ContentBlocker*>(self)->requested(view);
                         }),
                         this),
        g_signal_connect(view, "web-process-terminated",
                         G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self) {
                             static_cast<ContentBlocker*>(self)->processEnded(view, reason);
                         }),
                         this)};
}

void ContentBlocker::unwatchIfIdle(WebKitWebView* view) {
    if (applied_.contains(view) || std::find(waiting_.begin(), waiting_.end(), view) != waiting_.end()) return;
    const auto found = std::find(watched_.begin(), watched_.end(), view);
    if (found == watched_.end()) return;
    const auto [request, end] = handlers_[view];
    g_signal_handler_disconnect(view, request);
    g_signal_handler_disconnect(view, end);
    handlers_.erase(view);
    g_object_weak_unref(G_OBJECT(view), viewGone, this);
    watched_.erase(found);
}

void ContentBlocker::viewGone(gpointer data, GObject* object) {
    auto* self = static_cast<ContentBlocker*>(data);
    auto* view = reinterpret_cast<WebKitWebView*>(object);
    std::erase(self->waiting_, view);
    self->heldLoads_.erase(view);
    self->applied_.erase(view);
    std::erase(self->watched_, view);
    self->handlers_.erase(view);
}

} // namespace vellquin
