// Agent choices, the agent texts pages send, and browser version cadences.
#include "Library/BrowserAgent.hpp"
#include "Library/VersionCadence.hpp"
#include "kit/Support/ValueChecks.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace vellquin;

namespace {

using Date = std::chrono::system_clock::time_point;

// Takes seconds since the Unix epoch, which the conversion scales to the clock's own finer ticks.
Date utc(std::int64_t seconds) {
    return Date(std::chrono::seconds(seconds));
}

// 2026-01-27 00:00:00 UTC.
const Date jan27 = utc(1769472000);

} // namespace

TEST(BrowserAgent, CasesInOrder) {
    vellquin::testing::expectRawCases<BrowserAgent>({{BrowserAgent::defaultSafari, "defaultSafari"},
                                                     {BrowserAgent::chrome, "chrome"},
                                                     {BrowserAgent::firefox, "firefox"},
                                                     {BrowserAgent::ipadSafari, "ipadSafari"},
                                                     {BrowserAgent::iphoneSafari, "iphoneSafari"},
                                                     {BrowserAgent::custom, "custom"}});
    EXPECT_EQ(title(BrowserAgent::defaultSafari), "Default");
    EXPECT_EQ(title(BrowserAgent::chrome), "Chrome");
    EXPECT_EQ(title(BrowserAgent::firefox), "Firefox");
    EXPECT_EQ(title(BrowserAgent::ipadSafari), "Safari on iPad");
    EXPECT_EQ(title(BrowserAgent::iphoneSafari), "Safari on iPhone");
    EXPECT_EQ(title(BrowserAgent::custom), "Custom\u2026"); // one character, not three dots
}

