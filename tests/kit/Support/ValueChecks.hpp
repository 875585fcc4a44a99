#pragma once
// Checks shared by the tests of small stored values.
#include "Support/RawValue.hpp"
#include "Support/URL.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace vellquin::testing {

// The URL of a text the test knows to be one.
inline URL address(const std::string& text) {
    auto url = URL::parse(text);
    if (!url) throw std::runtime_error("not a URL: " + text);
    return *url;
}

// Reads a document as a T and gives back the error it threw, if any.
template <class T>
std::optional<DecodingError> decodingFailure(const char* document) {
    try {
        Json json = JSONReader::parse(document);
        JSONReader(json).as<T>();
    } catch (const DecodingError& e) {
        return e;
    }
    return std::nullopt;
}

// allCases<E>() is exactly these cases in this order, each with its raw
// text, and each text reads back as its case, also as JSON.
template <class E>
void expectRawCases(std::initializer_list<std::pair<E, const char*>> expected) {
    auto all = allCases<E>();
    ASSERT_EQ(all.size(), expected.size());
    std::size_t i = 0;
    for (const auto& [value, raw] : expected) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(all[i++], value);
        EXPECT_EQ(rawValue(value), raw);
        EXPECT_EQ(fromRawValue<E>(raw), value);
        EXPECT_EQ(toJSON(value), Json(raw));
        Json json(raw);
        EXPECT_EQ(JSONReader(json).as<E>(), value);
    }
}

} // namespace vellquin::testing
