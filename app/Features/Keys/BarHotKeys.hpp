#pragma once
// Every desktop-wide hot key of the app: the menu key, the active-bar key,
// the numbered keys (the numbering modifiers with a digit open the showing
// bar's tray shortcuts 1 to 18) and the numbering modifiers with the left
// or right arrow for the bar before or after. Each registration replaces
// every key grabbed before. Presses reach the callbacks on a later turn of
// the main loop, never inside the grabber's own call. Main thread only.
//
// Key ids: those of kit/Keys/HotKeyIDs.hpp (the menu key, the active-bar
// key, the numbers 1 to 18, the left and right arrows), which Settings
// reads too.
//
// The ids whose grab failed at the last registration (another client
// holds the key) are observable, so Settings can say so beside a recorder.
// While a recorder records, hold() releases every grab, so the keys reach
// the recorder's window; registrations meanwhile wait for release().

#include "Keys/HotKeyCombo.hpp"
#include "Keys/NumberKeys.hpp"
#include "Support/Executor.hpp"
#include "Support/Observable.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vellquin {

class BarHotKeys {
public:
    // What grabs keys on the desktop (X11HotKeys, the desktop's portal, or
    // a recording stand-in).
    struct Grabber {
        // Grabs a keysym with an X modifier mask under an id; false when the
        // key is taken or cannot be grabbed.
        std::function<bool(std::uint32_t keysym, unsigned modifiers, int id)> grab;
        std::function<void()> ungrabAll;
        // After a registration's grabs: a grabber that binds a whole set at
        // once (the portal) sends it here.
        std::function<void()> apply = {};
        // Only the menu key and the active-bar key are asked for (the
        // portal: no numbered keys or arrows).
        bool menuKeysOnly = false;
    };

    BarHotKeys(Executor& main, Grabber grabber);
    ~BarHotKeys();
    BarHotKeys(const BarHotKeys&) = delete;
    BarHotKeys& operator=(const BarHotKeys&) = delete;

    std::function<void(int)> onItem;
    std::function<void(int)> onCycleBar;
    std::function<void()> onOpenMenu;
    std::function<void()> onOpenActiveBar;

    // `itemCount`: how many of the showing bar's shortcuts carry a number.
    void registerKeys(int itemCount, const NumberKeys& keys, const std::optional<HotKeyCombo>& menu,
                      const std::optional<HotKeyCombo>& activeBar);
    // The same, once, on the next turn of the main loop: a burst of library
    // and preference changes makes one re-grab with the last values, and
    // none when they are what is grabbed already.
    void registerSoon(int itemCount, const NumberKeys& keys, const std::optional<HotKeyCombo>& menu,
                      const std::optional<HotKeyCombo>& activeBar);

    // A press of the key with this id, from the grabber; dropped while
    // held (the portal's desktop keeps its bindings meanwhile and still
    // reports them).
    void pressed(int id);

    // The ids whose grab failed at the last registration.
    Observable<std::set<int>>& failed() { return failed_; }
    // Releases every grab and keeps the keys released until release(); the
    // failed ids stay as they were.
    void hold();
    // Ends hold(); the caller registers again.
    void release();
    bool isHeld() const { return held_; }

    // Digit keys 1 to 9 of the main row, in order.
    static constexpr std::uint16_t keys[9] = {18, 19, 20, 21, 23, 22, 26, 28, 25};

private:
    struct Pending {
        int itemCount;
        NumberKeys keys;
        std::optional<HotKeyCombo> menu;
        std::optional<HotKeyCombo> activeBar;
        friend bool operator==(const Pending&, const Pending&) = default;
    };
    void registerDigits(int count, const NumberKeys& keys);
    void registerMenuKey(const std::optional<HotKeyCombo>& combo, int id);
    bool grab(std::uint16_t keyCode, unsigned modifiers, int id, const std::string& name);
    void dispatch(int id);

    Executor& main_;
    Grabber grabber_;
    std::optional<Pending> pending_;
    std::optional<Pending> registered_;
    Observable<std::set<int>> failed_;
    std::set<int> failing_;
    bool held_ = false;
    Lifetime life_;
};

} // namespace vellquin
