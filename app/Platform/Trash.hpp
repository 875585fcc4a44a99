#pragma once
// The desktop's trash (the freedesktop.org trash, through GIO): a file put
// there can be taken back from the file manager. Main thread or any other.

#include <string>

namespace vellquin::Trash {

// Moves the file (a link: the link itself) to the trash of its disk; false,
// with the reason logged, when there is no trash it can go to.
bool put(const std::string& path);

} // namespace vellquin::Trash
