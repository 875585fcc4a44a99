// Damaged, newer and unreadable files: whatever the store then does, every
// bar, every account and every byte of the broken file survives.
#include "LibraryStoreFixture.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

using namespace vellquin;
using namespace vellquin::testing;

namespace {
namespace fs = std::filesystem;

enum class Breakage { damaged, newer, unreadable, pipe };

const char* describe(Breakage breakage) {
    switch (breakage) {
    case Breakage::damaged:
        return "damaged";
    case Breakage::newer:
        return "newer";
    case Breakage::unreadable:
        return "unreadable";
    case Breakage::pipe:
        return "a named pipe";
    }
    return "";
}

} // namespace

TEST_F(LibraryStoreTest, ABrokenFileLosesNothing) {
    struct Row {
        std::string file;
        Breakage breakage;
    };
    const Row rows[] = {
        {"bars.json", Breakage::damaged},
        {"bars.json", Breakage::unreadable},
        {"bars.json", Breakage::pipe},
        {"sessions.json", Breakage::damaged},
        {"sessions.json", Breakage::unreadable},
        {"sessions.json", Breakage::pipe},
        {"library.json", Breakage::damaged},
        {"library.json", Breakage::newer},
        {"library.json", Breakage::unreadable},
        {"library.json", Breakage::pipe},
        {"library-0000000b.json", Breakage::damaged},
        {"library-0000000b.json", Breakage::newer},
        {"library-0000000b.json", Breakage::unreadable},
        {"library-0000000b.json", Breakage::pipe},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file + " " + describe(row.breakage));
        emptySupportFolder();
        Session mail(ID<Session>::make(), "Mail", 3);
        Shortcut onA = webShortcut("onA", mail.id);
        Shortcut onB = webShortcut("onB", mail.id);
        writeBars({{"A", "library.json"}, {"B", "library-0000000b.json"}});
        write("sessions.json", SessionIndex({mail}));
        write("library.json", Library(1, {onA}));
        write("library-0000000b.json", Library(1, {onB}));
        std::string original;
        switch (row.breakage) {
        case Breakage::damaged:
            original = "{ \"damaged";
            writeText(file(row.file), original);
            break;
        case Breakage::newer:
            original = R"({"schemaVersion": 2, "shortcuts": [], "whatANewerBuildKeeps": true})";
            writeText(file(row.file), original);
            break;
        case Breakage::unreadable:
            fs::remove(file(row.file));
            fs::create_directory(file(row.file));
            writeText(file(row.file) / "inside", "kept");
            break;
        case Breakage::pipe:
            fs::remove(file(row.file));
            ASSERT_EQ(::mkfifo(file(row.file).c_str(), 0600), 0);
            break;
        }
        const bool readsNothing = row.breakage == Breakage::unreadable || row.breakage == Breakage::pipe;
        const bool shownBroken = row.file == "library.json";

        // Everything a person may do, the file staying broken meanwhile.
        auto store = makeStore();
        EXPECT_EQ(store->bars().size(), 2u);
        EXPECT_TRUE(store->knownSessionIDs().contains(mail.id));
        EXPECT_EQ(store->isHeldAfterCorruption(), shownBroken);
        if (shownBroken) {
            EXPECT_EQ(store->loadState().backup.has_value(), !readsNothing);
        } else {
            EXPECT_EQ(names(store->library().shortcuts), std::vector<std::string>{"onA"});
        }
        ID<Bar> barA = store->bars()[0].id;
        ID<Bar> barB = store->bars()[1].id;
        store->mutate([](Library& library) { library.add(appShortcut("edit")); });
        store->mutate(barB, [](Library& library) { library.add(appShortcut("editB")); });
        store->addSession("New");
        store->addBar("C");
        store->startFreshAfterCorruption();
        store->flush();
        store->activate(barB);
        store->startFreshAfterCorruption();
        store->mutate([](Library& library) { library.add(appShortcut("afterFresh")); });
        store->flush();
        store->activate(barA);
        advance(*store, 5);
        store->flush();
        store.reset();

        // The broken bytes are where they were or in a copy beside them.
        if (row.breakage == Breakage::unreadable) {
            EXPECT_EQ(readText(file(row.file) / "inside"), "kept");
            EXPECT_EQ(snapshot().count(row.file + ".corrupt"), 0u);
        } else if (row.breakage == Breakage::pipe) {
            EXPECT_EQ(fs::symlink_status(file(row.file)).type(), fs::file_type::fifo);
            EXPECT_FALSE(exists(row.file + ".corrupt"));
        } else {
            bool found = false;
            for (const auto& [name, bytes] : snapshot()) found = found || (name.starts_with(row.file) && bytes == original);
            EXPECT_TRUE(found);
        }

        // Every bar, every account and every shortcut that was readable is
        // still there at the next start.
        auto again = makeStore();
        std::vector<std::string> files;
        for (const Bar& bar : again->bars()) files.push_back(bar.file);
        EXPECT_TRUE(std::find(files.begin(), files.end(), "library.json") != files.end());
        EXPECT_TRUE(std::find(files.begin(), files.end(), "library-0000000b.json") != files.end());
        EXPECT_TRUE(again->knownSessionIDs().contains(mail.id));
        for (const Bar& bar : again->bars()) {
            if (bar.file == row.file) continue;
            auto library = again->library(bar.id);
            ASSERT_TRUE(library.has_value()) << bar.file;
            if (bar.file == "library.json") {
                EXPECT_TRUE(library->find(onA.id).has_value());
            }
            if (bar.file == "library-0000000b.json") {
                EXPECT_TRUE(library->find(onB.id).has_value());
            }
            for (const Shortcut& shortcut : library->allShortcuts()) {
                if (const URLTarget* web = shortcut.target.urlTarget()) {
                    EXPECT_EQ(web->sessionID, mail.id);
                }
            }
        }
    }
}

