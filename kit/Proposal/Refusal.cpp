/*
 * Gives each refusal its fixed English sentence, as a view of a string literal that stays valid
 * for the whole run.
 */
#include "Proposal/Refusal.hpp"

namespace vellquin {

std::string_view description(Refusal refusal) {
    // There is no default label, so a compiler that checks switches over enums can point out a new
    // refusal without a sentence.
    switch (refusal) {
    case Refusal::unknownBar: return "The bar it names is not here.";
    case Refusal::unreadableBar:
        return "The bar\u2019s file could not be read, so nothing is written to it; Vellquin\u2019s Manager says what to do.";
    case Refusal::unknownGroup: return "The group it should go in is not on this bar.";
    case Refusal::notAGroup: return "What it should go in is not a group.";
    case Refusal::groupInsideItself: return "A group cannot go inside itself.";
    case Refusal::emptyName: return "It has no name.";
    case Refusal::duplicate: return "The document mentions it twice.";
    case Refusal::unknownShortcut: return "There is nothing with this id on the bar.";
    case Refusal::gone: return "It is no longer there, so it is not changed and not added again.";
    case Refusal::barIndexHeld:
        // The two literals join into one, so the space at the end of the first is needed between
        // the words.
        return "The list of bars could not be read, so no bar is added, renamed or removed; Vellquin\u2019s "
               "Manager says what to do.";
    case Refusal::lastBar: return "The last bar stays; there would be nowhere to put a shortcut.";
    case Refusal::unknownSession: return "There is no account with this id.";
    case Refusal::notSaved:
        return "Not saved: Vellquin could not write its file, so it was not changed; Vellquin tells the person why "
               "and what to do.";
    }
    // Reached only for a value outside the listed cases; the caller then gets an empty view.
    return {};
}

} // namespace vellquin
