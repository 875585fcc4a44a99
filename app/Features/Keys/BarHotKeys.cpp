/*
 * Keeps a set of desktop-wide keys grabbed and routes their presses to callbacks. Changes come in
 * through registerKeys() at once or registerSoon() on a later turn; both replace the whole set.
 * Presses enter at pressed() and are posted to dispatch(), which picks the callback by id. While
 * held, registrations and presses are dropped rather than queued, so the caller has to register
 * again after release().
 */
#include "Features/Keys/BarHotKeys.hpp"

#include "Keys/HotKeyIDs.hpp"
#include "Keys/KeyCodes.hpp"
#include "Platform/Log.hpp"

#include <algorithm>

namespace vellquin {

BarHotKeys::BarHotKeys(Executor& main, Grabber grabber)
    : main_(main), grabber_(std::move(grabber)) {}

BarHotKeys::~BarHotKeys() {
    if (grabber_.ungrabAll) grabber_.ungrabAll();
}

void BarHotKeys::registerKeys(int itemCount, const NumberKeys& keys, const std::optional<HotKeyCombo>& menu,
                              const std::optional<HotKeyCombo>& activeBar) {
    if (held_) return;
    registered_ = Pending{itemCount, keys, menu, activeBar};
    // grab() collects failures here during the pass, and they are published together at the end,
    // so observers are not shown a half-built set.
    failing_.clear();
    if (grabber_.ungrabAll) grabber_.ungrabAll();
    if (!grabber_.menuKeysOnly) registerDigits(itemCount, keys);
    if (const std::optional<unsigned> modifiers = keys.x11Modifiers(); modifiers && !grabber_.menuKeysOnly) {
        // The arrows, even with nothing numbered.
        const std::string prefix = keys.prefix().value_or("");
        grab(KeyCodes::leftArrow, *modifiers, HotKeyIDs::previousBar, prefix + "+Left");
        grab(KeyCodes::rightArrow, *modifiers, HotKeyIDs::nextBar, prefix + "+Right");
    }
    registerMenuKey(menu, HotKeyIDs::menu);
    registerMenuKey(activeBar, HotKeyIDs::activeBar);
    if (grabber_.apply) grabber_.apply();
    failed_.set(failing_);
}

void BarHotKeys::hold() {
    held_ = true;
    // Forgetting the last registration matters: otherwise registerSoon() after release() would
    // find the same values and skip the grab.
    registered_.reset();
    if (grabber_.ungrabAll) grabber_.ungrabAll();
}

void BarHotKeys::release() { held_ = false; }

void BarHotKeys::registerSoon(int itemCount, const NumberKeys& keys, const std::optional<HotKeyCombo>& menu,
                              const std::optional<HotKeyCombo>& activeBar) {
    // Only the first call of a burst posts a task; later ones just replace the values it will pick
    // up.
    const bool scheduled = pending_.has_value();
    pending_ = Pending{itemCount, keys, menu, activeBar};
    if (scheduled) return;
    main_.post(life_, [this] {
        BarHotKeys& hotKeys = *this;
        if (!hotKeys.pending_) return;
        Pending p = std::move(*hotKeys.pending_);
        hotKeys.pending_.reset();
        // registered_ records what was asked for, not what succeeded, so repeating the same values
        // does not retry a failed grab.
        if (hotKeys.held_ || hotKeys.registered_ == p) return;
        hotKeys.registerKeys(p.itemCount, p.keys, p.menu, p.activeBar);
    });
}

void BarHotKeys::registerDigits(int count, const NumberKeys& keys) {
    const std::optional<unsigned> first = keys.x11Modifiers();
    if (!first) return;
    for (int n = 1; n <= std::min(count, 9); ++n) {
        grab(BarHotKeys::keys[n - 1], *first, HotKeyIDs::number(n), keys.display(n).value_or(""));
    }
    const std::optional<unsigned> second = keys.secondX11Modifiers();
    // Numbers from 10 reuse the digit keys with the second modifiers. With count 12, keys 1 to 9
    // are grabbed first, then 10, 11 and 12 take keys[0], keys[1] and keys[2].
    if (count >= 10 && second) {
        for (int n = 10; n <= std::min(count, HotKeyIDs::maxNumber); ++n) {
            grab(BarHotKeys::keys[n - 10], *second, HotKeyIDs::number(n), keys.display(n).value_or(""));
        }
    }
}

void BarHotKeys::registerMenuKey(const std::optional<HotKeyCombo>& combo, int id) {
    if (!combo) return;
    // Shift alone, or no modifier, never makes a desktop-wide key.
    constexpr std::uint64_t needed = ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;
    if (!(combo->modifiers & needed)) return;
    grab(combo->keyCode, combo->x11Modifiers(), id, combo->display());
}

bool BarHotKeys::grab(std::uint16_t keyCode, unsigned modifiers, int id, const std::string& name) {
    // Nothing grabs on this desktop (it was said once, at start).
    if (!grabber_.grab) return false;
    const std::optional<std::uint32_t> keysym = KeyCodes::keysym(keyCode);
    // A key code without a keysym counts as a failed grab too.
    if (keysym && grabber_.grab(*keysym, modifiers, id)) return true;
    failing_.insert(id);
    Log::app().notice(name + " is taken by another app");
    return false;
}

void BarHotKeys::pressed(int id) {
    if (held_) return;
    main_.post(life_, [this, id] { dispatch(id); });
}

void BarHotKeys::dispatch(int id) {
    // Checked again because hold() may have been called between the press and this turn.
    if (held_) return;
    switch (id) {
    case HotKeyIDs::menu:
        if (onOpenMenu) onOpenMenu();
        return;
    case HotKeyIDs::activeBar:
        if (onOpenActiveBar) onOpenActiveBar();
        return;
    case HotKeyIDs::previousBar:
        if (onCycleBar) onCycleBar(-1);
        return;
    case HotKeyIDs::nextBar:
        if (onCycleBar) onCycleBar(1);
        return;
    default:
        // Every id not listed above is taken as a numbered key.
        if (onItem) onItem(id - HotKeyIDs::numbersBase);
        return;
    }
}

} // namespace vellquin
