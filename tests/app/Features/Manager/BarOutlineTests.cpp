// The outline's rules: which lines show with and without a search, the
// texts of rows and of the delete question, a group's path, the dragged
// text, and which dropped addresses are kept. No display needed.
#include "Features/Manager/BarOutline.hpp"

#include "kit/Library/TreeHelpers.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Each line as "name@depth<parent name".
std::vector<std::string> described(const Library& library, const std::vector<BarOutline::Line>& lines) {
    // The parent is looked up in the same library the lines came from and dereferenced unchecked,
    // so a line whose parent is not in that library must not be passed in. A top-level line has no
    // parent and gets no "<" part: "Work@0" but "Mail@1<Work".
    std::vector<std::string> out;
    for (const BarOutline::Line& line : lines) {
        std::string text = line.shortcut->name + "@" + std::to_string(line.row.depth);
        if (line.row.parent) text += "<" + library.find(*line.row.parent)->name;
        out.push_back(text);
    }
    return out;
}

} // namespace

TEST(BarOutline, LinesFollowTheOpenGroupsOrTheSearch) {
    // These are kept as variables because the rows name the open groups by ID, and the copies put
    // into the library keep their IDs.
    const Shortcut mail = appShortcut("Mail");
    const Shortcut inner = groupShortcut("Inner", {webShortcut("Gmail")});
    const Shortcut work = groupShortcut("Work", {mail, inner});
    // Three names hold "mail" when case is ignored: one at the top, one in Work and one two levels
    // down in Inner. The name with the accented letter must not match it.
    const Library library(1, {webShortcut("MAIL archive"), work, webShortcut("M\u00E4il"), appShortcut("Notes")});
    struct Row {
        const char* name;
        std::unordered_set<ID<Shortcut>> expanded;
        std::string search;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"closed groups", {}, "", {"MAIL archive@0", "Work@0", "M\u00E4il@0", "Notes@0"}},
        {"an open group",
         {work.id},
         "",
         {"MAIL archive@0", "Work@0", "Mail@1<Work", "Inner@1<Work", "M\u00E4il@0", "Notes@0"}},
        {"case ignored, accents kept, spaces trimmed, closed groups searched too",
         {},
         " mail\t",
         {"MAIL archive@0", "Mail@1<Work", "Gmail@2<Inner"}},
        {"a group that does not match is left out", {work.id}, "gmail", {"Gmail@2<Inner"}},
        {"nothing matches", {}, "zzz", {}},
        {"spaces alone are no search", {}, "   ", {"MAIL archive@0", "Work@0", "M\u00E4il@0", "Notes@0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // For " mail\t" the search is trimmed to "mail" and reaches into closed groups. Work and
        // Inner do not match and get no line, yet Gmail still reports depth 2 and parent Inner,
        // its true place in the library.
        const std::vector<BarOutline::Line> lines = BarOutline::lines(library, row.expanded, row.search);
        EXPECT_EQ(described(library, lines), row.lines);
        // True for an empty search and for one of blanks alone. The rows must then be exactly the
        // library's own outline for the same open groups, so depths and parents are compared as
        // well as names.
        if (row.search.find_first_not_of(" \t") == std::string::npos) {
            std::vector<Library::OutlineRow> places;
            for (const BarOutline::Line& line : lines) places.push_back(line.row);
            EXPECT_EQ(places, library.outline(row.expanded));
        }
    }
    // Any text, spaces too, stops the dragging and hides the fold dots.
    EXPECT_FALSE(BarOutline::isSearching(""));
    // This differs from lines(), which shows the full outline for blanks alone. The two answers
    // must not be used in place of each other.
    EXPECT_TRUE(BarOutline::isSearching(" "));
}

TEST(BarOutline, TextsOfRowsAndOfTheDeleteQuestion) {
    EXPECT_EQ(BarOutline::memberCount(0), "0 items");
    EXPECT_EQ(BarOutline::memberCount(1), "1 item");
    EXPECT_EQ(BarOutline::memberCount(12), "12 items");
    // An empty name is replaced by a word for the kind of shortcut.
    EXPECT_EQ(BarOutline::label(Shortcut::divider("")), "Divider");
    EXPECT_EQ(BarOutline::label(webShortcut("")), "Link");
    EXPECT_EQ(BarOutline::label(appShortcut("Calc")), "Calc");

    const Shortcut inner = groupShortcut("Inner", {appShortcut("A"), appShortcut("B")});
    const Shortcut work = groupShortcut("Work", {inner});
    // Counts at every depth: Inner, A and B make 3. A nested group counts as an item itself, but
    // the group asked about does not.
    EXPECT_EQ(BarOutline::countInside(work), 3u);
    EXPECT_EQ(BarOutline::countInside(groupShortcut("One", {appShortcut("A")})), 1u);
    EXPECT_EQ(BarOutline::countInside(appShortcut("A")), 0u);
    EXPECT_EQ(BarOutline::deleteTitle(work), "Delete \u201CWork\u201D?");
    // The title uses the same kind of fallback for an empty name, inside the curly quotes.
    EXPECT_EQ(BarOutline::deleteTitle(groupShortcut("", {})), "Delete \u201CGroup\u201D?");
    EXPECT_EQ(BarOutline::deleteMessage(1), "The item inside it goes too.");
    EXPECT_EQ(BarOutline::deleteMessage(3), "The 3 items inside it go too.");
}

TEST(BarOutline, AGroupsPathRunsFromTheTop) {
    const Shortcut g = groupShortcut("G", {});
    const Shortcut unnamed = groupShortcut("", {g});
    const Shortcut home = groupShortcut("Home", {unnamed});
    const Library library(1, {home});
    const auto paths = BarOutline::groupPaths(library);
    // Nested groups get an entry too, keyed by ID, so three groups in one chain give three paths.
    EXPECT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths.at(home.id), "Home");
    // An unnamed group still takes its step in the path, as "Group", so the depth stays readable.
    EXPECT_EQ(paths.at(g.id), "Home \u203A Group \u203A G");
}

