/*
 * Settles which modifiers the numbered keys use and derives the rest from that one set. resolved
 * picks the set from the preset or the custom choice; text, masks and tier then follow from flags,
 * and each gives none when flags is empty. Numbers 10 to 18 reuse the digits 1 to 9 with one more
 * modifier, chosen by extra, so display, secondX11Modifiers and tier must all take it from there.
 */
#include "Keys/NumberKeys.hpp"

#include "Keys/HotKeyCombo.hpp"
#include "Keys/KeyCodes.hpp"

#include <bit>

namespace vellquin {

namespace {
constexpr std::uint64_t four = ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option |
                               ModifierFlags::command;
} // namespace

NumberKeys NumberKeys::resolved(DigitKeys preset, std::uint64_t custom) {
    switch (preset) {
    case DigitKeys::off: return {};
    // A custom set that isn't usable acts as if numbering were off.
    case DigitKeys::custom: return usable(custom) ? NumberKeys{custom} : NumberKeys{};
    // Qualified because the member flags hides the free function of that name.
    default: return {vellquin::flags(preset)};
    }
}

bool NumberKeys::usable(std::uint64_t modifiers) {
    const std::uint64_t m = modifiers & four;
    if (std::popcount(m) < 2) return false;
    // With two modifiers already certain, this turns away just Shift+Alt.
    if (!(modifiers & (ModifierFlags::control | ModifierFlags::command))) return false;
    // An exact match: Ctrl+Shift+Super still passes.
    if (m == (ModifierFlags::shift | ModifierFlags::command)) return false;
    return true;
}

std::optional<std::string> NumberKeys::prefix() const {
    if (!flags) return std::nullopt;
    return HotKeyCombo::symbols(*flags);
}

std::optional<std::uint64_t> NumberKeys::extra() const {
    if (!flags) return std::nullopt;
    const std::uint64_t f = *flags;
    // The first modifier not yet in the set, with Alt tried before Ctrl: Ctrl+Super gets Alt,
    // Alt+Super gets Ctrl, Ctrl+Alt gets Shift. Ctrl+Alt with Shift or Super has none, and so no
    // numbers past 9.
    if (!(f & ModifierFlags::option)) return ModifierFlags::option;
    if (!(f & ModifierFlags::control)) return ModifierFlags::control;
    if (!(f & (ModifierFlags::shift | ModifierFlags::command))) return ModifierFlags::shift;
    return std::nullopt;
}

std::optional<std::string> NumberKeys::extraSymbol() const {
    if (auto e = extra()) return HotKeyCombo::symbols(*e);
    return std::nullopt;
}

std::optional<std::string> NumberKeys::display(int n) const {
    const std::optional<std::string> p = prefix();
    if (!p) return std::nullopt;
    if (n >= 1 && n <= 9) return std::string(*p).append("+").append(std::to_string(n));
    if (n >= 10 && n <= 18) {
        const std::optional<std::string> e = extraSymbol();
        if (!e) return std::nullopt;
        // The extra modifier comes first, ahead of the fixed order.
        return std::string(*e).append("+").append(*p).append("+").append(std::to_string(n - 9));
    }
    return std::nullopt;
}

std::optional<unsigned> NumberKeys::x11Modifiers() const {
    if (!flags) return std::nullopt;
    return X11Modifiers::fromFlags(*flags);
}

std::optional<unsigned> NumberKeys::secondX11Modifiers() const {
    const std::optional<std::uint64_t> e = extra();
    if (!flags || !e) return std::nullopt;
    return X11Modifiers::fromFlags(*flags | *e);
}

std::optional<int> NumberKeys::tier(std::uint64_t held) const {
    if (!flags) return std::nullopt;
    // Both sides are masked because flags may carry other bits too. For Ctrl+Super, adding Alt
    // gives tier 2, while adding Shift gives none.
    const std::uint64_t h = held & four;
    if (h == (*flags & four)) return 1;
    if (auto e = extra(); e && h == ((*flags | *e) & four)) return 2;
    return std::nullopt;
}

} // namespace vellquin
