// The Manager's rules apart from its widgets: selections and the route,
// the free name, the name field, the review count, the bar menu, the
// drawer's width, the window's kept frame and the account marks.
#include "Features/Manager/ManagerRoute.hpp"
#include "Features/Manager/ManagerView.hpp"
#include "Features/Manager/ManagerWindowController.hpp"
#include "Features/Manager/SidebarRules.hpp"
#include "UI/SessionBadge.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vellquin;

namespace {

// The fixed part is 34 characters and the number fills the last two, so n must lie between 0 and
// 99: 7 ends the id in "07" and 12 in "12". A third digit would make 37 characters, one more than
// a UUID's text has. The digits are written in decimal but read as hexadecimal, which does no
// harm, since the tests need only that equal numbers give equal ids and different numbers
// different ones.
UUID uuidNumbered(int n) {
    std::string text = "00000000-0000-0000-0000-0000000000";
    text += n < 10 ? "0" : "";
    text += std::to_string(n);
    // The result is dereferenced unchecked, so the text built above has to parse.
    return *UUID::parse(text);
}

} // namespace

// Selections are compared by value: the kind must match and, for the kinds that carry an id, the
// id too.
TEST(ManagerSelection, EqualityByCaseAndID) {
    const ID<Bar> one(uuidNumbered(1));
    const ID<Bar> two(uuidNumbered(2));
    // The right side builds its id anew from the same number, so equality can't rest on both sides
    // sharing one object.
    EXPECT_EQ(ManagerSelection::bar(one), ManagerSelection::bar(ID<Bar>(uuidNumbered(1))));
    EXPECT_NE(ManagerSelection::bar(one), ManagerSelection::bar(two));
    // The same UUID as a bar and as an account are different selections.
    EXPECT_NE(ManagerSelection::bar(one), ManagerSelection::session(ID<Session>(uuidNumbered(1))));
    EXPECT_EQ(ManagerSelection::settings(), ManagerSelection::settings());
    EXPECT_NE(ManagerSelection::settings(), ManagerSelection::advanced());
}

