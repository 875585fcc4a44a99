// The content blocker with WebKit's real store and web views against a
// loopback server: compiling once, adopting from the store, pruning, the
// waiting views and the loads they hold, the rule file's kept digest, and
// blocking itself.
#include "Features/Browser/ContentBlocker.hpp"
#include "Blocking/ContentBlockerRules.hpp"

#include "Blocking/FilterListConverter.hpp"
#include "BrowserTesting.hpp"
#include "Platform/Log.hpp"
#include "Platform/MainLoopExecutor.hpp"
#include "Support/Log.hpp"
#include "app/Features/Icons/LoopbackServer.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "support/RefusingFolder.hpp"
#include "support/ManualExecutor.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>

using namespace vellquin;
using vellquin::testing::iterateUntil;
using vellquin::testing::waitLimit;
using vellquin::testing::LoopbackServer;

namespace {

namespace fs = std::filesystem;

void writeBlockerFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A rule file from filter lines, through the build's own converter.
std::string rulesFromFilters(const std::string& filters) {
    FilterListConverter converter;
    converter.add(filters);
    return converter.rules().dump();
}

// Log lines of the browser channel.
class BlockerLog {
public:
    BlockerLog() {
        Log::setSink([this](const Log::Line& line) {
            if (line.category != "browser") return;
            std::lock_guard lock(mutex_);
            lines_.push_back(line.message);
        });
    }
    ~BlockerLog() { Log::setSink(nullptr); }
    bool has(std::string_view start) {
        std::lock_guard lock(mutex_);
        return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& line) { return line.starts_with(start); });
    }
    // The first line that starts so, or an empty one.
    std::string line(std::string_view start) {
        std::lock_guard lock(mutex_);
        for (const std::string& line : lines_) {
            if (line.starts_with(start)) return line;
        }
        return {};
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class ContentBlockerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_setenv("GDK_BACKEND", "x11", TRUE);
        g_setenv("GTK_A11Y", "none", TRUE);
        const char* temporary = g_getenv("TMPDIR");
        std::string made = std::string(temporary && *temporary ? temporary : "/tmp") + "/vellquin-blocker-XXXXXX";
        if (::mkdtemp(made.data()) == nullptr) throw std::runtime_error("no folder for the suite");
        suiteRoot() = made;
        // Nothing of the engine's lands in the person's own folders, nor in
        // the temporary folder others share: a compile in this process
        // writes its temporaries there and leaves one when the store refuses
        // the list. GLib and WebKit read these once per process, so they hold
        // for the suite.
        fs::create_directories(suiteRoot() / "tmp");
        g_setenv("TMPDIR", (suiteRoot() / "tmp").c_str(), TRUE);
        g_setenv("HOME", suiteRoot().c_str(), TRUE);
        g_setenv("XDG_CACHE_HOME", (suiteRoot() / "cache").c_str(), TRUE);
        g_setenv("XDG_DATA_HOME", (suiteRoot() / "data").c_str(), TRUE);
        gtk_init();
    }

    static void TearDownTestSuite() {
        std::error_code error;
        fs::remove_all(suiteRoot(), error);
    }

    static fs::path& suiteRoot() {
        static fs::path root;
        return root;
    }

    void SetUp() override {
        root_ = suiteRoot() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(root_);
        session_ = webkit_network_session_new_ephemeral();
    }

    void TearDown() override {
        for (auto* view : views_) g_object_unref(view);
        g_object_unref(session_);
    }

    fs::path storeFolder() const { return root_ / "ContentFilters"; }
    fs::path dataFolder() const { return root_ / "share"; }

    std::unique_ptr<ContentBlocker> blocker(std::optional<std::string> bundleID = std::nullopt) {
        WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(storeFolder().c_str());
        auto made = std::make_unique<ContentBlocker>(store, dataFolder(), std::move(bundleID), executor_);
        g_object_unref(store);
        return made;
    }

    // A web view with a user-content manager of its own, as every page has.
    WebKitWebView* view() {
        WebKitUserContentManager* manager = webkit_user_content_manager_new();
        auto* made = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session_,
                                                  "user-content-manager", manager, nullptr));
        g_object_ref_sink(made);
        g_object_unref(manager);
        views_.push_back(made);
        return made;
    }

    static bool loadAndWait(WebKitWebView* view, const std::string& url) {
        bool finished = false;
        const gulong handler = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                                                    if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                                                }),
                                                &finished);
        webkit_web_view_load_uri(view, url.c_str());
        const bool loaded = iterateUntil([&] { return finished; }, std::chrono::seconds(30));
        g_signal_handler_disconnect(view, handler);
        return loaded;
    }

    std::set<std::string> storedIdentifiers() {
        WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(storeFolder().c_str());
        std::set<std::string> names;
        bool done = false;
        struct Answer {
            std::set<std::string>* names;
            bool* done;
        } answer{&names, &done};
        webkit_user_content_filter_store_fetch_identifiers(
            store, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* answer = static_cast<Answer*>(data);
                gchar** found = webkit_user_content_filter_store_fetch_identifiers_finish(
                    WEBKIT_USER_CONTENT_FILTER_STORE(source), result);
                for (gchar** name = found; name && *name; ++name) answer->names->insert(*name);
                g_strfreev(found);
                *answer->done = true;
            },
            &answer);
        EXPECT_TRUE(iterateUntil([&] { return done; }));
        g_object_unref(store);
        return names;
    }

    void storeList(const std::string& identifier) {
        WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(storeFolder().c_str());
        const std::string rules = rulesFromFilters("/stored.gif\n");
        GBytes* bytes = g_bytes_new(rules.data(), rules.size());
        bool done = false;
        webkit_user_content_filter_store_save(
            store, identifier.c_str(), bytes, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
                    WEBKIT_USER_CONTENT_FILTER_STORE(source), result, nullptr);
                EXPECT_NE(filter, nullptr);
                if (filter) webkit_user_content_filter_unref(filter);
                *static_cast<bool*>(data) = true;
            },
            &done);
        EXPECT_TRUE(iterateUntil([&] { return done; }));
        g_bytes_unref(bytes);
        g_object_unref(store);
    }

    static bool prepared(ContentBlocker& blocker) {
        blocker.prepare();
        return iterateUntil([&] { return *blocker.isReady() || blocker.lastError()->has_value(); },
                            std::chrono::seconds(30));
    }

    fs::path root_;
    MainLoopExecutor executor_;
    WebKitNetworkSession* session_ = nullptr;
    std::vector<WebKitWebView*> views_;
};

