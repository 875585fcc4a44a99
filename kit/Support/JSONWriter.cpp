#include "Support/JSONWriter.hpp"

#include "Support/Unicode.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace vellquin::JSONWriter {

namespace {

struct Style {
    bool pretty;
    bool escapeSlash;
};

// What each byte is written as inside a string: itself, a two-character
// escape, or \u00XX for the other control bytes. Each text is padded to
// eight bytes so a byte's form can be stored whole and the end moved by its
// length, with no branch per byte.
struct Escapes {
    unsigned char length[256] = {};
    char text[256][8] = {};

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

void writeString(std::string& out, std::string_view raw, const Style& style) {
    // nlohmann refuses invalid UTF-8 when parsing but not when built in code;
    // paths and page texts can carry any bytes.
    std::string mended;
    const bool valid = UTF8::isValid(raw);
    if (!valid) mended = UTF8::makeValid(raw);
    const std::string_view text = valid ? raw : std::string_view(mended);
    const Escapes& escapes = style.escapeSlash ? escapingSlash : bareSlash;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // The written length first, so a long text (a tool's answer inside its
    // envelope) is written once into room made for it.
    std::size_t length = 2;
    for (std::size_t i = 0; i < text.size(); ++i) length += escapes.length[bytes[i]];
    const std::size_t start = out.size();
    // Seven bytes more for the last byte's padded store.
    out.resize(start + length + 7);
    char* to = out.data() + start;
    *to++ = '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::memcpy(to, escapes.text[bytes[i]], 8);
        to += escapes.length[bytes[i]];
    }
    *to = '"';
    out.resize(start + length);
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

void newline(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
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

void PrettyObject::indent(int depth) {
    newline(out_, depth);
}

void PrettyObject::key(std::string_view key) {
    out_ += empty_ ? '{' : ',';
    empty_ = false;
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
