/*
 * Runs SupportDirectory::application against a real disk and checks which folder it picks, what it
 * does with things in the way, and when it gives a notice. Tests build a throwaway root, describe
 * it in an Environment rather than in the process's own variables, put obstacles in place and then
 * make the call. Where an obstacle sits decides the outcome: at the folder's own path it is set
 * aside, while at a parent path it closes that branch and the choice moves on from data to state
 * to the temporary folder. What one call leaves on disk steers the next, so a second call with the
 * same environment stands for the next start.
 */
#include "Storage/SupportDirectory.hpp"

#include "TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace vellquin;
using vellquin::testing::modeOf;
using vellquin::testing::readText;
using vellquin::testing::TemporaryFolder;
using vellquin::testing::writeText;

namespace {
namespace fs = std::filesystem;

// Names three places under one root but creates none of them, so each test decides what exists.
// The root is deleted with this object, so it has to outlive every use of the paths.
struct Folders {
    TemporaryFolder root;
    // xdgStateHome is left unset, so the state folder is reached through home unless a row sets
    // it. The uid is the real one, so folders made by this process count as the user's own.
    SupportDirectory::Environment environment() const {
        SupportDirectory::Environment e;
        e.xdgDataHome = (root / "data").string();
        e.home = (root / "home").string();
        e.temporaryFolder = (root / "tmp").string();
        e.uid = ::getuid();
        return e;
    }
    // For uid 1000 this is tmp/Vellquin-1000. It follows the real uid, so a row that changes the
    // uid in the environment has to build its path itself.
    fs::path fallback() const { return root / "tmp" / ("Vellquin-" + std::to_string(::getuid())); }
};
} // namespace

// Nothing under the root exists before the call, so the missing parents, such as .local/share,
// have to be made along with the folder.
TEST(SupportDirectory, UsesTheDataFolderWhenItCanBeMade) {
    struct Row {
        const char* name;
        std::function<void(SupportDirectory::Environment&)> adjust;
        const char* expected;
    };
    const Row rows[] = {
        {"XDG_DATA_HOME", [](auto&) {}, "data/Vellquin"},
        {"HOME when XDG_DATA_HOME is unset", [](auto& e) { e.xdgDataHome.reset(); }, "home/.local/share/Vellquin"},
        {"relative XDG_DATA_HOME is ignored", [](auto& e) { e.xdgDataHome = "data"; }, "home/.local/share/Vellquin"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Folders folders;
        auto environment = folders.environment();
        row.adjust(environment);
        SupportDirectory directory = SupportDirectory::application("Vellquin", environment);
        EXPECT_EQ(directory, SupportDirectory(folders.root / row.expected, false));
        // A folder the call makes itself is open to its owner alone.
        EXPECT_EQ(modeOf(directory.path()), 0700);
        // No test step makes tmp here, so finding it would mean the fallback was touched although
        // the data folder worked.
        EXPECT_FALSE(fs::exists(folders.root / "tmp"));
    }
}

TEST(SupportDirectory, AnExistingFolderIsUsedAsItIs) {
    Folders folders;
    fs::create_directories(folders.root / "data" / "Vellquin");
    // 0755 differs from the 0700 of a newly made folder, so a call that tightened or remade an
    // existing folder would be caught below.
    fs::permissions(folders.root / "data" / "Vellquin", fs::perms(0755));
    writeText(folders.root / "data" / "Vellquin" / "bars.json", "{}");

    SupportDirectory directory = SupportDirectory::application("Vellquin", folders.environment());
    EXPECT_EQ(directory, SupportDirectory(folders.root / "data" / "Vellquin", false));
    EXPECT_EQ(modeOf(directory.path()), 0755);
    EXPECT_EQ(readText(directory.file("bars.json")), "{}");
}

TEST(SupportDirectory, WhatIsInTheFoldersPlaceIsSetAsideAndTheFolderMade) {
    struct Row {
        const char* name;
        // Receives the wanted path itself, whose parent already exists, so the obstacle takes
        // exactly the folder's place.
        std::function<void(const fs::path&)> block;
    };
    const Row rows[] = {
        {"a plain file", [](const fs::path& p) { writeText(p, "a plain file in the way"); }},
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to a file",
         [](const fs::path& p) {
             // The link leads to a file beside it. What must turn up under the new name is the
             // link, not the file it points to.
             writeText(p.parent_path() / "elsewhere", "kept");
             fs::create_symlink(p.parent_path() / "elsewhere", p);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Folders folders;
        const fs::path wanted = folders.root / "data" / "Vellquin";
        fs::create_directories(folders.root / "data");
        row.block(wanted);
        // This has to be read before the call, which moves the entry. symlink_status looks at the
        // entry itself; following the link would record a regular file and hide the loss of the
        // link.
        const auto type = fs::symlink_status(wanted).type();

        SupportDirectory directory = SupportDirectory::application("Vellquin", folders.environment());
        EXPECT_EQ(directory.path(), wanted);
        EXPECT_FALSE(directory.isTemporary());
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(wanted)));
        EXPECT_EQ(modeOf(wanted), 0700);
        // Nothing is lost: what was there is beside it, as it was.
        EXPECT_EQ(fs::symlink_status(folders.root / "data" / "Vellquin.corrupt").type(), type);
        // Ends the test when there is no notice, since the next line dereferences it.
        ASSERT_TRUE(directory.notice());
        EXPECT_NE(directory.notice()->find((folders.root / "data" / "Vellquin.corrupt").string()), std::string::npos);
        EXPECT_FALSE(fs::exists(folders.root / "tmp"));

        // The folder is used as it is from then on; a second blocking file
        // gets a copy's name of its own.
        EXPECT_EQ(SupportDirectory::application("Vellquin", folders.environment()), SupportDirectory(wanted, false));
        // This only works while the folder is empty, as fs::remove throws for a directory with
        // something in it. Vellquin.corrupt is still there from the first call, which is why the
        // second file ends up with -2.
        fs::remove(wanted);
        writeText(wanted, "again");
        EXPECT_EQ(SupportDirectory::application("Vellquin", folders.environment()).path(), wanted);
        EXPECT_EQ(readText(folders.root / "data" / "Vellquin.corrupt-2"), "again");
    }
    // The rows compare only the type of what was moved, so the content is checked here on a plain
    // file. Reading inside the loop would hang on the named pipe, because opening one for reading
    // waits for a writer.
    Folders folders;
    fs::create_directories(folders.root / "data");
    writeText(folders.root / "data" / "Vellquin", "the bytes");
    SupportDirectory::application("Vellquin", folders.environment());
    EXPECT_EQ(readText(folders.root / "data" / "Vellquin.corrupt"), "the bytes");
}

