#include "Platform/StatusItemBus.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "support/WaitForFile.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// A session with no bus address known: GIO's way to one is dbus-launch,
// here a stand-in that says it started and then waits to be let go (for
// the shared wait's bound at most).
class NoKnownBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::path(g_get_tmp_dir()) /
                 ("vellquin-no-bus-" + std::to_string(g_get_monotonic_time()));
        std::filesystem::create_directories(folder / "bin");
        std::filesystem::create_directories(folder / "run");
        ::mkfifo((folder / "release").c_str(), 0600);
        const std::filesystem::path launcher = folder / "bin" / "dbus-launch";
        std::ofstream(launcher) << "#!/bin/bash\n: > '" << (folder / "started").string() << "'\n"
                                << "exec 3<> '" << (folder / "release").string() << "'\n"
                                << "read -t 30 line <&3\nexit 1\n";
        std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "PATH"}) {
            const char* value = g_getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
        g_setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), TRUE);
        g_setenv("PATH", (folder / "bin").c_str(), TRUE);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value) {
                g_setenv(name.c_str(), value->c_str(), TRUE);
            } else {
                g_unsetenv(name.c_str());
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Lets the launcher go, if it still waits.
    void release() {
        const int fd = ::open((folder / "release").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) return;
        const ssize_t written = ::write(fd, "go\n", 3);
        (void)written;
        ::close(fd);
    }

    std::filesystem::path folder;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

} // namespace

TEST_F(NoKnownBusTest, OpeningWaitsForNoBusLauncherOnTheMainThread) {
    const std::shared_ptr<StatusItemBus> bus = StatusItemBus::open();
    // Back before the launcher is let go: still opening, not failed.
    EXPECT_FALSE(bus->failed());
    EXPECT_FALSE(bus->isOpen());
    ASSERT_TRUE(waitForFile(folder / "started")) << "the launcher never ran";
    release();
    // The launcher gave no address: the bus fails, and says so.
    EXPECT_TRUE(iterateUntil([&] { return bus->failed(); }));
}
