// The tool service: which calls it refuses, the action tools, and a write
// call's wait for the person, answered exactly once (the decision time-out
// runs on the fake clock).
#include "Features/AssistantLink/ToolService.hpp"

#include "Tools/Read/ReadTools.hpp"
#include "Tools/Common/ToolError.hpp"

#include "app/Features/Proposals/TwoBarStore.hpp"

#include <gtest/gtest.h>

namespace vellquin::testing {
namespace {

using Outcome = ToolProtocol::ToolOutcome;

class ToolServiceTest : public TwoBarStoreTest {
public:
    void SetUp() override {
        TwoBarStoreTest::SetUp();
        service = std::make_unique<ToolService>(*store, [] { return BrowsingDefaults::standard(); });
        service->timer = [this](Duration delay, std::function<void()> task) { executor.postAfter(delay, task); };
        service->installedApps = [this] { return apps; };
        service->onProposal = [this](ProposalInbox::Reviewed reviewed, ToolService::Decide decide) {
            proposals.push_back(std::move(reviewed.proposal));
            decisions.push_back(std::move(decide));
        };
    }

    // Calls the tool; the outcomes it was answered with so far are in
    // `answers` under the returned index.
    std::size_t call(const std::string& name, std::optional<std::string> arguments = std::nullopt) {
        const std::size_t index = answers.size();
        answers.emplace_back();
        service->call(name, arguments, "An assistant",
                      [this, index](Outcome outcome) { answers[index].push_back(std::move(outcome)); });
        return index;
    }
    static std::string answer(bool done, std::string message) {
        ActionTools::Answer value;
        value.done = done;
        value.message = std::move(message);
        return value.encoded();
    }
    static std::string status(const Outcome& outcome) {
        return nlohmann::json::parse(outcome.text).at("status").get<std::string>();
    }

    std::unique_ptr<ToolService> service;
    std::shared_ptr<const InstalledApps> apps =
        std::make_shared<const InstalledApps>(InstalledApps{{InstalledApp("Calculator", "org.gnome.Calculator")}, {}});
    std::vector<Proposal> proposals;
    std::vector<ToolService::Decide> decisions;
    std::vector<std::vector<Outcome>> answers;
};

TEST_F(ToolServiceTest, WhatIsRefusedWhileChangesAreOff) {
    const std::string writesOff = ToolError::writesOff().description();
    struct Row {
        const char* name;
        bool allowsWrites;
        std::string tool;
        std::optional<std::string> arguments;
        bool isError;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"a read tool is never refused", false, "list_bars", std::nullopt, false, ""},
        {"an action tool is refused", false, "switch_bar", R"({"bar":"Work"})", true, writesOff},
        {"a write tool is refused", false, "rename_bar", R"({"bar":"Work","name":"Office"})", true, writesOff},
        {"a name no table holds: writes-off first", false, "no_such_tool", std::nullopt, true, writesOff},
        {"a name no table holds, changes on", true, "no_such_tool", std::nullopt, true,
         "There is no tool called \u201Cno_such_tool\u201D."},
        {"a read tool's own refusal", true, "list_shortcuts", R"({"bar":"Garden"})", true,
         ToolError::unknownBar("Garden").description()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        service->allowsWrites = [&] { return row.allowsWrites; };
        const std::size_t index = call(row.tool, row.arguments);
        ASSERT_EQ(answers[index].size(), 1u);
        EXPECT_EQ(answers[index][0].isError, row.isError);
        if (!row.text.empty()) {
            EXPECT_EQ(answers[index][0].text, row.text);
        }
    }
    EXPECT_TRUE(proposals.empty());
    EXPECT_EQ(store->activeBarID(), home.id);
}

TEST_F(ToolServiceTest, ActionTools) {
    const std::string showingWork = answer(true, "The panel is showing \u201CWork\u201D.");
    const std::size_t shown = call("switch_bar", R"({"bar":"work"})");
    ASSERT_EQ(answers[shown].size(), 1u);
    EXPECT_EQ(answers[shown][0].text, showingWork);
    EXPECT_EQ(store->activeBarID(), work.id);
    // The bar already showing is a switch all the same.
    EXPECT_EQ(answers[call("switch_bar", R"({"bar":"Work"})")][0].text, showingWork);

    std::vector<std::pair<std::string, ID<Bar>>> opened;
    bool opens = false;
    std::string why;
    service->openShortcut = [&](const Shortcut& shortcut, ID<Bar> bar) -> std::optional<std::string> {
        opened.emplace_back(shortcut.name, bar);
        if (opens) return std::nullopt;
        return why;
    };
    const std::string news = R"({"id":")" + id(10).uuid.text() + R"(","bar":"Home"})";
    EXPECT_EQ(answers[call("open_shortcut", news)][0].text,
              answer(false, "\u201CNews\u201D could not be opened; what it points at may be missing."));
    // The opener's reason, when it gave one, is what the assistant hears.
    why = "News can\u2019t be opened because Vellquin\u2019s key for files and folders was damaged and has been "
          "replaced. Choose the file again.";
    EXPECT_EQ(answers[call("open_shortcut", news)][0].text, answer(false, why));
    opens = true;
    EXPECT_EQ(answers[call("open_shortcut", news)][0].text, answer(true, "Opened \u201CNews\u201D."));
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], std::make_pair(std::string("News"), home.id));
}