TEST_F(LibraryStoreTest, ABrokenIndexIsRebuiltFromTheLibraryFilesInTheFolder) {
    write("library.json", Library(1, {appShortcut("first")}));
    write("library-0000000f.json", Library(1, {appShortcut("later")}));
    write("library-0000000a.json", Library::empty());
    writeText(file("library-ZZ.json"), "not one of the store's");
    fs::create_directory(file("library-0000000c.json"));
    writeText(file("bars.json"), "{ damaged");

    auto store = makeStore();
    std::vector<std::pair<std::string, std::string>> bars;
    for (const Bar& bar : store->bars()) bars.emplace_back(bar.name, bar.file);
    EXPECT_EQ(bars, (std::vector<std::pair<std::string, std::string>>{
                        {"Shortcuts", "library.json"},
                        {"library-0000000a.json", "library-0000000a.json"},
                        {"library-0000000c.json", "library-0000000c.json"},
                        {"library-0000000f.json", "library-0000000f.json"}}));
    EXPECT_EQ(store->activeBarID(), store->bars()[0].id);
    EXPECT_EQ(names(store->library().shortcuts), std::vector<std::string>{"first"});
    EXPECT_EQ(readText(file("bars.json.corrupt")), "{ damaged");
    advance(*store, 0.4);
    EXPECT_EQ(barsOnDisk(), store->bars());

    // An index without bars, or none at all, is rebuilt the same way.
    write("bars.json", BarIndex({}, ID<Bar>::make()));
    EXPECT_EQ(makeStore()->bars().size(), 4u);
    fs::remove(file("bars.json"));
    EXPECT_EQ(makeStore()->bars().size(), 4u);
}

