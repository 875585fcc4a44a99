// The chat workspaces read once with the person's consent and kept in the
// preferences, and the resolver that brings them and the installed-app test
// to the link rules.
#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/SlackWorkspaceStore.hpp"
#include "Links/SlackWorkspaces.hpp"

#include "kit/Storage/TemporaryFolder.hpp"

#include "Support/Log.hpp"
#include "support/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The workspaces are an object keyed by ID, and the entry has more fields than are kept: its url
// does not come back in the list below.
const std::string acmeState =
    R"({"workspaces": {"T0ACME": {"id": "T0ACME", "name": "Acme", "domain": "acme", "url": "https://acme.slack.com/"}}})";
const std::vector<SlackWorkspace> acme{{"T0ACME", "Acme", "acme"}};
const char* const slackID = "com.tinyspeck.slackmacgap";

// Preferences on a temporary file, the store over them, a chooser that
// answers what the test says and counts how often it was shown, and the log.
class SlackFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setSink([this](const Log::Line& line) { logged.push_back(line.message); });
    }
    // The sink holds a pointer to this fixture, so it has to be taken away before the fixture is
    // destroyed.
    void TearDown() override { Log::setSink(nullptr); }

    // Each call makes a new object over the same settings.json. A second one therefore plays the
    // part of a later launch.
    std::unique_ptr<PreferencesFile> preferences() {
        return std::make_unique<PreferencesFile>(folder / "settings.json", executor);
    }
    // The store is built over the preferences it is given, so a test declares those first and lets
    // them live longer.
    std::unique_ptr<SlackWorkspaceStore> makeStore(PreferencesFile& defaults) {
        auto store = std::make_unique<SlackWorkspaceStore>(defaults);
        // Answers before it returns, with whatever chosen holds at that moment. Set chosen before
        // asking; nullopt is the person cancelling the panel.
        store->chooser = [this](const SlackWorkspaceStore::OpenPanel& panel, auto done) {
            shown.push_back(panel);
            done(chosen);
        };
        return store;
    }
    std::filesystem::path stateFile(const std::string& bytes, const std::string& name = "root-state.json") {
        auto path = folder / name;
        writeText(path, bytes);
        return path;
    }
    // The optional tells "answered false" from "not answered at all". It can be read straight
    // after the call because the chooser above answers at once.
    bool find(SlackWorkspaceStore& store) {
        std::optional<bool> answer;
        store.findWorkspaces(nullptr, [&](bool kept) { answer = kept; });
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(false);
    }

    TemporaryFolder folder;
    ManualExecutor executor;
    std::optional<std::filesystem::path> chosen;
    std::vector<SlackWorkspaceStore::OpenPanel> shown;
    std::vector<std::string> logged;
};

} // namespace

TEST_F(SlackFixture, ThePanelNamesTheStateFileAndStartsInTheChatAppsFolder) {
    auto panel = SlackWorkspaceStore::panel();
    EXPECT_EQ(panel.fileName, "root-state.json");
    EXPECT_EQ(panel.startFolder, SlackWorkspaces::stateDirectory());
    EXPECT_EQ(panel.message, "Choose Slack's root-state.json so Vellquin can read which workspaces you are in. It is "
                             "read once and nothing is sent anywhere.");
    EXPECT_EQ(panel.prompt, "Read");
}

