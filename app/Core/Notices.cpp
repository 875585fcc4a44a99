#include "Core/Notices.hpp"

#include "Platform/Log.hpp"

#include <algorithm>

namespace vellquin {

bool Notices::add(std::string key, std::string text) {
    if (contains(key)) return false;
    // What was told, by its key: the trouble itself is logged where it is met.
    Log::app().notice("told the person: " + key);
    notices_.push_back({std::move(key), std::move(text)});
    // A copy: a listener may add another.
    const Notice made = notices_.back();
    added_.emit(made);
    return true;
}

bool Notices::contains(std::string_view key) const {
    return std::any_of(notices_.begin(), notices_.end(), [key](const Notice& notice) { return notice.key == key; });
}

} // namespace vellquin
