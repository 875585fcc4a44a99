// A writer killed at any moment leaves a whole, readable file.
#include "Storage/JSONStore.hpp"
#include "Support/Log.hpp"
#include "support/ManualExecutor.hpp"

#include "TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace vellquin;
using vellquin::testing::TemporaryFolder;

extern char** environ;

namespace {
namespace fs = std::filesystem;

// What store_writer writes, checked line by line.
struct Payload {
    std::int64_t round = 0;
    std::vector<std::string> lines;

    static Payload fromJSON(const JSONReader& reader) {
        Payload p{reader.get<std::int64_t>("round"), reader.get<std::vector<std::string>>("lines")};
        std::size_t count = 200 + static_cast<std::size_t>(p.round * 7919 % 3800);
        if (p.lines.size() != count) reader.fail("wrong number of lines");
        for (std::size_t i = 0; i < count; ++i) {
            if (p.lines[i] != "round " + std::to_string(p.round) + " line " + std::to_string(i)) reader.fail("mixed");
        }
        return p;
    }
    Json toJSON() const { return Json::object(); }
};

// Starts the writer and waits for its first write; returns its pid.
pid_t startWriter(const fs::path& file, int& output) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string program = VELLQUIN_STORE_WRITER;
    std::string path = file.string();
    char* argv[] = {program.data(), path.data(), nullptr};
    // Killed before it could check for leaks, the writer gains nothing from
    // the slow stack unwinding a sanitizer run may ask for, which slows its
    // every allocation: it writes at full speed.
    std::vector<std::string> variables;
    for (char** each = environ; *each; ++each) variables.emplace_back(*each);
    for (std::string& variable : variables) {
        if (variable.starts_with("ASAN_OPTIONS=")) variable += ":fast_unwind_on_malloc=1";
    }
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environment.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    output = pipeEnds[0];
    char ready[6] = {};
    if (pid > 0 && ::read(output, ready, 6) != 6) return -pid;
    return pid;
}
} // namespace

TEST(JSONStoreDurability, AWriterKilledAtRandomMomentsLeavesAWholeFile) {
    Log::setSink([](const Log::Line&) {});
    TemporaryFolder folder;
    fs::path file = folder / "payload.json";
    ManualExecutor executor;
    JSONStore<Payload> reader(file, 0.4, executor);
    std::mt19937 random(std::random_device{}());
    std::int64_t lastRound = 0;
    int laterRounds = 0;

    for (int kill = 0; kill < 25; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        pid_t pid = startWriter(file, output);
        ASSERT_GT(pid, 0) << "the writer did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 80000)(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(output);
        ASSERT_TRUE(WIFSIGNALED(status));

        auto result = reader.load();
        ASSERT_EQ(result.kind, JSONStore<Payload>::LoadResult::Kind::value) << result.error;
        if (result.value->round != lastRound) ++laterRounds;
        lastRound = result.value->round;
    }
    // Temporary files of writes cut short may stay; no damaged copy is made.
    EXPECT_FALSE(fs::exists(folder / "payload.json.corrupt"));
    // The writer really wrote while it was killed.
    EXPECT_GT(laterRounds, 5);
    Log::setSink(nullptr);
}
