// Bars, the bar index, its earlier file name, and reordering by positions.
#include "Library/BarIndex.hpp"
#include "Library/MoveOffsets.hpp"
#include "Support/Log.hpp"

#include "kit/Library/CodingHelpers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

#include <unistd.h>

using namespace vellquin;
using namespace vellquin::testing;
namespace fs = std::filesystem;

namespace {

// Written in upper case because the JSON tests compare it letter for letter with what the index
// writes.
const char* const secondID = "6BA7B811-9DAD-11D1-80B4-00C04FD430C8";

// The text must be a valid UUID, since the parsed result is dereferenced without a test.
ID<Bar> barID(const char* text) {
    return ID<Bar>(*UUID::parse(text));
}

} // namespace

TEST(BarIndex, StandardIndexHasOneShownBar) {
    BarIndex a = BarIndex::standard();
    ASSERT_EQ(a.bars.size(), 1u);
    EXPECT_EQ(a.bars[0].name, "Shortcuts");
    EXPECT_EQ(a.bars[0].file, "library.json");
    EXPECT_EQ(a.activeID, a.bars[0].id);
    EXPECT_EQ(a.active(), a.bars[0]);
    // Each call to standard() makes a fresh id, so two standard indexes are not equal and a test
    // must hold on to the one it made.
    EXPECT_NE(BarIndex::standard().activeID, a.activeID);
    EXPECT_EQ(BarIndex::fileName, "bars.json");
}

// active() takes the first bar whose id equals activeID, so two wins over its twin. When no bar
// has that id it falls back to the first bar in the list.
TEST(BarIndex, ActiveFallsBackToTheFirstBar) {
    Bar one(barID(firstID), "One", "library.json");
    Bar two(barID(secondID), "Two", "library-1.json");
    Bar twin(barID(secondID), "Twin", "library-2.json");
    EXPECT_EQ(BarIndex({one, two, twin}, two.id).active(), two); // first of two with the id
    EXPECT_EQ(BarIndex({one, two}, ID<Bar>::make()).active(), one);
}

TEST(BarIndex, UnusedFileNames) {
    BarIndex index = BarIndex::standard();
    const std::regex form("library-[0-9a-f]{8}\\.json");
    for (int i = 0; i < 20; ++i) {
        std::string name = index.unusedFileName();
        // 21 is 8 characters for "library-", 8 hex digits and 5 for ".json".
        EXPECT_EQ(name.size(), 21u);
        EXPECT_TRUE(std::regex_match(name, form)) << name;
        // The name is compared before its own bar is added below. Adding it makes every later
        // round avoid the names already handed out.
        for (const Bar& bar : index.bars) EXPECT_NE(bar.file, name);
        index.bars.emplace_back(ID<Bar>::make(), "Bar", name);
    }
    // Even with no bars the name carries a suffix and is not the plain "library.json".
    EXPECT_TRUE(std::regex_match(BarIndex({}, ID<Bar>::make()).unusedFileName(), form));
}

