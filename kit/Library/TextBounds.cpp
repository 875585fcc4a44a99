/*
 * Counts text in code points, compares it with a bound, and turns an excess into a sentence or a
 * decoding failure. check decides; the JSON checks look up a string in the reader's object and
 * pass it to check with its path. They return quietly when a member is missing or of another type.
 */
#include "Library/TextBounds.hpp"

#include <algorithm>

namespace vellquin::TextBounds {

std::size_t characters(std::string_view text) {
    // "é" is the bytes C3 A9; A9 masked with C0 gives 80, so only C3 counts and the result is 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

std::string refusal(std::string_view field, std::size_t characters, std::size_t bound) {
    std::string text(field);
    text += " is " + std::to_string(characters) + " characters long; at most " + std::to_string(bound) +
            " are allowed.";
    return text;
}

std::optional<std::string> check(std::string_view field, std::string_view text, std::size_t bound) {
    // No text of bound bytes or fewer can hold more characters.
    if (text.size() <= bound) return std::nullopt;
    // Bytes over the bound prove nothing yet: 300 two-byte letters are 600 bytes, but pass a bound
    // of 500.
    const std::size_t count = characters(text);
    if (count <= bound) return std::nullopt;
    return refusal(field, count, bound);
}

void checkMember(const JSONReader& reader, std::string_view key, std::size_t bound) {
    if (!reader.isObject()) return;
    const auto found = reader.json().find(key);
    if (found == reader.json().end() || !found->is_string()) return;
    const std::string& text = found->get_ref<const std::string&>();
    if (text.size() <= bound) return;
    CodingPath path = reader.path();
    path.emplace_back(std::string(key));
    if (auto refused = check(codingPathText(path), text, bound)) reader.failAt(key, std::move(*refused));
}

void checkEach(const JSONReader& reader, std::string_view key, std::string_view member, std::size_t bound) {
    if (!reader.isObject()) return;
    const auto found = reader.json().find(key);
    if (found == reader.json().end() || !found->is_array()) return;
    // Elements that are not objects pass, since checkMember returns at once for them.
    reader.member(key).forEachElement([&](const JSONReader& element) { checkMember(element, member, bound); });
}

void checkIcon(const JSONReader& reader, std::string_view key) {
    if (!reader.isObject()) return;
    const auto found = reader.json().find(key);
    if (found == reader.json().end() || !found->is_object()) return;
    const JSONReader icon = reader.member(key);
    const auto kind = found->find("kind");
    // A kind that is missing, not a string or anything but exactly "image" gets the tighter bound.
    const bool picture = kind != found->end() && kind->is_string() && kind->get_ref<const std::string&>() == "image";
    checkMember(icon, "value", picture ? address : iconText);
}

} // namespace vellquin::TextBounds
