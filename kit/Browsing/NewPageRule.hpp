#pragma once
// Where a page's request for a new page goes.

#include "Browsing/NewPageRequest.hpp"
#include "Library/NewWindowLinks.hpp"

namespace vellquin {

enum class NewPageOutcome {
    thisPage,  // load it in the requesting page
    newWindow, // a popup window of the app's own browser
    browser,   // hand the address to the person's web browser
};

namespace NewPageRule {

// Modifier keys and the middle button count for link clicks only; a
// script's popup always gets a window of its own, whatever the option says.
NewPageOutcome decide(const NewPageRequest& request, NewWindowLinks links);

} // namespace NewPageRule
} // namespace vellquin
