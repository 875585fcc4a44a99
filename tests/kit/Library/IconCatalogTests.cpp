// The symbol and emoji catalogues of the icon picker and the assistant tools.
#include "Library/IconCatalog.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vellquin;

namespace {

// Joins the groups in their order and keeps repeated names. The tests rely on that: comparing the
// size of this list with the size of a set of it shows whether a name stands in two groups.
std::vector<std::string> names(const std::vector<IconCatalog::Group>& groups) {
    std::vector<std::string> all;
    for (const auto& group : groups) all.insert(all.end(), group.names.begin(), group.names.end());
    return all;
}

// Decodes UTF-8 into code points so that the emoji tests can count and inspect the scalars of an
// entry. It expects well-formed text: the lead byte alone decides how many bytes are read.
std::u32string scalars(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask strips the length marker from the lead byte, and the loop below adds six bits
        // per following byte. For 😀, bytes F0 9F 98 80, the length is 4 and the mask is 0xFF >> 5
        // = 0x07, so the value goes 0, 0x1F, 0x7D8 and ends as 0x1F600.
        char32_t scalar = length == 1 ? c : c & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) scalar = (scalar << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(scalar);
        i += length;
    }
    return out;
}

} // namespace

// Pins the order, size and both ends of each symbol group. Adding, removing or moving a symbol at
// either end of a group means changing its row here, and a new total means changing the 143
// further down.
TEST(IconCatalog, symbolGroupsAreTheBuiltInOnesOnLinux) {
    struct Row {
        const char* name;
        const char* symbol;
        std::size_t count;
        const char* first;
        const char* last;
    };
    const std::vector<Row> rows{
        {"Web", "globe", 15, "globe", "chart.line.uptrend.xyaxis"},
        {"People", "bubble.left", 18, "message", "bell.fill"},
        {"Work", "briefcase", 17, "briefcase", "person.badge.clock"},
        {"Files", "folder", 17, "folder", "trash"},
        {"Code", "chevron.left.forwardslash.chevron.right", 15, "chevron.left.forwardslash.chevron.right",
         "gearshape.2"},
        {"Design", "paintbrush", 15, "paintbrush", "character.cursor.ibeam"},
        {"Home", "house", 22, "house", "cloud"},
        {"Signs", "checkmark.circle", 24, "checkmark.circle", "b.circle"},
    };
    const auto& groups = IconCatalog::groups();
    // This has to stop the test on failure, because the loop below uses the row index on groups as
    // well.
    ASSERT_EQ(groups.size(), rows.size());
    EXPECT_EQ(groups, IconCatalog::fallbackGroups());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(groups[i].name, rows[i].name);
        EXPECT_EQ(groups[i].id(), rows[i].name);
        EXPECT_EQ(groups[i].symbol, rows[i].symbol);
        EXPECT_EQ(groups[i].names.size(), rows[i].count);
        EXPECT_EQ(groups[i].names.front(), rows[i].first);
        EXPECT_EQ(groups[i].names.back(), rows[i].last);
    }
    const auto all = names(groups);
    // The total is the sum of the row counts: 15 + 18 + 17 + 17 + 15 + 15 + 22 + 24 = 143.
    EXPECT_EQ(all.size(), 143u);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 143u) << "no name is in two groups";
    // The full list is the groups laid end to end, so reordering the groups reorders it too.
    EXPECT_EQ(IconCatalog::allNames(), all);
}

// Symbols fall back to the whole list when the group is absent or unknown. The emoji lookup
// differs: there an unknown group gives an empty list, as the end of
// emojiInTwoGroupsAndTheListOfAll checks.
TEST(IconCatalog, namesInCategory) {
    EXPECT_EQ(IconCatalog::names(std::nullopt), IconCatalog::allNames());
    // Index 3 is Files, the fourth group in the order pinned above.
    EXPECT_EQ(IconCatalog::names("Files"), IconCatalog::groups()[3].names);
    EXPECT_EQ(IconCatalog::names("Nowhere"), IconCatalog::allNames()) << "an unknown group gives every symbol";
    EXPECT_EQ(IconCatalog::names("files"), IconCatalog::allNames()) << "names compare exactly";
}

