// The Settings rules without a window: what the recorders make of keys,
// the General page's texts, the login item over an autostart folder and
// the update driver with and without its key.
#include "Features/Settings/GeneralPaneTexts.hpp"
#include "Features/Settings/HotKeyRecorder.hpp"
#include "Features/Settings/LoginItemController.hpp"
#include "Features/Settings/ModifierRecorder.hpp"
#include "Features/Settings/UpdateController.hpp"
#include "Support/Log.hpp"
#include "Support/RawValue.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace vellquin;

namespace {

using namespace ModifierFlags;
using Kind = RecorderEvent::Kind;

// The code is a key position and not a character. The codes used below are fixed by the labels and
// rows that name them: 40 is K, 5 is G, 53 is Escape and 0 is A.
RecorderEvent keyDown(std::uint16_t code, std::uint64_t modifiers) { return {Kind::keyDown, code, modifiers}; }
// A change of modifiers carries the full set now held, not the one that moved, and has no key
// code. The recorders must compare it with what they saw before to tell a press from a release.
RecorderEvent flagsNow(std::uint64_t modifiers) { return {Kind::flagsChanged, std::nullopt, modifiers}; }

// GDK reports the state as it was before the event, so a modifier's own press is missing from it
// and its own release is still in it. held() has to add the key on a press and take it out on a
// release. With Ctrl already down, Alt down gives control | option. When Alt goes up the state
// still says Ctrl and Alt, and the answer must be control.
TEST(SettingsRecorderKeys, ModifierKeysCarryTheStateFromBeforeThem) {
    struct Row {
        const char* name;
        unsigned keyval;
        unsigned state;
        bool press;
        std::uint64_t held;
    };
    // The left and right keys of a modifier count as one. Caps Lock and Meta add nothing, either
    // as the key pressed or as a bit in the state, yet they still yield an event, with 0 as its
    // set.
    const Row rows[] = {
        {"Ctrl down from nothing", GDK_KEY_Control_L, 0, true, control},
        {"Alt down while Ctrl is held", GDK_KEY_Alt_L, GDK_CONTROL_MASK, true, control | option},
        {"Alt up while Ctrl stays", GDK_KEY_Alt_R, GDK_CONTROL_MASK | GDK_ALT_MASK, false, control},
        {"the last key up", GDK_KEY_Control_R, GDK_CONTROL_MASK, false, 0},
        {"Super is Command", GDK_KEY_Super_L, GDK_SHIFT_MASK, true, shift | command},
        {"Caps Lock adds nothing", GDK_KEY_Caps_Lock, 0, true, 0},
        {"Caps Lock held in the state counts for nothing", GDK_KEY_Shift_L, GDK_LOCK_MASK, true, shift},
        {"Meta is none of the four", GDK_KEY_Meta_L, GDK_META_MASK, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecorderKeys::held(row.keyval, row.state, row.press), row.held);
        // A modifier has no separate shifted value, so the same keyval serves as both the typed
        // and the unshifted argument.
        std::optional<RecorderEvent> event = row.press ? RecorderKeys::pressed(row.keyval, row.keyval, row.state)
                                                       : RecorderKeys::released(row.keyval, row.state);
        // The dereference below needs a value, so an empty result has to end the test here.
        ASSERT_TRUE(event);
        EXPECT_EQ(*event, flagsNow(row.held));
    }
    // Other keys are key-downs at their position, and their release is nothing.
    EXPECT_EQ(RecorderKeys::pressed(GDK_KEY_K, GDK_KEY_k, GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_LOCK_MASK),
              keyDown(40, control | option));
    // Shift turns 1 into an exclamation mark. The result is still code 18 because the position
    // comes from the second, unshifted keyval. Taking it from the first would make the same key
    // record differently with Shift down.
    EXPECT_EQ(RecorderKeys::pressed(GDK_KEY_exclam, GDK_KEY_1, GDK_SHIFT_MASK | GDK_SUPER_MASK),
              keyDown(18, shift | command));
    EXPECT_EQ(RecorderKeys::pressed(GDK_KEY_Escape, GDK_KEY_Escape, 0), keyDown(53, 0));
    EXPECT_FALSE(RecorderKeys::released(GDK_KEY_k, 0));
}

// While recording, a key ends in one of three ways: it is bound, it cancels, or it is swallowed
// and the recorder keeps waiting. Each row states whether the event was consumed, whether
// recording goes on, and what is bound afterwards.
TEST(SettingsHotKeyRecorder, RecordsTheFirstKeyWithCtrlAltOrSuper) {
    struct Row {
        const char* name;
        RecorderEvent event;
        bool consumed;
        bool stillRecording;
        std::optional<HotKeyCombo> bound;
    };
    const HotKeyCombo before{5, control | command};
    // Escape cancels whatever is held with it, so Ctrl+Escape can't be bound. Shift alone isn't
    // enough to record a key. Bits outside the four modifiers are masked off before binding:
    // command | 0x800000 is stored as command. The number 786432 is 0xC0000, control | option,
    // with the Caps Lock bit already gone. A lone modifier is the one event here that is passed on
    // unconsumed.
    const Row rows[] = {
        {"Ctrl+Alt+K with Caps Lock on", RecorderKeys::pressed(GDK_KEY_K, GDK_KEY_k,
                                                               GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_LOCK_MASK),
         true, false, HotKeyCombo{40, 786432}},
        {"k alone", keyDown(40, 0), true, true, before},
        {"Shift+K", keyDown(40, shift), true, true, before},
        {"Ctrl+Escape", keyDown(53, control), true, false, before},
        {"Escape alone", keyDown(53, 0), true, false, before},
        {"Ctrl+Alt+Q, which nothing else takes", keyDown(12, control | option), true, false,
         HotKeyCombo{12, control | option}},
        {"a bit beyond the four is dropped", keyDown(5, command | 0x800000), true, false, HotKeyCombo{5, command}},
        {"a modifier alone passes", flagsNow(control), false, true, before},
        {"a key with no code here", RecorderEvent{Kind::keyDown, std::nullopt, control}, true, true, before},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<HotKeyCombo> bound = before;
        // The recorder holds no combination of its own: it reads and writes through these two
        // functions. Both capture bound by reference, so bound is declared first and outlives the
        // recorder.
        HotKeyRecorder recorder([&] { return bound; }, [&](std::optional<HotKeyCombo> combo) { bound = combo; });
        EXPECT_EQ(recorder.label(), "Ctrl+Super+G");
        // The same event is tried before the click, to show that it is the recording state, not
        // the key, that decides whether it is taken.
        EXPECT_FALSE(recorder.handle(row.event)) << "idle, nothing is taken";
        recorder.click();
        EXPECT_EQ(recorder.label(), "Press keys\u2026");
        // A combination is still bound at this point, but clearing isn't offered until recording
        // has ended.
        EXPECT_FALSE(recorder.showsClear());
        EXPECT_EQ(recorder.handle(row.event), row.consumed);
        EXPECT_EQ(recorder.isRecording(), row.stillRecording);
        EXPECT_EQ(bound, row.bound);
    }
}

// Tab stops recording and is left unconsumed, so keyboard focus can leave the field. A combination
// the desktop uses is consumed, gives its reason and leaves recording on for another try.
TEST(SettingsHotKeyRecorder, TabMovesOnAndWindowKeysAreRefusedWithTheReason) {
    struct Row {
        const char* name;
        RecorderEvent event;
        bool consumed;
        bool stillRecording;
        std::string refusal;
    };
    // The refusal goes by the whole combination, not the key: Ctrl+Q is refused here, while
    // Ctrl+Alt+Q is recorded in the test above. Shift+Tab arrives with a typed keyval of its own,
    // ISO_Left_Tab, and must still count as Tab.
    const Row rows[] = {
        {"Tab", RecorderKeys::pressed(GDK_KEY_Tab, GDK_KEY_Tab, 0), false, false, ""},
        {"Shift+Tab", RecorderKeys::pressed(GDK_KEY_ISO_Left_Tab, GDK_KEY_Tab, GDK_SHIFT_MASK), false, false, ""},
        {"Ctrl+W", keyDown(13, control), true, true, "Ctrl+W closes windows. Press other keys."},
        {"Ctrl+Q", keyDown(12, control), true, true, "Ctrl+Q quits apps. Press other keys."},
        {"Alt+F4", keyDown(118, option), true, true, "Alt+F4 closes windows. Press other keys."},
        {"Alt+Tab", keyDown(48, option), true, true, "Alt+Tab switches windows. Press other keys."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<HotKeyCombo> bound;
        // Both kinds of row reach 2: the click tells once, then either Tab's stop or the refusal
        // tells once more. A refusal has to notify although the recorder stays in the same state,
        // or the reason would not be shown.
        int told = 0;
        HotKeyRecorder recorder([&] { return bound; }, [&](std::optional<HotKeyCombo> combo) { bound = combo; });
        recorder.changed().connect([&] { ++told; });
        recorder.click();
        EXPECT_EQ(recorder.handle(row.event), row.consumed);
        EXPECT_EQ(recorder.isRecording(), row.stillRecording);
        EXPECT_EQ(recorder.refusal(), row.refusal);
        EXPECT_EQ(bound, std::nullopt) << "nothing is bound";
        EXPECT_EQ(told, 2) << "the start, then the stop or the refusal";
        // After Tab the recorder is idle and would ignore another key, so only the refused rows go
        // on to record one.
        if (!row.refusal.empty()) {
            EXPECT_EQ(recorder.refusals(), 1u);
            // The next combination that nothing else takes is recorded.
            EXPECT_TRUE(recorder.handle(keyDown(5, control | option)));
            EXPECT_EQ(bound, (HotKeyCombo{5, control | option}));
            // A successful recording wipes the earlier reason, so it doesn't stay beside the new
            // combination.
            EXPECT_EQ(recorder.refusal(), "");
        }
    }
}

TEST(SettingsHotKeyRecorder, ClicksToggleAndTheClearButtonTurnsTheKeyOff) {
    // Code 0 is a real key, A. Only an empty optional means that nothing is bound, so a test of
    // the code against zero would lose this combination.
    std::optional<HotKeyCombo> bound = HotKeyCombo{0, control | option};
    int told = 0;
    HotKeyRecorder recorder([&] { return bound; }, [&](std::optional<HotKeyCombo> combo) { bound = combo; });
    recorder.changed().connect([&] { ++told; });
    // The first click starts and the second stops without touching the binding, which makes the
    // two notifications counted below.
    recorder.click();
    recorder.click();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.label(), "Ctrl+Alt+A");
    EXPECT_TRUE(recorder.isMonospaced());
    // The recorder is already idle, so this call must leave told at 2.
    recorder.stop();
    EXPECT_EQ(told, 2) << "stopping while idle tells nobody";
    ASSERT_TRUE(recorder.showsClear());
    recorder.clear();
    EXPECT_EQ(bound, std::nullopt);
    EXPECT_EQ(recorder.label(), "Not set");
    EXPECT_FALSE(recorder.isMonospaced());
    EXPECT_FALSE(recorder.showsClear());
}

// Keys are rarely let go at the same instant, so a release must not shrink the chord. Each press
// replaces the kept chord with what is down at that moment, releases leave it alone, and when
// nothing is held it is judged. It is then bound or dropped, and recording ends either way.
TEST(SettingsModifierRecorder, JudgesTheChordHeldAtTheLastPress) {
    struct Row {
        const char* name;
        std::vector<RecorderEvent> events;
        std::vector<std::string> labels; // after each event
        std::uint64_t bound;
    };
    // No accepted row produces this set, so finding it afterwards proves that the binding was left
    // alone. It is also what the label returns to, as Ctrl+Alt+Super, after a refusal or a cancel.
    const std::uint64_t before = control | option | command;
    // In the third row Ctrl and Alt go down and Ctrl is let go, which keeps Ctrl+Alt on show.
    // Super then joins the Alt still held, so the chord becomes Alt+Super and that is bound. A
    // chord needs two modifiers with Super or Ctrl among them, and Shift+Super as a pair is
    // refused. Adding Alt to that pair makes it acceptable: 0x1A0000 is shift | option | command.
    const Row rows[] = {
        {"Ctrl down, Alt down, Alt up, Ctrl up",
         {flagsNow(control), flagsNow(control | option), flagsNow(control), flagsNow(0)},
         {"Ctrl", "Ctrl+Alt", "Ctrl+Alt", "Ctrl+Alt"},
         0xC0000},
        {"both let go at once", {flagsNow(control), flagsNow(control | option), flagsNow(0)},
         {"Ctrl", "Ctrl+Alt", "Ctrl+Alt"}, control | option},
        {"a press after a release takes what is down then",
         {flagsNow(control), flagsNow(control | option), flagsNow(option), flagsNow(option | command), flagsNow(0)},
         {"Ctrl", "Ctrl+Alt", "Ctrl+Alt", "Alt+Super", "Alt+Super"},
         option | command},
        {"Shift+Super is refused", {flagsNow(shift), flagsNow(shift | command), flagsNow(shift), flagsNow(0)},
         {"Shift", "Shift+Super", "Shift+Super", "Ctrl+Alt+Super"}, before},
        {"Ctrl alone is refused", {flagsNow(control), flagsNow(0)}, {"Ctrl", "Ctrl+Alt+Super"}, before},
        {"Shift+Alt is refused", {flagsNow(shift | option), flagsNow(0)}, {"Alt+Shift", "Ctrl+Alt+Super"}, before},
        {"three with Super are taken", {flagsNow(shift | option | command), flagsNow(0)},
         {"Alt+Shift+Super", "Alt+Shift+Super"}, 0x1A0000},
        {"Caps Lock first ends with no change", {flagsNow(0)}, {"Ctrl+Alt+Super"}, before},
        {"letters are swallowed and keep the chord", {flagsNow(control), keyDown(40, control), flagsNow(control | command), flagsNow(0)},
         {"Ctrl", "Ctrl", "Ctrl+Super", "Ctrl+Super"}, control | command},
        {"Escape ends with no change", {flagsNow(control | option), keyDown(53, control | option)},
         {"Ctrl+Alt", "Ctrl+Alt+Super"}, before},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::uint64_t bound = before;
        ModifierRecorder recorder([&] { return bound; }, [&](std::uint64_t flags) { bound = flags; });
        recorder.click();
        EXPECT_EQ(recorder.label(), "Hold keys\u2026");
        // The loop indexes labels by event number, so a row with too few labels has to stop the
        // test before it reads past the end.
        ASSERT_EQ(row.events.size(), row.labels.size());
        for (std::size_t i = 0; i < row.events.size(); ++i) {
            // This differs from HotKeyRecorder, which lets a lone modifier pass. Here modifiers
            // are the input itself, and letters typed meanwhile are swallowed as well.
            EXPECT_TRUE(recorder.handle(row.events[i])) << "every event is consumed while recording";
            EXPECT_EQ(recorder.label(), row.labels[i]) << "after event " << i;
        }
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_EQ(bound, row.bound);
    }
}

// A stored set can break the rules that recording enforces. Ctrl alone is one modifier, so the
// label treats it as unset, while the stored value stays as it was.
TEST(SettingsModifierRecorder, ABoundSetThatCannotNumberReadsNotSet) {
    std::uint64_t bound = control;
    ModifierRecorder recorder([&] { return bound; }, [&](std::uint64_t flags) { bound = flags; });
    EXPECT_EQ(recorder.label(), "Not set");
    EXPECT_FALSE(recorder.handle(flagsNow(control | option))) << "idle, nothing is taken";
    EXPECT_EQ(bound, control);
}

// The note names the chosen pair, then the extra modifier that reaches icons ten to eighteen. That
// extra one is written first: Alt+Ctrl+Super+1 for Ctrl+Super, Shift+Ctrl+Alt+1 for Ctrl+Alt.
TEST(SettingsGeneralPaneTexts, TheNumbersNoteForEachPreset) {
    const std::string ctrlSuper =
        "Ctrl+Super+1 to Ctrl+Super+9 press the first nine icons in the panel, counting from the left and "
        "stepping over the lines between them. Hold Alt as well for the nine after that: Alt+Ctrl+Super+1 is the "
        "tenth icon. Hold Ctrl+Super for a moment and every icon says which number it is, so there is nothing to "
        "count. Ctrl+Super+\u2190 and Ctrl+Super+\u2192 move to the bar before or after.";
    // This replaces the whole note when the custom set would be refused by ModifierRecorder, so
    // the two must keep to the same rules.
    const std::string customText = "Hold the pair you want in the field beside this. Two modifiers at least, one of "
                                   "them Super or Ctrl, and not Shift+Super, which is what takes screenshots.";
    struct Row {
        const char* name;
        DigitKeys keys;
        std::uint64_t custom;
        std::string note;
    };
    // The custom value counts only under DigitKeys::custom: the first and last rows pass 0xC0000,
    // Ctrl+Alt, and it leaves no trace in their text. Alt is the extra modifier for Ctrl+Super and
    // Shift+Ctrl, Ctrl for Alt+Super, and Shift for Ctrl+Alt. With three already chosen, as in
    // 0x1C0000, the sentence about a second nine is left out.
    const Row rows[] = {
        {"Ctrl+Super, the default", DigitKeys::controlCommand, 0xC0000, ctrlSuper},
        {"Alt+Super", DigitKeys::optionCommand, 0,
         "Alt+Super+1 to Alt+Super+9 press the first nine icons in the panel, counting from the left and stepping "
         "over the lines between them. Hold Ctrl as well for the nine after that: Ctrl+Alt+Super+1 is the tenth "
         "icon. Hold Alt+Super for a moment and every icon says which number it is, so there is nothing to count. "
         "Alt+Super+\u2190 and Alt+Super+\u2192 move to the bar before or after."},
        {"Shift+Ctrl reads in the fixed order", DigitKeys::shiftControl, 0,
         "Ctrl+Shift+1 to Ctrl+Shift+9 press the first nine icons in the panel, counting from the left and "
         "stepping over the lines between them. Hold Alt as well for the nine after that: Alt+Ctrl+Shift+1 is the "
         "tenth icon. Hold Ctrl+Shift for a moment and every icon says which number it is, so there is nothing to "
         "count. Ctrl+Shift+\u2190 and Ctrl+Shift+\u2192 move to the bar before or after."},
        {"custom Ctrl+Alt", DigitKeys::custom, 0xC0000,
         "Ctrl+Alt+1 to Ctrl+Alt+9 press the first nine icons in the panel, counting from the left and stepping "
         "over the lines between them. Hold Shift as well for the nine after that: Shift+Ctrl+Alt+1 is the tenth "
         "icon. Hold Ctrl+Alt for a moment and every icon says which number it is, so there is nothing to count. "
         "Ctrl+Alt+\u2190 and Ctrl+Alt+\u2192 move to the bar before or after."},
        {"custom Ctrl+Alt+Super has no second nine", DigitKeys::custom, 0x1C0000,
         "Ctrl+Alt+Super+1 to Ctrl+Alt+Super+9 press the first nine icons in the panel, counting from the left "
         "and stepping over the lines between them. Hold Ctrl+Alt+Super for a moment and every icon says which "
         "number it is, so there is nothing to count. Ctrl+Alt+Super+\u2190 and Ctrl+Alt+Super+\u2192 move to the "
         "bar before or after."},
        {"custom one modifier", DigitKeys::custom, control, customText},
        {"custom Shift+Super", DigitKeys::custom, 0x120000, customText},
        {"custom Alt+Shift", DigitKeys::custom, option | shift, customText},
        {"off", DigitKeys::off, 0xC0000,
         "Off, so nothing in the panel answers to a number and the arrows do not move between bars."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GeneralPaneTexts::numbersNote(row.keys, row.custom), row.note);
    }
}

TEST(SettingsGeneralPaneTexts, WarningsTitlesAndLines) {
    // The leading space belongs to the text, which lets it follow another sentence directly.
    const std::string warning =
        " It has no Super or Ctrl in it, so it takes the character it would otherwise type, everywhere.";
    struct Row {
        const char* name;
        std::optional<HotKeyCombo> combo;
        std::string warning;
    };
    // Alt with a letter warns, but adding Ctrl to it removes the warning. A key that is turned off
    // has nothing to warn about and gives an empty text.
    const Row rows[] = {
        {"Alt and a letter", HotKeyCombo{5, option}, warning},
        {"Ctrl+Alt and a letter", HotKeyCombo{5, control | option}, ""},
        {"Super and a letter", HotKeyCombo{5, command}, ""},
        {"turned off", std::nullopt, ""},
        {"the default", HotKeyCombo{5, control | command}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GeneralPaneTexts::warning(row.combo), row.warning);
    }
    std::vector<std::string> titles;
    // This fixes the order of the cases as well as their titles. The title reads Shift+Ctrl, while
    // the note for the same preset writes Ctrl+Shift, so one can't be built from the other.
    for (DigitKeys keys : allCases<DigitKeys>()) titles.emplace_back(GeneralPaneTexts::title(keys));
    EXPECT_EQ(titles, (std::vector<std::string>{"Alt+Super", "Ctrl+Super", "Shift+Ctrl", "Custom\u2026", "Off"}));
    EXPECT_EQ(GeneralPaneTexts::blockingLine("The blocking rules are missing from this build."),
              "Ads are not being blocked: The blocking rules are missing from this build.");
    EXPECT_EQ(GeneralPaneTexts::versionLine("?"), "Version ? is what you have now.");
}

class SettingsLoginItemTest : public ::testing::Test {
protected:
    // The folder is named after the running test, so tests don't see each other's entries.
    // Removing it first clears what an interrupted run left behind, and it is not an error if
    // nothing is there. Nothing is created here: each test builds the part of the tree it needs.
    void SetUp() override {
        home = vellquin::testing::testRoot() /
               ("login-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(home);
    }
    void TearDown() override { std::filesystem::remove_all(home); }
    // This only builds the path. Whether it is missing, a folder or a plain file is up to the
    // test.
    std::filesystem::path folder() const { return home / ".config" / "autostart"; }
    std::filesystem::path home;
};

TEST_F(SettingsLoginItemTest, RegistersAndUnregistersAQuotedEntry) {
    // The program path has a space in it, to test the quoting of the entry that is written further
    // down.
    LoginItemController item(Autostart(folder(), "/opt/My Apps/vellquin"));
    int statusTold = 0;
    item.status().changed().connect([&] { ++statusTold; });
    std::filesystem::create_directories(folder());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before refresh() reads it. The entry names another program than the controller's, and it
    // still counts as enabled.
    std::ofstream(folder() / Autostart::fileName) << Autostart::entry("/usr/bin/vellquin");
    EXPECT_FALSE(item.isEnabled()) << "nothing is read before the first refresh";
    item.refresh();
    item.refresh();
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(statusTold, 1) << "a second refresh with no change tells nobody";

    // Changing the setting updates the status at once, with no refresh() in between.
    item.setEnabled(false);
    EXPECT_FALSE(std::filesystem::exists(folder() / Autostart::fileName));
    EXPECT_EQ(*item.status(), LoginItemController::Status::notRegistered);
    item.setEnabled(true);
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(*item.lastError(), std::nullopt);
    // The desktop reads the program back whole, space and all.
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> keys(g_key_file_new(), g_key_file_free);
    ASSERT_TRUE(g_key_file_load_from_file(keys.get(), (folder() / Autostart::fileName).c_str(), G_KEY_FILE_NONE,
                                          nullptr));
    // Reading Exec back takes two steps, as two layers of escaping lie over the path. The key file
    // call undoes its own escapes, then the shell parser undoes the quotes. Without quotes the
    // path would split at the space and argv[0] would be /opt/My.
    std::unique_ptr<char, decltype(&g_free)> exec(
        g_key_file_get_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr), g_free);
    ASSERT_TRUE(exec);
    gchar** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(exec.get(), nullptr, &argv, nullptr));
    EXPECT_STREQ(argv[0], "/opt/My Apps/vellquin");
    // A null second entry shows that the path stayed one word and that no arguments follow it.
    EXPECT_EQ(argv[1], nullptr);
    g_strfreev(argv);
}

