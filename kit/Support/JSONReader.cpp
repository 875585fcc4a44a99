/*
 * Turns JSON bytes into a document tree and reads typed values out of it, throwing DecodingError
 * with the path of the value that failed. Parsing sends the library's SAX events through a depth
 * counter into JSONTreeBuilder. A reader then holds only a pointer into the finished tree, so the
 * tree must outlive its readers. Typed reads check the stored type before they convert, and a
 * reader made from a parent works out its path by walking up the chain of parents when one is
 * asked for.
 */
#include "Support/JSONReader.hpp"

#include "Support/JSONTreeBuilder.hpp"

#include <cmath>
#include <limits>

namespace vellquin {

namespace {

// Gives the number as the library writes it, not as the document spelled it: 3.50 shows as 3.5 in
// a failure.
std::string numberText(const Json& value) {
    return value.dump();
}

// The document builder, stopped at the first array or object
// nested deeper than the limit, so that the depth costs no pass of its own.
class DepthLimitedBuilder {
public:
    DepthLimitedBuilder(Json& result, int maxDepth) : builder_(result), maxDepth_(maxDepth) {}

    // Tells a refusal for depth from a syntax error, since sax_parse answers false for both.
    bool tooDeep() const { return tooDeep_; }

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return builder_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return builder_.string(value); }
    bool binary(Json::binary_t& value) { return builder_.binary(value); }
    // The depth is counted first, so a refused container never reaches the tree.
    bool start_object(std::size_t size) { return deeper() && builder_.start_object(size); }
    bool key(Json::string_t& value) { return builder_.key(value); }
    bool end_object() {
        --depth_;
        return builder_.end_object();
    }
    bool start_array(std::size_t size) { return deeper() && builder_.start_array(size); }
    bool end_array() {
        --depth_;
        return builder_.end_array();
    }
    bool parse_error(std::size_t position, const std::string& token, const Json::exception& error) {
        return builder_.parse_error(position, token, error);
    }

private:
    // With a limit of 2, "[[1]]" passes and the third bracket of "[[[" gives false. That ends the
    // parse, so the count needs no undoing.
    bool deeper() {
        if (++depth_ <= maxDepth_) return true;
        tooDeep_ = true;
        return false;
    }

    JSONTreeBuilder builder_;
    int maxDepth_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

} // namespace

// Outside strings only; escapes inside strings are skipped.
bool JSONReader::nestsDeeperThan(std::string_view bytes, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // Going byte by byte is enough for UTF-8: the bytes of a longer character are all 0x80 or
    // above and never equal a quote, backslash or bracket.
    for (char c : bytes) {
        if (inString) {
            // The byte after a backslash is passed over unseen, so in "\\" the second backslash
            // escapes nothing and the quote after it closes the string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > maxDepth) return true;
            break;
        case ']':
        case '}': --depth; break;
        default: break;
        }
    }
    return false;
}

// One pass: the depth is watched while the document is built. A document
// that does not parse is told too deep when its brackets nest too deep
// anywhere, as a scan before parsing would find.
Json JSONReader::parse(std::string_view bytes, int maxDepth) {
    Json value;
    DepthLimitedBuilder builder(value, maxDepth);
    if (!Json::sax_parse(bytes.begin(), bytes.end(), &builder)) {
        // The scan runs only when parsing stopped for another reason. With a limit of 2, "[x[["
        // fails at x at depth 1, yet the scan counts 3 and reports the depth.
        if (builder.tooDeep() || nestsDeeperThan(bytes, maxDepth)) {
            throw DecodingError::dataCorrupted({}, "The given data was not valid JSON: nested too deeply.");
        }
        throw DecodingError::dataCorrupted({}, "The given data was not valid JSON.");
    }
    return value;
}

std::string JSONReader::typeName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "a dictionary";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    default: return "an unknown value";
    }
}

// The parent's path comes first and this reader's own step goes last: element 2 under "items"
// gives items, 2. Parents are reached by pointer, so they must still be alive here.
CodingPath JSONReader::path() const {
    if (!parent_) return path_;
    CodingPath path = parent_->path();
    if (isIndex_) {
        path.emplace_back(index_);
    } else {
        path.emplace_back(std::string(key_));
    }
    return path;
}

// Null is reported as a missing value, whatever type was expected; other values are reported as
// the wrong type.
void JSONReader::mismatch(const char* expected) const {
    if (value_->is_null()) throw DecodingError::valueNotFound(path(), expected);
    throw DecodingError::typeMismatch(path(), expected, typeName(*value_));
}

void JSONReader::missingKey(std::string_view key) const {
    throw DecodingError::keyNotFound(path(), std::string(key));
}

// Called before a lookup, because find on a value that is not an object answers end() and the
// failure would wrongly name a missing key.
void JSONReader::requireObject() const {
    if (!value_->is_object()) mismatch("Dictionary<String, Any>");
}

