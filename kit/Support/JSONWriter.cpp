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

// Writes text[from, until) as it stands inside a JSON string at `to`, in
// one pass: runs of bytes that stand for themselves are copied eight at a
// time, escapes come from the table, and a byte sequence that is not UTF-8
// becomes U+FFFD as UTF8::makeValid would make it (nlohmann refuses invalid
// UTF-8 when parsing but not when built in code; paths and page texts can
// carry any bytes). A character that starts before `until` is written
// whole. `to` needs room for roomFor(until - from) bytes; gives the index
// after the last byte read.
constexpr std::size_t roomFor(std::size_t bytes) {
    return bytes * 6 + 12;
}

std::size_t escapeRange(char*& to, std::string_view text, std::size_t from, std::size_t until, bool escapeSlash) {
    const Escapes& escapes = escapeSlash ? escapingSlash : bareSlash;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = from;
    while (i < until) {
        if (i + 8 <= until) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            const std::uint64_t special = specialBytes(word, escapeSlash);
            // All eight are stored; the end moves past the plain ones.
            std::memcpy(to, bytes + i, 8);
            if (special == 0) {
                to += 8;
                i += 8;
                continue;
            }
            const std::size_t plain = static_cast<std::size_t>(std::countr_zero(special)) / 8;
            to += plain;
            i += plain;
        }
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            std::memcpy(to, escapes.text[c], sizeof escapes.text[c]);
            to += escapes.length[c];
            ++i;
            continue;
        }
        // One character of up to four bytes, checked as UTF8::isValid does.
        int32_t offset = 0;
        const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size() - i, 4));
        UChar32 character;
        U8_NEXT(bytes + i, offset, length, character);
        if (character < 0) {
            std::memcpy(to, "\xEF\xBF\xBD", 3);
            to += 3;
        } else {
            std::memcpy(to, bytes + i, static_cast<std::size_t>(offset));
            to += offset;
        }
        i += static_cast<std::size_t>(offset);
    }
    return i;
}

// A short text as a whole JSON string at `to`, which has room for
// roomFor(text.size()) + 2 bytes; gives the end.
char* writeShortString(char* to, std::string_view text, bool escapeSlash) {
    *to++ = '"';
    escapeRange(to, text, 0, text.size(), escapeSlash);
    *to++ = '"';
    return to;
}

// Texts up to this long are written in one piece with what comes before
// them; longer ones a chunk at a time.
constexpr std::size_t shortText = 512;

// Not inlined, so its buffer never stands in every frame of a deep
// document's recursive writing.
[[gnu::noinline]] void writeString(std::string& out, std::string_view text, const Style& style) {
    const std::size_t size = text.size();
    char buffer[roomFor(shortText) + 2];
    if (size <= shortText) {
        out.append(buffer, static_cast<std::size_t>(writeShortString(buffer, text, style.escapeSlash) - buffer));
        return;
    }
    // Room for the text and a little more for its escapes, so a long text
    // (a tool's answer inside its envelope) grows its buffer at most once.
    out.reserve(out.size() + size + size / 8 + 2);
    out += '"';
    for (std::size_t i = 0; i < size;) {
        char* to = buffer;
        i = escapeRange(to, text, i, std::min(size, i + shortText), style.escapeSlash);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
    }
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

namespace {

constexpr std::size_t keyRoom = 2 + 2 * 32 + 1 + 64 + 4;

// The separator, the line's indent, the quoted key and " : " at `to`, which
// has keyRoom bytes; nullptr when the key needs escapes or is long, or the
// line deep. The callers' keys are short names that need none.
char* writeKey(char* to, char separator, int depth, std::string_view key) {
    const std::size_t width = static_cast<std::size_t>(depth) * 2;
    const bool plain = std::all_of(key.begin(), key.end(), [](char c) {
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '/';
    });
    if (!plain || width > 2 * 32 || key.size() > 64) return nullptr;
    *to++ = separator;
    *to++ = '\n';
    std::memset(to, ' ', width);
    to += width;
    *to++ = '"';
    std::memcpy(to, key.data(), key.size());
    to += key.size();
    std::memcpy(to, "\" : ", 4);
    return to + 4;
}

} // namespace

void PrettyObject::key(std::string_view key) {
    const char separator = empty_ ? '{' : ',';
    empty_ = false;
    char piece[keyRoom];
    if (char* end = writeKey(piece, separator, depth_ + 1, key)) {
        out_.append(piece, static_cast<std::size_t>(end - piece));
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
    // A short value goes in with its key as one piece.
    if (text.size() <= shortText) {
        char piece[keyRoom + roomFor(shortText) + 2];
        if (char* end = writeKey(piece, empty_ ? '{' : ',', depth_ + 1, name)) {
            empty_ = false;
            end = writeShortString(end, text, true);
            out_.append(piece, static_cast<std::size_t>(end - piece));
            return;
        }
    }
    key(name);
    writeString(out_, text, Style{true, true});
}

void PrettyObject::boolean(std::string_view name, bool value) {
    char piece[keyRoom + 5];
    if (char* end = writeKey(piece, empty_ ? '{' : ',', depth_ + 1, name)) {
        empty_ = false;
        const std::string_view written = value ? "true" : "false";
        std::memcpy(end, written.data(), written.size());
        out_.append(piece, static_cast<std::size_t>(end + written.size() - piece));
        return;
    }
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
    const std::size_t width = static_cast<std::size_t>(depth_) * 2;
    if (width + 2 <= indents.size()) {
        char piece[indents.size() + 1];
        std::memcpy(piece, indents.data(), width + 1);
        piece[width + 1] = '}';
        out_.append(piece, width + 2);
        return;
    }
    indent(depth_);
    out_ += '}';
}

} // namespace vellquin::JSONWriter
