#pragma once
// What a page asked for when it wants a new page, as the browser reads it
// from the navigation action and the window features it names.

#include "Support/Hashing.hpp"

#include <cstddef>
#include <functional>
#include <tuple>

namespace vellquin {

struct NewPageRequest {
    bool isLinkClick = false;    // the person activated a link
    bool wantsNewWindow = false; // the target names no existing frame
    bool commandKey = false;
    bool middleButton = false;
    bool asksForSize = false;    // a width, height or position in the features
    bool opensBlank = false;     // no http(s) address: a blank page a script fills
    bool isForm = false;         // submits or resubmits a form

    // A script's or form's request that looks like a popup.
    constexpr bool isPopup() const { return !isLinkClick && (asksForSize || opensBlank || isForm); }

    auto hashedFields() const { return std::tie(isLinkClick, wantsNewWindow, commandKey, middleButton, asksForSize, opensBlank, isForm); }
    friend constexpr bool operator==(const NewPageRequest&, const NewPageRequest&) = default;
};

} // namespace vellquin
