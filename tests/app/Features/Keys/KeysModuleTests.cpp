// The keys module's held-modifier watch while the introduction teaches
// the number keys: it runs for a bar without numbered shortcuts, and
// closing the introduction hands it back to the bar as it is.
#include "Features/Keys/KeysModule.hpp"

#include "Core/AppSettings.hpp"

#include "kit/Storage/LibraryStoreFixture.hpp"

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

} // namespace
