/*
 * Connects the hot keys, the modifier watch and the wheel to the settings, the library and the
 * module's own callbacks. make() constructs and wires the parts, and start() then subscribes to
 * changes and does the first registration. From there, each relevant change runs
 * followBarsForHotKeys() or followWheel(), which read the current values afresh instead of taking
 * them from the signal.
 */
#include "Features/Keys/KeysModule.hpp"

#include "Core/AppSettings.hpp"
#include "Core/BarCycling.hpp"
#include "Keys/KeyCodes.hpp"
#include "Platform/X11ModifierState.hpp"
#include "Storage/LibraryStore.hpp"

#include <algorithm>

namespace vellquin {

KeysModule::KeysModule(Executor& executor, AppSettings& settings, LibraryStore& store)
    : settings_(settings), store_(store) {
    BarHotKeys::Grabber grabber;
    if (X11HotKeys::isAvailable()) {
        x11HotKeys_ = std::make_unique<X11HotKeys>();
        // The lambdas keep a raw pointer, so x11HotKeys_ must outlive hotKeys_, whose destructor
        // still calls ungrabAll.
        grabber.grab = [keys = x11HotKeys_.get()](std::uint32_t keysym, unsigned modifiers, int id) {
            return keys->grab(keysym, modifiers, id);
        };
        grabber.ungrabAll = [keys = x11HotKeys_.get()] { keys->ungrabAll(); };
    } else {
        // Wayland: the menu keys go through the desktop's portal where it
        // offers global shortcuts (it says so once asked, at start()).
        portalKeys_ = std::make_unique<PortalKeys>();
        grabber = portalKeys_->grabber();
    }
    hotKeys_ = std::make_unique<BarHotKeys>(executor, std::move(grabber));
    // An empty answer means the modifier state could not be read, which is different from no
    // modifier being held.
    modifierWatch_ = std::make_unique<ModifierWatch>(executor, []() -> std::optional<std::uint64_t> {
        if (std::optional<unsigned> held = X11ModifierState::held()) return X11Modifiers::toFlags(*held);
        return std::nullopt;
    });
    wheel_ = std::make_unique<BarWheel>(executor);
}

KeysModule::~KeysModule() = default;

std::shared_ptr<KeysModule> KeysModule::make(Executor& executor, AppSettings& settings, LibraryStore& store) {
    std::shared_ptr<KeysModule> module(new KeysModule(executor, settings, store));
    // Wiring is a separate step because weak_from_this() yields an empty pointer inside the
    // constructor, before a shared_ptr owns the module.
    module->wire();
    return module;
}

void KeysModule::wire() {
    // The module owns the objects that store these callbacks, so capturing a shared_ptr would form
    // a cycle and keep it alive for good.
    std::weak_ptr<KeysModule> weak = weak_from_this();
    if (x11HotKeys_) {
        x11HotKeys_->onPress = [weak](int id) {
            if (auto module = weak.lock()) module->hotKeys_->pressed(id);
        };
    }
    if (portalKeys_) {
        portalKeys_->onPress = [weak](int id) {
            if (auto module = weak.lock()) module->hotKeys_->pressed(id);
        };
    }
    auto cycle = [weak](int step) {
        if (auto module = weak.lock()) module->cycleBar(step);
    };
    hotKeys_->onCycleBar = cycle;
    wheel_->onCycleBar = cycle;
    hotKeys_->onItem = [weak](int number) {
        auto module = weak.lock();
        // Reported before the range check, so the listener also hears numbers that have no
        // shortcut behind them.
        if (module && module->numberPressed) module->numberPressed(number);
        if (!module || !module->numberedShortcuts || !module->openFromKeyboard) return;
        const std::vector<Shortcut> numbered = module->numberedShortcuts();
        // Needed because more keys may be grabbed than there are shortcuts while teaching, and the
        // list may have shrunk since the last grab. Numbers count from 1: key 3 opens numbered[2].
        if (number < 1 || number > static_cast<int>(numbered.size())) return;
        module->openFromKeyboard(numbered[static_cast<std::size_t>(number - 1)].id);
    };
    // Tray hosts show an item's menu only on a click: a key pops the app's own.
    hotKeys_->onOpenMenu = [weak] {
        if (auto module = weak.lock(); module && module->openMenu) module->openMenu();
    };
    hotKeys_->onOpenActiveBar = [weak] {
        if (auto module = weak.lock(); module && module->openActiveBar) module->openActiveBar();
    };
    modifierWatch_->onChange = [weak](std::optional<int> tier) {
        if (auto module = weak.lock(); module && module->reveal) module->reveal(tier);
    };
}

void KeysModule::start() {
    // A second call would connect every observer again.
    if (started_) return;
    started_ = true;
    if (portalKeys_) portalKeys_->portal().start();
    std::weak_ptr<KeysModule> weak = weak_from_this();
    settings_.changed().connect([weak](AppSettings::Key key) {
        if (key != AppSettings::Key::wheelSwitchesBars) return;
        if (auto module = weak.lock()) module->followWheel();
    });
    // The signal reports only changes, so the present value is applied once by hand.
    followWheel();

    auto follow = [weak] {
        if (auto module = weak.lock()) module->followBarsForHotKeys();
    };
    for (sigc::signal<void()>* changed : {&store_.activeBarIDChanged(), &store_.libraryChanged()}) {
        changed->connect(follow);
    }
    settings_.changed().connect([follow](AppSettings::Key key) {
        switch (key) {
        // These are the settings followBarsForHotKeys() reads; one added there needs a case here,
        // or its changes go unnoticed until something else triggers a re-grab.
        case AppSettings::Key::menuHotKey:
        case AppSettings::Key::shortcutKeys:
        case AppSettings::Key::customShortcutModifiers:
        case AppSettings::Key::activeBarHotKey: follow(); break;
        default: break;
        }
    });
    // Taken at once, before the tray's items are made: a key pressed as
    // soon as the icons show works. Later changes re-grab on a posted turn,
    // which waits behind the start's drawing and bus traffic.
    followBarsForHotKeys(true);
}

void KeysModule::followWheel() {
    const bool on = settings_.wheelSwitchesBars();
    // isOn begins as false, so a first call with the preference off does nothing.
    if (on == wheel_->isOn) return;
    wheel_->isOn = on;
    if (on) {
        wheel_->start();
    } else {
        wheel_->stop();
    }
}

void KeysModule::followBarsForHotKeys(bool now) {
    const int numbered = numberedShortcuts ? static_cast<int>(numberedShortcuts().size()) : 0;
    // While teaching, at least taughtKeys numbers are grabbed even if the bar has fewer shortcuts;
    // a longer bar keeps its own count. Without the numberedShortcuts callback, numbered is 0.
    const int count = teaching_ ? std::max(numbered, taughtKeys) : numbered;
    const NumberKeys keys = NumberKeys::resolved(settings_.shortcutKeys(), settings_.customShortcutModifiers());
    if (now) {
        hotKeys_->registerKeys(count, keys, settings_.menuHotKey(), settings_.activeBarHotKey());
    } else {
        // One re-grab for a burst of changes.
        hotKeys_->registerSoon(count, keys, settings_.menuHotKey(), settings_.activeBarHotKey());
    }
    // This is updated at once even when the grab itself is posted.
    modifierWatch_->update(keys, numbered > 0 || teaching_);
}

void KeysModule::teachNumberKeys(bool teaching) {
    teaching_ = teaching;
    // Applied again, not observed again: start() connected the observers once.
    followBarsForHotKeys();
}

void KeysModule::holdHotKeys(bool recording) {
    // Repeated calls with the same state are ignored, so a second false causes no extra
    // registration.
    if (recording == hotKeys_->isHeld()) return;
    if (recording) {
        hotKeys_->hold();
        return;
    }
    hotKeys_->release();
    // Changes made during the recording were dropped, so the current settings are read again here.
    followBarsForHotKeys();
}

void KeysModule::cycleBar(long step) {
    // Both the arrow keys and the wheel end here; without a target the active bar stays as it is.
    if (auto target = BarCycling::target(store_.bars(), store_.activeBarID(), step)) store_.activate(*target);
}

} // namespace vellquin