TEST(BarOutline, DraggedTextIsTheUpperCaseIDReadInEitherCase) {
    const ID<Shortcut> id = ID<Shortcut>::make();
    const std::string text = BarOutline::dragText(id);
    // 32 hex digits and 4 hyphens.
    EXPECT_EQ(text.size(), 36u);
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(BarOutline::draggedID(text), id);
    std::string lower = text;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Blanks and line ends around the ID are ignored.
    EXPECT_EQ(BarOutline::draggedID(" " + lower + "\n"), id);
    // Text that is not an ID gives nothing, so a dragged link is not mistaken for a line of the
    // outline.
    EXPECT_EQ(BarOutline::draggedID("https://example.org"), std::nullopt);
}

TEST(BarOutline, DroppedAddressesKeepOnlyWhatCanBeOpenedSafely) {
    // The comment, the empty line and the plain words are skipped, which leaves the https and the
    // file address. Lines may end in CRLF or in LF alone.
    EXPECT_EQ(BarOutline::droppedAddresses("# a list\r\nhttps://a.example/\r\n\r\nfile:///home/a/x.pdf\nnot an address\n")
                  .size(),
              2u);
    // Only this one scheme has an app here. Web and file addresses are kept although this answers
    // false for them, while unknown-app is refused.
    const auto hasApp = [](const URL& url) { return url.schemeLowercased() == "zoommtg"; };
    struct Row {
        const char* address;
        bool kept;
    };
    const Row rows[] = {
        {"https://example.org/", true},      {"HTTP://example.org/", true},
        {"file:///home/a/Report.pdf", true}, {"zoommtg://zoom.us/join?confno=1", true},
        {"javascript:alert(1)", false},      {"JavaScript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},  {"about:blank", false},
        {"blob:https://a.example/1", false}, {"unknown-app://x", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        // The parsed address is dereferenced unchecked, so each address in the table has to parse,
        // the refused ones too.
        EXPECT_EQ(BarOutline::acceptsDrop(*URL::parse(row.address), hasApp), row.kept);
    }
}

TEST(BarOutline, ADraggedLineLandsIntoAGroupOnlyInTheMiddleOfItsLine) {
    using Zone = BarOutline::DropZone;
    struct Row {
        const char* name;
        // Measured from the top of the line.
        double y;
        bool takesIn;
        Zone zone;
    };
    // A line 40 high.
    const Row rows[] = {
        {"a group's top quarter: before it", 9, true, Zone::before},
        {"a group's middle, upper half: into it", 10, true, Zone::into},
        {"a group's middle, lower half: into it", 30, true, Zone::into},
        {"a group's bottom quarter: after it", 31, true, Zone::after},
        {"a line that takes nothing, upper half: before it", 20, false, Zone::before},
        {"a line that takes nothing, lower half: after it", 21, false, Zone::after},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // With a height of 40 the quarters end at 10 and 30, and both edges belong to the middle:
        // 9 is before, 10 and 30 are into, 31 is after. A line that takes nothing is split at 20,
        // and 20 itself still counts as before.
        EXPECT_EQ(BarOutline::dropZone(row.y, 40, row.takesIn), row.zone);
    }
}
