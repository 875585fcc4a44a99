// Titles shortened for menu rows.
#include "Support/MenuTitle.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

namespace {

// n characters of "x" with a space at each given offset.
std::string title(std::size_t n, std::initializer_list<std::size_t> spaces) {
    // Offsets count from 0 and must be below n, because operator[] does not check them.
    std::string text(n, 'x');
    for (std::size_t at : spaces) text[at] = ' ';
    return text;
}

// The parts one after another, appended to one string: GCC 12 at -O2
// misreads chains of operator+ on temporaries as overflows.
std::string joined(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts) out += part;
    return out;
}

// A text, the limit it is shortened to and what comes back.
struct Row {
    // Shared by both tests. The limit counts characters as a reader sees them, so a flag made of
    // two code points counts as one.
    const char* name;
    std::string text;
    std::int64_t limit;
    std::string expected;
};

} // namespace

TEST(MenuTitle, ShortensAtALateSpaceOrTheLimit) {
    // Only the first limit characters are looked at. With limit 44 a space at offset 33 is late
    // enough to cut at, one at 32 is not, and one at 45 lies outside. The ellipsis comes on top of
    // the limit, so 44 letters and the ellipsis make 45 characters. Blanks at the ends are trimmed
    // only when the text is shortened, and a line break is not counted among them.
    const Row rows[] = {
        {"space at 40 of 50", title(50, {40}), 44, std::string(40, 'x').append("…")},
        {"space at 33 is still a cut point", title(50, {33}), 44, std::string(33, 'x').append("…")},
        {"space at 32 is not", title(50, {32}), 44, title(44, {32}).append("…")},
        {"space at 30 of 50", title(50, {30}), 44, title(44, {30}).append("…")},
        {"space after the prefix does not count", title(50, {45}), 44, std::string(44, 'x').append("…")},
        {"exactly the limit, blanks kept", joined({"  ", std::string(40, 'x'), "  "}), 44, joined({"  ", std::string(40, 'x'), "  "})},
        {"one over", std::string(45, 'x'), 44, std::string(44, 'x').append("…")},
        {"prefix ending in blanks", joined({std::string(20, 'x'), "\t\u00A0 ", std::string(30, 'y')}), 23,
         std::string(20, 'x').append("…")},
        {"leading blanks trimmed", joined({"   ", std::string(40, 'x')}), 30, std::string(27, 'x').append("…")},
        {"line break kept", joined({std::string(10, 'x'), "\n", std::string(40, 'x')}), 11, std::string(10, 'x').append("\n…")},
        {"characters, not bytes", joined({"🇫🇷é", std::string(30, 'x')}), 28, joined({"🇫🇷é", std::string(26, 'x'), "…"})},
        {"short limit cuts at any space", "ab cd", 4, "ab…"},
        {"limit zero", "abc", 0, "…"},
        {"negative limit", "abc", -3, "…"},
        {"empty", "", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shortenedForMenu(row.text, row.limit), row.expected);
    }
}

TEST(MenuTitle, AFileNameIsCutInItsMiddleAndKeepsItsExtension) {
    // Here the ellipsis counts towards the limit. The rows keep as tail the extension and four
    // characters before it, or a third of the limit if that is more. With limit 20 the tail
    // inal.pdf takes 8 and the ellipsis 1, which leaves 11 for the head. With limit 44 a third is
    // 14, so the tail is 0123456789.pdf and the head gets 29. A name that starts with its only dot
    // is treated as having no extension.
    const Row rows[] = {
        {"within the limit", "Report.pdf", 44, "Report.pdf"},
        {"the extension and the end kept", joined({std::string(60, 'a'), "-final.pdf"}), 20,
         joined({std::string(11, 'a'), "…", "inal.pdf"})},
        {"a third of the limit where that is more", joined({std::string(60, 'a'), "0123456789.pdf"}), 44,
         joined({std::string(29, 'a'), "…", "0123456789.pdf"})},
        {"no extension", std::string(50, 'b'), 10, joined({std::string(5, 'b'), "…", std::string(4, 'b')})},
        {"a leading dot is no extension", joined({".", std::string(50, 'c')}), 10, joined({".", std::string(4, 'c'), "…", std::string(4, 'c')})},
        {"characters, not bytes", joined({std::string(30, 'd'), "é.pdf"}), 12, joined({std::string(3, 'd'), "…", "dddé.pdf"})},
        {"limit one", "abcdef", 1, "…"},
        {"negative limit", "abc", -1, "…"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shortenedFileName(row.text, row.limit), row.expected);
    }
}
