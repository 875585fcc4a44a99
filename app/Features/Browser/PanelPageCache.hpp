#pragma once
// The panel's cache of pages, one per shortcut, with their recency (the
// kit's LRUOrder, limit 8): the pages and the order always hold the same
// ids. It only keeps and chooses; the owner makes the pages and ends the
// ones it removes. A template so that its rules are tested with plain
// values. Main thread only.

#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"
#include "Support/LRUOrder.hpp"

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vellquin {

template <class Page>
class PanelPageCache {
public:
    using Key = ID<Shortcut>;
    static constexpr std::int64_t limit = 8;

    const Page* find(const Key& id) const {
        auto found = pages_.find(id);
        return found == pages_.end() ? nullptr : &found->second;
    }
    bool contains(const Key& id) const { return pages_.contains(id); }
    std::size_t size() const { return pages_.size(); }
    bool empty() const { return pages_.empty(); }
    // Least recently used first.
    const std::vector<Key>& ids() const { return order_.keys; }

    // Keeps the page (replacing one of the id) as the most recently used.
    void insert(const Key& id, Page page) {
        pages_.insert_or_assign(id, std::move(page));
        order_.touch(id);
    }
    // Makes a cached page the most recently used.
    void touch(const Key& id) {
        if (contains(id)) order_.touch(id);
    }
    // Takes the page out; absent when there was none.
    std::optional<Page> remove(const Key& id) {
        order_.remove(id);
        auto found = pages_.find(id);
        if (found == pages_.end()) return std::nullopt;
        std::optional<Page> page(std::move(found->second));
        pages_.erase(found);
        return page;
    }

    // The pages past the limit that should go, oldest first, skipping the
    // kept ones (fewer when not enough others are cached).
    std::vector<Key> overflow(const std::unordered_set<Key>& keep) const { return order_.overflow(keep); }
    // Every cached id but the kept ones, oldest first.
    std::vector<Key> allBut(const std::unordered_set<Key>& keep) const {
        std::vector<Key> out;
        for (const Key& id : order_.keys) {
            if (!keep.contains(id)) out.push_back(id);
        }
        return out;
    }

private:
    std::unordered_map<Key, Page> pages_;
    LRUOrder<Key> order_{limit};
};

} // namespace vellquin
