#pragma once
// The strict JSON reader. A JSONReader is a cursor on one value of a parsed
// document that knows its coding path, so every failure names where it is.
//
// Three ways to read a member, matching the three rules the model's JSON
// forms use:
//   get<T>(key)          required: missing key, null and wrong type all fail;
//   getIfPresent<T>(key) optional: missing key or null give nothing, a wrong
//                        type still fails;
//   getLenient<T>(key)   lenient: anything that does not read gives nothing.
//
// Types read themselves through JSONCoding<T>: by default a static
// `T::fromJSON(const JSONReader&)` and a member `Json toJSON() const`.

#include "Support/Base64.hpp"
#include "Support/DecodingError.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vellquin {

using Json = nlohmann::json;

template <class T, class = void>
struct JSONCoding {
    static T read(const class JSONReader& reader) { return T::fromJSON(reader); }
    static Json write(const T& value) { return value.toJSON(); }
};

class JSONReader {
public:
    // Nesting deeper than this is refused before any value is built.
    static constexpr int defaultMaxDepth = 512;

    // Parses a whole document. Bytes that are not JSON (or not UTF-8, or
    // nested too deep) fail with dataCorrupted at the empty path.
    static Json parse(std::string_view bytes, int maxDepth = defaultMaxDepth);
    // Whether arrays and objects nest deeper than maxDepth, counted without
    // parsing, so that a reader can refuse a hostile document in its own words.
    static bool nestsDeeperThan(std::string_view bytes, int maxDepth);
    // Parses a whole document and reads it as T. A type with a
    // `static T fromBytes(std::string_view)` reads the text itself, to the
    // value or failure the document would give.
    template <class T>
    static T decode(std::string_view bytes) {
        if constexpr (requires { T::fromBytes(bytes); }) {
            return T::fromBytes(bytes);
        } else {
            Json document = parse(bytes);
            return JSONReader(document).as<T>();
        }
    }

    explicit JSONReader(const Json& value, CodingPath path = {}) : value_(&value), path_(std::move(path)) {}

    const Json& json() const { return *value_; }
    CodingPath path() const;
    bool isNull() const { return value_->is_null(); }
    bool isObject() const { return value_->is_object(); }
    // Whether this object has the key at all (null counts as present).
    bool contains(std::string_view key) const;

    // The member under a key; the object must have it (it may be null).
    JSONReader member(std::string_view key) const;
    // This value as an array's elements.
    std::vector<JSONReader> elements() const;
    // Calls f with a reader on each element in turn; the reader lives only
    // for the call.
    template <class F>
    void forEachElement(F&& f) const {
        if (!value_->is_array()) mismatch("Array<Any>");
        std::size_t index = 0;
        for (const Json& element : *value_) f(JSONReader(element, this, index++));
    }
    // This value as an object's keys, in stored order.
    std::vector<std::string> keys() const;

    std::string string() const;
    // The string as the document holds it, for readers that only look at it.
    const std::string& stringValue() const;
    bool boolean() const;
    std::int64_t integer() const;
    int int32() const;
    double number() const;

    template <class T>
    T as() const {
        return JSONCoding<T>::read(*this);
    }

    template <class T>
    T get(std::string_view key) const {
        requireObject();
        auto it = value_->find(key);
        if (it == value_->end()) missingKey(key);
        JSONReader value(*it, this, key);
        if (value.isNull()) throw DecodingError::valueNotFound(value.path(), "");
        return value.as<T>();
    }

    template <class T>
    std::optional<T> getIfPresent(std::string_view key) const {
        requireObject();
        auto it = value_->find(key);
        if (it == value_->end() || it->is_null()) return std::nullopt;
        return JSONReader(*it, this, key).as<T>();
    }

    template <class T>
    std::optional<T> getLenient(std::string_view key) const {
        try {
            return getIfPresent<T>(key);
        } catch (const DecodingError&) {
            return std::nullopt;
        }
    }

    // Fails at this value, or at one of its members, with a text of the
    // model's own ("unknown target kind: Bookmark").
    [[noreturn]] void fail(std::string detail) const;
    [[noreturn]] void failAt(std::string_view key, std::string detail) const;

    // The JSON type's name as failures name it ("a string", "null").
    static std::string typeName(const Json& value);

private:
    // A reader made inside a call on its parent (get, getIfPresent, an
    // element) knows only its own step and its parent, so reading a document
    // builds no paths; a failure puts the whole path together.
    JSONReader(const Json& value, const JSONReader* parent, std::string_view key)
        : value_(&value), parent_(parent), key_(key) {}
    JSONReader(const Json& value, const JSONReader* parent, std::size_t index)
        : value_(&value), parent_(parent), index_(index), isIndex_(true) {}

    void requireObject() const;
    CodingPath childPath(std::string_view key) const;
    [[noreturn]] void mismatch(const char* expected) const;
    [[noreturn]] void missingKey(std::string_view key) const;

    const Json* value_;
    const JSONReader* parent_ = nullptr;
    std::string_view key_;
    std::size_t index_ = 0;
    bool isIndex_ = false;
    // The whole path of a reader without a parent.
    CodingPath path_;
};

template <>
struct JSONCoding<std::string> {
    static std::string read(const JSONReader& r) { return r.string(); }
    static Json write(const std::string& v) { return v; }
};
template <>
struct JSONCoding<bool> {
    static bool read(const JSONReader& r) { return r.boolean(); }
    static Json write(bool v) { return v; }
};
template <>
struct JSONCoding<std::int64_t> {
    static std::int64_t read(const JSONReader& r) { return r.integer(); }
    static Json write(std::int64_t v) { return v; }
};
template <>
struct JSONCoding<int> {
    static int read(const JSONReader& r) { return r.int32(); }
    static Json write(int v) { return v; }
};
template <>
struct JSONCoding<double> {
    static double read(const JSONReader& r) { return r.number(); }
    static Json write(double v) { return v; }
};
// Bytes are Base64 text, padded with "=".
template <>
struct JSONCoding<Bytes> {
    static Bytes read(const JSONReader& r);
    static Json write(const Bytes& v) { return Base64::encode(v); }
};
template <class T>
struct JSONCoding<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
    static std::vector<T> read(const JSONReader& r) {
        std::vector<T> out;
        if (r.json().is_array()) out.reserve(r.json().size());
        r.forEachElement([&](const JSONReader& element) { out.push_back(element.as<T>()); });
        return out;
    }
    static Json write(const std::vector<T>& values) {
        Json out = Json::array();
        for (const T& v : values) out.push_back(JSONCoding<T>::write(v));
        return out;
    }
};

// Writes a value through its coding.
template <class T>
Json toJSON(const T& value) {
    return JSONCoding<T>::write(value);
}

} // namespace vellquin
