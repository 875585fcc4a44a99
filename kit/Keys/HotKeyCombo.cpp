/*
 * Reads a hot key from stored JSON, checks it, and turns it into JSON, X modifier masks or
 * readable text. Stored bytes go through fromData to the parser and then to fromJSON, which checks
 * the ranges before narrowing the numbers. For text, display joins the modifiers from symbols with
 * the key from name, which in turn asks KeyCodes. Nothing is kept between calls.
 */
#include "Keys/HotKeyCombo.hpp"

#include "Keys/KeyCodes.hpp"

#include <limits>
#include <string_view>

namespace vellquin {

HotKeyCombo HotKeyCombo::fromJSON(const JSONReader& reader) {
    std::int64_t keyCode = reader.get<std::int64_t>("keyCode");
    // Checked while the number is still 64 bits wide: cast straight to 16 bits, 65536 would wrap
    // to 0, which is a real key.
    if (keyCode < 0 || keyCode > std::numeric_limits<std::uint16_t>::max()) {
        reader.failAt("keyCode", "Number " + std::to_string(keyCode) + " is not representable in UInt16");
    }
    std::int64_t modifiers = reader.get<std::int64_t>("modifiers");
    // A cast of -1 would give an unsigned value with every bit set, so all four modifiers would
    // seem chosen.
    if (modifiers < 0) {
        reader.failAt("modifiers", "Number " + std::to_string(modifiers) + " is not representable in UInt");
    }
    return HotKeyCombo{static_cast<std::uint16_t>(keyCode), static_cast<std::uint64_t>(modifiers)};
}

std::optional<HotKeyCombo> HotKeyCombo::fromData(std::span<const std::uint8_t> bytes) {
    try {
        Json json = JSONReader::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return JSONReader(json).as<HotKeyCombo>();
    } catch (const DecodingError&) {
        // Only decoding errors become none; other exceptions pass on to the caller.
        return std::nullopt;
    }
}

Json HotKeyCombo::toJSON() const {
    return Json{{"keyCode", keyCode}, {"modifiers", modifiers}};
}

unsigned HotKeyCombo::x11Modifiers() const { return X11Modifiers::fromFlags(modifiers); }

std::string HotKeyCombo::symbols(std::uint64_t modifiers) {
    std::string text;
    auto add = [&](std::uint64_t flag, std::string_view name) {
        // The order of the add calls below is the order shown, whatever the bits' values: 0x140000
        // gives "Ctrl+Super".
        if (!(modifiers & flag)) return;
        if (!text.empty()) text += '+';
        text += name;
    };
    add(ModifierFlags::control, "Ctrl");
    add(ModifierFlags::option, "Alt");
    add(ModifierFlags::shift, "Shift");
    add(ModifierFlags::command, "Super");
    return text;
}

std::string HotKeyCombo::display() const {
    std::string text = symbols(modifiers);
    if (!text.empty()) text += '+';
    text += name(keyCode);
    return text;
}

std::string HotKeyCombo::name(std::uint16_t keyCode) {
    // Named before the keysym lookup: Return, Tab and Escape have keysyms the second switch
    // doesn't list, and Space fails the printable test, so without these cases they would show as
    // "key 36" and the like.
    switch (keyCode) {
    case 36: return "Return";
    case 48: return "Tab";
    case 49: return "Space";
    case 50: return "`";
    case 53: return "Escape";
    default: break;
    }
    if (auto n = KeyCodes::functionNumber(keyCode)) return std::string("F").append(std::to_string(*n));
    const std::optional<std::uint32_t> sym = KeyCodes::keysym(keyCode);
    if (!sym) return std::string("key ").append(std::to_string(keyCode));
    // Printable ASCII without the space. Letters are stored in lower case and shown in upper case:
    // code 5 gives 'g', shown as "G".
    if (*sym > 0x20 && *sym < 0x7f) {
        char c = static_cast<char>(*sym);
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return std::string(1, c);
    }
    // The keypad digits have consecutive keysyms, so the offset is the digit: code 87 gives
    // 0xffb5, shown as "KP 5".
    if (*sym >= 0xffb0 && *sym <= 0xffb9) return std::string("KP ").append(std::to_string(*sym - 0xffb0));
    switch (*sym) {
    case 0xff08: return "Backspace";
    case 0xffae: return "KP .";
    case 0xffaa: return "KP *";
    case 0xffab: return "KP +";
    case 0xffaf: return "KP /";
    case 0xff8d: return "KP Enter";
    case 0xffad: return "KP -";
    case 0xffbd: return "KP =";
    case 0xff63: return "Insert";
    case 0xff50: return "Home";
    case 0xff55: return "Page Up";
    case 0xffff: return "Delete";
    case 0xff57: return "End";
    case 0xff56: return "Page Down";
    case 0xff51: return "Left";
    case 0xff53: return "Right";
    case 0xff54: return "Down";
    case 0xff52: return "Up";
    // A key added to the table in KeyCodes.cpp without a name here shows its stored number.
    default: return std::string("key ").append(std::to_string(keyCode));
    }
}

} // namespace vellquin
