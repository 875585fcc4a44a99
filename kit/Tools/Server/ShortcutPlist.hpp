#pragma once
// Shortcut files as XML property lists, through libplist. vellquin-mcp does
// not link libplist: it is opened on the first call that reads or writes a
// Shortcut, so a server that never does pays nothing for it at start.

#include <string>

namespace vellquin::ShortcutPlist {

// Whether text is an XML property list whose root dictionary holds a
// non-empty WFWorkflowActions array. Binary lists and lists nested deeper
// than 512 containers are refused before libplist reads them.
bool isShortcut(const std::string& text);

// A Shortcut of one zsh action that runs script, as XML. Throws
// std::runtime_error when libplist cannot be opened or writes nothing.
std::string shellShortcut(const std::string& script);

} // namespace vellquin::ShortcutPlist
