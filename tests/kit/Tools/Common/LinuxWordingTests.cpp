#include "Tools/Common/LinuxWording.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

TEST(LinuxWording, ReplacesThePlatformsWords) {
    struct Row {
        const char* name;
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {"menu bar", "things in the macOS menu bar: sites", "things in the menu bar: sites"},
        {"this Mac, twice", "on this Mac and this Mac", "on this computer and this computer"},
        {"symbols", "a name from SF Symbols", "a name from symbols"},
        {"settings", "open System Settings › Privacy", "open Settings › Privacy"},
        {"one symbol", "An SF Symbol name, or an SF Symbol", "A symbol name, or a symbol"},
        {"nothing to replace", "a menu bar of this computer", "a menu bar of this computer"},
        {"words inside other words stay", "this Machine", "this Machine"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LinuxWording::apply(row.text), row.expected);
    }
}
