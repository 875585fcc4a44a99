#pragma once
// The two JSON writers of the system.
//
//   pretty(): files, documents and tool answers. Indented, the keys of every
//             object in ascending byte order, "/" written as "\/".
//   line():   JSON-RPC envelopes. One line, keys sorted, "/" bare, invalid
//             UTF-8 replaced by U+FFFD.
//
// Numbers: integers as integers; doubles in their shortest form that reads
// back to the same value. A number that is not finite is refused with an
// EncodingError (left to itself the JSON library would write null, and the
// file would no longer read).

#include "Support/DecodingError.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace vellquin::JSONWriter {

std::string pretty(const nlohmann::json& value);
std::string line(const nlohmann::json& value);
// A text as line() writes it as a JSON string, made from the text alone.
std::string lineString(std::string_view text);

// Appends the value as pretty() writes it when it stands `depth` levels
// deep in a larger document (its inner lines indented from there), so a
// long answer can be written piece by piece rather than as one tree.
void appendPretty(std::string& out, const nlohmann::json& value, int depth);

// An object as pretty() writes it, written a member at a time by code that
// walks its own model, so a long answer never stands as one tree. The
// caller gives members in ascending byte order of their keys, the order
// pretty() sorts them in. `depth` is where the object stands.
class PrettyObject {
public:
    PrettyObject(std::string& out, int depth = 0) : out_(out), depth_(depth) {}

    // Starts a member; its value is written next, standing one level deeper.
    void key(std::string_view key);

    void field(std::string_view name, const nlohmann::json& value);
    void string(std::string_view name, std::string_view text);
    void boolean(std::string_view name, bool value);
    void number(std::string_view name, double value);

    // element(i) appends the i-th element, which stands two levels deeper.
    template <class Element>
    void list(std::string_view name, std::size_t count, const Element& element) {
        key(name);
        if (count == 0) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) out_ += ',';
            const std::size_t before = out_.size();
            indent(depth_ + 2);
            element(i);
            // Room for the rest at a little over the first one's size, so a
            // long answer is not copied each time it outgrows its buffer.
            if (i == 0 && count > 1) out_.reserve(out_.size() + (out_.size() - before) * (count - 1) * 5 / 4);
        }
        indent(depth_ + 1);
        out_ += ']';
    }

    void close();

private:
    void indent(int depth);

    std::string& out_;
    int depth_;
    bool empty_ = true;
};

} // namespace vellquin::JSONWriter
