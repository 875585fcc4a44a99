#include "Support/JSONReader.hpp"

#include <cmath>
#include <limits>

namespace vellquin {

namespace {

std::string numberText(const Json& value) {
    return value.dump();
}

} // namespace

// Outside strings only; escapes inside strings are skipped.
bool JSONReader::nestsDeeperThan(std::string_view bytes, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : bytes) {
        if (inString) {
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

Json JSONReader::parse(std::string_view bytes, int maxDepth) {
    if (nestsDeeperThan(bytes, maxDepth)) {
        throw DecodingError::dataCorrupted({}, "The given data was not valid JSON: nested too deeply.");
    }
    Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) throw DecodingError::dataCorrupted({}, "The given data was not valid JSON.");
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

void JSONReader::mismatch(const char* expected) const {
    if (value_->is_null()) throw DecodingError::valueNotFound(path(), expected);
    throw DecodingError::typeMismatch(path(), expected, typeName(*value_));
}

void JSONReader::missingKey(std::string_view key) const {
    throw DecodingError::keyNotFound(path(), std::string(key));
}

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
    return JSONReader(*it, childPath(key));
}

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
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(v);
        }
    } else if (value_->is_number_integer()) {
        return value_->get<std::int64_t>();
    } else if (value_->is_number_float()) {
        // A float form of a whole number in range reads as that integer.
        double v = value_->get<double>();
        if (std::isfinite(v) && std::trunc(v) == v && v >= -9223372036854775808.0 && v < 9223372036854775808.0) {
            return static_cast<std::int64_t>(v);
        }
    } else {
        mismatch("Int");
    }
    throw DecodingError::dataCorrupted(path(), "Parsed JSON number <" + numberText(*value_) + "> does not fit in Int.");
}

int JSONReader::int32() const {
    std::int64_t v = integer();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        throw DecodingError::dataCorrupted(path(), "Parsed JSON number <" + numberText(*value_) + "> does not fit in Int32.");
    }
    return static_cast<int>(v);
}

double JSONReader::number() const {
    if (!value_->is_number()) mismatch("Double");
    double v = value_->get<double>();
    if (!std::isfinite(v)) {
        throw DecodingError::dataCorrupted(path(), "Parsed JSON number <" + numberText(*value_) + "> does not fit in Double.");
    }
    return v;
}

void JSONReader::fail(std::string detail) const {
    throw DecodingError::dataCorrupted(path(), std::move(detail));
}

void JSONReader::failAt(std::string_view key, std::string detail) const {
    throw DecodingError::dataCorrupted(childPath(key), std::move(detail));
}

Bytes JSONCoding<Bytes>::read(const JSONReader& r) {
    std::string text = r.string();
    auto bytes = Base64::decode(text);
    if (!bytes) r.fail("Encountered Data is not valid Base64.");
    return *bytes;
}

} // namespace vellquin
