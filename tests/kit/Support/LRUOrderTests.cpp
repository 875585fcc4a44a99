// The order of last use that tells the page cache what falls out.
#include "Support/LRUOrder.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace vellquin;

namespace {

using Keys = std::vector<std::string>;

// Touches the keys in the order given, so the first is the oldest and a repeated key counts at its
// last place: a, b, c, a leaves b, c, a.
LRUOrder<std::string> order(std::int64_t limit, const Keys& keys) {
    LRUOrder<std::string> lru(limit);
    for (const std::string& key : keys) lru.touch(key);
    return lru;
}

} // namespace

TEST(LRUOrder, TouchMovesToTheEndAndRemoveKeepsTheRest) {
    auto lru = order(2, {"a", "b", "c", "a"});
    EXPECT_EQ(lru.keys, (Keys{"b", "c", "a"}));
    lru.remove("c");
    EXPECT_EQ(lru.keys, (Keys{"b", "a"}));
    lru.remove("x");
    EXPECT_EQ(lru.keys, (Keys{"b", "a"}));
    lru.keys = {"a", "b", "a"}; // set directly, with a duplicate
    // Touching takes out every earlier copy of the key, not just the first, so a list set by hand
    // with duplicates is put right for that key.
    lru.touch("a");
    EXPECT_EQ(lru.keys, (Keys{"b", "a"}));
    lru.removeAll();
    EXPECT_TRUE(lru.keys.empty());
    EXPECT_EQ(lru.limit, 2);
}

TEST(LRUOrder, OverflowSkipsPinnedKeys) {
    struct Row {
        const char* name;
        std::int64_t limit;
        Keys keys;
        std::unordered_set<std::string> pinned;
        Keys expected;
    };
    // The excess is the number of keys less the limit, taken from the oldest on. With a, b, c, d,
    // limit 2 and b pinned, two must go: a, then c in place of b. Pinned keys are never returned,
    // so fewer may come back than the excess. The lowest limit guards the subtraction, as 2 minus
    // that value does not fit in 64 bits.
    const Row rows[] = {
        {"at the limit", 4, {"a", "b", "c", "d"}, {}, {}},
        {"under the limit", 8, {"a", "b"}, {}, {}},
        {"oldest first", 2, {"a", "b", "c", "d"}, {}, {"a", "b"}},
        {"pinned one skipped", 2, {"a", "b", "c", "d"}, {"b"}, {"a", "c"}},
        {"pinned oldest replaced by newer", 2, {"a", "b", "c", "d"}, {"a", "b"}, {"c", "d"}},
        {"too few unpinned", 1, {"a", "b", "c", "d"}, {"a", "b", "c"}, {"d"}},
        {"every key pinned", 0, {"a", "b", "c"}, {"a", "b", "c"}, {}},
        {"limit zero", 0, {"a", "b", "c"}, {"b"}, {"a", "c"}},
        {"negative limit", -5, {"a", "b"}, {}, {"a", "b"}},
        {"lowest limit", std::numeric_limits<std::int64_t>::min(), {"a", "b"}, {}, {"a", "b"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto lru = order(row.limit, row.keys);
        EXPECT_EQ(lru.overflow(row.pinned), row.expected);
        // overflow() only names the keys; removing them is left to the caller.
        EXPECT_EQ(lru.keys, row.keys);
    }
}

TEST(LRUOrder, OverflowWithOneOrNoPinnedKey) {
    auto lru = order(1, {"a", "b", "c"});
    // Two of three keys are over the limit. Pinning a moves the choice on to b and c, while an
    // empty optional pins nothing.
    EXPECT_EQ(lru.overflow(std::optional<std::string>("a")), (Keys{"b", "c"}));
    EXPECT_EQ(lru.overflow(std::optional<std::string>()), (Keys{"a", "b"}));
}
