// The application name appended to the engine's agent text, and the
// version the mobile agent texts carry.
#include "Support/SafariUserAgent.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

TEST(SafariUserAgent, MajorMinor) {
    struct Row {
        const char* version;
        std::optional<std::string> expected;
    };
    // The text is split at dots and empty parts drop out, so "18..2" gives 18 and 2. The first
    // part must read as a signed 64-bit integer, or there is no result: 9223372036854775807 passes
    // and one more fails. A second part that is absent or does not read becomes 0, as in "18.x"
    // and "17.1 " with its trailing blank. Parts that do read keep their spelling, so "+17.04"
    // comes back unchanged.
    const Row rows[] = {
        {"17.6.1", "17.6"},  {"18", "18.0"},      {"18.x", "18.0"},        {"18..2", "18.2"},
        {"x.1", std::nullopt}, {"", std::nullopt}, {"...", std::nullopt},   {".17.4", "17.4"},
        {"+17.04", "+17.04"}, {"-1.-2", "-1.-2"}, {"+-17.1", std::nullopt}, {"+.1", std::nullopt},
        {"9223372036854775807.1", "9223372036854775807.1"}, {"9223372036854775808.1", std::nullopt},
        {"17.99999999999999999999", "17.0"}, {"17 .1", std::nullopt}, {"17.1 ", "17.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        EXPECT_EQ(SafariUserAgent::majorMinor(row.version), row.expected);
    }
}

TEST(SafariUserAgent, FallbackAndApplicationName) {
    // Up to system 25 the version is the system plus 3, so 14 gives 17 and 25 gives 28. From 26 on
    // the two numbers are the same, which is why 26 gives a lower version than 25.
    EXPECT_EQ(SafariUserAgent::fallbackVersion(14), "17.0");
    EXPECT_EQ(SafariUserAgent::fallbackVersion(15), "18.0");
    EXPECT_EQ(SafariUserAgent::fallbackVersion(25), "28.0");
    EXPECT_EQ(SafariUserAgent::fallbackVersion(26), "26.0");
    EXPECT_EQ(SafariUserAgent::fallbackVersion(27), "27.0");

    struct Row {
        const char* name;
        std::optional<std::string> version;
        std::int64_t system;
        const char* expected;
    };
    // A version given is first cut down as majorMinor does it. When there is none, or it does not
    // read, as with "beta", the fallback for the system number takes its place.
    const Row rows[] = {
        {"installed version", "18.3", 15, "Version/18.3 Safari/605.1.15"},
        {"patch dropped", "17.6.1", 14, "Version/17.6 Safari/605.1.15"},
        {"none on 15", std::nullopt, 15, "Version/18.0 Safari/605.1.15"},
        {"unreadable on 26", "beta", 26, "Version/26.0 Safari/605.1.15"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SafariUserAgent::applicationName(row.version, row.system), row.expected);
    }
}

TEST(SafariUserAgent, LinuxUsesTheStandInSystem) {
    // With no installed version to find, current() has to take the fallback, and 17.0 is what
    // fallbackVersion gives for system 14.
    EXPECT_EQ(SafariUserAgent::installedSafariVersion(), std::nullopt);
    EXPECT_EQ(SafariUserAgent::current(), "Version/17.0 Safari/605.1.15");
    EXPECT_EQ(SafariUserAgent::installedOrFallbackVersion(), "17.0");
}

TEST(SafariUserAgent, TheLinuxAgentHasOnePlatformTokenAndOneVersionTail) {
    struct Row {
        const char* machine;
        const char* expected;
    };
    // An empty machine name must take the blank before it away too, leaving "Linux)" and not
    // "Linux )".
    const Row rows[] = {
        {"x86_64", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 "
                   "Safari/605.1.15"},
        {"aarch64", "Mozilla/5.0 (X11; Linux aarch64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 "
                    "Safari/605.1.15"},
        {"", "Mozilla/5.0 (X11; Linux) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.machine);
        EXPECT_EQ(SafariUserAgent::linuxAgent(SafariUserAgent::current(), row.machine), row.expected);
    }
    const std::string agent = SafariUserAgent::defaultAgent();
    EXPECT_EQ(agent, SafariUserAgent::linuxAgent(SafariUserAgent::current(), SafariUserAgent::machine()));
    EXPECT_FALSE(SafariUserAgent::machine().empty());
    // The first and the last match being at one place means the version tail was not appended
    // twice.
    EXPECT_EQ(agent.find("Version/"), agent.rfind("Version/")) << agent;
    // A byte of 0x80 or more fails whether char is signed or not: it is either negative and below
    // 0x20, or above 0x7E.
    for (char c : agent) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << agent;
}
