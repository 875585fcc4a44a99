#include "Support/JSONWriter.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vellquin::JSONWriter {

namespace {

struct Style {
    bool pretty;
    bool escapeSlash;
};

// What each byte is written as inside a string: itself, a two-character
// escape, or \u00XX for the other control bytes.
struct Escapes {
    unsigned char length[256] = {};
    char text[256][6] = {};

    constexpr explicit Escapes(bool escapeSlash) {
        constexpr char hex[] = "0123456789abcdef";
        for (int c = 0; c < 256; ++c) {
            length[c] = 1;
            text[c][0] = static_cast<char>(c);
        }
        for (int c = 0; c < 0x20; ++c) {
            length[c] = 6;
            const char escaped[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            for (int k = 0; k < 6; ++k) text[c][k] = escaped[k];
        }
        const std::pair<char, char> shortForms[] = {{'"', '"'}, {'\\', '\\'}, {'\b', 'b'}, {'\f', 'f'},
                                                    {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}, {'/', '/'}};
        for (const auto& [c, e] : shortForms) {
            if (c == '/' && !escapeSlash) continue;
            const auto index = static_cast<unsigned char>(c);
            length[index] = 2;
            text[index][0] = '\\';
            text[index][1] = e;
        }
    }
};
constexpr Escapes escapingSlash(true);
constexpr Escapes bareSlash(false);

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;

// The high bit of each byte of the word that is zero; exact for the lowest
// such byte, which is all a scan needs.
constexpr std::uint64_t zeroBytes(std::uint64_t word) {
    return (word - ones) & ~word & highs;
}

// The high bit of each byte that is escaped, or that starts or continues a
// character of more than one byte and so must be checked.
std::uint64_t specialBytes(std::uint64_t word, bool escapeSlash) {
    std::uint64_t special = (word - ones * 0x20) & ~word & highs; // control bytes
    special |= zeroBytes(word ^ (ones * '"')) | zeroBytes(word ^ (ones * '\\'));
    if (escapeSlash) special |= zeroBytes(word ^ (ones * '/'));
    return special | (word & highs);
}

// Writes the text as a JSON string in one pass: runs of bytes that stand for
// themselves are copied whole (eight at a time while there are no others),
// escapes are written from the table, and a byte sequence that is not UTF-8
// becomes U+FFFD as UTF8::makeValid would make it. nlohmann refuses invalid
// UTF-8 when parsing but not when built in code; paths and page texts can
// carry any bytes.
void writeString(std::string& out, std::string_view text, const Style& style) {
    const Escapes& escapes = style.escapeSlash ? escapingSlash : bareSlash;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // Room for the text and a little more for its escapes, so a long text
    // (a tool's answer inside its envelope) grows its buffer at most once.
    out.reserve(out.size() + size + size / 8 + 2);
    out += '"';
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            const std::uint64_t special = specialBytes(word, style.escapeSlash);
            if (special == 0) {
                i += 8;
                continue;
            }
            i += static_cast<std::size_t>(std::countr_zero(special)) / 8;
        }
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            if (escapes.length[c] == 1) {
                ++i;
                continue;
            }
            out.append(text.data() + run, i - run);
            out.append(escapes.text[c], escapes.length[c]);
            run = ++i;
            continue;
        }
        // One character of up to four bytes, checked as UTF8::isValid does.
        int32_t offset = 0;
        const auto length = static_cast<int32_t>(std::min<std::size_t>(size - i, 4));
        UChar32 character;
        U8_NEXT(bytes + i, offset, length, character);
        if (character < 0) {
            out.append(text.data() + run, i - run);
            out += "\xEF\xBF\xBD";
            run = i + static_cast<std::size_t>(offset);
        }
        i += static_cast<std::size_t>(offset);
    }
    out.append(text.data() + run, size - run);
    out += '"';
}

void writeDouble(std::string& out, double v) {
    if (!std::isfinite(v)) throw EncodingError("Unable to encode " + std::to_string(v) + " directly in JSON.");
    // Negative zero would be written "-0", which reads back as the integer
    // 0: write the zero it reads back as.
    if (v == 0) v = 0;
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr);
}

