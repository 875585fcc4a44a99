/*
 * Keeps a short list of answers ordered by last use, each tied to a source value and a key. find()
 * moves a hit to the front, and keep() inserts at the front and then cuts the tail to fit both
 * limits. One mutex guards the list, while answers are shared pointers, so one that a caller holds
 * outlives its removal.
 */
#include "Tools/Common/AnswerCache.hpp"

#include "Support/JSONWriter.hpp"

#include <algorithm>

namespace vellquin {

const std::string& AnswerCache::Answer::written() const {
    // Runs outside the cache's lock. Threads asking at the same time wait for the first; if it
    // throws, the next call tries again.
    std::call_once(once_, [this] { written_ = JSONWriter::lineString(text_); });
    return written_;
}

bool AnswerCache::same(const std::weak_ptr<const void>& kept, const std::shared_ptr<const void>& source) {
    // Compared by owner, so a value and a pointer into it are the same; a
    // weak pointer keeps its owner's record alive, so no other value ever
    // compares equal to it.
    return !kept.expired() && !kept.owner_before(source) && !source.owner_before(kept);
}

std::shared_ptr<const AnswerCache::Answer> AnswerCache::find(const std::shared_ptr<const void>& source,
                                                             std::string_view key) {
    if (!source) return nullptr;
    std::lock_guard guard(lock_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& entry) { return entry.key == key && same(entry.source, source); });
    if (it == entries_.end()) return nullptr;
    // Moves the hit to the front and keeps the order of the rest: A, B, C with a hit on C becomes
    // C, A, B.
    std::rotate(entries_.begin(), it, it + 1);
    return entries_.front().answer;
}

std::shared_ptr<const AnswerCache::Answer> AnswerCache::keep(const std::shared_ptr<const void>& source,
                                                             std::string key, std::string text) {
    auto answer = std::make_shared<const Answer>(std::move(text));
    // An answer that is not kept is still returned. This check also guarantees that the new front
    // entry fits by itself, so the trimming below never drops it when it was just added.
    if (!source || capacity_ == 0 || answer->text().size() * 2 > maxBytes_) return answer;
    std::lock_guard guard(lock_);
    std::erase_if(entries_, [&](const Entry& entry) {
        return entry.source.expired() || (entry.key == key && same(entry.source, source));
    });
    entries_.insert(entries_.begin(), Entry{source, std::move(key), answer});
    std::size_t kept = 0;
    std::size_t bytes = 0;
    // Stops at the first entry that does not fit and drops everything behind it, even smaller
    // ones. With a limit of 32 and counted sizes 20, 10, 5, 1, the first two stay (30) and both 5
    // and 1 go.
    while (kept < entries_.size() && kept < capacity_ && bytes + bytesOf(entries_[kept]) <= maxBytes_) {
        bytes += bytesOf(entries_[kept]);
        ++kept;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
    return answer;
}

std::size_t AnswerCache::size() const {
    std::lock_guard guard(lock_);
    return entries_.size();
}

} // namespace vellquin
