#include "Features/Browser/ContentBlocker.hpp"

#include "Features/Browser/ContentBlockerRules.hpp"
#include "Platform/Log.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace vellquin {

// The executor a background job hands its result to, cleared when the
// blocker goes so a late job posts nothing.
struct ContentBlocker::Handoff {
    std::mutex mutex;
    Executor* executor;
};

namespace {

// A WebKit call's way back: the blocker, unless it is gone.
using BlockerToken = std::weak_ptr<ContentBlocker*>;

ContentBlocker* blockerFromToken(gpointer data) {
    auto* token = static_cast<BlockerToken*>(data);
    const auto alive = token->lock();
    delete token;
    return alive ? *alive : nullptr;
}

std::string blockerErrorText(GError* error) {
    return error && error->message ? error->message : "The file could not be read.";
}

// Hashing and reading are slow for a large file and never urgent.
void lowerBlockerThreadPriority() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

} // namespace

ContentBlocker::ContentBlocker(WebKitUserContentFilterStore* store, std::filesystem::path dataFolder,
                               std::optional<std::string> bundleID, Executor& executor)
    : store_(WEBKIT_USER_CONTENT_FILTER_STORE(g_object_ref(store))),
      dataFolder_(std::move(dataFolder)),
      bundleID_(std::move(bundleID)),
      executor_(executor),
      cancellable_(g_cancellable_new()),
      handoff_(std::make_shared<Handoff>()),
      alive_(std::make_shared<ContentBlocker*>(this)) {
    handoff_->executor = &executor_;
}

ContentBlocker::~ContentBlocker() {
    {
        std::lock_guard lock(handoff_->mutex);
        handoff_->executor = nullptr;
    }
    alive_.reset();
    g_cancellable_cancel(cancellable_.get());
    for (auto* view : watched_) g_object_weak_unref(G_OBJECT(view), viewGone, this);
    if (filter_) webkit_user_content_filter_unref(filter_);
}

std::filesystem::path ContentBlocker::defaultStoreFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::filesystem::path base;
    if (cache && *cache == '/') {
        base = cache;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : g_get_home_dir()) / ".cache";
    }
    return base / "Vellquin" / "ContentFilters";
}

std::string ContentBlocker::prefix(const std::optional<std::string>& bundleID) {
    std::string text = bundleID.value_or("Vellquin");
    text += ".adblock.";
    return text;
}

std::string ContentBlocker::identifier(std::string_view digest, const std::optional<std::string>& bundleID) {
    std::string text = prefix(bundleID);
    text += digest.substr(0, 16);
    return text;
}

std::variant<std::string, ContentBlocker::Failure> ContentBlocker::digest(const std::filesystem::path& file) {
    GObjectPtr<GFile> handle(g_file_new_for_path(file.c_str()));
    GError* raw = nullptr;
    GObjectPtr<GFileInputStream> stream(g_file_read(handle.get(), nullptr, &raw));
    if (!stream) {
        GErrorPtr error(raw);
        return Failure{blockerErrorText(error.get())};
    }
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    std::vector<guchar> chunk(1048576);
    std::optional<Failure> failure;
    while (true) {
        gsize count = 0;
        if (!g_input_stream_read_all(G_INPUT_STREAM(stream.get()), chunk.data(), chunk.size(), &count, nullptr,
                                     &raw)) {
            GErrorPtr error(std::exchange(raw, nullptr));
            failure = Failure{blockerErrorText(error.get())};
            break;
        }
        if (count == 0) break;
        g_checksum_update(checksum, chunk.data(), static_cast<gssize>(count));
        if (count < chunk.size()) break;
    }
    // A failed close loses nothing that was read.
    g_input_stream_close(G_INPUT_STREAM(stream.get()), nullptr, nullptr);
    std::string hex = g_checksum_get_string(checksum);  // lower-case, two digits a byte
    g_checksum_free(checksum);
    if (failure) return *failure;
    return hex;
}

template <class Result>
void ContentBlocker::background(std::function<Result()> job, std::function<void(Result)> done) {
    std::thread([job = std::move(job), done = std::move(done), handoff = handoff_, alive = BlockerToken(alive_)] {
        lowerBlockerThreadPriority();
        auto result = std::make_shared<Result>(job());
        std::lock_guard lock(handoff->mutex);
        if (!handoff->executor) return;
        handoff->executor->post([done, alive, result] {
            if (alive.lock()) done(std::move(*result));
        });
    }).detach();
}

void ContentBlocker::prepare() {
    if (prepared_) return;
    prepared_ = true;
    const auto file = ContentBlockerRules::rulesFile(dataFolder_);
    if (!file) {
        fail(std::string(missingMessage));
        return;
    }
    rulesFile_ = *file;
    background<std::variant<std::string, Failure>>([file = *file] { return digest(file); },
                                                   [this](auto result) { digested(std::move(result)); });
}

void ContentBlocker::digested(std::variant<std::string, Failure> result) {
    if (const auto* failure = std::get_if<Failure>(&result)) {
        std::string message(readMessage);
        message += failure->description;
        fail(std::move(message));
        return;
    }
    identifier_ = identifier(std::get<std::string>(result), bundleID_);
    webkit_user_content_filter_store_load(
        store_.get(), identifier_.c_str(), cancellable_.get(),
        [](GObject* store, GAsyncResult* result, gpointer data) {
            // An error (none stored under the name, or unreadable) means compiling.
            WebKitUserContentFilter* filter =
                webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
            if (auto* self = blockerFromToken(data)) {
                self->looked(filter);
            }
            if (filter) webkit_user_content_filter_unref(filter);
        },
        new BlockerToken(alive_));
}