// The state folder ranks between the data folder and the temporary one: using it brings a notice,
// but it does not count as temporary.
TEST(SupportDirectory, AFolderThatCannotBeMadeFallsBackToTheStateFolderWhichARestartKeeps) {
    struct Row {
        const char* name;
        std::function<void(SupportDirectory::Environment&)> adjust;
        const char* expected;
    };
    // The first row appends to the data path and gets data-state, beside data and not below it,
    // because data is a plain file here and can hold nothing.
    const Row rows[] = {
        {"XDG_STATE_HOME", [](auto& e) { e.xdgStateHome = e.xdgDataHome.value() + "-state"; }, "data-state/Vellquin"},
        {"HOME when XDG_STATE_HOME is unset", [](auto&) {}, "home/.local/state/Vellquin"},
        {"relative XDG_STATE_HOME is ignored", [](auto& e) { e.xdgStateHome = "state"; },
         "home/.local/state/Vellquin"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Folders folders;
        // The data folder's parent is a file: nothing of ours to set aside.
        writeText(folders.root / "data", "in the way");
        auto environment = folders.environment();
        row.adjust(environment);
        SupportDirectory directory = SupportDirectory::application("Vellquin", environment);
        EXPECT_EQ(directory.path(), folders.root / row.expected);
        EXPECT_FALSE(directory.isTemporary());
        ASSERT_TRUE(directory.notice());
        EXPECT_NE(directory.notice()->find("could not be made"), std::string::npos);
        EXPECT_EQ(readText(folders.root / "data"), "in the way");
        EXPECT_FALSE(fs::exists(folders.root / "tmp"));
    }
}

TEST(SupportDirectory, ALibraryKeptInTheStateFolderStaysInUseUntilItIsMoved) {
    Folders folders;
    writeText(folders.root / "data", "in the way");
    const fs::path state = folders.root / "home" / ".local" / "state" / "Vellquin";
    // The call also has to make the state folder: writeText creates no parents and reports no
    // failure, so the write below relies on it.
    ASSERT_EQ(SupportDirectory::application("Vellquin", folders.environment()).path(), state);
    writeText(state / "bars.json", "{}");

    // The data folder can be made again, and is, but the library is where
    // it was kept, and the person is told where.
    fs::remove(folders.root / "data");
    SupportDirectory directory = SupportDirectory::application("Vellquin", folders.environment());
    EXPECT_EQ(directory.path(), state);
    EXPECT_FALSE(directory.isTemporary());
    ASSERT_TRUE(directory.notice());
    EXPECT_NE(directory.notice()->find("still kept in " + state.string()), std::string::npos);

    // Moved by the person: the data folder from then on.
    fs::rename(state / "bars.json", folders.root / "data" / "Vellquin" / "bars.json");
    EXPECT_EQ(SupportDirectory::application("Vellquin", folders.environment()),
              SupportDirectory(folders.root / "data" / "Vellquin", false));
}

TEST(SupportDirectory, FallsBackToAPrivatePerUserFolderInTheTemporaryFolderAndSaysSo) {
    Folders folders;
    // Made in advance, so the per-user folder is all that is left for the call to add.
    fs::create_directories(folders.root / "tmp");
    // Neither the data folder nor the state folder can be made.
    writeText(folders.root / "data", "a plain file in the way");
    // With xdgStateHome unset, home is the only way to a state folder. Without this file the call
    // would stop there and never reach the temporary folder.
    writeText(folders.root / "home", "and another");

    SupportDirectory directory = SupportDirectory::application("Vellquin", folders.environment());
    EXPECT_EQ(directory.path(), folders.fallback());
    EXPECT_TRUE(directory.isTemporary());
    EXPECT_EQ(modeOf(folders.fallback()), 0700);
    ASSERT_TRUE(directory.notice());
    EXPECT_NE(directory.notice()->find("emptied when the computer restarts"), std::string::npos);

    // The same folder on the next start.
    EXPECT_EQ(SupportDirectory::application("Vellquin", folders.environment()), directory);
}

TEST(SupportDirectory, WhenNothingCanBeMadeTheFallbackIsStillReturned) {
    Folders folders;
    writeText(folders.root / "data", "");
    writeText(folders.root / "home", "");
    // Closes the last branch as well. An empty file is enough, since all that counts is that it is
    // not a directory.
    writeText(folders.root / "tmp", "");

    SupportDirectory directory = SupportDirectory::application("Vellquin", folders.environment());
    EXPECT_EQ(directory.path(), folders.fallback());
    EXPECT_TRUE(directory.isTemporary());
    // The parent is a file, which fs::exists reports as not found rather than as an error. Callers
    // can therefore get a path that does not exist and must expect file operations in it to fail.
    EXPECT_FALSE(fs::exists(folders.fallback()));
}

// The per-user name is predictable and the temporary folder is shared, so what is found there is
// used only if it is a real directory, owned by the uid and closed to others. Otherwise a new
// folder with a longer name is made.
TEST(SupportDirectory, AFallbackFolderThatIsNotPrivatelyOursIsNeverUsed) {
    struct Row {
        const char* name;
        std::function<void(const Folders&, SupportDirectory::Environment&)> prepare;
    };
    const Row rows[] = {
        {"open to others",
         [](const Folders& f, auto&) {
             fs::create_directory(f.fallback());
             // The mode is set in a step of its own because the umask trims the one given at
             // creation: with 022, 0777 would come out as 0755.
             fs::permissions(f.fallback(), fs::perms(0777));
         }},
        {"a link to a private folder",
         [](const Folders& f, auto&) {
             // The target is the user's own and private, so being reached through a link is the
             // only thing wrong in this row.
             fs::create_directory(f.root / "elsewhere");
             fs::permissions(f.root / "elsewhere", fs::perms(0700));
             fs::create_directory_symlink(f.root / "elsewhere", f.fallback());
         }},
        {"a plain file", [](const Folders& f, auto&) { writeText(f.fallback(), ""); }},
        {"owned by another user",
         [](const Folders& f, SupportDirectory::Environment& e) {
             // The folder is made by this process, so under another uid it
             // belongs to somebody else.
             e.uid = ::getuid() + 4242;
             // For a real uid of 1000 this is Vellquin-5242, which fallback() would not name. The
             // mode is then made private, so the owner is the only mismatch.
             fs::create_directory(f.root / "tmp" / ("Vellquin-" + std::to_string(e.uid)));
             fs::permissions(f.root / "tmp" / ("Vellquin-" + std::to_string(e.uid)), fs::perms(0700));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Folders folders;
        fs::create_directories(folders.root / "tmp");
        writeText(folders.root / "data", "");
        writeText(folders.root / "home", "");
        auto environment = folders.environment();
        row.prepare(folders, environment);

        SupportDirectory directory = SupportDirectory::application("Vellquin", environment);
        EXPECT_TRUE(directory.isTemporary());
        // Uses the environment's uid because one row changes it. The closing hyphen tells the new
        // folder from the refused one: Vellquin-1000 does not match, Vellquin-1000- with more
        // after it does.
        std::string prefix = "Vellquin-" + std::to_string(environment.uid) + "-";
        EXPECT_EQ(directory.path().parent_path(), folders.root / "tmp");
        EXPECT_EQ(directory.path().filename().string().substr(0, prefix.size()), prefix);
        EXPECT_EQ(modeOf(directory.path()), 0700);
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(directory.path())));
    }
}

TEST(SupportDirectory, FilesAndTheURLAreFormedWithoutTouchingTheDisk) {
    SupportDirectory directory("/nowhere/My Data/Vellquin", true);
    EXPECT_EQ(directory.file("bars.json"), fs::path("/nowhere/My Data/Vellquin/bars.json"));
    EXPECT_EQ(directory.file("library-0a1b2c3d.json"), fs::path("/nowhere/My Data/Vellquin/library-0a1b2c3d.json"));
    // The space is percent-encoded, and a slash is added that the path did not have; with it,
    // relative names resolve inside the folder and not beside it.
    EXPECT_EQ(directory.url().text(), "file:///nowhere/My%20Data/Vellquin/");
    EXPECT_FALSE(fs::exists("/nowhere"));
}