TEST(BrowserAgent, NormalizeTrimsWhitespaceAndLineBreaks) {
    struct Row {
        const char* name;
        std::optional<std::string> text;
        std::optional<std::string> expected;
    };
    // Text with nothing left after trimming becomes absent, not empty. The third row includes
    // U+2028 and U+00A0, which take several bytes in UTF-8, so a trim that tests single bytes for
    // ASCII blanks would not pass.
    const Row rows[] = {
        {"absent", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"blanks and newlines", " \t\n\r \u2028\u00A0", std::nullopt},
        {"trimmed at both ends", "  My Agent/1.0\n", "My Agent/1.0"},
        {"inner blanks stay", "A  B\tC", "A  B\tC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(normalizeUserAgent(row.text), row.expected);
    }
}

TEST(BrowserAgent, EffectiveAgentTexts) {
    struct Row {
        const char* name;
        BrowserAgent agent;
        std::optional<std::string> custom;
        const char* safari;
        std::optional<std::string> expected;
    };
    // The Safari version goes unchanged after "Version/", while the system version takes just its
    // major part followed by "_0". That part is the first piece between dots that is not empty:
    // "18.3" gives 18_0 and "..16.2" gives 16_0. When there is no such piece the whole text stands
    // in, so ".." gives ".._0" and an empty version gives "_0".
    const Row rows[] = {
        {"default sends none", BrowserAgent::defaultSafari, "ignored", "18.3", std::nullopt},
        {"custom absent", BrowserAgent::custom, std::nullopt, "18.3", std::nullopt},
        {"custom empty", BrowserAgent::custom, "", "18.3", std::nullopt},
        {"custom blank", BrowserAgent::custom, " \n ", "18.3", std::nullopt},
        {"custom trimmed", BrowserAgent::custom, "  Agent X/2  \n", "18.3", "Agent X/2"},
        {"chrome ignores custom", BrowserAgent::chrome, "Agent X/2", "18.3",
         "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/145.0.0.0 Safari/537.36"},
        {"firefox", BrowserAgent::firefox, std::nullopt, "18.3",
         "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.15; rv:147.0) Gecko/20100101 Firefox/147.0"},
        {"iphone", BrowserAgent::iphoneSafari, std::nullopt, "18.3",
         "Mozilla/5.0 (iPhone; CPU iPhone OS 18_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/18.3 Mobile/15E148 Safari/604.1"},
        {"ipad major only", BrowserAgent::ipadSafari, std::nullopt, "17",
         "Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/17 Mobile/15E148 Safari/604.1"},
        {"ipad empty version", BrowserAgent::ipadSafari, std::nullopt, "",
         "Mozilla/5.0 (iPad; CPU OS _0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/ Mobile/15E148 Safari/604.1"},
        {"ipad leading dots", BrowserAgent::ipadSafari, std::nullopt, "..16.2",
         "Mozilla/5.0 (iPad; CPU OS 16_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/..16.2 Mobile/15E148 Safari/604.1"},
        {"ipad only dots", BrowserAgent::ipadSafari, std::nullopt, "..",
         "Mozilla/5.0 (iPad; CPU OS .._0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/.. Mobile/15E148 Safari/604.1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The Chrome and Firefox numbers follow from the date, so a fixed day keeps the expected
        // texts true whenever the tests run.
        EXPECT_EQ(effectiveUserAgent(row.agent, row.custom, row.safari, jan27), row.expected);
    }
    // Without a text to go with it, custom has no agent string of its own. The custom text comes
    // in through effectiveUserAgent alone.
    EXPECT_EQ(userAgentString(BrowserAgent::custom, "18.3", jan27), std::nullopt);
    EXPECT_EQ(userAgentString(BrowserAgent::defaultSafari, "18.3", jan27), std::nullopt);
}

TEST(VersionCadence, StepsEveryPeriodAfterTheAnchor) {
    struct Row {
        const char* name;
        const VersionCadence& cadence;
        Date date;
        std::int64_t version;
    };
    // Chrome steps every 2419200 seconds, which is four weeks. From the anchor at 1764633600 to
    // January 27 there are 4838400 seconds, two full steps, so 143 becomes 145. One second before
    // a step the old number still holds, and dates before the anchor keep the first version. The
    // last two rows guard the arithmetic: with 64-bit nanosecond ticks the clock's end lies 3083
    // full steps after the anchor, and subtracting the anchor from the clock's start would
    // overflow.
    const Row rows[] = {
        {"chrome at the anchor", VersionCadence::chrome(), utc(1764633600), 143},
        {"chrome long before", VersionCadence::chrome(), utc(0), 143},
        {"chrome 2025-12-29 23:59:59", VersionCadence::chrome(), utc(1767052799), 143},
        {"chrome 2025-12-30", VersionCadence::chrome(), utc(1767052800), 144},
        {"chrome 2026-01-27", VersionCadence::chrome(), jan27, 145},
        {"firefox 2026-01-05", VersionCadence::firefox(), utc(1767571200), 146},
        {"firefox 2026-01-06", VersionCadence::firefox(), utc(1767657600), 147},
        {"chrome at the clock's end", VersionCadence::chrome(), Date::max(), 143 + 3083},
        {"chrome at the clock's start", VersionCadence::chrome(), Date::min(), 143},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.cadence.version(row.date), row.version);
    }
}

TEST(VersionCadence, OddCadencesStayDefined) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    Date anchor = utc(0);
    // A period of zero or less gives no steps at all, so the first version stays and nothing is
    // divided by zero.
    EXPECT_EQ(VersionCadence(5, anchor, 0).version(jan27), 5);
    EXPECT_EQ(VersionCadence(5, anchor, -4).version(jan27), 5);
    // With one-week periods, January 27 lies 2925 full weeks after the epoch, so adding them to
    // max - 1 would overflow. The version stops at the largest value instead.
    EXPECT_EQ(VersionCadence(max - 1, anchor, 1).version(jan27), max);
    EXPECT_EQ(VersionCadence(max, anchor, 1).version(Date::max()), max);
    // The period counts weeks: three times 604800 seconds is three steps, and 1 + 3 gives 4.
    EXPECT_EQ(VersionCadence(1, anchor, 1).version(utc(604800 * 3)), 4);
    EXPECT_NE(VersionCadence(1, anchor, 1), VersionCadence(1, anchor, 2));
}