// A bar shown whose choice the disk does not take is said as shown and not
// saved, in the store's words, never as done alone.
TEST_F(ToolServiceTest, ASwitchTheDiskDoesNotKeepIsSaidSo) {
    std::filesystem::remove(file("bars.json"));
    std::filesystem::create_directory(file("bars.json"));
    const std::size_t shown = call("switch_bar", R"({"bar":"Work"})");
    ASSERT_EQ(answers[shown].size(), 1u);
    EXPECT_EQ(answers[shown][0].text,
              answer(true, "The panel is showing \u201CWork\u201D. Vellquin could not save this choice: The file "
                           "\u201Cbars.json\u201D couldn\u2019t be saved. It keeps trying; if Vellquin quits first, "
                           "it starts with the bar shown before."));
    EXPECT_EQ(store->activeBarID(), work.id);
    // Once it can, the next switch is saved and said as shown alone.
    std::filesystem::remove(file("bars.json"));
    EXPECT_EQ(answers[call("switch_bar", R"({"bar":"Home"})")][0].text,
              answer(true, "The panel is showing \u201CHome\u201D."));
    EXPECT_EQ(store->activeBarID(), home.id);
}

// While the installed apps are first read, only the tools that read them
// wait: until the list is in, or at most appsWait, after which they answer
// with what is known and say the list is still being read.
TEST_F(ToolServiceTest, OnlyToolsThatReadTheAppsWaitForThemAndNotLong) {
    const std::string note(ReadTools::appsBeingReadNote);
    for (const bool readInTime : {true, false}) {
        SCOPED_TRACE(readInTime ? "read in time" : "still being read");
        answers.clear();
        apps = nullptr;
        std::vector<std::function<void()>> afterRead;
        service->afterAppsRead = [&](std::function<void()> then) { afterRead.push_back(std::move(then)); };
        const std::size_t found = call("find_apps", R"({"query":"calc"})");
        const std::size_t links = call("list_deep_links");
        const std::size_t bars = call("list_bars");
        ASSERT_EQ(answers[bars].size(), 1u);
        EXPECT_FALSE(answers[bars][0].isError);
        EXPECT_TRUE(answers[found].empty());
        EXPECT_TRUE(answers[links].empty());
        // One wait for both.
        ASSERT_EQ(afterRead.size(), 1u);

        if (readInTime) {
            executor.advance(service->appsWait - seconds(0.001));
            EXPECT_TRUE(answers[found].empty());
            apps = std::make_shared<const InstalledApps>(
                InstalledApps{{InstalledApp("Calculator", "org.gnome.Calculator")}, {}});
            afterRead[0]();
        } else {
            executor.advance(service->appsWait);
        }
        ASSERT_EQ(answers[found].size(), 1u);
        ASSERT_EQ(answers[links].size(), 1u);
        EXPECT_EQ(answers[found][0].text.find("org.gnome.Calculator") != std::string::npos, readInTime)
            << answers[found][0].text;
        for (const std::size_t index : {found, links}) {
            EXPECT_FALSE(answers[index][0].isError);
            EXPECT_EQ(answers[index][0].text.find(note) != std::string::npos, !readInTime) << answers[index][0].text;
        }
        // What ends a wait later finds nothing to answer again.
        executor.advance(service->appsWait);
        for (auto& then : afterRead) then();
        EXPECT_EQ(answers[found].size(), 1u);
    }
    // Once read, a call is answered at once.
    apps = std::make_shared<const InstalledApps>();
    EXPECT_EQ(answers[call("find_apps")].size(), 1u);
}