const std::string blockerPage = R"(<html><body><img src="/ad.png"><img src="/ok.png"></body></html>)";

bool serverAsked(const LoopbackServer& server, const std::string& path) {
    return std::count(server.requests().begin(), server.requests().end(), path) > 0;
}

} // namespace

TEST_F(ContentBlockerTest, BlocksALoadTheServerNeverSeesAndHonoursADomainException) {
    writeBlockerFile(dataFolder() / "AdBlock" / "adblock-rules.json", rulesFromFilters("/ad.png\n@@/ad.png$domain=localhost\n"));
    auto blocking = blocker("com.tessaloven.Vellquin");
    ASSERT_TRUE(prepared(*blocking));
    ASSERT_TRUE(*blocking->isReady()) << blocking->lastError()->value_or("");

    LoopbackServer server;
    server.answer("/page.html", {200, "text/html", blockerPage});
    server.answer("/ok.png", {200, "image/png", "x"});
    server.answer("/ad.png", {200, "image/png", "x"});
    WebKitWebView* web = view();
    EXPECT_TRUE(blocking->apply(web, true));

    ASSERT_TRUE(loadAndWait(web, server.url("/page.html")));
    ASSERT_TRUE(iterateUntil([&] { return serverAsked(server, "/ok.png"); }));
    EXPECT_FALSE(serverAsked(server, "/ad.png"));

    // The exception's site: the same blockerPage on "localhost" loads the picture.
    std::string local = server.url("/page.html");
    local.replace(local.find("127.0.0.1"), 9, "localhost");
    ASSERT_TRUE(loadAndWait(web, local));
    EXPECT_TRUE(iterateUntil([&] { return serverAsked(server, "/ad.png"); }));
}

TEST_F(ContentBlockerTest, CompilesOnceAndPrunesOnlyOlderListsOfItsOwnPrefix) {
    const fs::path file = dataFolder() / "adblock-rules.json";  // at the top of the data folder
    writeBlockerFile(file, rulesFromFilters("/first.gif\n"));
    const auto firstDigest = std::get<std::string>(ContentBlocker::digest(file));
    const auto first = ContentBlocker::identifier(firstDigest, std::nullopt);
    EXPECT_EQ(first, "Vellquin.adblock." + firstDigest.substr(0, 16));
    {
        BlockerLog log;
        auto compiling = blocker();
        ASSERT_TRUE(prepared(*compiling));
        EXPECT_TRUE(*compiling->isReady());
        EXPECT_TRUE(log.has("compiled blocking rules in "));
    }
    {
        BlockerLog log;
        auto adopting = blocker();
        ASSERT_TRUE(prepared(*adopting));
        EXPECT_TRUE(*adopting->isReady());
        EXPECT_FALSE(log.has("compiled blocking rules in "));
    }

    storeList("Vellquin.adblock.0000000000000000");
    storeList("com.example.adblock.0123456789abcdef");
    storeList("Vellquin.other");
    writeBlockerFile(file, rulesFromFilters("/second.gif\n"));
    const auto second = ContentBlocker::identifier(std::get<std::string>(ContentBlocker::digest(file)), std::nullopt);
    ASSERT_NE(second, first);
    BlockerLog log;
    auto changed = blocker();
    ASSERT_TRUE(prepared(*changed));
    EXPECT_TRUE(log.has("compiled blocking rules in "));
    const std::set<std::string> expected = {second, "com.example.adblock.0123456789abcdef", "Vellquin.other"};
    std::set<std::string> stored;
    EXPECT_TRUE(iterateUntil([&] { return (stored = storedIdentifiers()) == expected; }));
    EXPECT_EQ(stored, expected);
}

TEST_F(ContentBlockerTest, CompilesAgainOverAStoredListThatWasCutShort) {
    writeBlockerFile(dataFolder() / "AdBlock" / "adblock-rules.json", rulesFromFilters("/ad.png\n/banner.gif\n"));
    {
        auto compiling = blocker();
        ASSERT_TRUE(prepared(*compiling));
        ASSERT_TRUE(*compiling->isReady());
    }
    // What a run killed while the file was written into place would leave.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(storeFolder())) {
        if (entry.path().filename().string().starts_with(CompiledRulesCache::listPrefix)) files.push_back(entry.path());
    }
    ASSERT_EQ(files.size(), 1u);
    const auto whole = fs::file_size(files[0]);
    fs::resize_file(files[0], whole / 2);

    BlockerLog log;
    auto again = blocker();
    ASSERT_TRUE(prepared(*again));
    EXPECT_TRUE(*again->isReady()) << again->lastError()->value_or("");
    EXPECT_TRUE(log.has("compiled blocking rules in "));
    EXPECT_EQ(fs::file_size(files[0]), whole);
}