void ContentBlocker::looked(WebKitUserContentFilter* filter) {
    if (filter) {
        adopt(filter);
        return;
    }
    background<std::variant<GBytes*, Failure>>(
        [file = rulesFile_]() -> std::variant<GBytes*, Failure> {
            GObjectPtr<GFile> handle(g_file_new_for_path(file.c_str()));
            char* contents = nullptr;
            gsize length = 0;
            GError* raw = nullptr;
            const bool loaded = g_file_load_contents(handle.get(), nullptr, &contents, &length, nullptr, &raw);
            GErrorPtr error(raw);
            if (!loaded) return Failure{blockerErrorText(error.get())};
            if (!g_utf8_validate(contents, static_cast<gssize>(length), nullptr)) {
                g_free(contents);
                std::string description = "The file “";
                description += file.filename().string();
                description += "” is not UTF-8 text.";
                return Failure{std::move(description)};
            }
            return g_bytes_new_take(contents, length);
        },
        [this](std::variant<GBytes*, Failure> text) { read(std::move(text)); });
}

void ContentBlocker::read(std::variant<GBytes*, Failure> text) {
    if (const auto* failure = std::get_if<Failure>(&text)) {
        std::string message(compileMessage);
        message += failure->description;
        fail(std::move(message));
        return;
    }
    GBytes* bytes = std::get<GBytes*>(text);
    compileStart_ = executor_.now();
    webkit_user_content_filter_store_save(
        store_.get(), identifier_.c_str(), bytes, cancellable_.get(),
        [](GObject* store, GAsyncResult* result, gpointer data) {
            GError* raw = nullptr;
            WebKitUserContentFilter* filter =
                webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &raw);
            GErrorPtr error(raw);
            if (auto* self = blockerFromToken(data)) {
                self->compiled(filter, error.get());
            }
            if (filter) webkit_user_content_filter_unref(filter);
        },
        new BlockerToken(alive_));
    g_bytes_unref(bytes);
}

void ContentBlocker::compiled(WebKitUserContentFilter* filter, GError* error) {
    if (!filter) {
        std::string message(compileMessage);
        message += blockerErrorText(error);
        fail(std::move(message));
        return;
    }
    const double seconds = std::chrono::duration<double>(executor_.now() - compileStart_).count();
    char line[64];
    std::snprintf(line, sizeof line, "compiled blocking rules in %.*f s", 1, seconds);
    Log::browser().notice(line);
    adopt(filter);

    webkit_user_content_filter_store_fetch_identifiers(
        store_.get(), cancellable_.get(),
        [](GObject* store, GAsyncResult* result, gpointer data) {
            gchar** names =
                webkit_user_content_filter_store_fetch_identifiers_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result);
            std::vector<std::string> identifiers;
            for (gchar** name = names; name && *name; ++name) identifiers.emplace_back(*name);
            g_strfreev(names);
            if (auto* self = blockerFromToken(data)) self->prune(std::move(identifiers));
        },
        new BlockerToken(alive_));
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
            if (auto alive = removal->blocker.lock()) (*alive)->prune(std::move(removal->rest));
        },
        new Removal{alive_, std::move(identifiers)});
}

void ContentBlocker::adopt(WebKitUserContentFilter* filter) {
    if (filter_) webkit_user_content_filter_unref(filter_);
    filter_ = webkit_user_content_filter_ref(filter);
    isReady_.set(true);
    lastError_.set(std::nullopt);
    auto served = std::move(waiting_);
    waiting_.clear();
    for (auto* view : served) {
        if (apply(view, true) && webkit_web_view_get_uri(view)) webkit_web_view_reload(view);
    }
}

void ContentBlocker::fail(std::string message) {
    Log::browser().error(message);
    lastError_.set(std::move(message));
    isReady_.set(false);
    auto dropped = std::move(waiting_);
    waiting_.clear();
    for (auto* view : dropped) unwatchIfIdle(view);
}

bool ContentBlocker::apply(WebKitWebView* view, bool enabled) {
    const bool wanted = enabled && filter_;
    const auto waiting = std::find(waiting_.begin(), waiting_.end(), view);
    if (enabled && !filter_) {
        if (waiting == waiting_.end()) {
            watch(view);
            waiting_.push_back(view);
        }
    } else if (waiting != waiting_.end()) {
        waiting_.erase(waiting);
    }

    const auto record = applied_.find(view);
    if ((record != applied_.end() && record->second == wanted) || (record == applied_.end() && !wanted)) {
        unwatchIfIdle(view);
        return false;
    }
    // The view's own manager: a page never shares it, so this touches no other page.
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    if (wanted) {
        webkit_user_content_manager_add_filter(manager, filter_);
    } else {
        webkit_user_content_manager_remove_all_filters(manager);
    }
    watch(view);
    applied_[view] = wanted;
    return true;
}

void ContentBlocker::watch(WebKitWebView* view) {
    if (std::find(watched_.begin(), watched_.end(), view) != watched_.end()) return;
    g_object_weak_ref(G_OBJECT(view), viewGone, this);
    watched_.push_back(view);
}

void ContentBlocker::unwatchIfIdle(WebKitWebView* view) {
    if (applied_.contains(view) || std::find(waiting_.begin(), waiting_.end(), view) != waiting_.end()) return;
    const auto found = std::find(watched_.begin(), watched_.end(), view);
    if (found == watched_.end()) return;
    g_object_weak_unref(G_OBJECT(view), viewGone, this);
    watched_.erase(found);
}

void ContentBlocker::viewGone(gpointer data, GObject* object) {
    auto* self = static_cast<ContentBlocker*>(data);
    auto* view = reinterpret_cast<WebKitWebView*>(object);
    std::erase(self->waiting_, view);
    self->applied_.erase(view);
    std::erase(self->watched_, view);
}

} // namespace vellquin