TEST(BarIndex, JSONForm) {
    BarIndex index({Bar(barID(firstID), "Work", "library.json")}, barID(secondID));
    // The expected text has its keys in alphabetical order at both levels: activeID before bars,
    // and file, id, name inside a bar.
    EXPECT_EQ(line(index), std::string(R"({"activeID":")") + secondID + R"(","bars":[{"file":"library.json","id":")" +
                               firstID + R"(","name":"Work"}]})");
    EXPECT_EQ(roundTrip(index), index);
    // Names are taken as they are, not trimmed.
    Bar spaced(barID(firstID), " Home ", "library-0a1b2c3d.json");
    EXPECT_EQ(roundTrip(spaced), spaced);

    // No check after reading: an empty index and an unknown activeID read.
    BarIndex empty = read<BarIndex>(std::string(R"({"bars": [], "activeID": ")") + firstID + R"(", "extra": 1})");
    EXPECT_TRUE(empty.bars.empty());
    EXPECT_EQ(line(BarIndex({}, barID(firstID))), std::string(R"({"activeID":")") + firstID + R"(","bars":[]})");
}

TEST(BarIndex, StrictReading) {
    // A complete bar, so that the row without an activeID can fail for that reason alone.
    const std::string bar = std::string(R"({"id": ")") + firstID + R"(", "name": "A", "file": "library.json"})";
    struct Row {
        const char* name;
        std::string document;
    };
    const Row rows[] = {
        {"bar without file", std::string(R"({"bars": [{"id": ")") + firstID + R"(", "name": "A"}], "activeID": ")" +
                                 firstID + "\"}"},
        {"bar with a bad id", std::string(R"({"bars": [{"id": "x", "name": "A", "file": "f"}], "activeID": ")") +
                                  firstID + "\"}"},
        {"bar name a number", std::string(R"({"bars": [{"id": ")") + firstID +
                                  R"(", "name": 3, "file": "f"}], "activeID": ")" + firstID + "\"}"},
        {"no activeID", R"({"bars": [)" + bar + "]}"},
        {"no bars", std::string(R"({"activeID": ")") + firstID + "\"}"},
        {"bars not an array", std::string(R"({"bars": {}, "activeID": ")") + firstID + "\"}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(readFailure<BarIndex>(row.document));
    }
}

// Equal bars must have equal hashes. The unequal pairs differ in one field each, the file or just
// the case of the name, so names are compared exactly.
TEST(Bar, EqualityAndHashCoverEveryField) {
    Bar a(barID(firstID), "Work", "library.json");
    EXPECT_EQ(a, Bar(barID(firstID), "Work", "library.json"));
    EXPECT_EQ(std::hash<Bar>{}(a), std::hash<Bar>{}(Bar(barID(firstID), "Work", "library.json")));
    EXPECT_NE(a, Bar(barID(firstID), "Work", "library-1.json"));
    EXPECT_NE(a, Bar(barID(firstID), "work", "library.json"));
}

// Gives each test its own temporary folder and collects the log lines written while it runs, so a
// test can check both what happened to the files and what was reported.
class AdoptEarlierName : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vellquin-bars-XXXXXX";
        folder = mkdtemp(pattern);
        Log::setSink([this](const Log::Line& line) { lines.push_back(line); });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture and has to be removed before the fixture is
        // destroyed, or a later log line would reach a dead object.
        Log::setSink(nullptr);
        fs::remove_all(folder);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call looks at the file.
    void write(const char* name, const std::string& text) { std::ofstream(folder / name) << text; }
    // A file that cannot be opened reads as an empty string, so a test for absence needs
    // fs::exists instead.
    std::string contents(const char* name) {
        std::ifstream in(folder / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path folder;
    std::vector<Log::Line> lines;
};

TEST_F(AdoptEarlierName, MovesOnlyTheEarlierFile) {
    write("presets.json", R"({"bars": []})");
    BarIndex::adoptAnEarlierName(folder);
    EXPECT_FALSE(fs::exists(folder / "presets.json"));
    EXPECT_EQ(contents("bars.json"), R"({"bars": []})");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "moved the bar index to its current name");
    EXPECT_EQ(lines[0].category, "store");
    EXPECT_EQ(lines[0].level, Logger::Level::notice);
}

TEST_F(AdoptEarlierName, LeavesBothWhenTheCurrentFileExists) {
    write("presets.json", "old");
    write("bars.json", "new");
    BarIndex::adoptAnEarlierName(folder);
    EXPECT_EQ(contents("presets.json"), "old");
    EXPECT_EQ(contents("bars.json"), "new");
    EXPECT_TRUE(lines.empty());
}

// A plain existence check follows the link, finds no target and reports nothing there, and a
// rename would then replace the link. The move must therefore look at the link itself and leave
// both names alone.
TEST_F(AdoptEarlierName, NeverMovesOverADanglingLink) {
    write("presets.json", "old");
    fs::create_symlink(folder / "elsewhere.json", folder / "bars.json");
    BarIndex::adoptAnEarlierName(folder);
    EXPECT_EQ(contents("presets.json"), "old");
    EXPECT_TRUE(fs::is_symlink(folder / "bars.json"));
    EXPECT_TRUE(lines.empty());
}

TEST_F(AdoptEarlierName, NothingToMove) {
    BarIndex::adoptAnEarlierName(folder);
    EXPECT_FALSE(fs::exists(folder / "bars.json"));
    EXPECT_TRUE(lines.empty());
}

TEST_F(AdoptEarlierName, AFailedMoveIsLoggedAndLeavesTheFile) {
    // Root is not held back by the folder's permissions, so the move would succeed and there would
    // be no failure to check.
    if (geteuid() == 0) GTEST_SKIP() << "root renames inside a read-only folder";
    write("presets.json", "old");
    // Renaming needs write permission on the folder, not on the file, so taking it away makes the
    // move fail while the file can still be found.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    BarIndex::adoptAnEarlierName(folder);
    // Restored before the checks, so that TearDown can empty the folder even when an assertion
    // ends the test early.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(contents("presets.json"), "old");
    EXPECT_FALSE(fs::exists(folder / "bars.json"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "could not move the bar index: Permission denied");
    EXPECT_EQ(lines[0].level, Logger::Level::error);
}

// The destination is a position in the list as it was before anything moved. For {1,3} to 3 in
// ABCDE, the unchosen A and C lie before position 3, then come B and D in their old order, then E:
// ACBDE.
TEST(MoveOffsets, MovesChosenElementsBeforeTheDestination) {
    struct Row {
        const char* name;
        std::string list;
        std::set<std::size_t> offsets;
        std::size_t destination;
        std::string expected;
    };
    // Destinations 1 and 2 both leave the element at position 1 where it is. A destination of 99
    // acts as the end of the list, and a chosen position with no element, such as 7, is skipped
    // while the others still move.
    const Row rows[] = {
        {"{1,3} to 0", "ABCDE", {1, 3}, 0, "BDACE"},
        {"{1,3} to the end", "ABCDE", {1, 3}, 5, "ACEBD"},
        {"{1,3} to 2", "ABCDE", {1, 3}, 2, "ABDCE"},
        {"{1,3} to 3", "ABCDE", {1, 3}, 3, "ACBDE"},
        {"onto itself", "ABC", {1}, 1, "ABC"},
        {"just after itself", "ABC", {1}, 2, "ABC"},
        {"first to the end", "ABC", {0}, 3, "BCA"},
        {"nothing chosen", "ABC", {}, 1, "ABC"},
        {"nothing chosen, far destination", "ABC", {}, 99, "ABC"},
        {"destination beyond the end", "ABCD", {0, 1}, 99, "CDAB"},
        {"position past the end passed over", "ABC", {0, 7}, 3, "BCA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // moveOffsets reorders the list in place, so each row works on its own copy.
        std::vector<char> list(row.list.begin(), row.list.end());
        moveOffsets(list, row.offsets, row.destination);
        EXPECT_EQ(std::string(list.begin(), list.end()), row.expected);
    }
}