TEST_F(ContentBlockerTest, ServesWaitingViewsAndReloadsThoseWithAnAddress) {
    writeBlockerFile(dataFolder() / "AdBlock" / "adblock-rules.json", rulesFromFilters("/ad.png\n"));
    LoopbackServer server;
    server.answer("/page.html", {200, "text/html", blockerPage});
    server.answer("/ok.png", {200, "image/png", "x"});
    server.answer("/ad.png", {200, "image/png", "x"});

    WebKitWebView* shown = view();
    ASSERT_TRUE(loadAndWait(shown, server.url("/page.html")));
    ASSERT_TRUE(iterateUntil([&] { return serverAsked(server, "/ad.png"); }));
    WebKitWebView* blank = view();
    WebKitWebView* changedItsMind = view();

    auto blocking = blocker();
    EXPECT_FALSE(blocking->apply(shown, true));
    EXPECT_FALSE(blocking->apply(blank, true));
    EXPECT_FALSE(blocking->apply(changedItsMind, true));
    EXPECT_FALSE(blocking->apply(changedItsMind, false));
    {
        // A view destroyed while it waits is simply gone.
        WebKitWebView* gone = view();
        EXPECT_FALSE(blocking->apply(gone, true));
        views_.pop_back();
        g_object_unref(gone);
    }

    ASSERT_TRUE(prepared(*blocking));
    ASSERT_TRUE(*blocking->isReady());
    ASSERT_TRUE(iterateUntil([&] {
        return std::count(server.requests().begin(), server.requests().end(), "/page.html") == 2 &&
               std::count(server.requests().begin(), server.requests().end(), "/ok.png") == 2;
    }));
    EXPECT_EQ(std::count(server.requests().begin(), server.requests().end(), "/ad.png"), 1);
    EXPECT_EQ(webkit_web_view_get_uri(blank), nullptr);

    // Served views hold the list already; the one that changed its mind does not.
    EXPECT_FALSE(blocking->apply(shown, true));
    EXPECT_FALSE(blocking->apply(blank, true));
    EXPECT_TRUE(blocking->apply(changedItsMind, true));

    struct Step {
        bool enabled;
        bool changed;
    };
    const Step steps[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.enabled ? "on" : "off");
        EXPECT_EQ(blocking->apply(blank, step.enabled), step.changed);
    }
    // Never given the list: turning it off records nothing and changes nothing.
    EXPECT_FALSE(blocking->apply(view(), false));
}

