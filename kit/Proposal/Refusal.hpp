#pragma once
// Why an entry of a proposal cannot be applied. Its sentence is the text
// shown to the person and sent to assistants.

#include <string_view>

namespace vellquin {

enum class Refusal {
    unknownBar,
    // The bar is there but its file could not be read: nothing is written
    // to it.
    unreadableBar,
    unknownGroup,
    notAGroup,
    groupInsideItself,
    emptyName,
    duplicate,
    unknownShortcut,
    // A change of a shortcut that is no longer there: refused rather than
    // added again.
    gone,
    lastBar,
    // The list of bars could not be read: no bar is added, renamed or
    // removed.
    barIndexHeld,
    unknownSession,
    // Its file could not be written (the disk is full, the folder cannot be
    // written): nothing was changed.
    notSaved,
};

std::string_view description(Refusal refusal);

} // namespace vellquin
