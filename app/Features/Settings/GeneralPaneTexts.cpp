/*
 * Composes the sentences and titles the General page shows, from plain values and without touching
 * a widget. Most of the work is in numbersNote(), which asks NumberKeys what the current choice
 * resolves to and describes the keys that result. GeneralPane calls these functions while building
 * the page and again on each refresh.
 */
#include "Features/Settings/GeneralPaneTexts.hpp"

#include "Keys/NumberKeys.hpp"

#include <vector>

namespace vellquin::GeneralPaneTexts {

std::string_view title(DigitKeys keys) {
    // There is no default, so a compiler that checks enum switches can point out a newly added
    // case. The views returned refer to string literals and stay valid.
    switch (keys) {
    case DigitKeys::optionCommand: return "Alt+Super";
    case DigitKeys::controlCommand: return "Ctrl+Super";
    case DigitKeys::shiftControl: return "Shift+Ctrl";
    case DigitKeys::custom: return "Custom\u2026";
    case DigitKeys::off: return "Off";
    }
    return {};
}

std::string warning(const std::optional<HotKeyCombo>& combo) {
    if (!combo) return {};
    // Either modifier alone silences the warning: Ctrl+J passes, while Alt+J or Shift+J gets it.
    // The text starts with a space because the page appends it straight to the row's description.
    if (combo->modifiers & (ModifierFlags::command | ModifierFlags::control)) return {};
    return " It has no Super or Ctrl in it, so it takes the character it would otherwise type, everywhere.";
}

std::string numbersNote(DigitKeys keys, std::uint64_t customModifiers) {
    const NumberKeys numberKeys = NumberKeys::resolved(keys, customModifiers);
    const std::optional<std::string> prefix = numberKeys.prefix();
    // No prefix means no number keys are in force. For Custom that is a pair still to be chosen,
    // so the note explains which are accepted; otherwise it says the keys are off.
    if (!prefix) {
        if (keys == DigitKeys::custom) {
            return "Hold the pair you want in the field beside this. Two modifiers at least, one of them Super or "
                   "Ctrl, and not Shift+Super, which is what takes screenshots.";
        }
        return "Off, so nothing in the panel answers to a number and the arrows do not move between bars.";
    }
    const std::string& s = *prefix;
    std::vector<std::string> lines;
    std::string first = s;
    // With the prefix "Ctrl+Super" this reads "Ctrl+Super+1 to Ctrl+Super+9 press the first nine
    // icons".
    first.append("+1 to ").append(s).append("+9 press the first nine icons in the panel, counting from the left "
                                            "and stepping over the lines between them.");
    lines.push_back(std::move(first));
    if (const std::optional<std::string> extra = numberKeys.extraSymbol()) {
        std::string second = "Hold ";
        second.append(*extra).append(" as well for the nine after that: ");
        // Relies on display(10) having a value whenever extraSymbol() has one.
        second.append(*numberKeys.display(10)).append(" is the tenth icon.");
        lines.push_back(std::move(second));
    }
    std::string third = "Hold ";
    third.append(s).append(" for a moment and every icon says which number it is, so there is nothing to count.");
    lines.push_back(std::move(third));
    std::string fourth = s;
    fourth.append("+\u2190 and ").append(s).append("+\u2192 move to the bar before or after.");
    lines.push_back(std::move(fourth));

    std::string note;
    for (const std::string& line : lines) {
        // The space goes in only before the second and later sentences, so the note neither starts
        // nor ends with one.
        if (!note.empty()) note += ' ';
        note += line;
    }
    return note;
}

std::string blockingLine(const std::string& error) {
    std::string line = "Ads are not being blocked: ";
    line += error;
    return line;
}

std::string updatesLine(const std::optional<std::string>& builtFrom) {
    if (!builtFrom) {
        return "Vellquin is updated with the rest of this computer\u2019s software, through the system\u2019s packages.";
    }
    std::string line = "This copy of Vellquin was built from its source in ";
    line.append(*builtFrom).append(", so no package updates it: to update it, bring that folder up to date (with "
                                   "git pull, in a clone) and build it again with ./run.");
    return line;
}

std::string versionLine(const std::string& version) {
    std::string line = "Version ";
    line.append(version).append(" is what you have now.");
    return line;
}

} // namespace vellquin::GeneralPaneTexts