// A line break and the indent of a depth, appended as one piece.
constexpr std::string_view indents = "\n                                                                ";

void newline(std::string& out, int depth) {
    const std::size_t width = static_cast<std::size_t>(depth) * 2;
    if (width < indents.size()) {
        out.append(indents.data(), width + 1);
        return;
    }
    out += '\n';
    out.append(width, ' ');
}

void write(std::string& out, const nlohmann::json& value, const Style& style, int depth) {
    using T = nlohmann::json::value_t;
    switch (value.type()) {
    case T::null: out += "null"; break;
    case T::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case T::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case T::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case T::number_float: writeDouble(out, value.get<double>()); break;
    case T::string: writeString(out, value.get_ref<const std::string&>(), style); break;
    case T::array: {
        if (value.empty()) {
            out += "[]";
            break;
        }
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            if (style.pretty) newline(out, depth + 1);
            write(out, element, style, depth + 1);
        }
        if (style.pretty) newline(out, depth);
        out += ']';
        break;
    }
    case T::object: {
        if (value.empty()) {
            out += "{}";
            break;
        }
        // nlohmann's object is a std::map: its order is ascending byte order.
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) out += ',';
            first = false;
            if (style.pretty) newline(out, depth + 1);
            writeString(out, it.key(), style);
            out += style.pretty ? " : " : ":";
            write(out, it.value(), style, depth + 1);
        }
        if (style.pretty) newline(out, depth);
        out += '}';
        break;
    }
    case T::binary:
    case T::discarded: throw EncodingError("Unable to encode a value that JSON has no form for.");
    }
}

} // namespace

std::string pretty(const nlohmann::json& value) {
    std::string out;
    write(out, value, Style{true, true}, 0);
    return out;
}

void appendPretty(std::string& out, const nlohmann::json& value, int depth) {
    write(out, value, Style{true, true}, depth);
}

std::string line(const nlohmann::json& value) {
    std::string out;
    write(out, value, Style{false, false}, 0);
    return out;
}

std::string lineString(std::string_view text) {
    std::string out;
    writeString(out, text, Style{false, false});
    return out;
}

void PrettyObject::indent(int depth) {
    newline(out_, depth);
}

void PrettyObject::key(std::string_view key) {
    const char separator = empty_ ? '{' : ',';
    empty_ = false;
    // The callers' keys are short names that need no escape: the separator,
    // the line's indent, the quoted key and " : " go in as one piece.
    const std::size_t width = static_cast<std::size_t>(depth_ + 1) * 2;
    const bool plain = std::all_of(key.begin(), key.end(), [](char c) {
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '/';
    });
    char piece[2 + 2 * 32 + 64 + 5];
    if (plain && width <= 2 * 32 && key.size() <= 64) {
        char* to = piece;
        *to++ = separator;
        *to++ = '\n';
        std::memset(to, ' ', width);
        to += width;
        *to++ = '"';
        std::memcpy(to, key.data(), key.size());
        to += key.size();
        std::memcpy(to, "\" : ", 4);
        to += 4;
        out_.append(piece, static_cast<std::size_t>(to - piece));
        return;
    }
    out_ += separator;
    indent(depth_ + 1);
    writeString(out_, key, Style{true, true});
    out_ += " : ";
}

void PrettyObject::field(std::string_view name, const nlohmann::json& value) {
    key(name);
    appendPretty(out_, value, depth_ + 1);
}

void PrettyObject::string(std::string_view name, std::string_view text) {
    key(name);
    writeString(out_, text, Style{true, true});
}

void PrettyObject::boolean(std::string_view name, bool value) {
    key(name);
    out_ += value ? "true" : "false";
}

void PrettyObject::number(std::string_view name, double value) {
    key(name);
    writeDouble(out_, value);
}

void PrettyObject::close() {
    if (empty_) {
        out_ += "{}";
        return;
    }
    indent(depth_);
    out_ += '}';
}

} // namespace vellquin::JSONWriter
