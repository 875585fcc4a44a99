// Every kept file met in every shape a disk can hand over: what its owner
// then does, and that nothing readable is ever written over. Also: links
// among the kept files stay links, keys a newer version wrote survive a
// rewrite, and a damage is logged once per change of the file.
#include "LibraryStoreFixture.hpp"

#include "Storage/AtomicFile.hpp"
#include "Storage/PreferencesFile.hpp"
#include "Storage/RootGrantStore.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>

using namespace vellquin;
using namespace vellquin::testing;

namespace {
namespace fs = std::filesystem;

// One kept file: a readable form of it, a newer version's form, and its
// owner opened, changed once, flushed and let go.
struct Kept {
    std::string name;
    fs::path path;
    std::string readable;
    std::string newer;
    std::function<void()> change;
    // Whether the file's bytes hold the change.
    std::function<bool(const Json&)> holdsChange;
    // A damaged copy of it is written over by the owner's next write (all
    // but the shown bar's library, which is held).
    bool startsAfresh = true;
};

enum class Shape { empty, truncated, garbage, huge, folder, pipe, linkOut, newer };

const char* describe(Shape shape) {
    switch (shape) {
    case Shape::empty: return "empty";
    case Shape::truncated: return "truncated";
    case Shape::garbage: return "garbage";
    case Shape::huge: return "huge";
    case Shape::folder: return "a folder";
    case Shape::pipe: return "a named pipe";
    case Shape::linkOut: return "a link out of the folder";
    case Shape::newer: return "a newer version's";
    }
    return "";
}

std::string randomBytes(std::size_t count) {
    std::mt19937 random(53);
    std::string out(count, '\0');
    for (char& c : out) c = static_cast<char>(random() & 0xff);
    return out;
}

Json parsed(const fs::path& file) {
    auto bytes = readText(file);
    if (!bytes) return nullptr;
    try {
        return Json::parse(*bytes);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool anyNamed(const Json& list, const std::string& key, const std::string& value) {
    if (!list.is_array()) return false;
    return std::any_of(list.begin(), list.end(), [&](const Json& entry) {
        return entry.is_object() && entry.contains(key) && entry[key] == value;
    });
}

class StoreFileCaseTest : public LibraryStoreTest {
public:
    fs::path outside = folder / "dotfiles";

    // The folder as a person left it: two bars, an account, a grant and
    // settings, all readable.
    void fillFolder() {
        emptySupportFolder();
        fs::remove_all(outside);
        fs::create_directories(outside);
        writeBars({{"A", "library.json"}, {"B", "library-0000000b.json"}});
        write("sessions.json", SessionIndex({Session(ID<Session>::make(), "Mail", 3)}));
        write("library.json", Library(1, {appShortcut("onA")}));
        write("library-0000000b.json", Library(1, {appShortcut("onB")}));
        writeText(file("grants.json"), JSONWriter::pretty(RootGrantIndex({Bookmark({1}, "/home/me")}).toJSON()));
        writeText(file("settings.json"), R"({ "appearance" : { "string" : "dark" } })");
    }

    std::vector<Kept> keptFiles() {
        std::vector<Kept> out;
        auto withExtra = [this](const std::string& name) {
            const std::string extra = R"("fromANewerVersion" : { "kept" : true })";
            std::string bytes = *readText(file(name));
            return "{ " + extra + ", " + bytes.substr(bytes.find('{') + 1);
        };
        fillFolder();
        out.push_back({"library.json", file("library.json"), *readText(file("library.json")),
                       R"({"schemaVersion": 2, "shortcuts": []})",
                       [this] {
                           auto store = makeStore();
                           store->mutate([](Library& library) { library.add(appShortcut("edit")); });
                           store->flush();
                       },
                       [](const Json& json) { return json.is_object() && anyNamed(json["shortcuts"], "name", "edit"); },
                       false});
        out.push_back({"bars.json", file("bars.json"), *readText(file("bars.json")), withExtra("bars.json"),
                       [this] {
                           auto store = makeStore();
                           store->addBar("Added");
                           store->flush();
                       },
                       [](const Json& json) { return json.is_object() && anyNamed(json["bars"], "name", "Added"); }});
        out.push_back({"sessions.json", file("sessions.json"), *readText(file("sessions.json")),
                       withExtra("sessions.json"),
                       [this] {
                           auto store = makeStore();
                           store->addSession("Added");
                           store->flush();
                       },
                       [](const Json& json) {
                           return json.is_object() && anyNamed(json["sessions"], "name", "Added");
                       }});
        out.push_back({"grants.json", file("grants.json"), *readText(file("grants.json")), withExtra("grants.json"),
                       [this] {
                           RootGrantStore grants(directory(), 0.4, executor);
                           grants.add(Bookmark({2}, "/srv/added"));
                           grants.flush();
                       },
                       [](const Json& json) {
                           return json.is_object() && anyNamed(json["roots"], "displayPath", "/srv/added");
                       }});
        out.push_back({"settings.json", file("settings.json"), *readText(file("settings.json")),
                       withExtra("settings.json"),
                       [this] {
                           PreferencesFile settings(file("settings.json"), executor);
                           settings.set("blocksAds", true);
                           settings.flush();
                       },
                       [](const Json& json) { return json.is_object() && json.contains("blocksAds"); }});
        return out;
    }

    // Puts the shape in the file's place; gives the bytes that must survive
    // (empty when the shape holds none to read).
    std::string shape(const Kept& kept, Shape shape) {
        fs::remove_all(kept.path);
        switch (shape) {
        case Shape::empty: writeText(kept.path, ""); return "";
        case Shape::truncated: {
            std::string cut = kept.readable.substr(0, kept.readable.size() / 2);
            writeText(kept.path, cut);
            return cut;
        }
        case Shape::garbage: {
            std::string bytes = randomBytes(3000);
            writeText(kept.path, bytes);
            return bytes;
        }
        case Shape::huge:
            // Sparse: larger than any store reads, costing no disk.
            writeText(kept.path, "{");
            fs::resize_file(kept.path, AtomicFile::maxReadSize + 1);
            return "";
        case Shape::folder:
            fs::create_directory(kept.path);
            writeText(kept.path / "inside", "kept");
            return "";
        case Shape::pipe: EXPECT_EQ(::mkfifo(kept.path.c_str(), 0600), 0); return "";
        case Shape::linkOut:
            writeText(outside / kept.name, kept.readable);
            fs::create_symlink(outside / kept.name, kept.path);
            return kept.readable;
        case Shape::newer: writeText(kept.path, kept.newer); return kept.newer;
        }
        return "";
    }
};

} // namespace

TEST_F(StoreFileCaseTest, EveryKeptFileInEveryShapeLosesNothing) {
    const Shape shapes[] = {Shape::empty, Shape::truncated, Shape::garbage, Shape::huge,
                            Shape::folder, Shape::pipe, Shape::linkOut, Shape::newer};
    const std::size_t count = keptFiles().size();
    for (std::size_t index = 0; index < count; ++index) {
        for (Shape form : shapes) {
            const Kept kept = keptFiles()[index];
            SCOPED_TRACE(kept.name + ": " + describe(form));
            clearLog();
            const std::string original = shape(kept, form);
            kept.change();

            // Nothing the person made is gone: the other files still read
            // as they were, whatever this one did.
            for (const char* other : {"library-0000000b.json"}) {
                EXPECT_TRUE(anyNamed(parsed(file(other))["shortcuts"], "name", "onB")) << other;
            }
            switch (form) {
            case Shape::empty:
            case Shape::truncated:
            case Shape::garbage: {
                // Damaged: the bytes are kept in a copy beside the file; the
                // file itself is held (the shown bar) or written afresh.
                EXPECT_EQ(readText(fs::path(kept.path.string() + ".corrupt")), original);
                if (kept.startsAfresh) {
                    EXPECT_TRUE(kept.holdsChange(parsed(kept.path)));
                } else {
                    EXPECT_EQ(readText(kept.path), original);
                }
                break;
            }
            case Shape::huge:
                // Too large to read: no damage, so neither copied nor written.
                EXPECT_EQ(fs::file_size(kept.path), AtomicFile::maxReadSize + 1);
                EXPECT_FALSE(fs::exists(kept.path.string() + ".corrupt"));
                break;
            case Shape::folder:
                EXPECT_EQ(readText(kept.path / "inside"), "kept");
                EXPECT_FALSE(fs::exists(kept.path.string() + ".corrupt"));
                break;
            case Shape::pipe:
                EXPECT_EQ(fs::symlink_status(kept.path).type(), fs::file_type::fifo);
                EXPECT_FALSE(fs::exists(kept.path.string() + ".corrupt"));
                break;
            case Shape::linkOut:
                // A dotfile manager's link: still a link, its target changed.
                EXPECT_TRUE(fs::is_symlink(kept.path));
                EXPECT_EQ(fs::read_symlink(kept.path), outside / kept.name);
                EXPECT_TRUE(kept.holdsChange(parsed(outside / kept.name)));
                EXPECT_FALSE(fs::exists(kept.path.string() + ".corrupt"));
                break;
            case Shape::newer:
                if (kept.startsAfresh) {
                    // Read, changed, and what the newer version wrote kept.
                    const Json json = parsed(kept.path);
                    EXPECT_TRUE(kept.holdsChange(json));
                    EXPECT_EQ(json["fromANewerVersion"], Json::parse(R"({ "kept" : true })"));
                } else {
                    // A library of a newer schema is held, never written.
                    EXPECT_EQ(readText(kept.path), original);
                    EXPECT_EQ(readText(fs::path(kept.path.string() + ".corrupt")), original);
                }
                break;
            }
        }
    }
}

TEST_F(StoreFileCaseTest, AFileThatMayNotBeReadIsNeitherCopiedNorWritten) {
    auto check = [this] {
        for (const Kept& kept : keptFiles()) {
            SCOPED_TRACE(kept.name);
            fillFolder();
            const std::string before = *readText(kept.path);
            fs::permissions(kept.path, fs::perms::none);
            kept.change();
            fs::permissions(kept.path, fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(readText(kept.path), before);
            EXPECT_FALSE(fs::exists(kept.path.string() + ".corrupt"));
        }
    };
    if (::geteuid() != 0) {
        check();
        return;
    }
    // Permissions do not stop root: the case runs in a child that has given
    // up root for an unprivileged user. The test's own folder may lie below
    // one that user cannot enter (root's home), so the user gets a folder of
    // its own in the system's temporary folder, open to it alone.
    constexpr uid_t nobody = 65534;
    const TemporaryFolder handed{fs::path(P_tmpdir)};
    ASSERT_EQ(::chown(handed.path().c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(handed.path().c_str(), 0700), 0);
    support = handed / "Vellquin";
    outside = handed / "dotfiles";
    ASSERT_TRUE(fs::create_directory(support));
    ASSERT_EQ(::chown(support.c_str(), nobody, nobody), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
        if (::access(support.c_str(), R_OK | W_OK | X_OK) != 0) ::_exit(3);
        check();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the child's failures are printed above; 2: it could not become the user; 3: the user cannot reach its "
           "folder";
}

TEST_F(StoreFileCaseTest, LinksAmongTheStoreFilesStayLinksAndEveryWriteReachesTheirTargets) {
    fillFolder();
    // Every file of the folder a link into the dotfiles, one through a
    // relative link and one through a chain of two.
    for (const char* name : {"bars.json", "sessions.json", "library.json", "library-0000000b.json"}) {
        fs::rename(file(name), outside / name);
    }
    fs::create_symlink(outside / "bars.json", file("bars.json"));
    fs::create_symlink(fs::path("..") / "dotfiles" / "sessions.json", file("sessions.json"));
    fs::create_symlink(outside / "library.json", outside / "library-link.json");
    fs::create_symlink(outside / "library-link.json", file("library.json"));
    fs::create_symlink(outside / "library-0000000b.json", file("library-0000000b.json"));

    auto store = makeStore();
    EXPECT_EQ(names(store->library().shortcuts), std::vector<std::string>{"onA"});
    store->mutate([](Library& library) { library.add(appShortcut("shown")); });
    ASSERT_TRUE(store->mutate(store->bars()[1].id, [](Library& library) { library.add(appShortcut("other")); }));
    store->addSession("Added");
    store->renameBar(store->bars()[0].id, "Renamed");
    store->flush();

    for (const char* name : {"bars.json", "sessions.json", "library.json", "library-0000000b.json"}) {
        EXPECT_TRUE(fs::is_symlink(file(name))) << name;
    }
    EXPECT_TRUE(fs::is_symlink(outside / "library-link.json"));
    EXPECT_TRUE(anyNamed(parsed(outside / "bars.json")["bars"], "name", "Renamed"));
    EXPECT_TRUE(anyNamed(parsed(outside / "sessions.json")["sessions"], "name", "Added"));
    EXPECT_TRUE(anyNamed(parsed(outside / "library.json")["shortcuts"], "name", "shown"));
    EXPECT_TRUE(anyNamed(parsed(outside / "library-0000000b.json")["shortcuts"], "name", "other"));
    // The temporaries went where the targets are, and none is left.
    for (const auto& entry : fs::directory_iterator(outside)) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
    for (const auto& entry : fs::directory_iterator(support)) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }

    // A link that leads nowhere yet gets its target made, in a folder that
    // is there; a folder that is not is never made.
    fs::remove(outside / "bars.json");
    store->addBar("Later");
    store->flush();
    EXPECT_TRUE(fs::is_symlink(file("bars.json")));
    EXPECT_TRUE(anyNamed(parsed(outside / "bars.json")["bars"], "name", "Later"));
    fs::remove(file("sessions.json"));
    fs::create_symlink(outside / "gone" / "sessions.json", file("sessions.json"));
    store->addSession("Nowhere");
    store->flush();
    EXPECT_FALSE(fs::exists(outside / "gone"));
    EXPECT_TRUE(fs::is_symlink(file("sessions.json")));
}

TEST_F(StoreFileCaseTest, KeysANewerVersionWroteSurviveEveryRewrite) {
    const ID<Bar> first = ID<Bar>::make();
    const ID<Bar> second = ID<Bar>::make();
    const ID<Session> mail = ID<Session>::make();
    writeText(file("bars.json"), R"({
  "activeID" : ")" + first.uuid.text() + R"(",
  "bars" : [
    { "file" : "library.json", "id" : ")" + first.uuid.text() + R"(", "name" : "A", "pinned" : true },
    { "file" : "library-0000000b.json", "id" : ")" + second.uuid.text() + R"(", "name" : "B", "colour" : 4 }
  ],
  "layout" : { "columns" : 2 }
})");
    writeText(file("sessions.json"), R"({
  "sessions" : [ { "colour" : 1, "id" : ")" + mail.uuid.text() + R"(", "name" : "Mail", "icon" : "envelope" } ],
  "sync" : "on"
})");
    const ID<Shortcut> page = ID<Shortcut>::make();
    const ID<Shortcut> group = ID<Shortcut>::make();
    writeText(file("library.json"), R"({
  "schemaVersion" : 1,
  "sortedBy" : "name",
  "shortcuts" : [
    { "id" : ")" + page.uuid.text() + R"(", "name" : "Mail", "badge" : 3,
      "target" : { "kind" : "url", "url" : "https://mail.example/", "readerMode" : true } },
    { "id" : ")" + group.uuid.text() + R"(", "name" : "Work",
      "target" : { "kind" : "group", "folded" : true, "members" : [
        { "id" : ")" + ID<Shortcut>::make().uuid.text() + R"(", "name" : "Line", "target" : { "kind" : "divider", "style" : "dots" } }
      ] } }
  ]
})");
    auto store = makeStore();
    EXPECT_EQ(store->bars().size(), 2u);
    store->mutate([&](Library& library) {
        library.shortcuts[0].name = "Post";
        library.add(appShortcut("added"));
    });
    store->renameBar(first, "Renamed");
    store->addBar("New");
    store->renameSession(mail, "Post");
    store->addSession("Other");
    store->flush();

    const Json bars = parsed(file("bars.json"));
    EXPECT_EQ(bars["layout"], Json::parse(R"({ "columns" : 2 })"));
    ASSERT_EQ(bars["bars"].size(), 3u);
    EXPECT_EQ(bars["bars"][0]["name"], "Renamed");
    EXPECT_EQ(bars["bars"][0]["pinned"], true);
    EXPECT_EQ(bars["bars"][1]["colour"], 4);
    EXPECT_FALSE(bars["bars"][2].contains("pinned"));
    const Json sessions = parsed(file("sessions.json"));
    EXPECT_EQ(sessions["sync"], "on");
    EXPECT_EQ(sessions["sessions"][0]["name"], "Post");
    EXPECT_EQ(sessions["sessions"][0]["icon"], "envelope");
    EXPECT_FALSE(sessions["sessions"][1].contains("icon"));
    const Json library = parsed(file("library.json"));
    EXPECT_EQ(library["sortedBy"], "name");
    ASSERT_EQ(library["shortcuts"].size(), 3u);
    EXPECT_EQ(library["shortcuts"][0]["name"], "Post");
    EXPECT_EQ(library["shortcuts"][0]["badge"], 3);
    EXPECT_EQ(library["shortcuts"][0]["target"]["readerMode"], true);
    EXPECT_EQ(library["shortcuts"][1]["target"]["folded"], true);
    EXPECT_EQ(library["shortcuts"][1]["target"]["members"][0]["target"]["style"], "dots");
    EXPECT_FALSE(library["shortcuts"][2].contains("badge"));

    // A bar removed takes its keys with it; the others keep theirs.
    store->removeBar(second);
    store->flush();
    const Json after = parsed(file("bars.json"));
    ASSERT_EQ(after["bars"].size(), 2u);
    EXPECT_EQ(after["bars"][0]["pinned"], true);
    EXPECT_EQ(after["layout"], Json::parse(R"({ "columns" : 2 })"));
}

TEST_F(StoreFileCaseTest, ADamagedFileIsLoggedOncePerChangeOfTheFile) {
    writeBars({{"A", "library.json"}, {"B", "library-0000000b.json"}});
    write("library.json", Library(1, {appShortcut("onA")}));
    writeText(file("library-0000000b.json"), randomBytes(3000));
    auto store = makeStore();
    const ID<Bar> other = store->bars()[1].id;
    auto unreadableLines = [&] {
        const std::vector<std::string> lines = log();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("library-0000000b.json is unreadable");
        });
    };
    // Every menu, tool call and account check looks at the other bars.
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(store->library(other).has_value());
        EXPECT_FALSE(store->sessionIDsAcrossBars().has_value());
    }
    EXPECT_EQ(unreadableLines(), 1);

    // Damaged otherwise: said again, once.
    writeText(file("library-0000000b.json"), "{ \"shortcuts\" : ");
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(store->library(other).has_value());
    EXPECT_EQ(unreadableLines(), 2);
    // A file that cannot be read at all: said once too.
    fs::remove(file("library-0000000b.json"));
    fs::create_directory(file("library-0000000b.json"));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(store->library(other).has_value());
    EXPECT_EQ(unreadableLines(), 3);
}
