// Counts written for people, their digits grouped as a locale groups them.
#include "Support/NumberText.hpp"

#include <gtest/gtest.h>

#include <climits>

using namespace vellquin;

TEST(NumberText, CountsAreGroupedAsTheLocaleSays) {
    const std::string noMore(1, CHAR_MAX);
    struct Row {
        std::uint64_t count;
        std::string separator;
        std::string grouping;
        std::string written;
    };
    const Row rows[] = {
        {0, ",", "\3", "0"},
        {999, ",", "\3", "999"},
        {1000, ",", "\3", "1,000"},
        {10000, ",", "\3", "10,000"},
        {1234567, ",", "\3\3", "1,234,567"},
        // The last size repeats; 0 says so too.
        {1234567, ".", std::string("\3\0", 2), "1.234.567"},
        // Groups of three, then of two.
        {123456789, ",", "\3\2", "12,34,56,789"},
        // No more grouping after the first group.
        {1234567, ",", "\3" + noMore, "1234,567"},
        // The C locale: no separator, no grouping.
        {10000, "", "", "10000"},
        {10000, ",", "", "10000"},
        // A separator of more than one byte (a narrow no-break space).
        {60000, "\u202F", "\3", "60\u202F000"},
        {UINT64_MAX, ",", "\3", "18,446,744,073,709,551,615"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(NumberText::grouped(row.count, row.separator, row.grouping), row.written) << row.count;
    }
}
