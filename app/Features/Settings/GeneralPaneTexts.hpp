#pragma once
// The texts of the General page that follow from the preferences, with the
// modifiers named as Linux names them ("Ctrl+Super", not symbols).

#include "Keys/DigitKeys.hpp"
#include "Keys/HotKeyCombo.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin::GeneralPaneTexts {

// The label of a numbering preset in the picker.
std::string_view title(DigitKeys keys);
// What follows a hot key's description: a warning when the combination has
// neither Super nor Ctrl, else nothing.
std::string warning(const std::optional<HotKeyCombo>& combo);
// The note under "Number keys": what the numbering modifiers do, or why
// nothing is numbered.
std::string numbersNote(DigitKeys keys, std::uint64_t customModifiers);
// The line under the blocking switch for the blocker's error.
std::string blockingLine(const std::string& error);
// How Vellquin is updated: through the system's packages, or, for a build
// run from its build tree, by building its source folder again.
std::string updatesLine(const std::optional<std::string>& builtFrom);
// The version the person has, under it.
std::string versionLine(const std::string& version);

} // namespace vellquin::GeneralPaneTexts
