// The keys module's held-modifier watch while the introduction teaches
// the number keys: it runs for a bar without numbered shortcuts, and
// closing the introduction hands it back to the bar as it is.
#include "Features/Keys/KeysModule.hpp"

#include "Core/AppSettings.hpp"

#include "Platform/X11HotKeys.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <cstdlib>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

class KeysModuleTest : public LibraryStoreTest {};

TEST_F(KeysModuleTest, TheIntroductionRunsTheWatchThenHandsItBack) {
    writeBars({{"Work", "library.json"}});
    std::unique_ptr<LibraryStore> store = makeStore();
    AppSettings settings(std::make_unique<PreferencesFile>(support / "settings.json", executor));
    std::shared_ptr<KeysModule> keys = KeysModule::make(executor, settings, *store);
    std::vector<Shortcut> numbered;
    keys->numberedShortcuts = [&] { return numbered; };
    keys->start();
    EXPECT_EQ(keys->modifierWatch().interval(), std::nullopt) << "nothing to number";

    keys->teachNumberKeys(true);
    EXPECT_EQ(keys->modifierWatch().interval(), ModifierWatch::slowPoll);
    // A change of the library while it shows keeps the watch running.
    store->mutate([](Library& library) { library.shortcuts.push_back(Shortcut::divider("Section")); });
    executor.advance(seconds(0.5));
    EXPECT_EQ(keys->modifierWatch().interval(), ModifierWatch::slowPoll);

    keys->teachNumberKeys(false);
    EXPECT_EQ(keys->modifierWatch().interval(), std::nullopt);

    // With numbering off the introduction runs nothing either.
    settings.setShortcutKeys(DigitKeys::off);
    keys->teachNumberKeys(true);
    EXPECT_EQ(keys->modifierWatch().interval(), std::nullopt);
    keys->teachNumberKeys(false);
}

// The keys are taken by the time start() returns, before the tray's items
// are made: a key pressed as soon as the icons show, while the start's
// drawing and bus traffic still hold the main loop's later turns, works.
TEST_F(KeysModuleTest, TheActiveBarKeyIsTakenAsTheModuleStarts) {
    if (!gtkReady() || !X11HotKeys::isAvailable()) GTEST_SKIP() << "no X display";
    writeBars({{"Work", "library.json"}});
    std::unique_ptr<LibraryStore> store = makeStore();
    AppSettings settings(std::make_unique<PreferencesFile>(support / "settings.json", executor));
    std::shared_ptr<KeysModule> keys = KeysModule::make(executor, settings, *store);
    bool opened = false;
    keys->openActiveBar = [&] { opened = true; };
    keys->start();
    // No turn of either loop between the start and the press.
    ASSERT_EQ(std::system("xdotool key ctrl+super+a"), 0);
    EXPECT_TRUE(iterateUntil([&] {
        executor.runPending();
        return opened;
    })) << "Ctrl+Super+A reached nothing";
}

} // namespace
