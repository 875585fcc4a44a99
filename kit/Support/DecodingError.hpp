#pragma once
// Failures of reading JSON into the model. Four kinds, so that callers can
// tell a missing key, a null and a value of the wrong type apart, and so that
// the texts the tools show an assistant can be framed per kind.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace vellquin {

// One step of the way from the document's top to a value: an object key or
// an array position.
using CodingKey = std::variant<std::string, std::size_t>;
using CodingPath = std::vector<CodingKey>;

// The steps joined with "."; an array position is written as its number.
std::string codingPathText(const CodingPath& path);

class DecodingError : public std::exception {
public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    static DecodingError keyNotFound(CodingPath path, std::string key);
    static DecodingError valueNotFound(CodingPath path, std::string expectedType);
    static DecodingError typeMismatch(CodingPath path, std::string expectedType, std::string found);
    static DecodingError dataCorrupted(CodingPath path, std::string detail);
    // A text that is none of an enumeration's raw values: dataCorrupted,
    // which also keeps the text and the values allowed.
    static DecodingError notOneOf(CodingPath path, std::string given, std::vector<std::string> allowed,
                                  std::string detail);
    // A number with a fraction where an integer is wanted: dataCorrupted,
    // which also keeps the number's text as given and "Int" as expected.
    static DecodingError notWhole(CodingPath path, std::string given, std::string detail);

    Kind kind() const { return kind_; }
    // Where the failing value sits; for keyNotFound, the object that lacks the key.
    const CodingPath& codingPath() const { return codingPath_; }
    // The missing key's own name (keyNotFound only).
    const std::string& key() const { return key_; }
    // The reader's explanation: for dataCorrupted, the model's own text
    // ("unknown target kind: Bookmark").
    const std::string& detail() const { return detail_; }
    // The type a typeMismatch, valueNotFound or notWhole wanted ("String",
    // "Array<Any>") and, for typeMismatch, the JSON type found ("a string").
    const std::string& expectedType() const { return expectedType_; }
    const std::string& found() const { return found_; }
    // For notOneOf: the text given and the raw values allowed, in order;
    // for notWhole the number as written.
    const std::string& given() const { return given_; }
    const std::vector<std::string>& allowed() const { return allowed_; }
    // The general description for a person, which stores record and log.
    const char* what() const noexcept override;

private:
    DecodingError(Kind kind, CodingPath path, std::string key, std::string detail);
    Kind kind_;
    CodingPath codingPath_;
    std::string key_;
    std::string detail_;
    std::string expectedType_;
    std::string found_;
    std::string given_;
    std::vector<std::string> allowed_;
};

// A value that JSON cannot hold (a number that is not finite).
class EncodingError : public std::exception {
public:
    explicit EncodingError(std::string detail) : detail_(std::move(detail)) {}
    const std::string& detail() const { return detail_; }
    const char* what() const noexcept override;

private:
    std::string detail_;
};

} // namespace vellquin
