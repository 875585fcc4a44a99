/*
 * Decides by precedence: a link click with a modifier or the middle button, then requests that
 * stay in the page, then popups, and last the person's option.
 */
#include "Browsing/NewPageRule.hpp"

namespace vellquin::NewPageRule {

namespace {
NewPageOutcome byOption(NewWindowLinks links) {
    switch (links) {
    case NewWindowLinks::thisPage: return NewPageOutcome::thisPage;
    case NewWindowLinks::newWindow: return NewPageOutcome::newWindow;
    case NewWindowLinks::browser: return NewPageOutcome::browser;
    }
    return NewPageOutcome::thisPage;
}
} // namespace

NewPageOutcome decide(const NewPageRequest& request, NewWindowLinks links) {
    if (request.isLinkClick) {
        if (request.commandKey || request.middleButton) return NewPageOutcome::browser;
        if (!request.wantsNewWindow) return NewPageOutcome::thisPage;
        return byOption(links);
    }
    // Tested before isPopup(), so a form sent to an existing frame stays in the page although
    // isForm makes it a popup.
    if (!request.wantsNewWindow) return NewPageOutcome::thisPage;
    if (request.isPopup()) return NewPageOutcome::newWindow;
    return byOption(links);
}

} // namespace vellquin::NewPageRule
