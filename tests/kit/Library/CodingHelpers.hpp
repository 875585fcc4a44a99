#pragma once
// Small helpers for the library model's JSON tests.
#include "Support/DecodingError.hpp"
#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"

#include "kit/Support/ValueChecks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace vellquin::testing {

// The id the stored examples use first.
inline constexpr const char* firstID = "6BA7B810-9DAD-11D1-80B4-00C04FD430C8";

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

// Reading T from the text fails with this kind of error at this coding
// path; gives the error for further checks.
template <class T>
std::optional<DecodingError> expectReadFailure(std::string_view text, DecodingError::Kind kind, std::string_view path) {
    auto error = readFailure<T>(text);
    EXPECT_TRUE(error) << "read without an error: " << text;
    if (error) {
        EXPECT_EQ(error->kind(), kind);
        EXPECT_EQ(codingPathText(error->codingPath()), path);
    }
    return error;
}

// Reading T fails as data corrupted at the path, with the model's own text.
template <class T>
void expectCorrupted(std::string_view text, std::string_view path, std::string_view detail) {
    auto error = expectReadFailure<T>(text, DecodingError::Kind::dataCorrupted, path);
    if (error) {
        EXPECT_EQ(error->detail(), detail);
    }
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
