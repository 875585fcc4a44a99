#pragma once
// The modifiers in force for the numbered keys, made from the preset and
// the custom set, and what follows from them: the text shown for a number,
// the extra modifier that reaches the numbers 10 to 18, the masks grabbed
// and the badge tier that the modifiers held now select.

#include "Keys/DigitKeys.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vellquin {

struct NumberKeys {
    // None: numbering is off (no number keys, no bar arrows, no badges).
    std::optional<std::uint64_t> flags;

    static NumberKeys resolved(DigitKeys preset, std::uint64_t custom);
    // Whether a set may number the shortcuts: two modifiers or more, one of
    // them Ctrl or Super, and not exactly Shift and Super.
    static bool usable(std::uint64_t modifiers);

    std::optional<std::string> prefix() const;
    std::optional<std::uint64_t> extra() const;
    std::optional<std::string> extraSymbol() const;
    // The keys that open shortcut number n (1 to 18), Linux style:
    // "Ctrl+Super+1", "Alt+Ctrl+Super+1" for 10.
    std::optional<std::string> display(int n) const;
    // The X modifier masks of the numbers 1 to 9 and 10 to 18.
    std::optional<unsigned> x11Modifiers() const;
    std::optional<unsigned> secondX11Modifiers() const;
    // 1, 2 or none for the modifiers held now; the comparison is exact over
    // Shift, Ctrl, Alt and Super.
    std::optional<int> tier(std::uint64_t held) const;

    friend bool operator==(const NumberKeys&, const NumberKeys&) = default;
};

} // namespace vellquin