TEST(IconCatalog, emojiGroups) {
    struct Row {
        const char* name;
        const char* symbol;
        std::size_t count;
        std::vector<std::string> first;
        std::vector<std::string> last;
    };
    const std::vector<Row> rows{
        {"Smileys", "face.smiling", 106, {"😀", "😃", "😄", "😁", "😆", "😅"}, {"🙀", "😿", "😾"}},
        {"People", "person", 132, {"👋", "🤚", "🖐", "✋", "🖖", "👌"}, {"👤", "👥", "🫂"}},
        {"Nature", "leaf", 167, {"🐶", "🐱", "🐭", "🐹", "🐰", "🦊"}, {"☂️", "🌊", "🌫"}},
        {"Food", "fork.knife", 122, {"🍏", "🍎", "🍐", "🍊", "🍋", "🍌"}, {"🥡", "🥢", "🧂"}},
        {"Activity", "sportscourt", 87, {"⚽️", "🏀", "🏈", "⚾️", "🥎", "🎾"}, {"🎮", "🎰", "🧩"}},
        {"Travel", "airplane", 128, {"🚗", "🚕", "🚙", "🚌", "🚎", "🏎"}, {"🌌", "🌉", "🌁"}},
        {"Objects", "lightbulb", 216, {"⌚️", "📱", "💻", "⌨️", "🖥", "🖨"}, {"🔐", "🔒", "🔓"}},
        {"Symbols", "checkmark.circle", 276, {"❤️", "🧡", "💛", "💚", "💙", "💜"}, {"🕙", "🕚", "🕛"}},
    };
    const auto& groups = IconCatalog::emojiGroups();
    ASSERT_EQ(groups.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const auto& group = groups[i];
        EXPECT_EQ(group.name, row.name);
        EXPECT_EQ(group.symbol, row.symbol);
        // The count is asserted before the slices below, which step 6 entries from the front and 3
        // from the back and so need a group at least that long.
        ASSERT_EQ(group.names.size(), row.count);
        EXPECT_EQ(std::vector<std::string>(group.names.begin(), group.names.begin() + 6), row.first);
        EXPECT_EQ(std::vector<std::string>(group.names.end() - 3, group.names.end()), row.last);
        // A repeat is ruled out only within a group; the same emoji may stand in two groups, and a
        // later test lists which ones do.
        EXPECT_EQ(std::set<std::string>(group.names.begin(), group.names.end()).size(), group.names.size())
            << "nothing twice in one group";
        EXPECT_EQ(IconCatalog::emoji(row.name), group.names);
    }
}

// Sorts the entries by their number of scalars. Going by scalars rather than bytes lets it tell a
// plain emoji from one with a variation selector or a joined sequence.
TEST(IconCatalog, emojiEntriesAreSingleEmojiWithoutToneOrFlag) {
    std::map<std::size_t, int> byLength;
    int presentation = 0;
    std::vector<std::string> threeScalars;
    for (const auto& entry : names(IconCatalog::emojiGroups())) {
        const std::u32string s = scalars(entry);
        ++byLength[s.size()];
        if (s.size() == 2) {
            // An entry of two scalars must be a base followed by U+FE0F, the selector that asks
            // for the coloured emoji form. A base with a skin tone or a flag made of two letters
            // would fail here as well.
            EXPECT_EQ(s[1], U'\uFE0F') << entry;
            ++presentation;
        }
        if (s.size() == 3) threeScalars.push_back(entry);
        for (char32_t c : s) {
            // These five code points are the skin tone modifiers; the 26 in the next check are the
            // regional indicators, which make flags in pairs.
            EXPECT_FALSE(c >= 0x1F3FB && c <= 0x1F3FF) << "skin tone in " << entry;
            EXPECT_FALSE(c >= 0x1F1E6 && c <= 0x1F1FF) << "flag in " << entry;
        }
    }
    // 1086 + 135 + 13 = 1234 entries, the sum of the group sizes. An emoji in two groups is
    // counted twice here.
    EXPECT_EQ(byLength[1], 1086);
    EXPECT_EQ(presentation, 135);
    EXPECT_EQ(byLength[3], 13);
    // Three different lengths in the map, together with the counts above, mean that no entry has
    // more than three scalars.
    EXPECT_EQ(byLength.size(), 3u);
    const std::vector<std::string> expected{"0️⃣", "1️⃣", "2️⃣", "3️⃣", "4️⃣", "5️⃣", "6️⃣",
                                            "7️⃣", "8️⃣", "9️⃣", "#️⃣", "*️⃣", "👁‍🗨"};
    // Multisets leave the order in the catalogue open but still notice an entry that appears
    // twice. The 13 are twelve keycaps, each a character with U+FE0F and U+20E3, and the eye
    // joined to a speech bubble.
    EXPECT_EQ(std::multiset<std::string>(threeScalars.begin(), threeScalars.end()),
              std::multiset<std::string>(expected.begin(), expected.end()));
    const auto& symbols = IconCatalog::emojiGroups().back().names;
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), "👁‍🗨"), symbols.end());
    const std::vector<std::string> clocks{"🕐", "🕑", "🕒", "🕓", "🕔", "🕕", "🕖", "🕗", "🕘", "🕙", "🕚", "🕛"};
    // The twelve full hours close the last group in clock order, which is also why the list of all
    // emoji ends with 🕛.
    EXPECT_EQ(std::vector<std::string>(symbols.end() - 12, symbols.end()), clocks);
}

