#pragma once
// The line of popups a page opened, as the chrome shows it in tabs: the
// page, its popup, that popup's popup and so on, and closing one of them.
// Main thread only.

#include <memory>
#include <vector>

namespace vellquin {

class BrowserPage;

namespace BrowserPopups {

// The page followed by its popups, each once (a page met again ends the
// line); empty for no page.
std::vector<std::shared_ptr<BrowserPage>> chain(const std::shared_ptr<BrowserPage>& page);

// On a popup whose opener still has a popup: the opener's popup is cleared
// (the opener shows again) and that popup ends with the popups it opened.
// On a page that is not a popup: its own popup closes.
void closePopup(BrowserPage& page);

} // namespace BrowserPopups
} // namespace vellquin
