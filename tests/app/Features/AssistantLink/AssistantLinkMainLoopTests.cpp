// Heavy requests over the assistant socket while the real main loop runs:
// a line too large for its tool never reaches the tool, and every reading
// the tool service hands its worker is done while the main loop is free to
// run other work. How long the loop pauses meanwhile is measured in
// bench/bench_tool_link (BM_HeavyRequestLoopPause).
#include "Features/AssistantLink/AssistantLinkModule.hpp"

#include "Core/AppSettings.hpp"
#include "Platform/MainLoopExecutor.hpp"
#include "Storage/PreferencesFile.hpp"
#include "Tools/Protocol/RunningMark.hpp"

#include "kit/Storage/LibraryStoreFixture.hpp"
#include "support/AppProcess.hpp"
#include "support/MainLoopWait.hpp"

#include <glib.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>
#include <thread>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

using namespace std::chrono_literals;

class AssistantLinkMainLoopTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime) savedRuntime = runtime;
        std::filesystem::create_directory(folder / "run");
        ::chmod((folder / "run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);

        // A large bar: 20,000 links.
        std::vector<Shortcut> links;
        for (int i = 0; i < 20000; ++i) links.push_back(webShortcut("site" + std::to_string(i)));
        writeBars({{"Large", "library.json"}});
        write("library.json", Library(1, std::move(links)));
        store = LibraryStore::standard(directory(), loop);
        settings = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(folder / "settings.json", loop));
        settings->setAssistantsEnabled(true);
        link = AssistantLinkModule::make(loop, *settings, *store);
        link->toolService().installedApps = [] { return std::make_shared<const InstalledApps>(); };
        link->start();
    }
    void TearDown() override {
        link.reset();
        settings.reset();
        store.reset();
        if (savedRuntime) {
            ::setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        LibraryStoreTest::TearDown();
    }

    // One request line; its reply line, parsed.
    nlohmann::json ask(const std::string& line) {
        return nlohmann::json::parse(askTheApp(link->toolSocket()->path(), line), nullptr, false);
    }
    static std::string call(const std::string& tool, const std::string& arguments) {
        return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" +
               arguments + "}}";
    }
    static std::string text(const nlohmann::json& reply) {
        if (!reply.is_object() || !reply.contains("result")) return "(no result)";
        return reply["result"]["content"][0]["text"];
    }

    // Runs the main loop until `requests` is done on a thread of its own.
    // The requests' own replies are bounded (askTheApp), so the thread ends
    // even when the loop gave up on it.
    void whileTheLoopRuns(const std::function<void()>& requests) {
        std::atomic<bool> done{false};
        std::thread client([&] {
            requests();
            done = true;
            g_main_context_wakeup(nullptr);
        });
        EXPECT_TRUE(runUntil([&] { return done.load(); })) << "the requests were not answered";
        client.join();
    }

    // The readings the tool service hands its worker, each held there until
    // the main loop has run a task posted from it: one done on the main
    // thread would wait out the deadline and count as not free.
    struct Readings {
        std::atomic<int> handed{0};
        std::atomic<int> withTheLoopFree{0};
    };
    using HandOff = std::function<void(std::function<void()> work, std::function<void()> then)>;
    void watchReadings(const HandOff& handOn, Readings& readings) {
        link->toolService().offMain = [this, handOn, &readings](std::function<void()> work, std::function<void()> then) {
            ++readings.handed;
            handOn(
                [this, &readings, work = std::move(work)] {
                    auto turned = std::make_shared<std::promise<void>>();
                    std::future<void> ran = turned->get_future();
                    loop.post([turned] { turned->set_value(); });
                    if (ran.wait_for(waitLimit) == std::future_status::ready) ++readings.withTheLoopFree;
                    work();
                },
                std::move(then));
        };
    }

    std::optional<std::string> savedRuntime;
    MainLoopExecutor loop;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<AssistantLinkModule> link;
};

} // namespace

