// A download's file name from what a page suggests, and the numbered names
// for when it is taken.
#include "Support/DownloadName.hpp"

#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vellquin::testing {
namespace {

TEST(DownloadName, IsOneComponentThatAFolderCanHold) {
    const std::string longStem(300, 's');
    // The limit is 244 bytes, which would keep 243 letters and the first half of an é. The cut
    // therefore moves back to 243.
    const std::string accents = std::string(243, 'a') + "\xC3\xA9\xC3\xA9"; // 247 bytes, "é" twice at the end
    struct Row {
        const char* name;
        std::string suggested;
        std::string expected;
    };
    // The explicit length 7 keeps the NUL in the string; from the literal alone it would end after
    // the a. In the last row the part after the dot is longer than the whole limit, so the name is
    // cut as if it had no extension: 2 + 242 bytes.
    const std::vector<Row> rows = {
        {"a plain name", "report.pdf", "report.pdf"},
        {"the last component of a path", "../../etc/passwd", "passwd"},
        {"nothing after the last slash", "folder/", "download"},
        {"nothing at all", "", "download"},
        {"dot", ".", "download"},
        {"dot dot", "..", "download"},
        {"a NUL byte cannot end the name early", std::string("a\0b.txt", 7), "a_b.txt"},
        {"a long name keeps its extension", longStem + ".pdf", std::string(240, 's') + ".pdf"},
        {"a long name is never cut inside a character", accents, std::string(243, 'a')},
        {"an extension too long to keep is cut with the rest", "a." + longStem, "a." + std::string(242, 's')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DownloadName::base(row.suggested), row.expected);
        EXPECT_LE(DownloadName::base(row.suggested).size(), DownloadName::maxBytes);
    }
}

// Long names in bytes, in characters of one, two and four bytes: each
// leaves room for the engine's suffix, so the file it first writes can be
// made in a real folder.
TEST(DownloadName, LongNamesLeaveRoomForTheEnginesSuffix) {
    // 255 bytes is the usual limit for one file name on Linux. With names of at most 244 bytes, 11
    // are left for the suffix.
    EXPECT_EQ(DownloadName::maxBytes + DownloadName::engineSuffix.size(), 255u);
    // Repeats a whole piece, which the string constructor used for the ASCII rows cannot do, as it
    // repeats a single byte.
    auto times = [](std::string_view piece, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += piece;
        return text;
    };
    const std::string e = "\xC3\xA9";         // é, two bytes
    const std::string face = "\xF0\x9F\x98\x80"; // a face, four bytes
    struct Row {
        const char* name;
        std::string suggested;
        std::string expected;
    };
    // The stem gets 244 bytes less the extension, rounded down to whole characters. With .html
    // that is 239 bytes, or 119 two-byte characters and one byte unused; with .jpeg it is 59
    // four-byte characters and three unused. Without an extension, 244 / 4 gives 61.
    const std::vector<Row> rows = {
        {"ASCII at the longest kept whole", std::string(240, 'a') + ".pdf", std::string(240, 'a') + ".pdf"},
        {"ASCII a byte over", std::string(241, 'a') + ".pdf", std::string(240, 'a') + ".pdf"},
        {"ASCII, 301 bytes", std::string(297, 'a') + ".pdf", std::string(240, 'a') + ".pdf"},
        {"ASCII, 255 bytes, no extension", std::string(255, 'a'), std::string(244, 'a')},
        {"two-byte characters cut whole", times(e, 150) + ".pdf", times(e, 120) + ".pdf"},
        {"two-byte characters, an odd room", times(e, 150) + ".html", times(e, 119) + ".html"},
        {"four-byte characters cut whole", times(face, 80) + ".pdf", times(face, 60) + ".pdf"},
        {"four-byte characters, a room of 3 over", times(face, 80) + ".jpeg", times(face, 59) + ".jpeg"},
        {"four-byte characters, no extension", times(face, 70), times(face, 61)},
    };
    TemporaryFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = DownloadName::base(row.suggested);
        EXPECT_EQ(name, row.expected);
        EXPECT_LE(name.size(), DownloadName::maxBytes);
        // A counter must not eat into the room for the suffix, so numbered names are tried as well
        // as the plain one.
        for (const std::string& candidate : {name, DownloadName::numbered(name, 2), DownloadName::numbered(name, 999)}) {
            const std::filesystem::path partial = folder / (candidate + std::string(DownloadName::engineSuffix));
            // O_EXCL refuses a name that already exists, so success shows that this very name
            // could be created. A name that is too long gives -1 here.
            const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            EXPECT_GE(fd, 0) << candidate.size() << " bytes: " << std::strerror(errno);
            if (fd >= 0) ::close(fd);
            std::filesystem::remove(partial);
        }
    }
}

TEST(DownloadName, NumberedNamesKeepTheExtensionAndTheLength) {
    struct Row {
        std::string name;
        unsigned counter;
        std::string expected;
    };
    // The counter goes before the last extension only, and a leading dot does not start one, so
    // .profile is all stem. In the last row " 12" and ".pdf" take 7 of the 244 bytes, which leaves
    // 237 for the stem.
    const std::vector<Row> rows = {
        {"report.pdf", 2, "report 2.pdf"},
        {"archive.tar.gz", 3, "archive.tar 3.gz"},
        {"README", 2, "README 2"},
        {".profile", 2, ".profile 2"},
        {std::string(240, 's') + ".pdf", 12, std::string(237, 's') + " 12.pdf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DownloadName::numbered(row.name, row.counter), row.expected);
    }
}

} // namespace
} // namespace vellquin::testing
