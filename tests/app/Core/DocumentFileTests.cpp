/*
 * Reads paths of several kinds from a temporary folder under a small byte cap, and checks the
 * bytes, the error and the sentence shown to the person. The loop reads each path once and passes
 * the error of a failed read on to the explanation, so both halves are tested on the same value.
 */
#include "Core/DocumentFile.hpp"
#include "Support/FileContents.hpp"

#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vellquin;
using vellquin::testing::TemporaryFolder;
using vellquin::testing::writeText;

namespace {
namespace fs = std::filesystem;

TEST(DocumentFileTest, ReadsOnlyARegularFileUnderTheCap) {
    TemporaryFolder folder;
    writeText(folder / "doc.vellquin", "{}");
    writeText(folder / "big.vellquin", "12345");
    fs::create_symlink(folder / "doc.vellquin", folder / "link.vellquin");
    fs::create_directory(folder / "dir.vellquin");
    // Opening a FIFO for reading normally waits for a writer, and this one has none, so a read
    // that blocks would hang the test. The assert stops early if the FIFO could not be made.
    ASSERT_EQ(::mkfifo((folder / "fifo.vellquin").c_str(), 0600), 0);

    struct Row {
        const char* name;
        const char* file;
        std::string bytes;
        std::error_code error;
        std::string explanation;
    };
    const Row rows[] = {
        {"a document", "doc.vellquin", "{}", {}, ""},
        {"a link to one, which the person chose", "link.vellquin", "{}", {}, ""},
        {"above the cap", "big.vellquin", "", std::make_error_code(std::errc::file_too_large),
         "The file \u201Cbig.vellquin\u201D couldn\u2019t be opened because it is too large."},
        {"a FIFO without a writer, which must not block", "fifo.vellquin", "",
         make_error_code(FileContents::NotRegular::namedPipe),
         "The file \u201Cfifo.vellquin\u201D couldn\u2019t be opened because it isn\u2019t a regular file."},
        {"a folder", "dir.vellquin", "", make_error_code(FileContents::NotRegular::folder),
         "The file \u201Cdir.vellquin\u201D couldn\u2019t be opened because it isn\u2019t a regular file."},
        {"nothing there", "none.vellquin", "", std::make_error_code(std::errc::no_such_file_or_directory),
         "The file \u201Cnone.vellquin\u201D couldn\u2019t be opened because there is no such file."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The cap of 4 lets the two bytes of "{}" through and refuses the five of "12345".
        DocumentFile::Result result = DocumentFile::read(folder / row.file, 4);
        EXPECT_EQ(result.bytes, row.bytes);
        EXPECT_EQ(result.error, row.error);
        // A default error code is false, so rows that succeed skip the explanation.
        if (row.error) {
            EXPECT_EQ(DocumentFile::explain(row.file, result.error), row.explanation);
        }
    }
}

} // namespace
