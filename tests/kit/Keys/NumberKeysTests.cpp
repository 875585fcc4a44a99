/*
 * Checks how key codes and modifier bits become text, X11 masks and numbered shortcuts. A
 * combination is shown with Linux key names and translated to an X mask, while KeyCodes maps
 * between key codes and X keysyms. NumberKeys starts from a preset or a custom modifier set, keeps
 * it only if usable, and derives from it the labels and masks for the numbers 1 to 18. The
 * modifiers held at a given moment are then matched against that set to pick the first or second
 * group of nine.
 */
#include "Keys/HotKeyCombo.hpp"
#include "Keys/KeyCodes.hpp"
#include "Keys/NumberKeys.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

namespace {

using namespace ModifierFlags;
// Two bits outside the four modifiers. Rows mix them in to show that labels, masks and tiers
// disregard them.
constexpr std::uint64_t capsLock = 0x10000;
constexpr std::uint64_t function = 0x800000;

TEST(HotKeyComboText, ShowsLinuxNamesInTheFixedOrder) {
    struct Row {
        const char* name;
        HotKeyCombo combo;
        const char* display;
    };
    // The order of the text comes from the display code, not from how the flags are combined:
    // command, shift, option and control with key code 0 read "Ctrl+Alt+Shift+Super+A". Key code 0
    // is the A key, so it cannot serve as a mark for "no key".
    const Row rows[] = {
        {"G with Ctrl and Super", {5, control | command}, "Ctrl+Super+G"},
        {"Return with Alt", {36, option}, "Alt+Return"},
        {"all four in order", {0, command | shift | option | control}, "Ctrl+Alt+Shift+Super+A"},
        {"other bits ignored", {5, control | command | capsLock | function}, "Ctrl+Super+G"},
        {"no modifier", {122, 0}, "F1"},
        {"a digit", {23, control}, "Ctrl+5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.combo.display(), row.display);
    }
}

TEST(HotKeyComboText, NamesKeys) {
    struct Row {
        std::uint16_t keyCode;
        const char* name;
    };
    // A code without a name falls back to "key" and its number, both for gaps among the named
    // codes, such as 10 and 52, and for 999, far above them.
    const Row rows[] = {
        {122, "F1"},   {90, "F20"},    {105, "F13"},  {49, "Space"}, {53, "Escape"}, {36, "Return"},
        {48, "Tab"},   {50, "`"},      {5, "G"},      {29, "0"},     {26, "7"},      {123, "Left"},
        {124, "Right"}, {42, "\\"},    {83, "KP 1"},  {10, "key 10"}, {52, "key 52"}, {999, "key 999"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keyCode);
        EXPECT_EQ(HotKeyCombo::name(row.keyCode), row.name);
    }
}

TEST(HotKeyComboText, ModifiersBecomeXMasks) {
    EXPECT_EQ((HotKeyCombo{5, control | command}.x11Modifiers()), X11Modifiers::control | X11Modifiers::super);
    EXPECT_EQ((HotKeyCombo{5, control | command | capsLock | function}.x11Modifiers()),
              X11Modifiers::control | X11Modifiers::super);
    EXPECT_EQ((HotKeyCombo{5, option | shift}.x11Modifiers()), X11Modifiers::alt | X11Modifiers::shift);
    // Lock keys and mouse buttons in an X state mean no modifier.
    EXPECT_EQ(X11Modifiers::toFlags(X11Modifiers::control | X11Modifiers::lock | X11Modifiers::numLock | 0x100),
              control);
}

TEST(KeyCodesTest, MapsTheKeysThisAppGrabs) {
    // The digit row in the order the numbered keys use, and the arrows.
    const std::uint16_t digits[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};
    // The codes do not rise with the digits: n = 5 reads digits[4], which is 23, and n = 6 reads
    // 22. The mapping therefore needs a table and cannot be worked out by adding to a first code.
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(KeyCodes::keysym(digits[n - 1]), static_cast<std::uint32_t>('0' + n));
    }
    EXPECT_EQ(KeyCodes::keysym(29), std::uint32_t{'0'});
    // These are the X keysyms for the Left and Right arrows.
    EXPECT_EQ(KeyCodes::keysym(123), 0xff51U);
    EXPECT_EQ(KeyCodes::keysym(124), 0xff53U);
    EXPECT_EQ(KeyCodes::keysym(0), std::uint32_t{'a'});
    EXPECT_EQ(KeyCodes::keysym(10), std::nullopt);
    // The way back accepts either case of a letter, although keysym gives the lower-case form.
    // 0xffbe below is the keysym of F1, and a keysym without a key gives no value.
    EXPECT_EQ(KeyCodes::keyCode('G'), 5);
    EXPECT_EQ(KeyCodes::keyCode('g'), 5);
    EXPECT_EQ(KeyCodes::keyCode(0xffbe), 122);
    EXPECT_EQ(KeyCodes::keyCode(0x1234), std::nullopt);
}

TEST(NumberKeysTest, ResolvesPresets) {
    // The second argument is the custom set and matters for the custom preset alone: off ignores a
    // usable set, and controlCommand works with a set of 0.
    EXPECT_EQ(NumberKeys::resolved(DigitKeys::off, control | option).flags, std::nullopt);
    EXPECT_EQ(NumberKeys::resolved(DigitKeys::controlCommand, 0).flags, control | command);
    EXPECT_EQ(NumberKeys::resolved(DigitKeys::custom, control | option).flags, control | option);
    // The custom set is kept unmasked when usable, and turns numbering off when not.
    EXPECT_EQ(NumberKeys::resolved(DigitKeys::custom, control | option | capsLock).flags,
              control | option | capsLock);
    EXPECT_EQ(NumberKeys::resolved(DigitKeys::custom, command).flags, std::nullopt);
}

TEST(NumberKeysTest, KnowsWhichSetsAreUsable) {
    struct Row {
        const char* name;
        std::uint64_t set;
        bool usable;
    };
    // Two modifiers are not enough by themselves: shift with command and shift with option are
    // refused, while control with option passes. Caps lock does not count towards the set, so
    // command with caps lock is still a single modifier.
    const Row rows[] = {
        {"control and option", control | option, true},
        {"shift and command", shift | command, false},
        {"command alone", command, false},
        {"shift and option", shift | option, false},
        {"shift, option and command", shift | option | command, true},
        {"all four", shift | control | option | command, true},
        {"one modifier with caps lock", command | capsLock, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NumberKeys::usable(row.set), row.usable);
    }
}

TEST(NumberKeysTest, ShowsNumbersForEachPreset) {
    struct Row {
        const char* name;
        NumberKeys keys;
        std::optional<std::string> one, ten, eighteen, extra;
    };
    // Numbers 10 to 18 reuse the digits 1 to 9 with one extra modifier: for controlCommand, 10 is
    // digit 1 with Alt added, and 18 is digit 9. The extra symbol is put in front of the first
    // label, so "Alt+Ctrl+Super+1" departs from the usual order on purpose of this test. In the
    // last row shift is still free, yet no extra is given and the numbers end at 9.
    const Row rows[] = {
        {"optionCommand", {option | command}, "Alt+Super+1", "Ctrl+Alt+Super+1", "Ctrl+Alt+Super+9", "Ctrl"},
        {"controlCommand", {control | command}, "Ctrl+Super+1", "Alt+Ctrl+Super+1", "Alt+Ctrl+Super+9", "Alt"},
        {"shiftControl", {shift | control}, "Ctrl+Shift+1", "Alt+Ctrl+Shift+1", "Alt+Ctrl+Shift+9", "Alt"},
        {"custom control and option", {control | option}, "Ctrl+Alt+1", "Shift+Ctrl+Alt+1", "Shift+Ctrl+Alt+9",
         "Shift"},
        {"off", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"no extra modifier left", {option | control | command}, "Ctrl+Alt+Super+1", std::nullopt, std::nullopt,
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.keys.display(1), row.one);
        EXPECT_EQ(row.keys.display(10), row.ten);
        EXPECT_EQ(row.keys.display(18), row.eighteen);
        EXPECT_EQ(row.keys.extraSymbol(), row.extra);
        // The second mask must exist exactly when number 10 has a label, so a shortcut is not
        // shown without a mask for it.
        EXPECT_EQ(row.keys.secondX11Modifiers().has_value(), row.ten.has_value());
    }
    const NumberKeys controlCommand{control | command};
    // 0 and 19 lie just outside the range, and 9 is the last number that needs no extra modifier.
    EXPECT_EQ(controlCommand.display(0), std::nullopt);
    EXPECT_EQ(controlCommand.display(19), std::nullopt);
    EXPECT_EQ(controlCommand.display(9), "Ctrl+Super+9");
    EXPECT_EQ(controlCommand.x11Modifiers(), X11Modifiers::control | X11Modifiers::super);
    EXPECT_EQ(controlCommand.secondX11Modifiers(), X11Modifiers::control | X11Modifiers::super | X11Modifiers::alt);
}

TEST(NumberKeysTest, HeldModifiersSelectATier) {
    const NumberKeys keys{control | command};
    // The held modifiers must match a tier exactly once other bits are dropped. Control and
    // command give 1, adding option gives 2, but adding shift fits neither, and control alone
    // falls short. A set without flags matches nothing.
    EXPECT_EQ(keys.tier(control | command), 1);
    EXPECT_EQ(keys.tier(control | option | command), 2);
    EXPECT_EQ(keys.tier(control | command | shift), std::nullopt);
    EXPECT_EQ(keys.tier(control | command | capsLock), 1);
    EXPECT_EQ(keys.tier(control), std::nullopt);
    EXPECT_EQ(NumberKeys{}.tier(control | command), std::nullopt);
    // With no extra modifier there is no second tier.
    EXPECT_EQ((NumberKeys{control | option | command}.tier(control | option | command | shift)), std::nullopt);
}

} // namespace
