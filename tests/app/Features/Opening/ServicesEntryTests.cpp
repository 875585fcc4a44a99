// Sending links and files to the app: the entry's answers, and the command
// line of a second launch routing them to the running app and saying on its
// standard error, with exit status 1, what could not be taken.
#include "Features/Opening/ServicesEntry.hpp"

#include "kit/Storage/TemporaryFolder.hpp"
#include "support/AppProcess.hpp"

#include "Support/Log.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

TEST(ServicesProvider, HandsTheURLsOnAndNamesWhatCouldNotBeTaken) {
    struct Row {
        const char* name;
        std::vector<std::string> urls;
        bool accepts;
        std::optional<std::string> refusal;
        bool handedOn;
        std::vector<std::string> log;
    };
    // An empty list is refused before anything happens, so its accepts value plays no part. In the
    // last row the app does come forward and the addresses are handed on; the refusal comes from
    // the receiver's answer.
    const Row rows[] = {
        {"nothing sent", {}, true, "Nothing Vellquin can open was sent.", false, {}},
        {"taken", {"https://a.example/", "file:///tmp/x"}, true, std::nullopt, true, {"2 sent through Services"}},
        {"none could be read", {"file:///nowhere"}, false, "Vellquin could not read what was sent.", true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> logged;
        // The sink writes into this pass's local list, so it is removed at the end of the pass,
        // before the list goes away.
        Log::setSink([&](const Log::Line& line) { logged.push_back(line.message); });
        std::vector<std::string> handed;
        bool activated = false;
        ServicesProvider provider([&](const std::vector<std::string>& urls) {
            // The flag is set only by the activate callback below, so finding it true here proves
            // the order of the two calls.
            EXPECT_TRUE(activated); // the app comes forward first
            handed = urls;
            return row.accepts;
        });
        provider.activate = [&] { activated = true; };
        EXPECT_EQ(provider.addToVellquin(row.urls), row.refusal);
        EXPECT_EQ(handed, row.handedOn ? row.urls : std::vector<std::string>{});
        EXPECT_EQ(activated, row.handedOn);
        EXPECT_EQ(logged, row.log);
        Log::setSink(nullptr);
    }
    // Without the root, nothing is taken.
    EXPECT_EQ(ServicesProvider(nullptr).addToVellquin({"https://a.example/"}), "Vellquin could not read what was sent.");
}

namespace {
namespace fs = std::filesystem;

// One temporary home is shared by every launch of a test, with a log file for each launch, so that
// what the second prints is not mixed with what the running app logs.
class ServicesCommandLineTest : public ::testing::Test {
protected:
    fs::path log(const std::string& name) const { return home / (name + ".log"); }
    TemporaryFolder home;
};

} // namespace

TEST_F(ServicesCommandLineTest, ASecondLaunchSendsItsArgumentsAndExitsWithTheirFate) {
    AppProcess first(VELLQUIN_APP_PATH, home.path(), log("first"));
    // Later launches need a running app to send to, so none starts before this line is logged.
    ASSERT_TRUE(first.waitForLog("Vellquin started")) << first.log();
    // This folder becomes the working directory of each second launch. A relative name such as
    // "notes.txt" therefore has to be resolved by the launch that was given it.
    fs::create_directory(home / "documents");
    writeText(home / "documents" / "change.vellquin", "{}");
    writeText(home / "documents" / "notes.txt", "notes");

    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* printed;    // on the second launch's standard error
        const char* firstLogs;  // what the running app logs
    };
    // One readable item is enough for status 0: "missing.txt" beside a link leaves one item
    // dropped, while "missing.txt" alone gives status 1. Blank arguments count as nothing sent, so
    // they get the other message.
    const Row rows[] = {
        {"two links wait in the drop panel", {"https://example.com/", "https://example.org/"}, 0, nullptr,
         "2 dropped on the app's icon"},
        {"a file and a relative path", {"notes.txt", (home / "documents").string()}, 0, nullptr,
         "2 dropped on the app's icon"},
        {"a proposal document opens for review", {"change.vellquin"}, 0, nullptr, "opened change.vellquin"},
        {"an unreadable file beside a link is left out", {"missing.txt", "https://example.net/"}, 0, nullptr,
         "1 dropped on the app's icon"},
        {"only unreadable files", {"missing.txt"}, 1, "Vellquin could not read what was sent.", nullptr},
        {"only blank arguments", {"", "  "}, 1, "Nothing Vellquin can open was sent.", nullptr},
        {"the app's own address shows the Manager", {"vellquin:"}, 0, nullptr, "show the Manager"},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "second-" + std::to_string(run++);
        // The first two rows expect the same log text, so the search starts where the log ended
        // before this launch. Otherwise the second row would be satisfied by the first row's line.
        const std::size_t before = first.log().size();
        AppProcess second(VELLQUIN_APP_PATH, home.path(), log(name), row.arguments, {}, home / "documents");
        EXPECT_EQ(second.waitForExit(), row.status) << second.log();
        if (row.printed) {
            EXPECT_NE(second.log().find(row.printed), std::string::npos) << second.log();
        } else {
            // Both refusals contain the app's name, and so does the line logged at startup. Its
            // absence shows that the launch complained of nothing and did not start up as an app
            // of its own.
            EXPECT_EQ(second.log().find("Vellquin"), std::string::npos) << second.log();
        }
        if (row.firstLogs) {
            // The running app writes its log in another process, possibly after the second launch
            // has exited, so the text is polled for.
            EXPECT_TRUE(pollUntil([&] { return first.log().find(row.firstLogs, before) != std::string::npos; }))
                << first.log();
        }
    }
    // Every link sent counts, the unreadable one too.
    EXPECT_NE(first.log().find("2 sent through Services"), std::string::npos) << first.log();
    // Asked to terminate, the app must end normally with status 0 rather than be killed by the
    // signal.
    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(), 0);
}