TEST_F(ToolServiceTest, AWriteWithoutWorkIsAnsweredAtOnce) {
    const std::size_t index = call("rename_bar", R"({"bar":"Work","name":"Work"})");
    ASSERT_EQ(answers[index].size(), 1u);
    EXPECT_FALSE(answers[index][0].isError);
    EXPECT_EQ(status(answers[index][0]), "nothing");
    EXPECT_TRUE(proposals.empty());
    // No time-out waits on it.
    executor.advance(seconds(200));
    EXPECT_EQ(answers[index].size(), 1u);
}

TEST_F(ToolServiceTest, AWriteWaitsForTheFirstOfDecisionAndTimeOut) {
    struct Row {
        const char* name;
        // When the person decides (none: never), and what.
        std::optional<Duration> decideAfter;
        ProposalInbox::Decision decision;
        std::string answered;
    };
    const std::vector<Row> rows = {
        {"applied", seconds(30), ProposalInbox::Decision::applied({}, {}), "applied"},
        {"declined", seconds(30), ProposalInbox::Decision::declined(), "declined"},
        {"replaced", seconds(0), ProposalInbox::Decision::replaced(), "replaced"},
        {"nobody decides", std::nullopt, ProposalInbox::Decision::declined(), "waiting"},
        {"a decision after the time-out is not heard", seconds(130), ProposalInbox::Decision::declined(), "waiting"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        proposals.clear();
        decisions.clear();
        const std::size_t index = call("rename_bar", R"({"bar":"Work","name":"Office"})");
        ASSERT_EQ(proposals.size(), 1u);
        EXPECT_EQ(proposals[0].source, "An assistant");
        EXPECT_TRUE(answers[index].empty());

        if (row.decideAfter && *row.decideAfter < service->decisionTimeout) {
            executor.advance(*row.decideAfter);
            decisions[0](row.decision);
            // A second decision is dropped.
            decisions[0](ProposalInbox::Decision::declined());
        } else {
            executor.advance(service->decisionTimeout - std::chrono::milliseconds(1));
            EXPECT_TRUE(answers[index].empty());
            executor.advance(std::chrono::milliseconds(1));
            if (row.decideAfter) decisions[0](row.decision);
        }
        executor.advance(service->decisionTimeout);
        ASSERT_EQ(answers[index].size(), 1u);
        EXPECT_EQ(status(answers[index][0]), row.answered);
    }
    // Before the 60 s the MCP SDKs' clients wait by default.
    EXPECT_LT(service->decisionTimeout, std::chrono::seconds(60));
}

// What the answer tells people names an app as the desktop does; the
// proposal keeps the id as the assistant wrote it.
TEST_F(ToolServiceTest, AChangedAppIsNamedInTheAnswerAsTheDesktopNamesIt) {
    service->appName = [](const std::string& id) -> std::optional<std::string> {
        if (id == "com.apple.mail") return "Thunderbird";
        if (id == "org.gnome.Calculator") return "Calculator";
        return std::nullopt;
    };
    const std::size_t index = call("propose", R"j({"bars":[{"destination":{"kind":"active"},"shortcuts":[
        {"id":"00000000-0000-4000-8000-000000000012","name":"Calc","target":{"kind":"app","bundleID":"com.apple.mail"}}]}]})j");
    ASSERT_EQ(proposals.size(), 1u);
    const ProposedTarget& proposed = proposals[0].bars.at(0).shortcuts.at(0).target;
    EXPECT_EQ(proposed.bundleID(), "com.apple.mail");
    decisions[0](ProposalInbox::Decision::declined());
    ASSERT_EQ(answers[index].size(), 1u);
    const nlohmann::json said = nlohmann::json::parse(answers[index][0].text);
    EXPECT_EQ(said.at("items").at(0).at("detail"), "App: Calculator \u2192 Thunderbird") << said.dump();
}

