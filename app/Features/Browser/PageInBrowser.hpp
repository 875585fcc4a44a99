#pragma once
// "Open in Your Browser" from a page's menu, in the panel and in windows:
// the address the page shows now, else the shortcut's own, only when it is
// a web address (anything else is logged and stays here), in the browser
// the shortcut chose when it is installed, else the desktop's.

#include "Library/BrowsingDefaults.hpp"
#include "Library/URLTarget.hpp"
#include "Support/URL.hpp"

#include <memory>
#include <optional>

namespace vellquin {

class WorkspaceOpening;

namespace PageInBrowser {

// Without a workspace nothing opens.
void open(std::optional<URL> shown, const URLTarget& target, const BrowsingDefaults& defaults,
          std::shared_ptr<WorkspaceOpening> workspace);

} // namespace PageInBrowser

} // namespace vellquin
