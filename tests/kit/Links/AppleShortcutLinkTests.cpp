// Recognising run links of Apple Shortcuts.
#include "Links/AppleShortcutLink.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

// Each row but the first four strays from the accepted form in one way, so a failure points at a
// single rule. Scheme and host ignore case, but the query key does not, and name must be the sole
// query item.
TEST(AppleShortcutLink, NameOfARunLink) {
    struct Row {
        const char* name;
        const char* link;
        // The decoded name, or nullopt when the link is not recognised.
        std::optional<std::string> shortcut;
    };
    const Row rows[] = {
        {"encoded spaces", "shortcuts://run-shortcut?name=Morning%20Routine", "Morning Routine"},
        {"plus stays a plus", "shortcuts://run-shortcut?name=A+B", "A+B"},
        {"scheme and host in capitals", "SHORTCUTS://RUN-SHORTCUT?name=X", "X"},
        {"trailing slash before the query", "shortcuts://run-shortcut/?name=X", "X"},
        {"query key in capitals", "shortcuts://run-shortcut?Name=X", std::nullopt},
        {"second query item", "shortcuts://run-shortcut?name=X&input=text", std::nullopt},
        {"empty name", "shortcuts://run-shortcut?name=", std::nullopt},
        {"name without =", "shortcuts://run-shortcut?name", std::nullopt},
        {"no query", "shortcuts://run-shortcut", std::nullopt},
        {"path", "shortcuts://run-shortcut/x?name=X", std::nullopt},
        {"other host", "shortcuts://open-shortcut?name=X", std::nullopt},
        {"other scheme", "https://run-shortcut?name=X", std::nullopt},
        {"no host", "shortcuts:run-shortcut?name=X", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The result of parsing is dereferenced unchecked, so a link added to the table has to
        // parse as a URL, even where no name is expected.
        EXPECT_EQ(AppleShortcutLink::name(*URL::parse(row.link)), row.shortcut);
    }
}
