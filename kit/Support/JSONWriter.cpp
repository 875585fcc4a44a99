#include "Support/JSONWriter.hpp"

#include "Support/Unicode.hpp"

#include <charconv>
#include <cmath>

namespace vellquin::JSONWriter {

namespace {

struct Style {
    bool pretty;
    bool escapeSlash;
};

// Whether the byte is written as it is.
bool isPlainStringByte(unsigned char c, const Style& style) {
    return c >= 0x20 && c != '"' && c != '\\' && !(c == '/' && style.escapeSlash);
}

void writeString(std::string& out, const std::string& raw, const Style& style) {
    // nlohmann refuses invalid UTF-8 when parsing but not when built in code;
    // paths and page texts can carry any bytes.
    std::string mended;
    const bool valid = UTF8::isValid(raw);
    if (!valid) mended = UTF8::makeValid(raw);
    const std::string& text = valid ? raw : mended;
    // A long text (a tool's answer inside its envelope) grows by its escapes
    // only: room for them at once rather than copy after copy.
    if (text.size() > 4096) out.reserve(out.size() + text.size() + text.size() / 4 + 2);
    out += '"';
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Runs of plain bytes go in whole.
        std::size_t run = i;
        while (run < size && isPlainStringByte(static_cast<unsigned char>(data[run]), style)) ++run;
        out.append(data + i, run - i);
        if (run == size) break;
        const auto c = static_cast<unsigned char>(data[run]);
        i = run + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        }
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

} // namespace vellquin::JSONWriter
