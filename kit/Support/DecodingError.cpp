/*
 * Builds the errors that reading JSON raises and the texts they carry. Each factory passes a kind,
 * a path and a detail sentence to the private constructor; those that know more then fill the
 * remaining fields before returning the error. what() depends on the kind alone, so the path and
 * the detail reach a caller only through the accessors.
 */
#include "Support/DecodingError.hpp"

namespace vellquin {

std::string codingPathText(const CodingPath& path) {
    std::string text;
    for (const auto& step : path) {
        // The steps "items", 2, "url" give "items.2.url"; an empty path gives an empty text.
        if (!text.empty()) text += '.';
        if (const auto* key = std::get_if<std::string>(&step)) {
            text += *key;
        } else {
            text += std::to_string(std::get<std::size_t>(step));
        }
    }
    return text;
}

DecodingError::DecodingError(Kind kind, CodingPath path, std::string key, std::string detail)
    : kind_(kind), codingPath_(std::move(path)), key_(std::move(key)), detail_(std::move(detail)) {}

DecodingError DecodingError::keyNotFound(CodingPath path, std::string key) {
    // Built first, because key is moved away in the next statement.
    std::string detail = "No value associated with key \"" + key + "\".";
    return DecodingError(Kind::keyNotFound, std::move(path), std::move(key), std::move(detail));
}

DecodingError DecodingError::valueNotFound(CodingPath path, std::string expectedType) {
    // A required key does not know its type: it says "a value".
    std::string what = expectedType.empty() ? "a value" : expectedType + " value";
    // "Int" gives "Expected Int value but found null instead."; an empty type gives "Expected a
    // value but found null instead." and leaves expectedType() empty.
    DecodingError error(Kind::valueNotFound, std::move(path), {}, "Expected " + what + " but found null instead.");
    error.expectedType_ = std::move(expectedType);
    error.found_ = "null";
    return error;
}

DecodingError DecodingError::typeMismatch(CodingPath path, std::string expectedType, std::string found) {
    DecodingError error(Kind::typeMismatch, std::move(path), {},
                        "Expected to decode " + expectedType + " but found " + found + " instead.");
    // Moved only now, since the sentence above copies from both texts.
    error.expectedType_ = std::move(expectedType);
    error.found_ = std::move(found);
    return error;
}

DecodingError DecodingError::notWhole(CodingPath path, std::string given, std::string detail) {
    DecodingError error(Kind::dataCorrupted, std::move(path), {}, std::move(detail));
    error.expectedType_ = "Int";
    error.given_ = std::move(given);
    return error;
}

DecodingError DecodingError::notOneOf(CodingPath path, std::string given, std::vector<std::string> allowed,
                                      std::string detail) {
    DecodingError error(Kind::dataCorrupted, std::move(path), {}, std::move(detail));
    error.given_ = std::move(given);
    error.allowed_ = std::move(allowed);
    return error;
}

DecodingError DecodingError::dataCorrupted(CodingPath path, std::string detail) {
    return DecodingError(Kind::dataCorrupted, std::move(path), {}, std::move(detail));
}

const char* DecodingError::what() const noexcept {
    // Returns literals, so nothing allocates under noexcept and the pointer outlives the error.
    switch (kind_) {
    case Kind::keyNotFound:
    case Kind::valueNotFound:
        return "The data couldn\u2019t be read because it is missing.";
    case Kind::typeMismatch:
    case Kind::dataCorrupted:
        break;
    }
    return "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
}

const char* EncodingError::what() const noexcept {
    return "The data couldn\u2019t be written because it isn\u2019t in the correct format.";
}

} // namespace vellquin
