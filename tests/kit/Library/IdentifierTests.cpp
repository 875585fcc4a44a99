// Identifiers, bookmarks and the log channel.
#include "Library/Bookmark.hpp"
#include "Library/ID.hpp"
#include "Support/JSONWriter.hpp"
#include "Support/Log.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace vellquin;

namespace {
// Declared without a body on purpose of use: ID needs Bar only as a name that sets this identifier
// type apart from others.
struct Bar;
using BarID = ID<Bar>;
} // namespace

// Two texts that differ only in case must give one identifier, otherwise a set or map would hold
// the same one twice. Writing settles on capitals, so the lower-case form does not survive a round
// trip.
TEST(ID, EqualAndHashAlikeWhateverTheCaseOfTheText) {
    Json lower = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
    Json upper = "6BA7B810-9DAD-11D1-80B4-00C04FD430C8";
    BarID a = JSONReader(lower).as<BarID>();
    BarID b = JSONReader(upper).as<BarID>();
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<BarID>{}(a), std::hash<BarID>{}(b));
    // Written back in upper case.
    EXPECT_EQ(toJSON(a), upper);
    EXPECT_EQ(a.description(), "6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
}

TEST(ID, FreshIdentifiersAreRandom) {
    std::unordered_set<BarID> ids;
    for (int i = 0; i < 50; ++i) ids.insert(BarID::make());
    // The set drops equal identifiers, so it reaches 50 only if all the made ones differ.
    EXPECT_EQ(ids.size(), 50u);
}

// Covers a string that is no UUID, an empty string, and values that are not strings.
TEST(ID, RefusesAnythingButAUUIDString) {
    for (const char* document : {R"("abc")", "null", "42", "{}", R"("")"}) {
        SCOPED_TRACE(document);
        Json doc = JSONReader::parse(document);
        EXPECT_THROW(JSONReader(doc).as<BarID>(), DecodingError);
    }
}

TEST(Bookmark, JSONFormAndEquality) {
    Bookmark empty({}, "/home/a/Documents");
    // Empty data is still written, as an empty string, because reading requires the key.
    Json written = toJSON(empty);
    EXPECT_EQ(JSONWriter::line(written), R"({"data":"","displayPath":"/home/a/Documents"})");
    EXPECT_EQ(JSONReader(written).as<Bookmark>(), empty);

    Bookmark one({1, 2, 3}, "/a");
    Bookmark other({1, 2, 3}, "/b");
    // The path counts in equality even when the data is the same.
    EXPECT_NE(one, other);
    EXPECT_EQ(one, Bookmark({1, 2, 3}, "/a"));
    EXPECT_EQ(std::hash<Bookmark>{}(one), std::hash<Bookmark>{}(Bookmark({1, 2, 3}, "/a")));
}

TEST(Bookmark, ReadFailures) {
    struct Row {
        const char* name;
        const char* document;
    };
    const Row rows[] = {
        {"no displayPath", R"({"data": "AAEC"})"},
        {"no data", R"({"displayPath": "/a"})"},
        {"data not Base64", R"({"data": "***", "displayPath": "/a"})"},
        {"path not a string", R"({"data": "", "displayPath": 4})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json doc = JSONReader::parse(row.document);
        EXPECT_THROW(JSONReader(doc).as<Bookmark>(), DecodingError);
    }
    // "AAEC" is Base64 for the bytes 0, 1 and 2; the unknown key is skipped.
    Json extra = JSONReader::parse(R"({"data": "AAEC", "displayPath": "/a", "other": 1})");
    EXPECT_EQ(JSONReader(extra).as<Bookmark>(), Bookmark({0, 1, 2}, "/a"));
}

TEST(Log, StoreChannelCarriesSubsystemAndCategory) {
    std::vector<Log::Line> lines;
    // The sink writes into the local vector by reference, so it must not stay installed once this
    // test returns.
    Log::setSink([&](const Log::Line& line) { lines.push_back(line); });
    Log::store().error("Could not write /tmp/x: No space left on device");
    // Removed before the first assertion, since a failing ASSERT leaves the test at once and would
    // skip this line.
    Log::setSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // A test program has no application id.
    EXPECT_EQ(lines[0].subsystem, "com.tessaloven.Vellquin");
    EXPECT_EQ(lines[0].category, "store");
    EXPECT_EQ(lines[0].level, Logger::Level::error);
    EXPECT_EQ(lines[0].message, "Could not write /tmp/x: No space left on device");
}