// A request's text has three outcomes: leave the route alone, clear it, or select a page. A
// malformed request falls back to the first, so it never clears what is selected.
TEST(ManagerSelection, TextsOfRequests) {
    const ID<Bar> bar(uuidNumbered(7));
    struct Row {
        const char* name;
        std::string text;
        ManagerRequest::Kind kind;
        std::optional<ManagerSelection> selection;
    };
    // Ids from uuidNumbered hold digits only and look alike in either letter case, so the
    // lower-case row spells out its own id ending in "aa".
    const Row rows[] = {
        {"empty keeps the route", "", ManagerRequest::Kind::keep, std::nullopt},
        {"none clears it", "none", ManagerRequest::Kind::select, std::nullopt},
        {"settings", "settings", ManagerRequest::Kind::select, ManagerSelection::settings()},
        {"about", "about", ManagerRequest::Kind::select, ManagerSelection::about()},
        {"proposal", "proposal", ManagerRequest::Kind::select, ManagerSelection::proposal()},
        {"a bar", "bar " + bar.uuid.text(), ManagerRequest::Kind::select, ManagerSelection::bar(bar)},
        {"a bar in lower case", "bar 00000000-0000-0000-0000-0000000000aa", ManagerRequest::Kind::select,
         ManagerSelection::bar(ID<Bar>(*UUID::parse("00000000-0000-0000-0000-0000000000AA")))},
        {"a bar without an id keeps", "bar", ManagerRequest::Kind::keep, std::nullopt},
        {"a fixed page with an id keeps", "about " + bar.uuid.text(), ManagerRequest::Kind::keep, std::nullopt},
        {"an unknown word keeps", "bars", ManagerRequest::Kind::keep, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ManagerRequest request = ManagerRequest::parse(row.text);
        // The kind is checked apart from the selection because "" and "none" both carry no
        // selection; only keep against select tells them apart.
        EXPECT_EQ(request.kind, row.kind);
        EXPECT_EQ(request.selection, row.selection);
        if (row.selection) {
            // A selection's own text must read back as the same selection. Rows without one have
            // no text to try.
            EXPECT_EQ(ManagerSelection::parse(row.selection->text()), row.selection);
        }
    }
}

// One route goes through all the steps, so each starts from the selection the step before left,
// and their order matters.
TEST(ManagerRoute, NotifiesOnlyOnAChange) {
    ManagerRoute route;
    int told = 0;
    route.selectionChanged().connect([&] { ++told; });
    const ID<Bar> bar(uuidNumbered(3));
    struct Step {
        const char* name;
        std::optional<ManagerSelection> value;
        int toldAfter;
    };
    // toldAfter is the running total, not the count for one step: the first bar makes it 1, an
    // equal id built anew leaves it at 1, settings makes it 2, and clearing makes it 3, as
    // clearing is a change too.
    const Step steps[] = {
        {"none to none", std::nullopt, 0},
        {"to a bar", ManagerSelection::bar(bar), 1},
        {"the same bar id again", ManagerSelection::bar(ID<Bar>(uuidNumbered(3))), 1},
        {"to settings", ManagerSelection::settings(), 2},
        {"settings again", ManagerSelection::settings(), 2},
        {"to none", std::nullopt, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        route.setSelection(step.value);
        EXPECT_EQ(route.selection(), step.value);
        // The count is read straight after the call with no main loop run, so listeners have to be
        // told before setSelection returns.
        EXPECT_EQ(told, step.toldAfter);
    }
}

// The base name is taken as it is when free; otherwise the lowest free number from 2 up is added.
// With "New Bar" and "New Bar 3" in use the answer is "New Bar 2", and there is no "New Bar 1".
// Names are compared exactly, so "new bar" or a trailing space doesn't occupy the base name.
TEST(SidebarRules, UnusedName) {
    struct Row {
        const char* name;
        std::vector<std::string> names;
        std::string expected;
    };
    const Row rows[] = {
        {"no names", {}, "New Bar"},
        {"only the second", {"New Bar 2"}, "New Bar"},
        {"the base", {"New Bar"}, "New Bar 2"},
        {"the base and 2", {"New Bar", "New Bar 2"}, "New Bar 3"},
        {"a gap is filled", {"New Bar", "New Bar 3"}, "New Bar 2"},
        {"letter case counts", {"new bar"}, "New Bar"},
        {"spaces count", {"New Bar "}, "New Bar"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SidebarRules::unusedName("New Bar", row.names), row.expected);
    }
}

// Committing trims both ends of the draft and calls the rename callback only if something is left.
// The field closes either way.
TEST(SidebarRules, CommittingANameField) {
    struct Row {
        const char* name;
        std::string typed;
        std::optional<std::string> renamedTo;
    };
    const Row rows[] = {
        {"spaces and tabs trimmed", " \t Work\t ", "Work"},
        {"inner spaces kept", "My  Work", "My  Work"},
        {"empty keeps the name", "", std::nullopt},
        {"blank keeps the name", " \t ", std::nullopt},
    };
    const ManagerSelection row = ManagerSelection::bar(ID<Bar>(uuidNumbered(1)));
    for (const Row& case_ : rows) {
        SCOPED_TRACE(case_.name);
        SidebarRules::RenameField field;
        // Stays empty unless the callback runs, so a blank draft that renames nothing differs from
        // one that renames to an empty string.
        std::optional<std::string> renamed;
        field.begin(row, "Old", [&](const std::string& name) { renamed = name; });
        EXPECT_TRUE(field.isOpen(row));
        EXPECT_EQ(field.draftName(), "Old");
        field.setDraftName(case_.typed);
        field.commit();
        EXPECT_EQ(renamed, case_.renamedTo);
        EXPECT_FALSE(field.renaming());
    }
}

// Only one name field is open at a time. Beginning a second one first commits the first, through
// the callback and the draft that belong to it.
TEST(SidebarRules, ANewFieldCommitsTheOpenOneWithItsOwnText) {
    const ManagerSelection first = ManagerSelection::bar(ID<Bar>(uuidNumbered(1)));
    const ManagerSelection second = ManagerSelection::bar(ID<Bar>(uuidNumbered(2)));
    std::vector<std::string> renames;
    SidebarRules::RenameField field;
    field.begin(first, "One", [&](const std::string& name) { renames.push_back("first " + name); });
    field.setDraftName("Uno");
    // The open draft must be handed over before the new name replaces it; otherwise the first bar
    // would be given the second field's empty text and lose "Uno".
    field.begin(second, "", [&](const std::string& name) { renames.push_back("second " + name); });
    EXPECT_EQ(renames, std::vector<std::string>{"first Uno"});
    EXPECT_TRUE(field.isOpen(second));
    EXPECT_EQ(field.draftName(), "");
    field.setDraftName("Dos");
    field.commit();
    // Exactly two entries: the second commit reaches only the second callback, and the first isn't
    // run again.
    EXPECT_EQ(renames, (std::vector<std::string>{"first Uno", "second Dos"}));
}

TEST(SidebarRules, BarMenu) {
    using Action = SidebarRules::MenuEntry::Action;
    // Turns each entry into one line of text, so a whole menu, its order and dividers included, is
    // compared at once. An entry that is both off and destructive gets the marks in that order.
    auto describe = [](const std::vector<SidebarRules::MenuEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& entry : entries) {
            if (entry.isDivider()) {
                out.push_back("--");
                continue;
            }
            out.push_back(entry.title + (entry.isEnabled ? "" : " (off)") + (entry.isDestructive ? " (destructive)" : ""));
        }
        return out;
    };
    // The first argument says whether the bar is the showing one, which turns its switch off. The
    // second is the number of bars: at 1 the Delete entry and the divider before it are left out,
    // so the last bar can't be removed from here.
    EXPECT_EQ(describe(SidebarRules::barMenu(true, 1, true)),
              (std::vector<std::string>{"Switch to This Bar (off)", "Rename", "--", "Export Bar\u2026"}));
    EXPECT_EQ(describe(SidebarRules::barMenu(false, 2, true)),
              (std::vector<std::string>{"Switch to This Bar", "Rename", "--", "Export Bar\u2026", "--",
                                        "Delete (destructive)"}));
    // The texts above don't show which action an entry carries, so Delete's is checked by itself.
    EXPECT_EQ(SidebarRules::barMenu(false, 2, true).back().action, Action::remove);
    // Without a way to write a document, the export is off.
    EXPECT_FALSE(SidebarRules::barMenu(false, 2, false)[3].isEnabled);
    // While the list of bars is held, nothing that would change it is on.
    EXPECT_EQ(describe(SidebarRules::barMenu(false, 2, true, true)),
              (std::vector<std::string>{"Switch to This Bar", "Rename (off)", "--", "Export Bar\u2026", "--",
                                        "Delete (off) (destructive)"}));
}

TEST(SidebarRules, TheHeldListsNoteNamesTheBarsShownByTheirFiles) {
    const std::string error = "The file \u201Cbars.json\u201D couldn\u2019t be opened.";
    // The error comes first and unchanged, then one space and the fixed explanation. Every
    // expected note below begins with this text.
    const std::string held = error + " Until it can be read, bars can\u2019t be added, renamed, reordered or deleted, and "
                                     "Vellquin keeps the file as it is. Shortcuts on the bars can still be changed.";
    struct Row {
        const char* name;
        std::vector<std::string> namedByFile;
        std::string note;
    };
    // With no names the note ends after the explanation. One name takes the singular sentence,
    // several the plural with commas between them. Of twelve names ten are listed and the other
    // two are counted, 12 - 10 = 2; the "and" appears only before that count.
    const Row rows[] = {
        {"every bar by its own name", {}, held},
        {"one", {"library-0a531f65.json"},
         held + " This bar shows a name made from its file, not its own: \u201Clibrary-0a531f65.json\u201D."},
        {"several", {"Shortcuts", "library-0a531f65.json"},
         held + " These bars show names made from their files, not their own: \u201CShortcuts\u201D, "
                "\u201Clibrary-0a531f65.json\u201D."},
        {"more than ten: the first ten, then how many more",
         {"b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9", "b10", "b11", "b12"},
         held + " These bars show names made from their files, not their own: \u201Cb1\u201D, \u201Cb2\u201D, "
                "\u201Cb3\u201D, \u201Cb4\u201D, \u201Cb5\u201D, \u201Cb6\u201D, \u201Cb7\u201D, "
                "\u201Cb8\u201D, \u201Cb9\u201D, \u201Cb10\u201D and 2 more."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SidebarRules::heldIndexNote(error, row.namedByFile), row.note);
    }
}

// A stored width and a drag treat the range of 320 to 720 differently: a stored value outside it
// is dropped for the standard 400, while a drag stops at the nearer bound.
TEST(DrawerWidth, StoredAndDragged) {
    struct Stored {
        const char* name;
        std::optional<double> stored;
        double width;
    };
    // Not a number compares false with both bounds, so a check for "below or above" alone would
    // let it through. The bounds themselves are valid widths.
    const Stored stored[] = {
        {"none", std::nullopt, 400},
        {"zero", 0, 400},
        {"negative", -5, 400},
        {"below the range", 100, 400},
        {"above the range", 900, 400},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 400},
        {"infinite", std::numeric_limits<double>::infinity(), 400},
        {"within the range", 512.5, 512.5},
        {"the lower bound", 320, 320},
        {"the upper bound", 720, 720},
    };
    for (const Stored& row : stored) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DrawerWidth::initial(row.stored), row.width);
    }
    // Dragging to the left widens the drawer.
    EXPECT_EQ(DrawerWidth::dragged(400, -100), 500);
    // The new width is the old one less the movement: 400 - 30 = 370. Below, 400 + 1000 is held at
    // 720 and 400 - 1000 at 320.
    EXPECT_EQ(DrawerWidth::dragged(400, 30), 370);
    EXPECT_EQ(DrawerWidth::dragged(400, -1000), 720);
    EXPECT_EQ(DrawerWidth::dragged(400, 1000), 320);
}