CodingPath JSONReader::childPath(std::string_view key) const {
    CodingPath path = this->path();
    path.emplace_back(std::string(key));
    return path;
}

bool JSONReader::contains(std::string_view key) const {
    return value_->is_object() && value_->find(key) != value_->end();
}

JSONReader JSONReader::member(std::string_view key) const {
    requireObject();
    auto it = value_->find(key);
    if (it == value_->end()) missingKey(key);
    // The result carries its whole path instead of a pointer to this reader or a view of key, so
    // it may outlive both, though not the document.
    return JSONReader(*it, childPath(key));
}

// Like member, gives readers that own their paths and can be kept. That costs one path copy per
// element, which forEachElement avoids.
std::vector<JSONReader> JSONReader::elements() const {
    if (!value_->is_array()) mismatch("Array<Any>");
    std::vector<JSONReader> out;
    out.reserve(value_->size());
    const CodingPath base = path();
    std::size_t index = 0;
    for (const Json& element : *value_) {
        CodingPath path = base;
        path.emplace_back(index++);
        out.emplace_back(element, std::move(path));
    }
    return out;
}

std::vector<std::string> JSONReader::keys() const {
    requireObject();
    std::vector<std::string> out;
    for (auto it = value_->begin(); it != value_->end(); ++it) out.push_back(it.key());
    return out;
}

std::string JSONReader::string() const {
    return stringValue();
}

const std::string& JSONReader::stringValue() const {
    if (!value_->is_string()) mismatch("String");
    // A reference into the document, valid only while that value stays in place and unchanged.
    return value_->get_ref<const std::string&>();
}

bool JSONReader::boolean() const {
    if (!value_->is_boolean()) mismatch("Bool");
    return value_->get<bool>();
}

std::int64_t JSONReader::integer() const {
    // nlohmann counts unsigned numbers as integers too: ask for unsigned first.
    if (value_->is_number_unsigned()) {
        auto v = value_->get<std::uint64_t>();
        // A larger value, such as 9223372036854775808, leaves this branch and reaches the throw at
        // the end.
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(v);
        }
    } else if (value_->is_number_integer()) {
        return value_->get<std::int64_t>();
    } else if (value_->is_number_float()) {
        // A float form of a whole number in range reads as that integer.
        double v = value_->get<double>();
        // The bounds are -2^63 and 2^63, both exact as doubles. The upper one is excluded because
        // the largest int64, 2^63 - 1, has no exact double, and casting 2^63 itself would be
        // undefined.
        if (std::isfinite(v) && std::trunc(v) == v && v >= -9223372036854775808.0 && v < 9223372036854775808.0) {
            return static_cast<std::int64_t>(v);
        }
        // 3.0 was returned as 3 above; 3.5 fails here as not whole, while 1e19 is whole but out of
        // range and falls to the last throw.
        if (std::isfinite(v) && std::trunc(v) != v) {
            const std::string text = numberText(*value_);
            throw DecodingError::notWhole(path(), text, "Parsed JSON number <" + text + "> does not fit in Int.");
        }
    } else {
        mismatch("Int");
    }
    throw DecodingError::dataCorrupted(path(), "Parsed JSON number <" + numberText(*value_) + "> does not fit in Int.");
}

int JSONReader::int32() const {
    // Takes over integer's rules, so 7.0 reads as 7, and 2147483648 passes there but fails the
    // narrower range below.
    std::int64_t v = integer();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        throw DecodingError::dataCorrupted(path(), "Parsed JSON number <" + numberText(*value_) + "> does not fit in Int32.");
    }
    return static_cast<int>(v);
}

double JSONReader::number() const {
    if (!value_->is_number()) mismatch("Double");
    // Integers are accepted too, but above 2^53 they may round: 9007199254740993 reads as
    // 9007199254740992.
    double v = value_->get<double>();
    if (!std::isfinite(v)) {
        throw DecodingError::dataCorrupted(path(), "Parsed JSON number <" + numberText(*value_) + "> does not fit in Double.");
    }
    return v;
}

void JSONReader::fail(std::string detail) const {
    throw DecodingError::dataCorrupted(path(), std::move(detail));
}

// The key is not looked up, so a failure can also name a member the object lacks.
void JSONReader::failAt(std::string_view key, std::string detail) const {
    throw DecodingError::dataCorrupted(childPath(key), std::move(detail));
}

Bytes JSONCoding<Bytes>::read(const JSONReader& r) {
    std::string text = r.string();
    auto bytes = Base64::decode(text);
    // fail always throws, so the dereference below is reached only with decoded bytes.
    if (!bytes) r.fail("Encountered Data is not valid Base64.");
    return *bytes;
}

} // namespace vellquin
