// A download's file name from what a page suggests, and the numbered names
// for when it is taken.
#include "Support/DownloadName.hpp"

#include <gtest/gtest.h>

namespace vellquin::testing {
namespace {

TEST(DownloadName, IsOneComponentThatAFolderCanHold) {
    const std::string longStem(300, 's');
    const std::string accents = std::string(253, 'a') + "\xC3\xA9\xC3\xA9"; // 257 bytes, "é" twice at the end
    struct Row {
        const char* name;
        std::string suggested;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"a plain name", "report.pdf", "report.pdf"},
        {"the last component of a path", "../../etc/passwd", "passwd"},
        {"nothing after the last slash", "folder/", "download"},
        {"nothing at all", "", "download"},
        {"dot", ".", "download"},
        {"dot dot", "..", "download"},
        {"a NUL byte cannot end the name early", std::string("a\0b.txt", 7), "a_b.txt"},
        {"a long name keeps its extension", longStem + ".pdf", std::string(251, 's') + ".pdf"},
        {"a long name is never cut inside a character", accents, std::string(253, 'a') + "\xC3\xA9"},
        {"an extension too long to keep is cut with the rest", "a." + longStem, "a." + std::string(253, 's')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DownloadName::base(row.suggested), row.expected);
        EXPECT_LE(DownloadName::base(row.suggested).size(), DownloadName::maxBytes);
    }
}

TEST(DownloadName, NumberedNamesKeepTheExtensionAndTheLength) {
    struct Row {
        std::string name;
        unsigned counter;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"report.pdf", 2, "report 2.pdf"},
        {"archive.tar.gz", 3, "archive.tar 3.gz"},
        {"README", 2, "README 2"},
        {".profile", 2, ".profile 2"},
        {std::string(251, 's') + ".pdf", 12, std::string(248, 's') + " 12.pdf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DownloadName::numbered(row.name, row.counter), row.expected);
    }
}

} // namespace
} // namespace vellquin::testing