// A write call's proposal is read and reviewed off the main thread when
// the service has somewhere to do it: nothing is answered or handed to the
// person until the work is done and the call goes on where it came from.
TEST_F(ToolServiceTest, AWriteIsReviewedOffTheMainThreadAndGoesOnAfter) {
    std::vector<std::pair<std::function<void()>, std::function<void()>>> queued;
    service->offMain = [&queued](std::function<void()> work, std::function<void()> then) {
        queued.emplace_back(std::move(work), std::move(then));
    };
    const std::size_t nothing = call("rename_bar", R"({"bar":"Work","name":"Work"})");
    const std::size_t waits = call("rename_bar", R"({"bar":"Work","name":"Office"})");
    const std::size_t refused = call("rename_bar", R"({"bar":"Nowhere","name":"Office"})");
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_TRUE(answers[nothing].empty());
    EXPECT_TRUE(answers[waits].empty());
    EXPECT_TRUE(answers[refused].empty());
    EXPECT_TRUE(proposals.empty());

    for (auto& [work, then] : queued) {
        work();
        then();
    }
    ASSERT_EQ(answers[nothing].size(), 1u);
    EXPECT_EQ(status(answers[nothing][0]), "nothing");
    ASSERT_EQ(answers[refused].size(), 1u);
    EXPECT_TRUE(answers[refused][0].isError);
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0].source, "An assistant");
    EXPECT_TRUE(answers[waits].empty());
    decisions[0](ProposalInbox::Decision::declined());
    // The answer is written, and what the call kept for it let go, off the
    // main thread, not when its time-out's timer ends.
    ASSERT_EQ(queued.size(), 4u);
    EXPECT_TRUE(answers[waits].empty());
    queued[3].first();
    queued[3].second();
    ASSERT_EQ(answers[waits].size(), 1u);
    EXPECT_EQ(status(answers[waits][0]), "declined");
}

TEST_F(ToolServiceTest, TheContextIsFresh) {
    ToolContext context = service->context();
    EXPECT_EQ(context.installedApps, std::vector<InstalledApp>{InstalledApp("Calculator", "org.gnome.Calculator")});
    EXPECT_EQ(context.appVersion, VELLQUIN_VERSION);
    EXPECT_EQ(context.snapshot.bars.size(), 2u);
    // The reach hook is read when the context is made.
    service->reach = [](const std::string& path) { return std::optional<Bookmark>(bookmark(path)); };
    EXPECT_FALSE(context.reach("/granted/a"));
    EXPECT_TRUE(service->context().reach("/granted/a"));

    store->renameBar(work.id, "Office");
    EXPECT_EQ(service->context().snapshot.bars.at(1).name, "Office");
}

TEST_F(ToolServiceTest, EveryCallSeesTheOtherBarsAsTheirFilesAreNow) {
    auto workNames = [&] {
        std::vector<std::string> out;
        const Outcome outcome = answers[call("list_shortcuts", R"({"bar":"Work"})")].at(0);
        if (outcome.isError) return std::vector<std::string>{"error: " + outcome.text};
        // Held whole: a range over a member of a temporary would outlive it.
        const nlohmann::json answer = nlohmann::json::parse(outcome.text);
        for (const auto& shortcut : answer.at("shortcuts")) out.push_back(shortcut.at("name"));
        return out;
    };
    // list_bars' counts (Home, showing, then Work): kept with each library,
    // so they must follow it.
    auto counts = [&] {
        std::vector<int> out;
        const nlohmann::json answer = nlohmann::json::parse(answers[call("list_bars")].at(0).text);
        for (const auto& bar : answer.at("bars")) out.push_back(bar.at("shortcutCount"));
        return out;
    };
    EXPECT_EQ(workNames(), std::vector<std::string>{"Mail"});
    const std::vector<int> before = counts();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[1], 1);

    // Edited by hand: the next call sees it.
    write("library-0000aaaa.json", Library(1, {web(21, "Post"), web(22, "Calendar")}));
    EXPECT_EQ(workNames(), (std::vector<std::string>{"Post", "Calendar"}));
    EXPECT_EQ(counts(), (std::vector<int>{before[0], 2}));

    // Written through the store: seen, and every call shares one value.
    ASSERT_TRUE(store->mutate(work.id, [](Library& library) { library.add(web(23, "Notes")); }));
    EXPECT_EQ(workNames(), (std::vector<std::string>{"Post", "Calendar", "Notes"}));
    store->mutate([](Library& library) { library.add(web(24, "Shown")); });
    EXPECT_EQ(counts(), (std::vector<int>{before[0] + 1, 3}));
    EXPECT_EQ(service->context().snapshot.libraries.at(work.id), service->context().snapshot.libraries.at(work.id));
    EXPECT_EQ(service->context().snapshot.libraries.at(home.id), service->context().snapshot.libraries.at(home.id));

    // A file that turns unreadable: the bar is listed without its library.
    writeText(file("library-0000aaaa.json"), "{ damaged");
    EXPECT_EQ(workNames(), std::vector<std::string>{"error: " + ToolError::unreadableBar("Work").description()});
    const nlohmann::json bars = nlohmann::json::parse(answers[call("list_bars")].at(0).text).at("bars");
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[1].at("isReadable"), false);
    EXPECT_EQ(bars[1].at("shortcutCount"), 0);
    EXPECT_EQ(bars[0].at("isReadable"), true);
    EXPECT_EQ(readText(file("library-0000aaaa.json.corrupt")), "{ damaged");
}