TEST_F(SlackFixture, ReadingKeepsTheWorkspacesAcrossLaunchesAndFailuresKeepWhatWasThere) {
    auto defaults = preferences();
    auto store = makeStore(*defaults);
    EXPECT_TRUE(store->workspaces().empty());
    // Making a store over empty preferences writes nothing.
    EXPECT_FALSE(defaults->contains(SlackWorkspaceStore::defaultsKey));

    // Counts changes of the list, not successful reads: it is 1 after the first file and still 1
    // when the same workspaces are read again at the end.
    int changes = 0;
    store->workspacesChanged().connect([&] { ++changes; });
    chosen = stateFile(acmeState, "anything.json"); // only the content counts
    EXPECT_TRUE(find(*store));
    EXPECT_EQ(store->workspaces(), acme);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(logged.back(), "read 1 Slack workspaces");
    // The stored form is compared byte for byte: a JSON array with the keys in alphabetical order
    // and no spaces. A change of this form would affect lists that are already kept.
    auto kept = defaults->data(SlackWorkspaceStore::defaultsKey);
    ASSERT_TRUE(kept);
    EXPECT_EQ(std::string(kept->begin(), kept->end()), R"([{"domain":"acme","id":"T0ACME","name":"Acme"}])");

    struct Row {
        const char* name;
        std::optional<std::filesystem::path> file;
        const char* log; // nullptr: nothing logged
    };
    // Building the table also writes its files, so they exist before the loop starts. gone.json is
    // named but not written.
    const Row rows[] = {
        {"the person cancels", std::nullopt, nullptr},
        {"a file that holds no workspace", stateFile(R"({"workspaces": {}})"), "no Slack workspaces in root-state.json"},
        {"a file that is not JSON", stateFile("nope", "broken.json"), "no Slack workspaces in broken.json"},
        {"a file that is not there", folder / "gone.json", "no Slack workspaces in gone.json"},
        {"a folder", folder.path(), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        logged.clear();
        chosen = row.file;
        EXPECT_FALSE(find(*store));
        // Both copies must survive a failed read: the list in memory, and the stored bytes taken
        // after the first success.
        EXPECT_EQ(store->workspaces(), acme);
        EXPECT_EQ(defaults->data(SlackWorkspaceStore::defaultsKey), kept);
        // A row with a line must log exactly that line, and a cancelled panel must log nothing.
        // The folder row names a path but no line, so its log is not compared.
        if (row.log) {
            EXPECT_EQ(logged, std::vector<std::string>{row.log});
        } else if (!row.file) {
            EXPECT_TRUE(logged.empty());
        }
    }

    // The same workspaces again: kept and written, nobody told.
    chosen = stateFile(acmeState);
    // The answer is true because the file held workspaces, even though the list did not change.
    EXPECT_TRUE(find(*store));
    EXPECT_EQ(changes, 1);

    // A later launch starts with them.
    auto again = preferences();
    // The first preferences object is still open here, so the list must already have reached the
    // file to be found.
    EXPECT_EQ(SlackWorkspaceStore(*again).workspaces(), acme);
}

TEST_F(SlackFixture, AKeptValueThatDoesNotDecodeLeavesTheListEmptyAndStaysStored) {
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"not JSON", "{oops"},
        {"not an array", R"({"id":"T1","name":"A","domain":"a"})"},
        {"an element without its domain", R"([{"id":"T1","name":"A"}])"},
    };
    for (const auto& [name, text] : rows) {
        SCOPED_TRACE(name);
        {
            // This scope ends the first preferences object before the next one opens, so the store
            // below meets the value as a launch would, from the file.
            auto defaults = preferences();
            defaults->set(SlackWorkspaceStore::defaultsKey, Bytes(text.begin(), text.end()));
        }
        auto defaults = preferences();
        SlackWorkspaceStore store(*defaults);
        // Decoding is all or nothing: in the last row one element without its domain leaves the
        // whole list empty.
        EXPECT_TRUE(store.workspaces().empty());
        // A value that cannot be read is neither erased nor overwritten by starting up.
        EXPECT_EQ(defaults->data(SlackWorkspaceStore::defaultsKey), Bytes(text.begin(), text.end()));
    }
}