TEST_F(LibraryStoreTest, FilesThatCannotBeReadAreNeitherCopiedNorWritten) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
        fs::file_type type;
    };
    const Row rows[] = {
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, fs::file_type::directory},
        // Opening one must not wait for a writer.
        {"a named pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, fs::file_type::fifo},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emptySupportFolder();
        clearLog();
        for (const char* name : {"bars.json", "sessions.json", "library.json"}) row.make(file(name));
        write("library-0000000a.json", Library::empty());
        auto store = makeStore();
        EXPECT_EQ(store->bars().size(), 2u);
        EXPECT_EQ(store->loadState().kind, Kind::unreadable);
        EXPECT_EQ(store->loadState().backup, std::nullopt);
        store->addSession("Mail");
        store->addBar("Other");
        store->mutate([](Library& library) { library.add(appShortcut("A")); });
        store->startFreshAfterCorruption();
        EXPECT_TRUE(store->isHeldAfterCorruption());
        store->flush();
        advance(*store, 5);
        EXPECT_EQ(filesInFolder(),
                  (std::vector<std::string>{"bars.json", "library-0000000a.json", "library.json", "sessions.json"}));
        for (const char* name : {"bars.json", "sessions.json", "library.json"}) {
            EXPECT_EQ(fs::symlink_status(file(name)).type(), row.type) << name;
        }
        // Only the loads said so; no write was tried.
        for (const std::string& line : log()) EXPECT_FALSE(line.starts_with("cannot write")) << line;
    }
}

TEST_F(LibraryStoreTest, OpeningTheFolderRemovesOnlyItsOwnTemporariesLeftByAKill) {
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    auto old = [&](const fs::path& path) {
        writeText(path, "cut short");
        fs::last_write_time(path, anHourAgo);
    };
    write("library.json", Library(1, {appShortcut("kept")}));
    const std::vector<std::string> cut = {".bars.json.a1B2c3", ".sessions.json.ZZZZZZ", ".library.json.000000",
                                          ".library-0000000b.json.Qw3rty"};
    for (const std::string& name : cut) old(file(name));
    // Written after this process started: another instance's write in flight.
    writeText(file(".bars.json.d4E5f6"), "fresh");
    // Not the store's, or not its pattern.
    for (const char* name : {".notes.json.a1B2c3", ".bars.json.abc", "bars.json.a1B2c3", ".library-ZZ.json.a1B2c3",
                             ".bars.json.a1B2c3.x"}) {
        old(file(name));
    }
    fs::create_directory(file(".library.json.Folder"));
    fs::last_write_time(file(".library.json.Folder"), anHourAgo);
    // A link is never followed, nor removed.
    old(folder / "outside");
    fs::create_symlink(folder / "outside", file(".sessions.json.Linked"));

    auto store = makeStore();
    EXPECT_EQ(names(store->library().shortcuts), std::vector<std::string>{"kept"});
    for (const std::string& name : cut) EXPECT_FALSE(exists(name)) << name;
    for (const char* name : {".bars.json.d4E5f6", ".notes.json.a1B2c3", ".bars.json.abc", "bars.json.a1B2c3",
                             ".library-ZZ.json.a1B2c3", ".bars.json.a1B2c3.x", ".library.json.Folder",
                             ".sessions.json.Linked"}) {
        EXPECT_TRUE(exists(name)) << name;
    }
    EXPECT_EQ(readText(folder / "outside"), "cut short");
}

