/*
 * Translates stored key codes to X keysyms and back by scanning one fixed table, and carries
 * modifiers between the stored flags and the X masks one bit at a time. Function keys have a
 * second list that gives their numbers, and it has to agree with the table. All functions are pure
 * lookups on constants.
 */
#include "Keys/KeyCodes.hpp"

#include "Keys/HotKeyCombo.hpp"

#include <array>
#include <utility>

namespace vellquin {

namespace {

// Stored key code → keysym of the US layout at that position.
constexpr std::pair<std::uint16_t, std::uint32_t> table[] = {
    {0, 'a'}, {1, 's'}, {2, 'd'}, {3, 'f'}, {4, 'h'}, {5, 'g'}, {6, 'z'}, {7, 'x'}, {8, 'c'}, {9, 'v'},
    {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'}, {17, 't'},
    {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'}, {23, '5'}, {24, '='}, {25, '9'}, {26, '7'},
    {27, '-'}, {28, '8'}, {29, '0'}, {30, ']'}, {31, 'o'}, {32, 'u'}, {33, '['}, {34, 'i'}, {35, 'p'},
    {36, 0xff0d /* Return */}, {37, 'l'}, {38, 'j'}, {39, '\''}, {40, 'k'}, {41, ';'}, {42, '\\'},
    {43, ','}, {44, '/'}, {45, 'n'}, {46, 'm'}, {47, '.'}, {48, 0xff09 /* Tab */}, {49, ' '},
    {50, '`'}, {51, 0xff08 /* BackSpace */}, {53, 0xff1b /* Escape */},
    {65, 0xffae /* KP_Decimal */}, {67, 0xffaa /* KP_Multiply */}, {69, 0xffab /* KP_Add */},
    {75, 0xffaf /* KP_Divide */}, {76, 0xff8d /* KP_Enter */}, {78, 0xffad /* KP_Subtract */},
    {81, 0xffbd /* KP_Equal */}, {82, 0xffb0}, {83, 0xffb1}, {84, 0xffb2}, {85, 0xffb3}, {86, 0xffb4},
    {87, 0xffb5}, {88, 0xffb6}, {89, 0xffb7}, {91, 0xffb8}, {92, 0xffb9},
    // F1 to F20: 0xffbe onwards.
    {122, 0xffbe}, {120, 0xffbf}, {99, 0xffc0}, {118, 0xffc1}, {96, 0xffc2}, {97, 0xffc3}, {98, 0xffc4},
    {100, 0xffc5}, {101, 0xffc6}, {109, 0xffc7}, {103, 0xffc8}, {111, 0xffc9}, {105, 0xffca},
    {107, 0xffcb}, {113, 0xffcc}, {106, 0xffcd}, {64, 0xffce}, {79, 0xffcf}, {80, 0xffd0}, {90, 0xffd1},
    {114, 0xff63 /* Insert, where the Help key sits */}, {115, 0xff50 /* Home */}, {116, 0xff55 /* Prior */},
    {117, 0xffff /* Delete */}, {119, 0xff57 /* End */}, {121, 0xff56 /* Next */},
    {123, 0xff51 /* Left */}, {124, 0xff53 /* Right */}, {125, 0xff54 /* Down */}, {126, 0xff52 /* Up */},
};

// The position gives the number, so the order matters and must follow the table's keysyms: code 96
// at index 4 is F5, and the table gives it 0xffbe + 4 = 0xffc2.
constexpr std::array<std::uint16_t, 20> functionKeys{122, 120, 99,  118, 96,  97, 98, 100, 101, 109,
                                                     103, 111, 105, 107, 113, 106, 64, 79,  80,  90};

} // namespace

// Absence is an empty optional because 0 can't signal it for codes: 0 is a key itself. Codes 10
// and 52, for example, have no row.
std::optional<std::uint32_t> KeyCodes::keysym(std::uint16_t keyCode) {
    for (const auto& [code, sym] : table) {
        if (code == keyCode) return sym;
    }
    return std::nullopt;
}

std::optional<std::uint16_t> KeyCodes::keyCode(std::uint32_t keysym) {
    // The table holds letters in lower case only, so 'G' (0x47) becomes 'g' (0x67) and finds code
    // 5. Other shifted symbols aren't folded: '!' finds nothing.
    if (keysym >= 'A' && keysym <= 'Z') keysym += 'a' - 'A';
    for (const auto& [code, sym] : table) {
        // Each keysym stands in one row only, so this undoes keysym exactly; a second row with the
        // same keysym would never be reached here.
        if (sym == keysym) return code;
    }
    return std::nullopt;
}

std::optional<int> KeyCodes::functionNumber(std::uint16_t keyCode) {
    for (std::size_t i = 0; i < functionKeys.size(); ++i) {
        if (functionKeys[i] == keyCode) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

unsigned X11Modifiers::fromFlags(std::uint64_t flags) {
    unsigned mask = 0;
    // The bare names are this namespace's X masks, while the stored flags need their ModifierFlags
    // prefix. Ctrl with Super goes from 0x140000 to 0x44.
    if (flags & ModifierFlags::shift) mask |= shift;
    if (flags & ModifierFlags::control) mask |= control;
    if (flags & ModifierFlags::option) mask |= alt;
    if (flags & ModifierFlags::command) mask |= super;
    return mask;
}

// Bits not tested here fall away: state 0x54, which is Ctrl, Super and Num Lock, gives 0x140000.
std::uint64_t X11Modifiers::toFlags(unsigned state) {
    std::uint64_t flags = 0;
    if (state & shift) flags |= ModifierFlags::shift;
    if (state & control) flags |= ModifierFlags::control;
    if (state & alt) flags |= ModifierFlags::option;
    if (state & super) flags |= ModifierFlags::command;
    return flags;
}

} // namespace vellquin
