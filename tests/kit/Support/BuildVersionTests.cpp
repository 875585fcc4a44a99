/*
 * Checks how the version text is put together from a version and a commit, first with fixed inputs
 * and then with the values built into the program.
 */
#include "Support/BuildVersion.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

TEST(BuildVersion, TheTextIsTheShortVersionWithTheCommitInBrackets) {
    struct Row {
        const char* version;
        const char* commit;
        const char* text;
    };
    // A third part of zero is dropped, so 0.1.0 becomes 0.1 while 1.2.3 stays whole. An empty
    // commit leaves out the brackets too.
    const Row rows[] = {
        {"0.1.0", "a4d1c8e0b2f3", "0.1 (a4d1c8e0b2f3)"},
        {"0.1.0", "", "0.1"},
        {"1.2.3", "", "1.2.3"},
        {"1.0", "0ab", "1.0 (0ab)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(BuildVersion::text(row.version, row.commit), row.text);
    }
}

TEST(BuildVersion, ThisBuildHasTheProjectsVersionAndACopyright) {
    EXPECT_EQ(BuildVersion::version(), VELLQUIN_VERSION);
    EXPECT_EQ(BuildVersion::text(), BuildVersion::text(BuildVersion::version(), BuildVersion::commit()));
    EXPECT_TRUE(BuildVersion::copyright().starts_with("Copyright \u00a9 ")) << BuildVersion::copyright();
    // A commit, when there is one, is short lower-case hex.
    for (char c : BuildVersion::commit()) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    // An empty commit passes this and the loop above.
    EXPECT_LE(BuildVersion::commit().size(), 12u);
}
