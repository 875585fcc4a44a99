/*
 * Answers each Shortcut run with `unavailable`, calling done before run returns.
 */
#include "Features/Opening/AppleShortcutRunning.hpp"

namespace vellquin {

void ShortcutsEvents::run(const std::string&, std::function<void(AppleShortcutRun)> done) {
    done(AppleShortcutRun::unavailable());
}

} // namespace vellquin
