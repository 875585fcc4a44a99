/*
 * Checks how AppSettings turns a preferences file into typed settings and back. Tests put raw
 * values into settings.json through a separate PreferencesFile, open AppSettings over the same
 * path, and then compare its getters or read the file again. Opening a second AppSettings stands
 * in for a restart, so whatever it reports must have come from the file. The cases cover defaults,
 * unusable values, change signals, keys of other owners, first-start flags and bindings to single
 * keys.
 */
#include "Core/AppSettings.hpp"
#include "Support/JSONWriter.hpp"
#include "Support/Log.hpp"
#include "support/ManualExecutor.hpp"

#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using vellquin::testing::readText;
using vellquin::testing::TemporaryFolder;
using vellquin::testing::writeText;

namespace {
namespace fs = std::filesystem;
using Key = AppSettings::Key;

// Locals of a test body are destroyed before the fixture's members, so the folder and the executor
// outlive every settings object opened on them.
class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops every log line, so the unusable values stored on purpose don't clutter the test
        // output.
        Log::setSink([](const Log::Line&) {});
    }
    void TearDown() override { Log::setSink(nullptr); }

    fs::path file() const { return folder / "settings.json"; }
    // Each call builds a new object with its own PreferencesFile on the same path, so two can be
    // open at once and nothing is shared between them but the file and the executor.
    std::unique_ptr<AppSettings> open() {
        return std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(file(), executor));
    }
    // The temporary PreferencesFile is gone when this returns, and later readers find the value
    // without the test running the executor. Call it before open() when the settings must start
    // from that value.
    void store(const std::string& key, PreferenceValue value) { PreferencesFile(file(), executor).set(key, value); }
    static Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

    TemporaryFolder folder;
    ManualExecutor executor;
};