// A page that asks before the rules are in hand waits for them, stored or
// compiled now: its load is made once, with them; without them once the
// rules have failed or the page no longer wants them. No load is made
// without rules the page wants.
TEST_F(ContentBlockerTest, HoldsAWaitingViewsLoadUntilItsRulesAreInHand) {
    struct Row {
        const char* name;
        std::string filters;  // a filter line, or the rule file's bytes
        bool stored;          // compiled by an earlier run
        bool changesItsMind;
        bool adAsked;
    };
    const Row rows[] = {
        {"a stored list is found", "/ad.png", true, false, false},
        {"the rules are compiled", "/ad.png", false, false, false},
        {"the rules fail", "[\xff]", false, false, true},
        {"the page stops wanting them", "/ad.png", true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackServer server;
        server.answer("/page.html", {200, "text/html", blockerPage});
        server.answer("/ok.png", {200, "image/png", "x"});
        server.answer("/ad.png", {200, "image/png", "x"});
        std::error_code error;
        fs::remove_all(dataFolder(), error);
        fs::remove_all(storeFolder(), error);
        const bool hasRules = row.filters.starts_with("/");
        writeBlockerFile(dataFolder() / "AdBlock" / "adblock-rules.json",
                         hasRules ? rulesFromFilters(row.filters + "\n") : row.filters);
        if (row.stored) {
            auto earlier = blocker();
            ASSERT_TRUE(prepared(*earlier));
            ASSERT_TRUE(*earlier->isReady());
        }
        auto blocking = blocker();
        WebKitWebView* web = view();
        EXPECT_FALSE(blocking->apply(web, true));
        EXPECT_FALSE(blocking->holdLoad(web, server.url("/page.html"))) << "no rules on their way";
        blocking->prepare();
        ASSERT_TRUE(blocking->holdLoad(web, server.url("/page.html")));
        EXPECT_EQ(webkit_web_view_get_uri(web), nullptr);
        if (row.changesItsMind) {
            EXPECT_FALSE(blocking->apply(web, false));
            EXPECT_NE(webkit_web_view_get_uri(web), nullptr) << "its load is made at once";
        }
        // The load stays held until the rules are in hand or have failed.
        bool loadedEarly = false;
        ASSERT_TRUE(iterateUntil(
            [&] {
                const bool settled = *blocking->isReady() || blocking->lastError()->has_value();
                if (!settled && !row.changesItsMind && webkit_web_view_get_uri(web)) loadedEarly = true;
                return settled;
            },
            std::chrono::seconds(30)));
        EXPECT_FALSE(loadedEarly) << "the page loaded before its rules were in hand";
        EXPECT_EQ(*blocking->isReady(), hasRules);
        const auto count = [&](const char* path) {
            return std::count(server.requests().begin(), server.requests().end(), path);
        };
        ASSERT_TRUE(iterateUntil([&] { return count("/ok.png") == 1; }));
        if (row.adAsked) {
            EXPECT_TRUE(iterateUntil([&] { return serverAsked(server, "/ad.png"); }));
        }
        EXPECT_EQ(count("/page.html"), 1);
        EXPECT_EQ(count("/ad.png"), row.adAsked ? 1 : 0) << "a load under the rules never asks for it";

        // Once it no longer waits, nothing is held.
        EXPECT_FALSE(blocking->holdLoad(web, server.url("/page.html")));
    }
}

// The digest is kept once the store holds its list, never before: a compile
// cut short by a quit leaves nothing that tells the next start its list is
// there, so that start compiles at once.
TEST_F(ContentBlockerTest, KeepsTheDigestOnlyOnceItsListIsStored) {
    writeBlockerFile(dataFolder() / "AdBlock" / "adblock-rules.json", rulesFromFilters("/ad.png\n"));
    const auto needsCompiling = [&] {
        return ContentBlockerRules::needsCompiling(storeFolder(), dataFolder(), ContentBlockerRules::bundleID);
    };
    ASSERT_TRUE(needsCompiling());
    auto blocking = blocker(ContentBlockerRules::bundleID);
    blocking->prepare();
    bool claimedEarly = false;
    ASSERT_TRUE(iterateUntil(
        [&] {
            const bool settled = *blocking->isReady() || blocking->lastError()->has_value();
            if (!settled && !needsCompiling()) claimedEarly = true;
            return settled;
        },
        std::chrono::seconds(30)));
    ASSERT_TRUE(*blocking->isReady()) << blocking->lastError()->value_or("");
    EXPECT_FALSE(claimedEarly) << "the digest was kept before its list";
    EXPECT_FALSE(needsCompiling());

    // A list the store holds from an earlier run but no digest for it: the
    // rules are hashed, the list found, and the digest kept then.
    fs::remove(storeFolder() / CompiledRulesCache::digestFileName);
    ASSERT_TRUE(needsCompiling());
    BlockerLog log;
    auto adopting = blocker(ContentBlockerRules::bundleID);
    ASSERT_TRUE(prepared(*adopting));
    ASSERT_TRUE(*adopting->isReady());
    EXPECT_FALSE(log.has("compiled blocking rules in "));
    EXPECT_FALSE(needsCompiling());
}

// A start with the same rule file takes its digest from the cache and reads
// nothing: a list kept under that digest is adopted as it is. A digest the
// store has no list for has the file read and hashed after all.
TEST_F(ContentBlockerTest, TakesTheKeptDigestOfAnUnchangedRuleFile) {
    const fs::path file = dataFolder() / "AdBlock" / "adblock-rules.json";
    writeBlockerFile(file, rulesFromFilters("/ad.png\n"));
    const std::string digest = std::get<std::string>(ContentBlocker::digest(file));
    CompiledRulesCache cache(storeFolder(), {}, Log::browser());
    {
        auto compiling = blocker();
        ASSERT_TRUE(prepared(*compiling));
        ASSERT_TRUE(*compiling->isReady());
    }
    const auto stamp = CompiledRulesCache::FileStamp::of(file);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(cache.rememberedDigest(*stamp), digest);

    struct Row {
        const char* name;
        std::string keptDigest;
        const char* blocked;
        const char* loaded;
    };
    // storeList() keeps a list that blocks /stored.gif.
    const std::string other = std::string(16, 'e') + digest.substr(16);
    storeList(ContentBlocker::identifier(other, std::nullopt));
    const Row rows[] = {
        {"a digest with a list", other, "/stored.gif", "/ad.png"},
        {"a digest with no list", std::string(64, 'f'), "/ad.png", "/stored.gif"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackServer server;
        server.answer("/page.html",
                      {200, "text/html", R"(<html><body><img src="/stored.gif"><img src="/ad.png"></body></html>)"});
        server.answer("/stored.gif", {200, "image/gif", "x"});
        server.answer("/ad.png", {200, "image/png", "x"});
        cache.rememberDigest(*stamp, row.keptDigest);
        BlockerLog log;
        auto adopting = blocker();
        ASSERT_TRUE(prepared(*adopting));
        ASSERT_TRUE(*adopting->isReady()) << adopting->lastError()->value_or("");
        EXPECT_FALSE(log.has("compiled blocking rules in "));
        WebKitWebView* web = view();
        EXPECT_TRUE(adopting->apply(web, true));
        ASSERT_TRUE(loadAndWait(web, server.url("/page.html")));
        ASSERT_TRUE(iterateUntil([&] { return serverAsked(server, row.loaded); }));
        EXPECT_FALSE(serverAsked(server, row.blocked));
    }
    EXPECT_EQ(cache.rememberedDigest(*stamp), digest) << "hashing again keeps the true digest";
}

TEST_F(ContentBlockerTest, ReportsEachFailureOnceWithoutAskingAgain) {
    struct Row {
        const char* name;
        std::optional<std::string> rules;
        std::string error;
    };
    const Row rows[] = {
        {"no rule file", std::nullopt, std::string(ContentBlocker::missingMessage)},
        {"not UTF-8", std::string("[\xff]"),
         std::string(ContentBlocker::compileMessage) + "The file “adblock-rules.json” is not UTF-8 text."},
        {"rejected by WebKit", std::string(R"([{"trigger":{},"action":{"type":"block"}}])"),
         std::string(ContentBlocker::compileMessage)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code error;
        fs::remove_all(dataFolder(), error);
        if (row.rules) writeBlockerFile(dataFolder() / "AdBlock" / "adblock-rules.json", *row.rules);
        BlockerLog log;
        auto failing = blocker();
        ASSERT_TRUE(prepared(*failing));
        EXPECT_FALSE(*failing->isReady());
        ASSERT_TRUE(failing->lastError()->has_value());
        EXPECT_TRUE(failing->lastError()->value().starts_with(row.error)) << failing->lastError()->value();
        EXPECT_TRUE(log.has(row.error));

        // A second prepare() does nothing, also after a failure.
        writeBlockerFile(dataFolder() / "AdBlock" / "adblock-rules.json", rulesFromFilters("/ad.png\n"));
        failing->prepare();
        EXPECT_TRUE(storedIdentifiers().empty());
        EXPECT_FALSE(*failing->isReady());
    }
}

// The store opens a compiled list with a blocking open: a named pipe there
// would leave blocking off for the run without a word, and a folder there
// cost a full compilation on every start that could never be kept.
TEST_F(ContentBlockerTest, SetsAsideWhatIsNotAListInItsPlaceAndRemovesStaleTemporaries) {
    const fs::path file = dataFolder() / "AdBlock" / "adblock-rules.json";
    writeBlockerFile(file, rulesFromFilters("/ad.png\n"));
    const std::string name = ContentBlocker::identifier(std::get<std::string>(ContentBlocker::digest(file)), std::nullopt);
    const fs::path list = storeFolder() / ("ContentRuleList-" + name);
    const fs::path aside = storeFolder() / ("SetAside-ContentRuleList-" + name);
    struct Row {
        const char* name;
        std::function<void()> make;
        const char* logged;
    };
    const Row rows[] = {
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0); }, "is a named pipe"},
        {"a folder", [&] { fs::create_directory(list); }, "is a folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code error;
        fs::remove_all(storeFolder(), error);
        fs::create_directories(storeFolder());
        row.make();
        // Left by a run killed while it wrote; older than this process.
        const fs::path stale = storeFolder() / ("ContentRuleList-" + name + ".tmp");
        writeBlockerFile(stale, "half a list");
        fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));

        BlockerLog log;
        auto blocking = blocker();
        ASSERT_TRUE(prepared(*blocking));
        EXPECT_TRUE(*blocking->isReady()) << blocking->lastError()->value_or("");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(list)));
        EXPECT_TRUE(fs::exists(fs::symlink_status(aside)));
        EXPECT_TRUE(log.has("the compiled blocking rules " + list.string() + " " + row.logged));
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_TRUE(log.has("removed the stale temporary file " + stale.string()));
    }
}