TEST_F(AssistantLinkMainLoopTest, HeavyRequestsNeverHoldTheMainLoop) {
    ASSERT_NE(link->toolSocket(), nullptr);
    ASSERT_TRUE(link->toolSocket()->isListening());
    // The first call builds what every call shares (the symbol catalogue).
    std::string warm;
    whileTheLoopRuns([&] { warm = text(ask(call("list_bars", "{}"))); });
    ASSERT_NE(warm.find("\"Large\""), std::string::npos) << warm;

    struct Row {
        const char* name;
        std::string line;
        // False: refused by its size, before anything reads it.
        bool reachesTheTool;
        std::function<void(const std::string&)> check;
    };
    const std::vector<Row> rows = {
        {"a 1 MB query", call("search_shortcuts", R"({"query":")" + std::string(1 << 20, 'q') + "\"}"), false,
         [](const std::string& text) {
             EXPECT_EQ(text, "The request is larger than search_shortcuts takes: at most 64 KB.");
         }},
        {"a 50 KB query", call("search_shortcuts", R"({"query":")" + std::string(50'000, 'q') + "\"}"), true,
         [](const std::string& text) {
             EXPECT_EQ(text, "The arguments could not be read: query is longer than 1,000 characters; search for a "
                             "shorter text.");
         }},
        {"the longest query", call("search_shortcuts", R"({"query":")" + std::string(1000, 's') + "\"}"), true,
         [](const std::string& text) { EXPECT_NE(text.find("\"hits\""), std::string::npos) << text.substr(0, 200); }},
        {"a 15 MB argument list_bars ignores", call("list_bars", R"({"ignored":")" + std::string(15 << 20, 'x') + "\"}"),
         false,
         [&](const std::string& text) {
             EXPECT_EQ(text, "The request is larger than list_bars takes: at most 64 KB.");
         }},
        {"a 50 KB argument list_bars ignores", call("list_bars", R"({"ignored":")" + std::string(50'000, 'x') + "\"}"),
         true,
         [&](const std::string& text) { EXPECT_EQ(text, warm); }},
        {"a search over every shortcut", call("search_shortcuts", R"({"query":"site"})"), true,
         [](const std::string& text) { EXPECT_NE(text.find("site19999"), std::string::npos) << text.substr(0, 200); }},
        {"the large bar's listing", call("list_shortcuts", R"({"bar":"Large"})"), true,
         [](const std::string& text) { EXPECT_NE(text.find("site19999"), std::string::npos) << text.substr(0, 200); }},
    };
    const HandOff handOn = link->toolService().offMain;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Readings readings;
        watchReadings(handOn, readings);
        std::string answer;
        whileTheLoopRuns([&] { answer = text(ask(row.line)); });
        row.check(answer);
        if (row.reachesTheTool) {
            EXPECT_GE(readings.handed.load(), 1);
        } else {
            EXPECT_EQ(readings.handed.load(), 0);
        }
        EXPECT_EQ(readings.withTheLoopFree.load(), readings.handed.load());
        link->toolService().offMain = handOn;
    }
}

