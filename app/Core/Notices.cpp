/*
 * Keeps a list of notices with at most one per key and tells listeners after it changed. Both
 * add() forms meet in the second, which refuses a key already held; replace() falls back on it, so
 * a notice that is new reaches added() and an altered one changed().
 */
#include "Core/Notices.hpp"

#include "Platform/Log.hpp"

#include <algorithm>

namespace vellquin {

bool Notices::add(std::string key, std::string text) {
    Notice notice;
    notice.key = std::move(key);
    notice.text = std::move(text);
    return add(std::move(notice));
}

bool Notices::add(Notice notice) {
    if (contains(notice.key)) return false;
    // What was told, by its key: the trouble itself is logged where it is met.
    Log::app().notice("told the person: " + notice.key);
    notices_.push_back(std::move(notice));
    // A copy: a listener may add another.
    const Notice made = notices_.back();
    // Emitted last, so a listener already finds the notice in the list.
    added_.emit(made);
    return true;
}

void Notices::replace(Notice notice) {
    auto found = std::find_if(notices_.begin(), notices_.end(), [&](const Notice& n) { return n.key == notice.key; });
    if (found == notices_.end()) {
        add(std::move(notice));
        return;
    }
    // The action takes no part, as std::function values can't be compared: with equal text and
    // label the held notice stays whole.
    if (found->text == notice.text && found->actionLabel == notice.actionLabel) return;
    *found = std::move(notice);
    changed_.emit();
}

bool Notices::remove(std::string_view key) {
    auto found = std::find_if(notices_.begin(), notices_.end(), [key](const Notice& n) { return n.key == key; });
    if (found == notices_.end()) return false;
    // Logged before the erase, which invalidates found.
    Log::app().notice("no longer told: " + found->key);
    notices_.erase(found);
    changed_.emit();
    return true;
}

bool Notices::contains(std::string_view key) const {
    return find(key) != nullptr;
}

// The pointer goes into the vector, so use it before the next add or remove.
const Notices::Notice* Notices::find(std::string_view key) const {
    auto found = std::find_if(notices_.begin(), notices_.end(), [key](const Notice& n) { return n.key == key; });
    return found == notices_.end() ? nullptr : &*found;
}

} // namespace vellquin