TEST_F(SettingsLoginItemTest, AFailedChangeKeepsItsErrorUntilOneSucceeds) {
    // The autostart folder's place is taken by a file, so nothing can be written there.
    std::filesystem::create_directories(home / ".config");
    // A plain file can't hold entries or be replaced by creating a directory, so registering has
    // to fail whatever rights the user running the test has.
    std::ofstream(folder()) << "not a folder";
    std::vector<std::string> lines;
    // The sink writes into a local vector by reference. It has to be taken out again before that
    // vector goes away, and before an assertion that could leave the test early.
    Log::setSink([&](const Log::Line& line) { lines.push_back(line.message); });
    LoginItemController item(Autostart(folder(), "/usr/bin/vellquin"));
    item.registerItem();
    Log::setSink(nullptr);
    // The message is read through two dereferences below, the observed value and then the optional
    // inside it, so it must be present before going on.
    ASSERT_TRUE(item.lastError()->has_value());
    EXPECT_FALSE(item.isEnabled());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "login item register failed: " + **item.lastError());
    item.refresh();
    EXPECT_TRUE(item.lastError()->has_value()) << "a refresh leaves the error";
    // With the blocking file gone there is no autostart folder at all. Unregistering then has
    // nothing to delete, which counts as success and clears the kept error.
    std::filesystem::remove(folder());
    item.unregisterItem();
    EXPECT_FALSE(item.lastError()->has_value()) << "removing what is not there succeeds";
}

// Both controllers log into the same list, so their order matters: the one without a key comes
// first and must leave the first line.
TEST(SettingsUpdateController, StartsOnlyWithAKey) {
    std::vector<std::string> lines;
    Log::setSink([&](const Log::Line& line) { lines.push_back(line.message); });
    UpdateController none;
    none.start();
    EXPECT_FALSE(*none.isStarted());
    UpdateController keyed("a key");
    int told = 0;
    keyed.isStarted().changed().connect([&] { ++told; });
    keyed.start();
    // The second start is a no-op: told stays at 1 and no third line is logged.
    keyed.start();
    // The sink is removed before the checks, so nothing logged later can reach the local vector.
    Log::setSink(nullptr);
    EXPECT_TRUE(*keyed.isStarted());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"updater not started: UpdatePublicKey is empty", "updater started; feed=-"}));
    EXPECT_EQ(UpdateController::currentVersion(), VELLQUIN_VERSION);
}

} // namespace
