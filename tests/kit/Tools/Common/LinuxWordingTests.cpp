/*
 * Checks that tool texts written in macOS words reach a person on Linux in the words used there.
 * The first test gives LinuxWording::apply short texts and compares the whole result, so a missed
 * replacement and a stray one both fail. The second takes the finished descriptions from
 * ToolTable::allTools and searches them for phrases that must not be left, which catches a tool
 * text that the replacements do not cover.
 */
#include "Tools/Common/LinuxWording.hpp"
#include "Tools/Protocol/ToolTable.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

TEST(LinuxWording, ReplacesThePlatformsWords) {
    struct Row {
        const char* name;
        const char* text;
        const char* expected;
    };
    // The replacements overlap, so the longer phrase has to win over the shorter one inside it.
    // "menu bar" alone becomes "panel", but "menu bar icon" must become "tray icon" and "menu
    // bars" must become "bars". The article belongs to the phrase as well: "An SF Symbol" turns
    // into "A symbol".
    const Row rows[] = {
        {"menu bar", "things in the macOS menu bar: sites", "things in the panel: sites"},
        {"the menu bar's family", "Show in Menu Bar, since a menu bar has room, in menu-bar order",
         "Show in Panel, since a panel has room, in panel order"},
        {"the popover is not the panel", "popover (Vellquin's own panel, off the menu bar icon)",
         "popover (Vellquin's own popover, under the tray icon)"},
        {"bars are not panels", "Lists the menu bars Vellquin has. A bar is a whole menu bar switched as a set",
         "Lists the bars Vellquin has. A bar is a whole panel of icons switched as a set"},
        {"this Mac, twice", "on this Mac and this Mac", "on this computer and this computer"},
        {"symbols", "a name from SF Symbols", "a name from symbols"},
        {"settings", "open System Settings › Privacy", "open Settings › Privacy"},
        {"one symbol", "An SF Symbol name, or an SF Symbol", "A symbol name, or a symbol"},
        {"where a link opens, as a person here sees it", "where it opens (a panel off the menu bar, a window)",
         "where it opens (a panel under the tray icon, a window)"},
        {"open_shortcut's page says popover as the others do", "a page in Vellquin's panel or window, an app",
         "a page in Vellquin's popover or window, an app"},
        {"sizes in pixels", "windowSize and popoverSize ({width, height} in points, or null)",
         "windowSize and popoverSize ({width, height} in pixels, or null)"},
        {"nothing to replace", "a window of this computer", "a window of this computer"},
        {"words inside other words stay", "this Machine", "this Machine"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LinuxWording::apply(row.text), row.expected);
    }
}

// Every tool's words, as the server lists them, say nothing a person here
// does not see.
TEST(LinuxWording, NoToolSaysTheOtherPlatformsWords) {
    const char* words[] = {"a panel off", "panel icon", "in points", "Vellquin's panel", "menu bar", "this Mac"};
    for (const ToolDescription& row : ToolTable::allTools()) {
        SCOPED_TRACE(row.name);
        // The schema is written out as text so that the descriptions of single arguments are
        // searched along with the tool's own.
        const std::string text = row.description + row.inputSchema.dump();
        for (const char* word : words) EXPECT_EQ(text.find(word), std::string::npos) << word;
    }
}