TEST_F(ContentBlockerTest, RulesThatFailedToCompileAreNotCompiledAgainUntilTheyChange) {
    const fs::path file = dataFolder() / "AdBlock" / "adblock-rules.json";
    const fs::path record = storeFolder() / "compile-failed.json";
    writeBlockerFile(file, R"([{"trigger":{},"action":{"type":"block"}}])");
    std::string firstError;
    {
        BlockerLog log;
        auto failing = blocker();
        ASSERT_TRUE(prepared(*failing));
        ASSERT_TRUE(failing->lastError()->has_value());
        firstError = failing->lastError()->value();
        EXPECT_TRUE(firstError.starts_with(ContentBlocker::compileMessage)) << firstError;
        EXPECT_FALSE(log.has("the blocking rules are not compiled again"));
    }
    // The record is written off the main thread, and on disk once its
    // blocker has gone: the write is finished, never dropped.
    ASSERT_TRUE(fs::exists(record));
    {
        BlockerLog log;
        auto again = blocker();
        ASSERT_TRUE(prepared(*again));
        EXPECT_FALSE(*again->isReady());
        EXPECT_EQ(again->lastError()->value_or(""), firstError + std::string(ContentBlocker::notRetriedNote));
        EXPECT_TRUE(log.has("the blocking rules are not compiled again"));
    }
    writeBlockerFile(file, rulesFromFilters("/ad.png\n"));
    BlockerLog log;
    auto changed = blocker();
    ASSERT_TRUE(prepared(*changed));
    EXPECT_TRUE(*changed->isReady()) << changed->lastError()->value_or("");
    EXPECT_TRUE(log.has("compiled blocking rules in "));
    EXPECT_FALSE(fs::exists(record));
}