// The kept text is either two numbers, the size, or four, the position and then the size. Any
// other count or a token that isn't wholly a number gives no frame at all, not a partly filled
// one.
TEST(ManagerWindowFrame, KeptText) {
    struct Row {
        const char* name;
        std::string text;
        std::optional<ManagerWindowFrame> frame;
    };
    // A position may be negative, as -20 is here, but the size is raised to at least 820 by 520.
    const Row rows[] = {
        {"size only", "1000 700", ManagerWindowFrame{std::nullopt, 1000, 700}},
        {"position and size", "10 -20 1000 700", ManagerWindowFrame{X11Placement::Point{10, -20}, 1000, 700}},
        {"too small is raised to the minimum", "100 100", ManagerWindowFrame{std::nullopt, 820, 520}},
        {"three numbers", "1 2 3", std::nullopt},
        {"words", "wide tall", std::nullopt},
        {"empty", "", std::nullopt},
        {"a number glued to a word", "1000x 700", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ManagerWindowFrame::parse(row.text), row.frame);
        if (row.frame) {
            // Writing a frame and reading it again must change nothing, with or without a
            // position.
            EXPECT_EQ(ManagerWindowFrame::parse(row.frame->text()), row.frame);
        }
    }
}

TEST(SessionMarks, PaletteIndices) {
    struct Row {
        std::int64_t index;
        std::int64_t wrapped;
    };
    // Indices wrap into 0 to 7 for negative values as well: -1 and -9 both give 7, where the plain
    // % operator would give -1. The smallest 64-bit value is a multiple of 8 and gives 0; negating
    // it on the way would overflow.
    for (const Row& row : {Row{-1, 7}, Row{0, 0}, Row{7, 7}, Row{8, 0}, Row{10, 2}, Row{16, 0}, Row{17, 1},
                           Row{-9, 7}, Row{std::numeric_limits<std::int64_t>::min(), 0}}) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(SessionMarks::wrapIndex(row.index), row.wrapped);
    }
    // An account without a colour takes the entry of its id's hash, the same
    // every time; a given colour wins over the stored one.
    const Session plain(ID<Session>(uuidNumbered(5)), "Work");
    EXPECT_EQ(SessionMarks::colourIndex(plain), plain.colourIndex(8));
    // Same id, other name: the name plays no part, so renaming an account keeps its colour.
    EXPECT_EQ(SessionMarks::colourIndex(plain), SessionMarks::colourIndex(Session(plain.id, "Other")));
    const Session stored(ID<Session>(uuidNumbered(5)), "Work", 10);
    // The stored 10 wraps to 2. The given -1 below wraps to 7 and is used, so it isn't read as "no
    // colour given".
    EXPECT_EQ(SessionMarks::colourIndex(stored), 2);
    EXPECT_EQ(SessionMarks::colourIndex(stored, -1), 7);
    // The size has to match the wrap at 8, or a wrapped index could miss the palette or leave
    // entries unreachable.
    EXPECT_EQ(SessionMarks::palette().size(), 8u);
}

// The badge takes the first character as a reader sees it, in upper case. That may be several code
// points, so the result is a string.
TEST(SessionMarks, BadgeLetter) {
    struct Row {
        const char* name;
        std::string accountName;
        std::string letter;
    };
    const Row rows[] = {
        {"lower-case a", "anna", "A"},
        {"accented", "\u00e9cole", "\u00c9"},
        {"a decomposed accent stays whole", "e\u0301cole", "E\u0301"},
        {"sharp s", "\u00dfx", "SS"},
        {"emoji", "\U0001F600 fun", "\U0001F600"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SessionMarks::badgeLetter(row.accountName), row.letter);
    }
}
