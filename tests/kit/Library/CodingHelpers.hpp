#pragma once
// Small helpers for the library model's JSON tests.
#include "Support/DecodingError.hpp"
#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"

#include "kit/Support/ValueChecks.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vellquin::testing {

// Reads a value of type T from a JSON text.
template <class T>
T read(std::string_view text) {
    Json doc = JSONReader::parse(text);
    return JSONReader(doc).as<T>();
}

// The error that reading T from the text throws, if any.
template <class T>
std::optional<DecodingError> readFailure(std::string_view text) {
    return decodingFailure<T>(std::string(text).c_str());
}

// Writes a value as the files hold it and reads it back.
template <class T>
T roundTrip(const T& value) {
    std::string written = JSONWriter::pretty(toJSON(value));
    return read<T>(written);
}

// The one-line form, for comparing written keys.
template <class T>
std::string line(const T& value) {
    return JSONWriter::line(toJSON(value));
}

} // namespace vellquin::testing
