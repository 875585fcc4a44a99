/*
 * Hands the URLs that were sent to the accept callback and turns the outcome into nothing on
 * success or one sentence for the sender.
 */
#include "Features/Opening/ServicesEntry.hpp"

#include "Platform/Log.hpp"

namespace vellquin {

std::optional<std::string> ServicesProvider::addToVellquin(const std::vector<std::string>& urls) const {
    if (urls.empty()) return std::string(nothingSent);
    // Comes before accept_, so the app is brought forward even when the URLs are then refused.
    if (activate) activate();
    if (!accept_ || !accept_(urls)) return std::string(couldNotRead);
    Log::app().notice(std::to_string(urls.size()) + " sent through Services");
    return std::nullopt;
}

} // namespace vellquin
