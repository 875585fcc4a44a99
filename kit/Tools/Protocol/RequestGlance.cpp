/*
 * Walks a request line once from left to right and notes where a few values stand, without
 * building a tree. glance() follows the top-level object and hands params to walkParams(), both
 * moving one shared Walk whose position only goes forward. A failed step over a string or value
 * may leave that position in the middle of it, so the callers then give up the whole line instead
 * of trying another reading.
 */
#include "Tools/Protocol/RequestGlance.hpp"

#include <cstring>

namespace vellquin::RequestGlance {

namespace {

// A cursor over the text. The public steps skip white space first; the private string, container
// and scalar skips start right where the cursor stands.
class Walk {
public:
    explicit Walk(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipSpace();
        return at_ == text_.size();
    }
    bool take(char c) {
        skipSpace();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    char peek() {
        skipSpace();
        return at_ < text_.size() ? text_[at_] : '\0';
    }
    // A string with no escapes, without its quotes; none otherwise.
    std::optional<std::string_view> plainString() {
        skipSpace();
        const std::size_t start = at_;
        if (!skipString()) return std::nullopt;
        // at_ is past the closing quote, so both quotes come off the length: for "id" at 0, at_ is
        // 4 and the view is 2 long, starting at 1.
        std::string_view inner = text_.substr(start + 1, at_ - start - 2);
        if (inner.find('\\') != std::string_view::npos) return std::nullopt;
        return inner;
    }
    // Steps over one value; the span it took, or none when it is malformed
    // as far as a walk can tell.
    std::optional<std::string_view> skipValue() {
        skipSpace();
        const std::size_t start = at_;
        if (at_ >= text_.size()) return std::nullopt;
        const char c = text_[at_];
        bool ok;
        if (c == '"') {
            ok = skipString();
        } else if (c == '{' || c == '[') {
            ok = skipContainer();
        } else {
            ok = skipScalar();
        }
        if (!ok) return std::nullopt;
        return text_.substr(start, at_ - start);
    }

private:
    void skipSpace() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    // From an opening quote to just past its closing one.
    bool skipString() {
        if (at_ >= text_.size() || text_[at_] != '"') return false;
        ++at_;
        // In "a\"b" the first quote found has one backslash before it, so the search goes on to
        // the last one; in "a\\" the two backslashes pair up and the quote closes the string.
        for (;;) {
            const void* found = std::memchr(text_.data() + at_, '"', text_.size() - at_);
            if (!found) return false;
            const std::size_t quote = static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
            // Escaped when an odd run of backslashes stands before it.
            std::size_t slashes = 0;
            while (quote - slashes > at_ && text_[quote - slashes - 1] == '\\') ++slashes;
            at_ = quote + 1;
            if (slashes % 2 == 0) return true;
        }
    }
    // Brackets counted, strings stepped over; whether they pair up is
    // the parser's to say.
    bool skipContainer() {
        std::size_t depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                // skipString() leaves at_ past the string, so a bracket inside it, as in
                // {"a":"}"}, is not counted.
                if (!skipString()) return false;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                // Either closing bracket lowers the depth, so [1} passes here.
                if (depth == 0) return false;
                if (--depth == 0) {
                    ++at_;
                    return true;
                }
            }
            ++at_;
        }
        return false;
    }
    bool skipScalar() {
        const std::size_t start = at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            // The character that ends the scalar is left for the caller, such as the comma after
            // 12. The word itself is not checked, so tru passes; an empty one fails at the return.
            if (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r') break;
            if (c == '"' || c == '{' || c == '[' || c == ':') return false;
            ++at_;
        }
        return at_ > start;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// params: its plain string "name" and where its "arguments" are.
bool walkParams(Walk& walk, Glance& glance) {
    // A params value of another kind, such as an array, is stepped over, leaving tool and
    // arguments empty.
    if (walk.peek() != '{') return walk.skipValue().has_value();
    walk.take('{');
    if (walk.take('}')) return true;
    do {
        std::optional<std::string_view> key = walk.plainString();
        if (!key || !walk.take(':')) return false;
        if (*key == "name") {
            glance.tool.reset();
            if (walk.peek() != '"') {
                if (!walk.skipValue()) return false;
                // Jumps to the loop's condition, which takes the comma before the next key.
                continue;
            }
            std::optional<std::string_view> name = walk.plainString();
            // A name with an escape ends the whole look, since a view into the line cannot show
            // the unescaped text.
            if (!name) return false;
            glance.tool = *name;
        } else if (*key == "arguments") {
            glance.arguments = walk.skipValue();
            if (!glance.arguments) return false;
        } else if (!walk.skipValue()) {
            return false;
        }
    } while (walk.take(','));
    return walk.take('}');
}

} // namespace

std::optional<Glance> glance(std::string_view line) {
    Walk walk(line);
    Glance glance;
    if (!walk.take('{')) return std::nullopt;
    if (!walk.take('}')) {
        do {
            if (walk.peek() != '"') return std::nullopt;
            std::optional<std::string_view> key = walk.plainString();
            if (!key || !walk.take(':')) return std::nullopt;
            if (*key == "id") {
                glance.id = walk.skipValue();
                if (!glance.id) return std::nullopt;
            } else if (*key == "method") {
                // A key given twice counts as its last, as the parser takes it.
                glance.method.reset();
                if (walk.peek() == '"') {
                    glance.method = walk.plainString();
                    if (!glance.method) return std::nullopt;
                } else if (!walk.skipValue()) {
                    return std::nullopt;
                }
            } else if (*key == "params") {
                // Cleared first, so a second params without a name does not keep the first one's.
                glance.tool.reset();
                glance.arguments.reset();
                if (!walkParams(walk, glance)) return std::nullopt;
            } else if (!walk.skipValue()) {
                return std::nullopt;
            }
        } while (walk.take(','));
        if (!walk.take('}')) return std::nullopt;
    }
    if (!walk.atEnd()) return std::nullopt;
    return glance;
}

} // namespace vellquin::RequestGlance
