// The first start of the whole program on a fresh home: the introduction
// shows once the own icon is in a tray that a host shows, and waits for
// another launch, or for a host that comes later, when there is none.
#include "support/AppProcess.hpp"
#include "support/ReadFile.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vellquin::testing;

namespace {

// "welcomeShown" as the preferences file holds it; none when absent.
std::optional<bool> welcomeShown(const TemporaryFolder& home) {
    const std::string text = readFile(home / "config" / "Vellquin" / "settings.json");
    nlohmann::json settings = nlohmann::json::parse(text, nullptr, false);
    if (!settings.is_object() || !settings.contains("welcomeShown")) return std::nullopt;
    return settings["welcomeShown"].value("bool", false);
}

const std::string shows = "the introduction shows";
const std::string givesUp = "the icon never came up; the introduction waits for another launch";

// Runs this process's main loop (the stand-in watcher answers there) until
// the app has logged the text.
bool logged(const AppProcess& app, const std::string& text, std::chrono::milliseconds timeout = waitLimit) {
    return iterateUntil([&] { return app.log().find(text) != std::string::npos; }, timeout);
}
bool flagSet(const TemporaryFolder& home) {
    return iterateUntil([&] { return welcomeShown(home) == true; });
}

TEST(WelcomeStartTest, AFreshHomeWithATrayHostShowsTheIntroduction) {
    TestWatcher watcher;
    ASSERT_TRUE(watcher.ownsName()) << "no session bus: run under dbus-run-session";
    TemporaryFolder home;
    AppProcess app(VELLQUIN_APP_PATH, home.path(), home / "app.log");
    ASSERT_TRUE(logged(app, "Vellquin started")) << app.log();
    // Within the first start's looks for a host: it never gave up.
    EXPECT_TRUE(logged(app, shows)) << app.log();
    EXPECT_TRUE(flagSet(home));
    EXPECT_EQ(app.log().find(givesUp), std::string::npos) << app.log();
}

TEST(WelcomeStartTest, WithoutAHostItWaitsThenShowsWhenOneComes) {
    TestWatcher watcher;
    ASSERT_TRUE(watcher.ownsName()) << "no session bus: run under dbus-run-session";
    watcher.hostRegistered = false;
    TemporaryFolder home;
    AppProcess app(VELLQUIN_APP_PATH, home.path(), home / "app.log");
    ASSERT_TRUE(logged(app, givesUp)) << app.log();
    EXPECT_EQ(app.log().find(shows), std::string::npos) << app.log();
    EXPECT_NE(welcomeShown(home), true);

    watcher.hostRegistered = true;
    watcher.announceHost();
    EXPECT_TRUE(logged(app, shows)) << app.log();
    EXPECT_TRUE(flagSet(home));
}

} // namespace
