// A page's list of downloads and the names it gives them, without a view.
#include "Features/Browser/PageDownloads.hpp"

#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// One character is enough, because the naming test only needs the file to exist. The folder must
// be there already, since an ofstream creates a file but no directories.
void touchDownloadedFile(const std::filesystem::path &path) { std::ofstream(path) << "x"; }

// The null callbacks limit this helper to tests that track, end and clear entries without saving a
// file or sharing names.
PageDownloads bareDownloads() {
    return PageDownloads({.asksWhereToSave = [] { return false; }, .saveFile = nullptr, .names = nullptr});
}

} // namespace

TEST(PageDownloadsTest, TakeTheFirstFreeNameInTheFolder) {
    TemporaryFolder folder;
    for (const char *existing : {"report.pdf", "report 2.pdf", "README", "archive.tar.gz", "download", ".profile"})
        touchDownloadedFile(folder.path() / existing);
    // A running download was given this name; its file is not there yet.
    DownloadNames running;
    // The reservation is the full path as a string, so a name counts as taken by its folder and
    // name together, before the disk shows it.
    running.reserved[nullptr] = (folder.path() / "queued.txt").string();
    struct Case {
        const char *suggested;
        const char *lands;
    };
    // The number goes before the last extension, so archive.tar.gz gives "archive.tar 2.gz", and
    // it climbs past taken names: "report 2.pdf" exists, so report.pdf lands on 3. A leading dot
    // starts no extension. Folder parts are dropped; when nothing usable is left, as with "..",
    // the name falls back to "download", which is taken here.
    const Case cases[] = {
        {"report.pdf", "report 3.pdf"},
        {"README", "README 2"},
        {"archive.tar.gz", "archive.tar 2.gz"},
        {"", "download 2"},
        {"fresh.txt", "fresh.txt"},
        {"../x", "x"},
        {"../../etc/passwd", "passwd"},
        {"..", "download 2"},
        {"folder/", "download 2"},
        {".profile", ".profile 2"},
        {"queued.txt", "queued 2.txt"},
    };
    for (const Case &row : cases) {
        EXPECT_EQ(PageDownloads::freeDestination(folder.path(), row.suggested, running), folder.path() / row.lands)
            << row.suggested;
    }
}

TEST(PageDownloadsTest, TheListKeepsTwentyAndTrimsTheOldestEnded) {
    PageDownloads list = bareDownloads();
    std::vector<std::shared_ptr<BrowserDownload>> made;
    for (int i = 0; i < 20; ++i)
        made.push_back(list.track(nullptr, "file " + std::to_string(i)));
    // All running: nothing can go.
    list.track(nullptr, "running extra");
    EXPECT_EQ(list.list().size(), 21u);

    made[0]->cancel();
    made[1]->finished(std::nullopt);
    made[5]->failed("lost");
    // The twenty-second entry pushes out one ended entry, the oldest, so 22 becomes 21. made[1]
    // and made[5] stay, though they have ended too.
    list.track(nullptr, "twenty-second");
    ASSERT_EQ(list.list().size(), 21u);
    EXPECT_EQ(std::count(list.list().begin(), list.list().end(), made[0]), 0);
    EXPECT_EQ(std::count(list.list().begin(), list.list().end(), made[1]), 1);
    EXPECT_EQ(list.list().front()->name(), "twenty-second");

    list.clearFinished();
    // Clearing removes made[1] and made[5], so 21 becomes 19. New entries go to the front, which
    // leaves made[2] as the oldest at the back.
    ASSERT_EQ(list.list().size(), 19u);
    EXPECT_EQ(list.list().front()->name(), "twenty-second");
    EXPECT_EQ(list.list().back(), made[2]);
    EXPECT_TRUE(
        std::all_of(list.list().begin(), list.list().end(), [](const auto &entry) { return entry->isRunning(); }));
}

TEST(PageDownloadsTest, EndingStopsWhatRunsAndEmptiesTheList) {
    PageDownloads list = bareDownloads();
    int told = 0;
    list.listChanged().connect([&] { ++told; });
    auto done = list.track(nullptr, "done.txt");
    done->finished(std::nullopt);
    auto running = list.track(nullptr, "running.txt");
    // Tracking and finishing may have signalled already; from here the count covers end() alone,
    // which must signal once however many entries it drops.
    told = 0;
    list.end();
    EXPECT_TRUE(list.list().empty());
    EXPECT_TRUE(list.inFlight().empty());
    EXPECT_EQ(told, 1);
    // The local shared pointers keep both downloads readable after the list lets go of them. Only
    // the running one changes state.
    EXPECT_EQ(running->status(), "Stopped");
    EXPECT_EQ(done->status(), "Done");
}
