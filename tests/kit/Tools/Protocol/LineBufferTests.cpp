// A connection's line buffer: how bytes arriving in pieces become lines,
// the caps on a line and on all buffers together, and what is given back.
#include "Tools/Protocol/LineBuffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace vellquin::testing {
namespace {

// Feeds the pieces as reads would, taking every line after each one.
struct FedLines {
    // Copies, because nextLine() hands out views and compact() runs on the buffer before the test
    // looks at the lines.
    std::vector<std::string> lines;
    std::optional<LineBuffer::Failure> failure;
};
// Follows the order a reader has to keep: ask for room, write into it, commit what was written,
// take the lines, then compact. The failure is read once, after the last piece.
FedLines feedLines(LineBuffer& buffer, const std::vector<std::string>& pieces) {
    FedLines fed;
    for (const std::string& piece : pieces) {
        std::size_t at = 0;
        while (at < piece.size()) {
            std::span<char> room = buffer.room();
            // A buffer that takes no more gives an empty span. Without this break n would be 0, at
            // would stand still and the loop would not end.
            if (room.empty()) break;
            // The room may be smaller than the piece, so a long piece goes in over several rounds.
            const std::size_t n = std::min(room.size(), piece.size() - at);
            std::memcpy(room.data(), piece.data() + at, n);
            buffer.commit(n);
            at += n;
            while (std::optional<std::string_view> line = buffer.nextLine()) fed.lines.emplace_back(*line);
            buffer.compact();
        }
    }
    fed.failure = buffer.failure();
    return fed;
}

TEST(LineBuffer, SplitsPiecesIntoLines) {
    struct Row {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
        std::optional<LineBuffer::Failure> failure;
    };
    // Exactly the cap of 16 given to the buffer below. The newline does not count towards it: 16
    // bytes and a newline pass, 17 bytes fail with or without one.
    const std::string atCap(16, 'c');
    const std::vector<Row> rows = {
        {"two lines in one piece", {"A\nB\n"}, {"A", "B"}, {}},
        {"a line over pieces", {"sp", "li", "t\n"}, {"split"}, {}},
        {"empty lines are skipped", {"\n\nC\n\n"}, {"C"}, {}},
        {"only the newline is stripped", {"D\r\n"}, {"D\r"}, {}},
        {"an unfinished line is kept back", {"E\nno end"}, {"E"}, {}},
        {"a line at the cap", {atCap + "\n"}, {atCap}, {}},
        {"a line at the cap, its end apart", {atCap, "\n"}, {atCap}, {}},
        {"a finished line over the cap", {"F\n" + atCap + "x\nG\n"}, {"F"}, LineBuffer::Failure::lineTooLong},
        {"an unfinished line over the cap", {atCap, "y"}, {}, LineBuffer::Failure::lineTooLong},
        {"a long unfinished line among lines", {"H\n" + atCap + atCap}, {"H"}, LineBuffer::Failure::lineTooLong},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A budget of 1 MiB, so that a row fails by the 16-byte line cap and not by the budget.
        ByteBudget budget(1 << 20);
        LineBuffer buffer(16, budget);
        const FedLines fed = feedLines(buffer, row.pieces);
        EXPECT_EQ(fed.lines, row.lines);
        EXPECT_EQ(fed.failure, row.failure);
        if (row.failure) {
            // A failed buffer offers no room, which is how a reader learns to stop.
            EXPECT_TRUE(buffer.room().empty());
        }
    }
}

// A 5 MiB line under an 8 MiB cap arrives as 1 MiB and then 4 MiB with the newline and "rest", so
// the buffer has to hold an unfinished line while it grows.
TEST(LineBuffer, LongLinesGrowTheMappingWithinTheCapAndGiveItBack) {
    ByteBudget budget(64 << 20);
    LineBuffer buffer(8 << 20, budget);
    const std::string line(5 << 20, 'l');
    const FedLines fed = feedLines(buffer, {line.substr(0, 1 << 20), line.substr(1 << 20) + "\nrest"});
    ASSERT_EQ(fed.lines.size(), 1u);
    EXPECT_EQ(fed.lines[0], line);
    // The line's pages went back after it was taken; the rest stays.
    EXPECT_EQ(buffer.capacity(), LineBuffer::chunkBytes);
    EXPECT_EQ(budget.held(), LineBuffer::chunkBytes);
    // The four bytes of "rest", which have no newline yet.
    EXPECT_EQ(buffer.pending(), 4u);
    // The newline alone completes them, so the kept bytes survived the shrinking.
    EXPECT_EQ(feedLines(buffer, {"\n"}).lines, std::vector<std::string>{"rest"});

    // Releasing gives the last chunk back to the budget as well.
    buffer.release();
    EXPECT_EQ(budget.held(), 0u);
    EXPECT_EQ(buffer.capacity(), 0u);
}

// The budget is counted in whole chunks. One byte over a chunk costs the first buffer two, the
// second buffer takes the third, and its next byte would need a fourth.
TEST(LineBuffer, BuffersTogetherStayWithinTheBudget) {
    ByteBudget budget(3 * LineBuffer::chunkBytes);
    LineBuffer first(1 << 20, budget), second(1 << 20, budget);
    EXPECT_TRUE(feedLines(first, {std::string(LineBuffer::chunkBytes + 1, 'a')}).failure == std::nullopt);
    EXPECT_EQ(budget.held(), 2 * LineBuffer::chunkBytes);
    // The second has its first chunk and no more.
    EXPECT_EQ(feedLines(second, {std::string(LineBuffer::chunkBytes, 'b')}).failure, std::nullopt);
    EXPECT_EQ(feedLines(second, {"b"}).failure, LineBuffer::Failure::overBudget);
    // The refused growth took nothing, and the failed buffer keeps its chunk until it is released.
    EXPECT_EQ(budget.held(), 3 * LineBuffer::chunkBytes);
    second.release();
    first.release();
    EXPECT_EQ(budget.held(), 0u);
}

// A refused take leaves the count alone: after 6, taking 5 would make 11 and fails, yet 4 still
// fits. The largest size_t guards against wrapping, since 10 plus that value wraps to 9, which a
// plain sum would let through.
TEST(ByteBudget, TakesOnlyWhatFits) {
    ByteBudget budget(10);
    EXPECT_TRUE(budget.take(6));
    EXPECT_FALSE(budget.take(5));
    EXPECT_TRUE(budget.take(4));
    EXPECT_FALSE(budget.take(1));
    EXPECT_FALSE(budget.take(std::numeric_limits<std::size_t>::max()));
    budget.give(10);
    EXPECT_EQ(budget.held(), 0u);
}

// A take has to fit both budgets. With share holding 6 of the whole 10, other may not take 5
// although its own limit is 6, but it may take 4. When share gives its 6 back, the whole falls to
// 4 and other has room for 2 more.
TEST(ByteBudget, ABudgetWithinAnotherTakesFromBoth) {
    ByteBudget whole(10);
    ByteBudget share(6, &whole);
    ByteBudget other(6, &whole);
    EXPECT_TRUE(share.take(6));
    EXPECT_FALSE(share.take(1));
    // Over the whole, though within its own: nothing is taken.
    EXPECT_FALSE(other.take(5));
    EXPECT_EQ(other.held(), 0u);
    EXPECT_TRUE(other.take(4));
    EXPECT_EQ(whole.held(), 10u);
    share.give(6);
    EXPECT_EQ(whole.held(), 4u);
    EXPECT_TRUE(other.take(2));
    EXPECT_EQ(whole.held(), 6u);
}

} // namespace
} // namespace vellquin::testing
