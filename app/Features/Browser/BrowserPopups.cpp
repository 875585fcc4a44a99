/*
 * Follows the link each page keeps to its popup, and cuts that link at the opener before the popup
 * is torn down.
 */
#include "Features/Browser/BrowserPopups.hpp"

#include "Features/Browser/BrowserPage.hpp"

#include <algorithm>

namespace vellquin::BrowserPopups {

std::vector<std::shared_ptr<BrowserPage>> chain(const std::shared_ptr<BrowserPage>& page) {
    std::vector<std::shared_ptr<BrowserPage>> line;
    for (std::shared_ptr<BrowserPage> next = page; next; next = next->popup()) {
        if (std::find(line.begin(), line.end(), next) != line.end()) break;
        line.push_back(next);
    }
    return line;
}

void closePopup(BrowserPage& page) {
    if (!page.isPopup()) {
        if (std::shared_ptr<BrowserPage> child = page.popup()) closePopup(*child);
        return;
    }
    std::shared_ptr<BrowserPage> opener = page.opener();
    if (!opener) return;
    // This reference keeps the popup alive once the opener lets go of it, so tearDown() below
    // still has an object to run on.
    std::shared_ptr<BrowserPage> child = opener->popup();
    if (!child) return;
    opener->setPopup(nullptr);
    child->tearDown();
}

} // namespace vellquin::BrowserPopups