// The folder starts without a settings file, so every getter has to fall back. The last check
// shows that reading alone doesn't create the file.
TEST_F(AppSettingsTest, AnEmptyFileGivesEveryDefaultAndWritesNothing) {
    auto settings = open();
    EXPECT_EQ(settings->appearance(), AppAppearance::system);
    EXPECT_TRUE(settings->blocksAds());
    EXPECT_TRUE(settings->asksWhereToSaveDownloads());
    EXPECT_EQ(settings->newWindowLinks(), NewWindowLinks::browser);
    EXPECT_FALSE(settings->assistantsEnabled());
    EXPECT_TRUE(settings->assistantWritesEnabled());
    EXPECT_EQ(settings->menuHotKey(), (HotKeyCombo{5, 0x140000}));
    EXPECT_EQ(settings->activeBarHotKey(), (HotKeyCombo{0, 0x140000}));
    EXPECT_EQ(settings->shortcutKeys(), DigitKeys::controlCommand);
    EXPECT_EQ(settings->customShortcutModifiers(), 0xC0000u);
    EXPECT_TRUE(settings->wheelSwitchesBars());
    EXPECT_FALSE(settings->hasSeenWelcome());
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(AppSettingsTest, StoredValuesOfTheWrongTypeOrTextReadAsTheDefault) {
    struct Row {
        const char* name;
        const char* key;
        PreferenceValue stored;
        // A predicate for each row, because the getters return different types and one expected
        // value couldn't serve them all.
        std::function<bool(const AppSettings&)> holdsDefault;
    };
    // Several stored values would give another answer if they were converted: the number 0 would
    // turn wheelSwitchesBars off, and the text "true" would turn assistantsEnabled on, each the
    // opposite of its default.
    const Row rows[] = {
        {"appearance differing only in case", "appearance", std::string("Dark"),
         [](const AppSettings& s) { return s.appearance() == AppAppearance::system; }},
        {"new-window links of another text", "newWindowLinks", std::string("tab"),
         [](const AppSettings& s) { return s.newWindowLinks() == NewWindowLinks::browser; }},
        {"shortcut keys of another text", "shortcutKeys", std::string("commandOnly"),
         [](const AppSettings& s) { return s.shortcutKeys() == DigitKeys::controlCommand; }},
        {"a boolean stored as a number", "wheelSwitchesBars", std::int64_t{0},
         [](const AppSettings& s) { return s.wheelSwitchesBars(); }},
        {"a boolean stored as text", "assistantsEnabled", std::string("true"),
         [](const AppSettings& s) { return !s.assistantsEnabled(); }},
        {"modifiers stored as a double", "customShortcutModifiers", 786432.0,
         [](const AppSettings& s) { return s.customShortcutModifiers() == 0xC0000u; }},
        {"negative modifiers", "customShortcutModifiers", std::int64_t{-5},
         [](const AppSettings& s) { return s.customShortcutModifiers() == 0xC0000u; }},
        {"a hot key stored as text", "menuHotKey", std::string(R"({"keyCode":1,"modifiers":0})"),
         [](const AppSettings& s) { return s.menuHotKey() == AppSettings::defaultMenuHotKey; }},
        {"a hot key stored as a number", "activeBarHotKey", std::int64_t{7},
         [](const AppSettings& s) { return s.activeBarHotKey() == AppSettings::defaultActiveBarHotKey; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts each row without a file, so a value left by the row before can't decide the
        // result.
        fs::remove(file());
        store(row.key, row.stored);
        EXPECT_TRUE(row.holdsDefault(*open()));
        // The unusable value stays until the preference is set.
        EXPECT_EQ(PreferencesFile(file(), executor).value(row.key), row.stored);
    }
}

// Data of the right type that holds no combo means off, not the default. This differs from a
// missing key or a value of another type, such as text, which both read as the default combo.
TEST_F(AppSettingsTest, AHotKeyOfEmptyOrUndecodableDataIsOff) {
    struct Row {
        const char* name;
        Bytes data;
        std::optional<HotKeyCombo> expected;
    };
    // The last row shows that good data is still decoded: key code 36 with modifiers 524288, which
    // is 0x80000.
    const Row rows[] = {
        {"empty data", {}, std::nullopt},
        {"not JSON", bytes("G"), std::nullopt},
        {"a combo without modifiers", bytes(R"({"keyCode":5})"), std::nullopt},
        {"a combo", bytes(R"({"keyCode":36,"modifiers":524288})"), HotKeyCombo{36, 0x80000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(file());
        store("menuHotKey", row.data);
        EXPECT_EQ(open()->menuHotKey(), row.expected);
    }
}

TEST_F(AppSettingsTest, SettersWriteThroughWithTheirStoredTypes) {
    auto settings = open();
    settings->setAppearance(AppAppearance::dark);
    settings->setBlocksAds(false);
    settings->setNewWindowLinks(NewWindowLinks::thisPage);
    settings->setShortcutKeys(DigitKeys::custom);
    settings->setCustomShortcutModifiers(0x120000);
    // Clearing must leave a value behind. The key is stored as empty data, since a removed key
    // would read as the default combo at the next start.
    settings->setMenuHotKey(std::nullopt);
    settings->setActiveBarHotKey(HotKeyCombo{3, 0x100000});

    // Reads through a second PreferencesFile while the settings are still open, so the values must
    // already be on disk and not just held in memory.
    PreferencesFile written(file(), executor);
    EXPECT_EQ(written.string("appearance"), "dark");
    EXPECT_EQ(written.boolean("blocksAds"), false);
    EXPECT_EQ(written.string("newWindowLinks"), "thisPage");
    EXPECT_EQ(written.string("shortcutKeys"), "custom");
    EXPECT_EQ(written.integer("customShortcutModifiers"), 0x120000);
    EXPECT_EQ(written.data("menuHotKey"), Bytes{});
    // Combos are stored as JSON bytes with decimal modifiers: 0x100000 becomes 1048576.
    EXPECT_EQ(written.data("activeBarHotKey"), bytes(R"({"keyCode":3,"modifiers":1048576})"));

    auto again = open();
    EXPECT_EQ(again->appearance(), AppAppearance::dark);
    EXPECT_EQ(again->menuHotKey(), std::nullopt) << "a cleared hot key stays off after a restart";
    EXPECT_EQ(again->activeBarHotKey(), (HotKeyCombo{3, 0x100000}));
    EXPECT_EQ(again->customShortcutModifiers(), 0x120000u);
}

// Whether a set counts as a change is judged against the value in effect, defaults included.
// Setting true over an absent wheelSwitchesBars signals nothing, yet it still puts the key in the
// file.
TEST_F(AppSettingsTest, ObserversHearOnlyRealChangesButEverySetWrites) {
    auto settings = open();
    std::vector<std::string> heard;
    settings->changed().connect([&](Key key) { heard.emplace_back(AppSettings::name(key)); });
    settings->setWheelSwitchesBars(true);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(PreferencesFile(file(), executor).boolean("wheelSwitchesBars"), true) << "written although equal";
    settings->setWheelSwitchesBars(false);
    // Equal to the default already in effect, so it isn't heard; the single menuHotKey entry below
    // comes from the clearing that follows.
    settings->setMenuHotKey(AppSettings::defaultMenuHotKey);
    settings->setMenuHotKey(std::nullopt);
    settings->setAppearance(AppAppearance::light);
    EXPECT_EQ(heard, (std::vector<std::string>{"wheelSwitchesBars", "menuHotKey", "appearance"}));
}

// Stores keys that AppSettings has no setter for here, then makes it write. A write that saved
// only its own keys would lose them.
TEST_F(AppSettingsTest, OtherOwnersKeysSurviveEveryWrite) {
    store("drawerWidth", 312.5);
    store("slackWorkspaces", bytes("[]"));
    auto settings = open();
    settings->setBlocksAds(false);
    settings->takeFirstLaunch();
    PreferencesFile written(file(), executor);
    EXPECT_EQ(written.real("drawerWidth"), 312.5);
    EXPECT_EQ(written.data("slackWorkspaces"), bytes("[]"));
}

TEST_F(AppSettingsTest, BrowsingFollowsThePreferences) {
    auto settings = open();
    EXPECT_EQ(settings->browsing(), BrowsingDefaults::standard());
    settings->setAppearance(AppAppearance::dark);
    settings->setBlocksAds(false);
    settings->setAsksWhereToSaveDownloads(false);
    settings->setNewWindowLinks(NewWindowLinks::newWindow);
    // Taken after the setters, since the earlier result was a value of its own time. The open mode
    // and zoom checked below were not set here and keep their standard values.
    BrowsingDefaults browsing = settings->browsing();
    EXPECT_EQ(browsing.pageAppearance, PageAppearance::dark);
    EXPECT_FALSE(browsing.blocksAds);
    EXPECT_FALSE(browsing.asksWhereToSaveDownloads);
    EXPECT_EQ(browsing.newWindowLinks, NewWindowLinks::newWindow);
    EXPECT_EQ(browsing.openMode, OpenMode::popover);
    EXPECT_EQ(browsing.pageZoom, 1.0);
    EXPECT_TRUE(AppSettings::feedsBrowsing(Key::appearance));
    EXPECT_FALSE(AppSettings::feedsBrowsing(Key::wheelSwitchesBars));
}

// Each take call answers true once and records that in the file. The reset clears the welcome flag
// but leaves the first launch taken, even for settings opened later.
TEST_F(AppSettingsTest, FirstStartFlagsAnswerOnceAndOnlyTheWelcomeIsReset) {
    auto settings = open();
    EXPECT_TRUE(settings->takeFirstLaunch());
    EXPECT_FALSE(settings->takeFirstLaunch());
    EXPECT_TRUE(settings->takeWelcome());
    EXPECT_TRUE(settings->hasSeenWelcome());
    EXPECT_FALSE(open()->takeFirstLaunch()) << "kept across launches";
    settings->resetFirstStartFlags();
    EXPECT_FALSE(settings->hasSeenWelcome());
    EXPECT_FALSE(open()->takeFirstLaunch()) << "a new library never offers open at login again";
}

} // namespace

// Each switch's key binds to its own preference: it reads and writes that
// one, and tells its row of that key's changes only.
TEST_F(AppSettingsTest, ABindableKeyReadsWritesAndFollowsItsOwnPreference) {
    struct Row {
        Key key;
        // A pointer to the getter, so the bound value can be compared with the one read past the
        // binding.
        bool (AppSettings::*get)() const;
    };
    auto settings = open();
    for (const Row& row : {Row{Key::blocksAds, &AppSettings::blocksAds},
                           Row{Key::asksWhereToSaveDownloads, &AppSettings::asksWhereToSaveDownloads},
                           Row{Key::assistantsEnabled, &AppSettings::assistantsEnabled},
                           Row{Key::assistantWritesEnabled, &AppSettings::assistantWritesEnabled},
                           Row{Key::wheelSwitchesBars, &AppSettings::wheelSwitchesBars}}) {
        SCOPED_TRACE(std::string(AppSettings::name(row.key)));
        Bindable<bool> bound = settings->bindable<bool>(row.key);
        int told = 0;
        sigc::connection following = bound.follow([&] { ++told; });
        const bool was = ((*settings).*row.get)();
        EXPECT_EQ(bound.read(), was);
        // Another preference's change is not this row's.
        settings->setCustomShortcutModifiers(settings->customShortcutModifiers() ^ 1);
        // Flipping the lowest bit, 0xC0000 to 0xC0001 on the first pass, asks for a value other
        // than the current one each time; an equal value would signal nothing and prove nothing.
        EXPECT_EQ(told, 0);
        bound.write(!was);
        EXPECT_EQ(((*settings).*row.get)(), !was);
        EXPECT_EQ(bound.read(), !was);
        EXPECT_EQ(told, 1);
        // The slot holds this pass's counter by reference, and a sigc::connection doesn't
        // disconnect when it is destroyed. Left connected, it could write to a dead counter on a
        // later change.
        following.disconnect();
    }
    Bindable<NewWindowLinks> links = settings->bindable<NewWindowLinks>(Key::newWindowLinks);
    links.write(NewWindowLinks::thisPage);
    EXPECT_EQ(settings->newWindowLinks(), NewWindowLinks::thisPage);
    // The type asked for must match the key's own. A mismatch throws when the binding is made,
    // before any read or write through it.
    EXPECT_THROW(settings->bindable<bool>(Key::newWindowLinks), std::logic_error) << "a key of another type";
    EXPECT_THROW(settings->bindable<DigitKeys>(Key::menuHotKey), std::logic_error);
}