// list_shortcuts' answer is kept between calls: each change of the bar
// showing, its name or which bar shows is seen by the next call, which
// answers what a call with nothing kept would.
TEST_F(ToolServiceTest, KeptShortcutListsFollowEveryChange) {
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"first call", [] {}},
        {"nothing changed", [] {}},
        {"a shortcut added", [&] { store->mutate([](Library& library) { library.add(web(30, "Added")); }); }},
        {"the bar renamed", [&] { store->renameBar(home.id, "House"); }},
        {"a shortcut renamed", [&] { store->mutate([](Library& library) { library.shortcuts.front().name = "Paper"; }); }},
        {"another bar showing", [&] { store->activate(work.id); }},
        {"back again", [&] { store->activate(home.id); }},
    };
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        change();
        const Outcome outcome = answers[call("list_shortcuts", "{}")].at(0);
        ToolContext unkept = service->context();
        unkept.answers.reset();
        EXPECT_FALSE(outcome.isError);
        EXPECT_EQ(outcome.text, ReadTools::call("list_shortcuts", "{}", unkept));
        ASSERT_TRUE(outcome.written);
        EXPECT_EQ(*outcome.written, nlohmann::json(outcome.text).dump());
    }
}

TEST_F(ToolServiceTest, TheShowingBarHeldAfterADamagedFileIsMarkedAndRefused) {
    writeText(file("library.json"), "{ damaged");
    service.reset();
    store = makeStore();
    service = std::make_unique<ToolService>(*store, [] { return BrowsingDefaults::standard(); });
    service->onProposal = [this](ProposalInbox::Reviewed reviewed, ToolService::Decide decide) {
        proposals.push_back(std::move(reviewed.proposal));
        decisions.push_back(std::move(decide));
    };
    ASSERT_TRUE(store->isHeldAfterCorruption());

    const nlohmann::json bars = nlohmann::json::parse(answers[call("list_bars")].at(0).text).at("bars");
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].at("name"), "Home");
    EXPECT_EQ(bars[0].at("isShowing"), true);
    EXPECT_EQ(bars[0].at("isReadable"), false);

    // Reading it, writing to it (named or as the showing bar) and moving
    // into it are refused with the sentence that says why.
    const std::string refusal = ToolError::unreadableBar("Home").description();
    const std::string mail = R"({"id":")" + id(20).uuid.text() + R"(","bar":"Work","to":"Home"})";
    for (const auto& [tool, arguments] : std::vector<std::pair<std::string, std::string>>{
             {"list_shortcuts", "{}"},
             {"list_groups", R"({"bar":"home"})"},
             {"add_shortcuts", R"({"shortcuts":[{"name":"Docs","target":{"kind":"url","url":"https://docs.example"}}]})"},
             {"add_shortcuts",
              R"({"bar":"Home","shortcuts":[{"name":"Docs","target":{"kind":"url","url":"https://docs.example"}}]})"},
             {"move_to_bar", mail},
         }) {
        const Outcome outcome = answers[call(tool, arguments)].at(0);
        EXPECT_TRUE(outcome.isError) << tool;
        EXPECT_EQ(outcome.text, refusal) << tool << " " << arguments;
    }
    EXPECT_TRUE(proposals.empty());
    EXPECT_EQ(store->bars().size(), 2u);
    store->flush();
    EXPECT_EQ(readText(file("library.json")), "{ damaged");
}

TEST(ToolServiceTable, ListsEveryToolOnce) {
    const std::vector<ToolDescription> table = ToolService::descriptions();
    EXPECT_EQ(table.size(), 32u);
    EXPECT_EQ(table.front().name, ReadTools::names().front());
    EXPECT_EQ(table.back().name, "create_apple_shortcut");
}

TEST(InstalledAppsArrange, OnePerIdSortedByNameCaseIgnored) {
    const std::vector<InstalledApp> arranged = InstalledApps::arrange({
        InstalledApp("zed", "dev.zed.Zed"),
        InstalledApp("Archive", "org.gnome.FileRoller"),
        InstalledApp("Another copy", "dev.zed.Zed"),
        InstalledApp("builder", "org.gnome.Builder"),
        InstalledApp("Calculator", "org.gnome.Calculator"),
    });
    std::vector<std::string> names;
    for (const InstalledApp& app : arranged) names.push_back(app.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Archive", "builder", "Calculator", "zed"}));
}

// The app folders open in is named as the list names it: what the words
// about opening a folder say.
TEST(InstalledAppsMade, KnowsTheHandlersTheDesktopHasAndTheAppFoldersOpenIn) {
    using Handler = AppAliases::DefaultHandler;
    const std::vector<InstalledApp> found{InstalledApp("Thunar File Manager", "thunar"),
                                          InstalledApp("Mail", "org.gnome.Evolution")};
    struct Row {
        const char* name;
        std::function<std::optional<std::string>(const Handler&)> handler;
        std::vector<Handler> handlers;
        std::optional<InstalledApp> folderApp;
    };
    const Handler folders{Handler::Kind::contentType, "inode/directory"};
    const Handler mail{Handler::Kind::uriScheme, "mailto"};
    const Row rows[] = {
        {"both", [](const Handler& h) -> std::optional<std::string> {
             return h.name == "mailto" ? "org.gnome.Evolution" : "thunar";
         }, {mail, folders}, InstalledApp("Thunar File Manager", "thunar")},
        {"none for folders", [](const Handler& h) -> std::optional<std::string> {
             if (h.name == "mailto") return "org.gnome.Evolution";
             return std::nullopt;
         }, {mail}, std::nullopt},
        {"an entry the list does not hold: its id", [](const Handler& h) -> std::optional<std::string> {
             if (h.name == "inode/directory") return "pcmanfm";
             return std::nullopt;
         }, {folders}, InstalledApp("pcmanfm", "pcmanfm")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const InstalledApps made = InstalledApps::made(found, row.handler);
        EXPECT_EQ(made.defaultHandlers, row.handlers);
        EXPECT_EQ(made.folderApp, row.folderApp);
        EXPECT_EQ(made.apps.size(), 2u);
    }
}

} // namespace
} // namespace vellquin::testing

namespace vellquin::testing {

// A rename of News the person declines after deleting News in the Manager:
// the call hears the row refused, as the screen showed it, never changed.
TEST_F(ToolServiceTest, ADeclinedStaleRenameIsAnsweredRefused) {
    ProposalInbox inbox;
    service->onProposal = [&](ProposalInbox::Reviewed reviewed, ToolService::Decide decide) {
        inbox.presentReviewed(std::move(reviewed), std::move(decide), *store);
    };
    const std::string news = nlohmann::json{{"id", uuid(10).text()}, {"name", "Headlines"}}.dump();
    const std::size_t index = call("rename_shortcut", news);
    ASSERT_TRUE(inbox.review());
    ASSERT_EQ(inbox.review()->items().at(0).verdict, Verdict::changed());

    store->mutate([](Library& library) { library.shortcuts.erase(library.shortcuts.begin()); });
    inbox.refresh(*store);
    ASSERT_TRUE(inbox.dismiss(inbox.presentation()));
    ASSERT_EQ(answers[index].size(), 1u);
    const nlohmann::json said = nlohmann::json::parse(answers[index][0].text);
    EXPECT_EQ(said.at("status"), "declined");
    const std::string items = said.dump();
    EXPECT_NE(items.find("refused"), std::string::npos) << items;
    EXPECT_EQ(items.find("\"changed\""), std::string::npos) << items;
}

} // namespace vellquin::testing
