#pragma once
// The order in which keys were last used, with a limit: it tells a cache
// which entries fall out. It holds keys only; the caller removes an entry
// from its own cache and from the order together.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace vellquin {

template <class Key>
struct LRUOrder {
    std::int64_t limit = 0;
    // Least recently used first.
    std::vector<Key> keys;

    explicit LRUOrder(std::int64_t limit) : limit(limit) {}

    // Makes the key the most recently used. The limit is not applied here.
    void touch(const Key& key) {
        remove(key);
        keys.push_back(key);
    }

    void remove(const Key& key) { keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end()); }

    void removeAll() { keys.clear(); }

    // The keys that should fall out now, oldest first: as many as the order
    // is over its limit, skipping pinned keys (fewer when not enough are
    // unpinned). The order itself is not changed.
    std::vector<Key> overflow(const std::unordered_set<Key>& pinned) const {
        std::vector<Key> out;
        auto count = static_cast<std::int64_t>(keys.size());
        if (limit >= count) return out;
        // limit < count here, so the difference cannot overflow.
        auto excess = static_cast<std::uint64_t>(count) - static_cast<std::uint64_t>(limit);
        for (const Key& key : keys) {
            if (out.size() >= excess) break;
            if (!pinned.contains(key)) out.push_back(key);
        }
        return out;
    }

    std::vector<Key> overflow(const std::optional<Key>& pinned) const {
        std::unordered_set<Key> set;
        if (pinned) set.insert(*pinned);
        return overflow(set);
    }
};

} // namespace vellquin