// A stand-in for the program that compiles: a shell script (which reads
// the rules first, as the program does).
static fs::path script(const fs::path& folder, const std::string& name, const std::string& body) {
    const fs::path path = folder / name;
    writeBlockerFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// The engine parses a whole list on the thread that asks it to compile:
// the program's own child does it, so the main loop never holds for it. A
// child that cannot compile leaves it to this process, never to nobody.
TEST_F(ContentBlockerTest, CompilesInAChildOfTheProgramAndHereWhenTheChildCannot) {
    struct Row {
        const char* name;
        fs::path program;
        const char* logged;
    };
    const Row rows[] = {
        {"the program", VELLQUIN_APP_PATH, "compiling the blocking rules in process "},
        {"no such program", root_ / "absent", "the blocking rules' compiler did not start ("},
        {"one that ends without a word", script(root_, "silent", "cat >/dev/null; exit 1"),
         "the blocking rules' compiler failed (ended with status 1): compiling them here"},
        {"one that cannot run", script(root_, "unable", "cat >/dev/null; echo 'cannot load the browser' >&2; exit 2"),
         "the blocking rules' compiler failed (cannot load the browser): compiling them here"},
        {"one ended by a signal", script(root_, "killed", "cat >/dev/null; kill -KILL $$"),
         "the blocking rules' compiler failed (ended by signal 9): compiling them here"},
        {"one that says it compiled but did not", script(root_, "liar", "cat >/dev/null; exit 0"),
         "the list the blocking rules' compiler wrote does not load: compiling them here"},
    };
    writeBlockerFile(dataFolder() / "AdBlock" / "adblock-rules.json", rulesFromFilters("/ad.png\n"));
    const std::string identifier = ContentBlocker::identifier(
        std::get<std::string>(ContentBlocker::digest(dataFolder() / "AdBlock" / "adblock-rules.json")), std::nullopt);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code error;
        fs::remove_all(storeFolder(), error);
        BlockerLog log;
        auto blocking = blocker();
        blocking->compileApart(row.program);
        ASSERT_TRUE(prepared(*blocking));
        ASSERT_TRUE(*blocking->isReady()) << blocking->lastError()->value_or("");
        EXPECT_TRUE(log.has(row.logged));
        EXPECT_TRUE(log.has("compiled blocking rules in "));
        EXPECT_EQ(storedIdentifiers(), std::set<std::string>{identifier});
    }

    // What the child compiled blocks.
    fs::remove_all(storeFolder());
    auto blocking = blocker();
    blocking->compileApart(VELLQUIN_APP_PATH);
    LoopbackServer server;
    server.answer("/page.html", {200, "text/html", blockerPage});
    server.answer("/ok.png", {200, "image/png", "x"});
    server.answer("/ad.png", {200, "image/png", "x"});
    WebKitWebView* web = view();
    blocking->apply(web, true);
    blocking->prepare();
    ASSERT_TRUE(iterateUntil([&] { return *blocking->isReady(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(loadAndWait(web, server.url("/page.html")));
    ASSERT_TRUE(iterateUntil([&] { return serverAsked(server, "/ok.png"); }));
    EXPECT_FALSE(serverAsked(server, "/ad.png"));
}

// The engine's refusal in the child is the failure it is here: the same
// sentence, remembered the same way.
TEST_F(ContentBlockerTest, RulesTheEngineRefusesInTheChildFailAsTheyDoHere) {
    writeBlockerFile(dataFolder() / "AdBlock" / "adblock-rules.json", R"([{"trigger":{},"action":{"type":"block"}}])");
    std::string here;
    {
        auto failing = blocker();
        ASSERT_TRUE(prepared(*failing));
        here = failing->lastError()->value_or("");
    }
    ASSERT_TRUE(here.starts_with(ContentBlocker::compileMessage)) << here;
    fs::remove_all(storeFolder());
    {
        auto failing = blocker();
        failing->compileApart(VELLQUIN_APP_PATH);
        ASSERT_TRUE(prepared(*failing));
        EXPECT_FALSE(*failing->isReady());
        EXPECT_EQ(failing->lastError()->value_or(""), here);
    }
    EXPECT_TRUE(fs::exists(storeFolder() / "compile-failed.json"));
}

// Whether the process runs (an ended child the system has not yet reaped
// counts as ended).
static bool running(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("State:")) return line.find('Z') == std::string::npos;
    }
    return false;
}

// A quit in the middle of a compile ends the child with the blocker.
TEST_F(ContentBlockerTest, ItsCompilingChildEndsWithIt) {
    writeBlockerFile(dataFolder() / "AdBlock" / "adblock-rules.json", rulesFromFilters("/ad.png\n"));
    const fs::path endless = script(root_, "endless", "exec tail -f /dev/null");
    BlockerLog log;
    auto blocking = blocker();
    blocking->compileApart(endless);
    blocking->prepare();
    const std::string started = "compiling the blocking rules in process ";
    ASSERT_TRUE(iterateUntil([&] { return log.has(started); }, std::chrono::seconds(30)));
    const std::string pid = log.line(started).substr(started.size());
    ASSERT_TRUE(running(pid));
    EXPECT_FALSE(*blocking->isReady());
    blocking.reset();
    EXPECT_TRUE(iterateUntil([&] { return !running(pid); }, waitLimit));
}

// The state letter of a process (R, S, T…), or none once it has gone.
static char processState(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/stat");
    std::string line;
    std::getline(status, line);
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '\0' : line[close + 2];
}

// A compiler stopped (SIGSTOP) holds every page that waits for its rules:
// once it has done no work for the watch's limit it is ended, the pages
// load as after a failed compile, and the person is told why. Nothing is
// remembered against the rules: the next start compiles them.
TEST_F(ContentBlockerTest, AStoppedCompilerIsEndedAndThePagesLoadWithoutItsRules) {
    const fs::path file = dataFolder() / "AdBlock" / "adblock-rules.json";
    writeBlockerFile(file, rulesFromFilters("/ad.png\n"));
    LoopbackServer server;
    server.answer("/page.html", {200, "text/html", blockerPage});
    server.answer("/ok.png", {200, "image/png", "x"});
    server.answer("/ad.png", {200, "image/png", "x"});
    ManualExecutor clock;
    const auto turn = [&](const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        return iterateUntil(
            [&] {
                clock.runPending();
                return done();
            },
            limit);
    };
    BlockerLog log;
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(storeFolder().c_str());
    auto blocking = std::make_unique<ContentBlocker>(store, dataFolder(), std::nullopt, clock);
    g_object_unref(store);
    blocking->compileApart(script(root_, "stopping", "cat >/dev/null; kill -STOP $$"));
    WebKitWebView* web = view();
    blocking->prepare();
    blocking->apply(web, true);
    ASSERT_TRUE(blocking->holdLoad(web, server.url("/page.html")));
    const std::string started = "compiling the blocking rules in process ";
    ASSERT_TRUE(turn([&] { return log.has(started); }));
    const std::string pid = log.line(started).substr(started.size());
    ASSERT_TRUE(turn([&] { return processState(pid) == 'T'; }));
    EXPECT_TRUE(blocking->wait()->compiling);

    // A second short of the limit, it still waits, and says so.
    clock.advance(CompileWatch::stallLimit - CompileWatch::lookEvery);
    EXPECT_TRUE(blocking->holdsLoad(web));
    EXPECT_TRUE(blocking->wait()->quiet);
    EXPECT_EQ(blocking->wait()->seconds, 19);
    EXPECT_FALSE(serverAsked(server, "/page.html"));

    clock.advance(CompileWatch::lookEvery);
    const std::string why = std::string(ContentBlocker::compileMessage) +
                            CompileWatch::endedSentence(CompileWatch::Verdict::stalled) +
                            std::string(ContentBlocker::nextStartNote);
    EXPECT_EQ(blocking->lastError()->value_or(""), why);
    EXPECT_FALSE(*blocking->isReady());
    EXPECT_EQ(*blocking->wait(), ContentBlocking::Wait{});
    EXPECT_TRUE(turn([&] { return processState(pid) == '\0' || !running(pid); }));
    EXPECT_TRUE(turn([&] { return serverAsked(server, "/ad.png"); })) << "the page loads without the rules";
    EXPECT_FALSE(fs::exists(storeFolder() / CompiledRulesCache::failureFileName));
    EXPECT_FALSE(log.has("the blocking rules' compiler failed")) << "its end is not taken for a failure after it";
    blocking.reset();
    EXPECT_TRUE(ContentBlockerRules::needsCompiling(storeFolder(), dataFolder(), std::nullopt));

    // The next start compiles them.
    auto next = blocker();
    next->compileApart(VELLQUIN_APP_PATH);
    ASSERT_TRUE(prepared(*next));
    EXPECT_TRUE(*next->isReady()) << next->lastError()->value_or("");
}

// A store folder that takes no list (read-only, full, immutable) is named
// with the system's reason, in the process and in the child alike, and is
// not held against the rules: once it takes files they compile.
TEST_F(ContentBlockerTest, AFolderThatTakesNoListIsNamedWithItsReason) {
    using Kind = vellquin::testing::RefusingFolder::Kind;
    writeBlockerFile(dataFolder() / "AdBlock" / "adblock-rules.json", rulesFromFilters("/ad.png\n"));
    struct Row {
        const char* name;
        Kind kind;
        bool inChild;
    };
    const Row rows[] = {
        {"read-only, here", Kind::readOnly, false},  {"read-only, in the child", Kind::readOnly, true},
        {"full, here", Kind::full, false},           {"full, in the child", Kind::full, true},
        {"immutable, here", Kind::immutable, false}, {"immutable, in the child", Kind::immutable, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code error;
        fs::remove_all(storeFolder(), error);
        {
            vellquin::testing::RefusingFolder folder(storeFolder(), row.kind);
            if (!folder.made()) GTEST_SKIP() << "needs root: " << folder.why();
            auto refused = blocker();
            if (row.inChild) refused->compileApart(VELLQUIN_APP_PATH);
            ASSERT_TRUE(prepared(*refused));
            EXPECT_FALSE(*refused->isReady());
            std::string expected(ContentBlocker::storeMessage);
            expected.append("the folder “").append(storeFolder().string());
            expected.append("” cannot be written to (").append(folder.refusal()).append(").");
            expected.append(ContentBlocker::nextStartNote);
            EXPECT_EQ(refused->lastError()->value_or(""), expected);
        }
        EXPECT_FALSE(fs::exists(storeFolder() / CompiledRulesCache::failureFileName));
        auto freed = blocker();
        ASSERT_TRUE(prepared(*freed));
        EXPECT_TRUE(*freed->isReady()) << freed->lastError()->value_or("");
    }
}

// The names of this process's threads, as the system lists them.
static std::multiset<std::string> threadNames() {
    std::multiset<std::string> names;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        names.insert(name);
    }
    return names;
}

// No thread of the blocker's outlives it, even one reading a large rule
// file when it goes.
TEST_F(ContentBlockerTest, ItsWorkerEndsBeforeItGoes) {
    std::string large;
    while (large.size() < (16u << 20)) large += "[{\"trigger\":{\"url-filter\":\"ads\"},\"action\":{\"type\":\"block\"}}]\n";
    writeBlockerFile(dataFolder() / "AdBlock" / "adblock-rules.json", large);
    for (int round = 0; round < 3; ++round) {
        auto blocking = blocker();
        blocking->prepare();
        ASSERT_TRUE(iterateUntil([] { return threadNames().contains(ContentBlocker::workerName); },
                                 waitLimit));
        blocking.reset();
        EXPECT_FALSE(threadNames().contains(ContentBlocker::workerName));
    }
}

TEST(ContentBlockerDigest, HashesLargeFilesAndReportsUnreadableOnes) {
    char* made = g_dir_make_tmp("vellquin-digest-XXXXXX", nullptr);
    const fs::path root = made;
    g_free(made);
    // Two chunks and a part of a third.
    std::string text;
    for (int i = 0; text.size() < 2 * 1048576 + 4321; ++i) text += "||ads" + std::to_string(i) + ".example^\n";
    writeBlockerFile(root / "large.json", text);
    gchar* expected = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()),
                                                  text.size());
    EXPECT_EQ(std::get<std::string>(ContentBlocker::digest(root / "large.json")), expected);
    g_free(expected);
    writeBlockerFile(root / "abc", "abc");
    EXPECT_EQ(std::get<std::string>(ContentBlocker::digest(root / "abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_TRUE(std::holds_alternative<ContentBlocker::Failure>(ContentBlocker::digest(root / "missing")));
    // A named pipe is refused at once, not waited on.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    const auto pipe = ContentBlocker::digest(root / "pipe");
    ASSERT_TRUE(std::holds_alternative<ContentBlocker::Failure>(pipe));
    EXPECT_EQ(std::get<ContentBlocker::Failure>(pipe).description, "The file “pipe” is a named pipe, not a regular file.");
    fs::remove_all(root);
}

// A stored list damaged in its body takes down the web process of every page
// that holds it: the first such end sets it aside and compiles it again.
TEST_F(ContentBlockerTest, CompilesAgainOnceWhenAStoredListEndsAPagesProcessBeforeItsFirstRequest) {
    const fs::path file = dataFolder() / "AdBlock" / "adblock-rules.json";
    writeBlockerFile(file, rulesFromFilters("/ad.png\n/banner.gif\n"));
    const std::string name = ContentBlocker::identifier(std::get<std::string>(ContentBlocker::digest(file)), std::nullopt);
    const fs::path list = storeFolder() / ("ContentRuleList-" + name);
    const fs::path aside = storeFolder() / ("SetAside-ContentRuleList-" + name);
    {
        auto compiling = blocker();
        ASSERT_TRUE(prepared(*compiling));
        ASSERT_TRUE(*compiling->isReady());
    }
    const auto whole = fs::file_size(list);
    {
        std::fstream damage(list, std::ios::in | std::ios::out | std::ios::binary);
        damage.seekp(static_cast<std::streamoff>(whole / 4));
        damage << std::string(whole / 2, '\xff');
    }
    ASSERT_EQ(fs::file_size(list), whole);

    LoopbackServer server;
    server.answer("/page.html", {200, "text/html", blockerPage});
    server.answer("/ok.png", {200, "image/png", "x"});
    server.answer("/ad.png", {200, "image/png", "x"});
    BlockerLog log;
    auto blocking = blocker();
    ASSERT_TRUE(prepared(*blocking));
    ASSERT_TRUE(*blocking->isReady());
    EXPECT_FALSE(log.has("compiled blocking rules in "));

    WebKitWebView* page = view();
    ASSERT_TRUE(blocking->apply(page, true));
    bool ended = false;
    g_signal_connect(page, "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer flag) {
                         *static_cast<bool*>(flag) = true;
                     }),
                     &ended);
    webkit_web_view_load_uri(page, server.url("/page.html").c_str());
    ASSERT_TRUE(iterateUntil([&] { return ended; }, std::chrono::seconds(30)));
    ASSERT_TRUE(iterateUntil([&] { return log.has("compiled blocking rules in "); }, std::chrono::seconds(30)));
    EXPECT_TRUE(log.has("a page's web process ended before its first request with the stored blocking rules"));
    EXPECT_TRUE(fs::exists(aside));
    EXPECT_TRUE(fs::exists(list));
    EXPECT_TRUE(*blocking->isReady());

    // The page, given the new list, loads with the ad blocked.
    ASSERT_TRUE(loadAndWait(page, server.url("/page.html")));
    ASSERT_TRUE(iterateUntil([&] { return serverAsked(server, "/ok.png"); }));
    EXPECT_FALSE(serverAsked(server, "/ad.png"));
}

// A page holding a stored list that has made its requests has proved the
// list: its process ending later (killed, crashed) sets nothing aside and
// compiles nothing, so the page's notice comes at once.
TEST_F(ContentBlockerTest, AStoredListThatServedARequestIsKeptWhenAPagesProcessEndsLater) {
    const fs::path file = dataFolder() / "AdBlock" / "adblock-rules.json";
    writeBlockerFile(file, rulesFromFilters("/ad.png\n"));
    const std::string name = ContentBlocker::identifier(std::get<std::string>(ContentBlocker::digest(file)), std::nullopt);
    {
        auto compiling = blocker();
        ASSERT_TRUE(prepared(*compiling));
    }
    LoopbackServer server;
    server.answer("/page.html", {200, "text/html", blockerPage});
    server.answer("/ok.png", {200, "image/png", "x"});
    BlockerLog log;
    auto blocking = blocker();
    ASSERT_TRUE(prepared(*blocking));
    WebKitWebView* page = view();
    ASSERT_TRUE(blocking->apply(page, true));
    bool ended = false;
    g_signal_connect(page, "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer flag) {
                         *static_cast<bool*>(flag) = true;
                     }),
                     &ended);
    ASSERT_TRUE(loadAndWait(page, server.url("/page.html")));
    ASSERT_TRUE(iterateUntil([&] { return serverAsked(server, "/ok.png"); }));
    for (pid_t process : vellquin::testing::webProcesses()) kill(process, SIGKILL);
    // The blocker's handler was connected first, so it has run by now.
    ASSERT_TRUE(iterateUntil([&] { return ended; }, std::chrono::seconds(30)));
    EXPECT_FALSE(log.has("ended before its first request"));
    EXPECT_FALSE(fs::exists(storeFolder() / ("SetAside-ContentRuleList-" + name)));
    EXPECT_TRUE(*blocking->isReady());
}
