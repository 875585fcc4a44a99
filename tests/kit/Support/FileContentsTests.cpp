// The one whole-file reader: a regular file is read, nothing else is, and
// nothing it meets (a named pipe without a writer, a device, a huge file)
// makes it wait or read without end.
#include "Support/FileContents.hpp"

#include "kit/Storage/TemporaryFolder.hpp"
#include "support/WaitLimit.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>

using namespace vellquin;
using vellquin::testing::TemporaryFolder;
using vellquin::testing::writeText;

namespace {
namespace fs = std::filesystem;

// Reads on another thread; a read stuck on a named pipe fails the case and
// is let go by opening the pipe's other end.
FileContents::Result readWithoutHanging(const fs::path& file, std::size_t cap) {
    // The lambda holds file and cap by reference. That works because this function does not return
    // before get() has collected the result, so both outlive the read. std::launch::async is
    // needed for a real thread: a deferred task would never become ready in wait_for and would run
    // only inside get().
    auto reading = std::async(std::launch::async, [&] { return FileContents::read(file, cap); });
    if (reading.wait_for(vellquin::testing::waitLimit) != std::future_status::ready) {
        ADD_FAILURE() << "the read of " << file << " is still waiting";
        // With O_NONBLOCK, opening a pipe for writing fails at once when no reader is there,
        // instead of hanging this thread as well. When the stuck read is waiting in its own open,
        // this open succeeds and wakes it, and the close that follows gives it end of file, so
        // get() below can return.
        const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    return reading.get();
}

// A Unix socket bound at the path, kept open for the case.
class BoundSocket {
public:
    // A failed socket() leaves -1 here; bind() then fails too and bound() reports false, so the
    // caller has one thing to check.
    explicit BoundSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path has to fit in sun_path, terminator included. snprintf cuts a longer one rather
        // than writing past the array, and the socket would then be bound under the shortened
        // name.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        // It is bind() that creates the entry in the file system. Nothing listens on the socket,
        // since the read needs only to find it there.
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Closing the descriptor does not remove the socket's entry from the folder.
    ~BoundSocket() { ::close(fd_); }
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

// Builds one entry of each sort in a fresh folder, then reads them all through the same table. The
// links show that the target decides the outcome, not the link: the same pipe is refused directly
// and through link-to-fifo, while link-to-file gives the target's bytes.
TEST(FileContentsTest, ReadsRegularFilesAndRefusesEverythingElseWithoutWaiting) {
    TemporaryFolder folder;
    writeText(folder / "settings.json", "{\"a\":1}");
    writeText(folder / "empty", "");
    writeText(folder / "plain", "x");
    // No writer is ever opened for this pipe, so a plain blocking open for reading would wait on
    // it without end.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_directory(folder / "folder");
    fs::create_symlink(folder / "fifo", folder / "link-to-fifo");
    fs::create_symlink("/dev/zero", folder / "link-to-zero");
    fs::create_symlink(folder / "settings.json", folder / "link-to-file");
    fs::create_symlink(folder / "nowhere", folder / "dangling");
    // 200 MB without writing them: the size alone refuses it.
    writeText(folder / "huge", "");
    fs::resize_file(folder / "huge", 200u << 20);
    // Declared after the folder, so it is destroyed first and its descriptor is closed before the
    // folder goes.
    BoundSocket socket(folder / "socket");
    ASSERT_TRUE(socket.bound());

    using Kind = FileContents::Result::Kind;
    using FileContents::NotRegular;
    // An empty error is expected both for bytes and for missing: a file that is not there is an
    // outcome of its own, not a failure with a code.
    struct Row {
        const char* name;
        const char* file;
        Kind kind;
        std::string bytes;
        std::error_code error;
    };
    const Row rows[] = {
        {"a regular file", "settings.json", Kind::bytes, "{\"a\":1}", {}},
        {"an empty file", "empty", Kind::bytes, "", {}},
        {"a link to a regular file", "link-to-file", Kind::bytes, "{\"a\":1}", {}},
        {"nothing there", "none", Kind::missing, "", {}},
        {"a link to nothing", "dangling", Kind::missing, "", {}},
        {"a path through a plain file", "plain/inside", Kind::missing, "", {}},
        {"a named pipe without a writer", "fifo", Kind::failed, "", NotRegular::namedPipe},
        {"a link to a named pipe", "link-to-fifo", Kind::failed, "", NotRegular::namedPipe},
        {"a link to an endless device", "link-to-zero", Kind::failed, "", NotRegular::characterDevice},
        {"a folder", "folder", Kind::failed, "", NotRegular::folder},
        {"a socket", "socket", Kind::failed, "", NotRegular::socket},
        {"a file over the cap", "huge", Kind::failed, "", std::make_error_code(std::errc::file_too_large)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The cap is 64 * 1,048,576 = 67,108,864 bytes. The huge file claims 209,715,200 and is
        // over it; the other regular files are a few bytes long.
        const FileContents::Result result = readWithoutHanging(folder / row.file, 64u << 20);
        EXPECT_EQ(result.kind, row.kind);
        EXPECT_EQ(result.bytes, row.bytes);
        // Two error codes are equal only when both value and category match, so a refusal has to
        // come back as the NotRegular value itself, not as an errno that merely means something
        // similar.
        EXPECT_EQ(result.error, row.error) << result.error.message();
    }
}

// The cap is inclusive: four bytes are refused at 3, and read at 4 and at 5. A file over the cap
// yields no bytes at all rather than its first part.
TEST(FileContentsTest, TheCapCountsEveryByte) {
    TemporaryFolder folder;
    writeText(folder / "four", "1234");
    for (std::size_t cap : {3u, 4u, 5u}) {
        SCOPED_TRACE(cap);
        const FileContents::Result result = FileContents::read(folder / "four", cap);
        EXPECT_EQ(result.hasBytes(), cap >= 4);
        if (!result.hasBytes()) {
            EXPECT_EQ(result.error, std::errc::file_too_large);
        }
    }
}

TEST(FileContentsTest, RefusalsSayWhatWasFoundAndCompareAsErrnoWords) {
    using FileContents::NotRegular;
    struct Row {
        NotRegular kind;
        const char* message;
        std::errc condition;
    };
    const Row rows[] = {
        {NotRegular::folder, "is a folder, not a regular file", std::errc::is_a_directory},
        {NotRegular::namedPipe, "is a named pipe, not a regular file", std::errc::invalid_argument},
        {NotRegular::characterDevice, "is a character device, not a regular file", std::errc::invalid_argument},
        {NotRegular::socket, "is a socket, not a regular file", std::errc::invalid_argument},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        // The plain assignment compiles only while NotRegular stays registered as an error code
        // enum; the table above relies on the same conversion.
        const std::error_code error = row.kind;
        EXPECT_EQ(error.message(), row.message);
        // Comparing with std::errc asks whether the code is equivalent to that condition, not
        // whether it is the same code. Callers can therefore test for is_a_directory without
        // knowing NotRegular.
        EXPECT_EQ(error, row.condition);
        EXPECT_TRUE(FileContents::isNotRegular(error));
    }
    // The generic invalid_argument is what a pipe or socket refusal compares equal to, yet it must
    // not count as one. Testing the condition alone would not tell them apart.
    EXPECT_FALSE(FileContents::isNotRegular(std::make_error_code(std::errc::invalid_argument)));
}

TEST(FileContentsTest, AFileWithoutPermissionIsAFailureNotMissing) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TemporaryFolder folder;
    writeText(folder / "closed", "secret");
    // With no permission bits the entry can still be found but not opened, which separates failed
    // from missing.
    fs::permissions(folder / "closed", fs::perms::none);
    const FileContents::Result result = FileContents::read(folder / "closed");
    EXPECT_EQ(result.kind, FileContents::Result::Kind::failed);
    EXPECT_EQ(result.error, std::errc::permission_denied);
}

} // namespace