TEST_F(AssistantLinkMainLoopTest, ALargeRequestHoldsUpNoOtherAssistant) {
    ASSERT_NE(link->toolSocket(), nullptr);
    // Refused once read, so the reading is all it costs.
    settings->setAssistantWritesEnabled(false);
    std::string shortcuts;
    for (int i = 0; i < 60000; ++i) {
        shortcuts += (i ? "," : "") + std::string(R"({"name":"Added )") + std::to_string(i) +
                     R"(","target":{"kind":"url","url":"https://added.example/)" + std::to_string(i) + R"("}})";
    }
    const std::string large = call("add_shortcuts", R"({"shortcuts":[)" + shortcuts + "]}") + "\n";
    const std::string small = call("list_bars", "{}") + "\n";
    std::string smallReply;
    std::string largeReply;
    bool largeWaiting = false;
    whileTheLoopRuns([&] {
        const int first = connectToTheApp(link->toolSocket()->path());
        ASSERT_GE(first, 0);
        // All of the large line but its end: it is still being read, however
        // fast this machine takes the rest, while the small one is asked.
        const std::size_t allButItsEnd = large.size() - 1;
        ASSERT_EQ(::send(first, large.data(), allButItsEnd, MSG_NOSIGNAL), static_cast<ssize_t>(allButItsEnd));
        const int second = connectToTheApp(link->toolSocket()->path());
        ASSERT_GE(second, 0);
        ASSERT_EQ(::send(second, small.data(), small.size(), MSG_NOSIGNAL), static_cast<ssize_t>(small.size()));
        smallReply = readReplyLine(second);
        pollfd ready{first, POLLIN, 0};
        largeWaiting = ::poll(&ready, 1, 0) == 0;
        ASSERT_EQ(::send(first, large.data() + allButItsEnd, 1, MSG_NOSIGNAL), 1);
        largeReply = readReplyLine(first);
        ::close(first);
        ::close(second);
    });
    EXPECT_NE(text(nlohmann::json::parse(smallReply, nullptr, false)).find("\"Large\""), std::string::npos);
    EXPECT_TRUE(largeWaiting);
    EXPECT_NE(text(nlohmann::json::parse(largeReply, nullptr, false)).find("off"), std::string::npos)
        << largeReply.substr(0, 300);
}

// A write call the person applies just before the app quits: the main loop
// turns no more once the link closes, and the call's answer, its change
// already made, still reaches the assistant before the socket goes.
TEST_F(AssistantLinkMainLoopTest, ACallDecidedJustBeforeTheLinkClosesIsAnswered) {
    ToolService::Decide decide;
    ProposalReview review;
    link->onProposal = [&](ProposalInbox::Reviewed reviewed, ToolService::Decide decided) {
        review = std::move(reviewed.review);
        decide = std::move(decided);
    };
    const std::string path = link->toolSocket()->path();
    std::future<std::string> reply = std::async(std::launch::async, [&] {
        return askTheApp(path, call("rename_bar", R"({"bar":"Large","name":"Renamed"})"));
    });
    ASSERT_TRUE(vellquin::testing::runUntil([&] { return static_cast<bool>(decide); }, std::chrono::seconds(60)));
    decide(ProposalInbox::Decision::applied(std::move(review), {}));
    // As the app's end does, the loop no longer turning: the socket goes
    // with the link.
    link->close();
    link.reset();
    const nlohmann::json answer = nlohmann::json::parse(text(nlohmann::json::parse(reply.get(), nullptr, false)),
                                                        nullptr, false);
    EXPECT_EQ(answer.is_object() ? answer.value("status", "") : "", "applied") << answer.dump();
}

// The mark vellquin-mcp reads says the app runs, with assistants on or off
// as the switch stands, also while nothing listens; from close() on it says
// nothing, so a call then starts the app again.
TEST_F(AssistantLinkMainLoopTest, TheRunningMarkFollowsTheSwitch) {
    const std::string mark = RunningMark::besideSocket(link->toolSocket()->path());
    EXPECT_EQ(RunningMark::look(mark, getuid()), RunningMark::Seen::assistantsOn);
    settings->setAssistantsEnabled(false);
    EXPECT_EQ(RunningMark::look(mark, getuid()), RunningMark::Seen::assistantsOff);
    struct stat socket {};
    EXPECT_NE(::stat(link->toolSocket()->path().c_str(), &socket), 0) << "nothing listens while off";
    settings->setAssistantsEnabled(true);
    EXPECT_EQ(RunningMark::look(mark, getuid()), RunningMark::Seen::assistantsOn);
    // Its folder removed: the mark is taken again where it is looked for.
    std::filesystem::remove_all(std::filesystem::path(mark).parent_path());
    EXPECT_EQ(RunningMark::look(mark, getuid()), RunningMark::Seen::notRunning);
    settings->setAssistantsEnabled(false);
    EXPECT_EQ(RunningMark::look(mark, getuid()), RunningMark::Seen::assistantsOff);
    link->close();
    EXPECT_EQ(RunningMark::look(mark, getuid()), RunningMark::Seen::notRunning);
}
