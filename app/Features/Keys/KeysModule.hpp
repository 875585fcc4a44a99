#pragma once
// The keys feature: the desktop-wide hot keys (grabbed through X11; on
// Wayland the menu key and the active-bar key through the desktop's portal
// where it offers global shortcuts, else none), the held-modifier watch and the
// wheel over the tray icons. From start() on they follow the showing bar
// and their preferences; the cycling keys and the wheel show the bar
// `step` places after the showing one, wrapping around.
//
// Ports in (assigned once by the root, holding their owner weakly):
// numberedShortcuts, openFromKeyboard, openMenu, openActiveBar, reveal and
// numberPressed.
// In as a call: scrolled(). Main thread only.

#include "Features/Keys/BarHotKeys.hpp"
#include "Features/Keys/BarWheel.hpp"
#include "Features/Keys/ModifierWatch.hpp"
#include "Features/Keys/PortalKeys.hpp"
#include "Library/Shortcut.hpp"
#include "Platform/X11HotKeys.hpp"
#include "Support/Executor.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellquin {

class AppSettings;
class LibraryStore;

class KeysModule : public std::enable_shared_from_this<KeysModule> {
public:
    // Made and wired; the stores must outlive it.
    static std::shared_ptr<KeysModule> make(Executor& executor, AppSettings& settings, LibraryStore& store);
    ~KeysModule();
    KeysModule(const KeysModule&) = delete;
    KeysModule& operator=(const KeysModule&) = delete;

    // The showing bar's shortcuts the number keys reach, in order.
    std::function<std::vector<Shortcut>()> numberedShortcuts;
    // Opens one of them as its key does.
    std::function<void(ID<Shortcut>)> openFromKeyboard;
    // Pops up the app's own menu, and the showing bar's.
    std::function<void()> openMenu;
    std::function<void()> openActiveBar;
    // Shows the tray items of the modifier tier held (none: the usual ones).
    std::function<void(std::optional<int> tier)> reveal;
    // A number key was pressed (1 for the first), whether or not a shortcut
    // answers to it: the introduction's lesson is done.
    std::function<void(int number)> numberPressed;

    // Arms the observers, once.
    void start();
    // A scroll over a tray icon.
    void scrolled(int delta, bool horizontal) { wheel_->scrolled(delta, horizontal); }
    // Shows the bar `step` places after the showing one, wrapping around.
    void cycleBar(long step);
    // While the introduction teaches the number keys the held-modifier
    // watch runs whenever numbering is on, also for a bar with no numbered
    // shortcut, and the first nine number keys are taken, also those no
    // shortcut answers to, so the one the person tries is heard; false
    // hands the keys back to the bars as they are.
    void teachNumberKeys(bool teaching);
    const ModifierWatch& modifierWatch() const { return *modifierWatch_; }
    // While a key recorder records, the app's own grabs are released, so
    // the combination it holds can be recorded again; false grabs again.
    void holdHotKeys(bool recording);
    // The hot-key ids whose grab failed (BarHotKeys).
    Observable<std::set<int>>& failedHotKeys() { return hotKeys_->failed(); }
    // Whether the desktop's portal binds the menu key and the active-bar
    // key; null on X11, where every key is grabbed.
    Observable<bool>* portalHotKeys() { return portalKeys_ ? &portalKeys_->portal().available() : nullptr; }

private:
    KeysModule(Executor& executor, AppSettings& settings, LibraryStore& store);
    void wire();
    void followWheel();
    // now: grabs before returning, else on the next turn.
    void followBarsForHotKeys(bool now = false);

    AppSettings& settings_;
    LibraryStore& store_;
    std::unique_ptr<X11HotKeys> x11HotKeys_;
    std::unique_ptr<PortalKeys> portalKeys_;
    std::unique_ptr<BarHotKeys> hotKeys_;
    std::unique_ptr<ModifierWatch> modifierWatch_;
    std::unique_ptr<BarWheel> wheel_;
    bool started_ = false;
    bool teaching_ = false;
    // The number keys taken while the introduction teaches them.
    static constexpr int taughtKeys = 9;
};

} // namespace vellquin