// An index that cannot be read at all is never written, so the names and
// ids it holds come back once it reads again; meanwhile nothing that would
// change it is taken, so nothing is shown as done that a restart would lose.
TEST_F(LibraryStoreTest, AnIndexThatCannotBeReadIsHeldAndKept) {
    enum class Breakage { overCap, unreadable, folder, pipe, deviceLink };
    const Breakage breakages[] = {Breakage::overCap, Breakage::unreadable, Breakage::folder, Breakage::pipe,
                                  Breakage::deviceLink};
    for (Breakage breakage : breakages) {
        SCOPED_TRACE(static_cast<int>(breakage));
        emptySupportFolder();
        const BarIndex index = writeBars({{"Home", "library.json"}, {"Work", "library-0000000b.json"}});
        write("library.json", Library(1, {appShortcut("onHome")}));
        write("library-0000000b.json", Library(1, {appShortcut("onWork")}));
        const std::string original = *readText(file("bars.json"));
        if (breakage == Breakage::unreadable && ::geteuid() == 0) continue;
        auto breakIndex = [&] {
            switch (breakage) {
            case Breakage::overCap: {
                std::ofstream padded(file("bars.json"), std::ios::app);
                padded << std::string((64u << 20) + 16, ' ');
                break;
            }
            case Breakage::unreadable: fs::permissions(file("bars.json"), fs::perms::none); break;
            case Breakage::folder:
                fs::rename(file("bars.json"), file("kept.json"));
                fs::create_directory(file("bars.json"));
                break;
            case Breakage::pipe:
                fs::rename(file("bars.json"), file("kept.json"));
                ASSERT_EQ(::mkfifo(file("bars.json").c_str(), 0600), 0);
                break;
            case Breakage::deviceLink:
                fs::rename(file("bars.json"), file("kept.json"));
                fs::create_symlink("/dev/zero", file("bars.json"));
                break;
            }
        };
        breakIndex();
        const auto before = fs::symlink_status(file("bars.json")).type();
        const auto size = fs::is_regular_file(fs::symlink_status(file("bars.json"))) ? fs::file_size(file("bars.json")) : 0;

        std::vector<ID<Bar>> ids;
        for (int start = 0; start < 2; ++start) {
            auto store = makeStore();
            ASSERT_TRUE(store->isIndexHeld());
            EXPECT_TRUE(store->indexHeldError().has_value() && !store->indexHeldError()->empty());
            const std::vector<Bar> bars = store->bars();
            ASSERT_EQ(bars.size(), 2u);
            // The bars found from the files keep their ids from start to start.
            std::vector<ID<Bar>> seen{bars[0].id, bars[1].id};
            if (start == 0) ids = seen;
            EXPECT_EQ(seen, ids);
            // No copy of the index was ever kept: the names are the files'.
            EXPECT_EQ(store->barsNamedByFile(), (std::vector<std::string>{"Shortcuts", "library-0000000b.json"}));

            EXPECT_EQ(store->addBar("New"), std::nullopt);
            EXPECT_FALSE(store->renameBar(bars[1].id, "Renamed"));
            EXPECT_FALSE(store->moveBars({0}, 2));
            EXPECT_FALSE(store->removeBar(bars[1].id));
            EXPECT_EQ(store->bars(), bars);
            EXPECT_TRUE(exists("library-0000000b.json"));
            // The bars' contents still take edits, and showing another bar works.
            EXPECT_TRUE(store->mutate(bars[1].id, [](Library& library) { library.add(appShortcut("added")); }));
            store->activate(bars[1].id);
            store->flush();
            advance(*store, 2);
        }
        EXPECT_EQ(fs::symlink_status(file("bars.json")).type(), before);
        if (breakage == Breakage::overCap) {
            EXPECT_EQ(fs::file_size(file("bars.json")), size);
        }
        if (breakage == Breakage::unreadable) {
            fs::permissions(file("bars.json"), fs::perms::owner_read | fs::perms::owner_write);
        }

        // Once the file reads again, its names and ids are back.
        fs::remove_all(file("bars.json"));
        writeText(file("bars.json"), original);
        {
            auto mended = makeStore();
            EXPECT_FALSE(mended->isIndexHeld());
            EXPECT_EQ(mended->bars(), index.bars);
            // Read whole, it is kept as the last good copy.
            mended->activate(index.bars[1].id);
            mended->flush();
        }

        // Broken again, the bars keep their names, ids and the shown bar
        // from that copy; a bar file it does not list is named after its file.
        fs::remove_all(file("kept.json"));
        write("library-0000000c.json", Library::empty());
        breakIndex();
        for (int start = 0; start < 2; ++start) {
            auto store = makeStore();
            ASSERT_TRUE(store->isIndexHeld());
            ASSERT_EQ(store->bars().size(), 3u);
            EXPECT_EQ(store->bars()[0], index.bars[0]);
            EXPECT_EQ(store->bars()[1], index.bars[1]);
            EXPECT_EQ(store->bars()[2].name, "library-0000000c.json");
            EXPECT_EQ(store->activeBarID(), index.bars[1].id);
            EXPECT_EQ(store->barsNamedByFile(), std::vector<std::string>{"library-0000000c.json"});
            store->flush();
            advance(*store, 2);
        }
        if (breakage == Breakage::unreadable) {
            fs::permissions(file("bars.json"), fs::perms::owner_read | fs::perms::owner_write);
        }
    }
}