// Maps each emoji to the groups that hold it, in catalogue order, and then checks the list of all
// emoji against the number of shared ones.
TEST(IconCatalog, emojiInTwoGroupsAndTheListOfAll) {
    std::map<std::string, std::vector<std::string>> groupsOf;
    for (const auto& group : IconCatalog::emojiGroups()) {
        for (const auto& entry : group.names) groupsOf[entry].push_back(group.name);
    }
    const std::set<std::string> sports{"🧗", "🤺", "🏇", "⛷", "🏂", "🏌", "🏄", "🚣", "🏊", "⛹️",
                                       "🏋", "🚴", "🚵", "🤸", "🤼", "🤽", "🤾", "🤹", "🧘"};
    std::set<std::string> shared;
    for (const auto& [entry, groups] : groupsOf) {
        if (groups.size() < 2) continue;
        shared.insert(entry);
        // People stands before Activity and Objects in the catalogue, so it comes first. Comparing
        // whole vectors also refuses an emoji found in a third group.
        const std::vector<std::string> expected{"People", sports.count(entry) ? "Activity" : "Objects"};
        EXPECT_EQ(groups, expected) << entry;
    }
    std::set<std::string> expectedShared = sports;
    expectedShared.insert({"🛀", "🛌"});
    EXPECT_EQ(shared, expectedShared);

    const auto all = IconCatalog::emoji(std::nullopt);
    // The groups hold 1234 entries and 21 emoji, the 19 sports and the two added above, stand in
    // exactly two groups each: 1234 - 21 = 1213.
    EXPECT_EQ(all.size(), 1213u);
    EXPECT_EQ(all, IconCatalog::deduplicated(IconCatalog::emojiGroups()));
    EXPECT_EQ(all.front(), "😀");
    EXPECT_EQ(all.back(), "🕛");
    EXPECT_TRUE(IconCatalog::emoji("Nowhere").empty()) << "an unknown group gives no emoji";
}

// The query loses spaces and tabs at its ends and is lower-cased, then looked for anywhere inside
// each name. An empty result of the trimming matches the whole list.
TEST(IconCatalog, matching) {
    struct Row {
        const char* name;
        std::string query;
        std::vector<std::string> names;
        std::vector<std::string> expected;
    };
    // "Star.Upper" shows that only the query is lower-cased: neither "star.upper" nor "s" finds
    // it, as its only S is a capital.
    const std::vector<std::string> some{"star", "Star.Upper", "wand.and.stars", "globe"};
    const std::vector<Row> rows{
        {"capitals and spaces around", " \tSTAR  ", IconCatalog::allNames(), {"wand.and.stars", "star", "star.fill"}},
        {"only spaces", "   ", IconCatalog::allNames(), IconCatalog::allNames()},
        {"empty", "", some, some},
        {"a line break is kept", "star\n", IconCatalog::allNames(), {}},
        {"names themselves are not lower-cased", "star.upper", some, {}},
        {"order of the list kept", "s", some, {"star", "wand.and.stars"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IconCatalog::matching(row.query, row.names), row.expected);
    }
}

TEST(IconCatalog, bySubject) {
    // B is listed before A, and "apple" is in both. The expected lists therefore show that groups
    // go in the order given, not by name, and that a shared name comes out once, at its first
    // place.
    const std::vector<IconCatalog::Group> groups{
        {"B", "b", {"kite", "apple"}},
        {"A", "a", {"apple", "zebra"}},
    };
    struct Row {
        const char* name;
        std::vector<std::string> order;
        std::vector<std::string> expected;
    };
    // An order that is not ascending comes back untouched. An ascending one is replaced by the
    // names of the groups, even those it does not contain, followed by its own names that no group
    // has. No name or a single one counts as ascending, and so does "Zebra" before "apple",
    // because Z is 0x5A and a is 0x61.
    const std::vector<Row> rows{
        {"an unsorted order stays", {"zebra", "apple", "kite"}, {"zebra", "apple", "kite"}},
        {"a sorted order goes group by group, names of no group last",
         {"apple", "banana", "kite", "zebra", "zoo"},
         {"kite", "apple", "zebra", "banana", "zoo"}},
        {"scalar order, not the locale's", {"Zebra", "apple"}, {"kite", "apple", "zebra", "Zebra"}},
        {"one name", {"moon"}, {"kite", "apple", "zebra", "moon"}},
        {"none", {}, {"kite", "apple", "zebra"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IconCatalog::bySubject(row.order, groups), row.expected);
    }
}