TEST_F(SlackFixture, TheResolverAnswersWithInstalledAppsAndGathersWorkspacesWhenARuleNeedsThem) {
    auto defaults = preferences();
    auto store = makeStore(*defaults);
    // Figma's app is left out on purpose: its row below has a link to that site and expects no app
    // link.
    std::set<std::string> installed{slackID, "net.whatsapp.WhatsApp"};
    AppLinkResolver resolver(*store, [&](const std::string& id) { return installed.count(id) > 0; });
    // The outer optional says whether the callback ran, the inner one whether there was a link.
    // Without both, a missing answer would look like "no link".
    auto resolve = [&](const std::string& text) {
        std::optional<std::optional<URL>> answer;
        resolver.resolving(*URL::parse(text), nullptr, [&](std::optional<URL> link) { answer = link; });
        EXPECT_TRUE(answer.has_value());
        return answer ? *answer : std::nullopt;
    };
    const URL channel = *URL::parse("https://acme.slack.com/archives/C0123456");
    // The file supplies the step between the two: the host's first part, acme, is the domain of
    // T0ACME, which becomes the team, and the last part of the path becomes the id.
    const auto appLink = URL::parse("slack://channel?team=T0ACME&id=C0123456");

    struct Row {
        const char* name;
        std::string url;
        bool asks;
        std::optional<URL> link;
    };
    const Row rows[] = {
        {"a link that converts at once", "https://wa.me/447700900123", false,
         URL::parse("whatsapp://send?phone=447700900123")},
        {"an app that is not installed", "https://www.figma.com/file/AbC123", false, std::nullopt},
        {"a link no rule claims", "https://example.com/", false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // asks tells beforehand whether resolving would need the panel, without showing it.
        EXPECT_EQ(resolver.asks(*URL::parse(row.url)), row.asks);
        EXPECT_EQ(resolve(row.url), row.link);
    }
    // None of the three rows brought up the chooser, whether the link converted or not.
    EXPECT_TRUE(shown.empty());

    // The chat link needs the workspaces: a cancelled panel gives nothing.
    EXPECT_TRUE(resolver.asks(channel));
    // Cancelling is not remembered as an answer: the list stays empty, so the next resolve of the
    // same link shows the panel a second time.
    chosen = std::nullopt;
    EXPECT_EQ(resolve(channel.text()), std::nullopt);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(store->workspaces().empty());

    // A file with them: the app link, and later without a panel.
    chosen = stateFile(acmeState);
    EXPECT_EQ(resolve(channel.text()), appLink);
    EXPECT_EQ(shown.size(), 2u);
    // Once the list is filled, the same link no longer asks, and the third resolve leaves the
    // count at 2.
    EXPECT_FALSE(resolver.asks(channel));
    EXPECT_EQ(resolve(channel.text()), appLink);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(SlackFixture, ClaimsNameTheAppAndReadTheNameFromTheAppLinkAndEndWithTheResolver) {
    auto defaults = preferences();
    auto store = makeStore(*defaults);
    auto resolver = std::make_unique<AppLinkResolver>(*store, [](const std::string& id) { return id == slackID ||
                                                                                                   id == "net.whatsapp.WhatsApp"; });
    // The function is taken once and called after the resolver is gone, so it has to cope with
    // outliving it.
    AppLinkResolver::ClaimFunction claim = resolver->claims();
    using Claim = AppLinkResolver::AppClaim;
    // An absent claim covers both a link that no rule knows and one whose app is not installed.
    struct Row {
        const char* name;
        std::string url;
        std::optional<Claim> expected;
    };
    const Row rows[] = {
        {"a link with its name from the app link", "https://wa.me/447700900123",
         Claim::linking("WhatsApp", *URL::parse("whatsapp://send?phone=447700900123"), "WhatsApp +447700900123")},
        {"a link that needs the workspaces", "https://acme.slack.com/archives/C0123456",
         Claim::needing("Slack", AppLinks::Requirement::slackWorkspaces)},
        {"no rule", "https://example.com/", std::nullopt},
        {"not installed", "https://www.figma.com/file/AbC123", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Nothing has been read into the store, so the chat link can only say what it needs. The
        // phone link needs nothing and carries its app link and a name with the number in it.
        EXPECT_EQ(claim(*URL::parse(row.url)), row.expected);
    }
    resolver.reset();
    // The same link had a claim a moment ago, so the missing one comes from the resolver's end
    // alone; the store is still alive.
    EXPECT_EQ(claim(*URL::parse("https://wa.me/447700900123")), std::nullopt);
}
