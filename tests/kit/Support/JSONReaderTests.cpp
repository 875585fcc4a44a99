/*
 * Pins down how JSON text is parsed and read into typed values, and above all what an error says
 * when that fails. Most cases parse a document, put a JSONReader over it and run one read inside
 * failure(), which turns the thrown DecodingError into a value whose kind, path and key can be
 * checked. The path grows as readers descend through members and elements, so an error deep in a
 * document names its place. Parsing has cases of its own: refused input, the nesting cap, and
 * agreement with the JSON library's tree.
 */
#include "Support/JSONReader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace vellquin;

namespace {

using Kind = DecodingError::Kind;

// Runs a read and gives back the error it threw, if any.
template <class F>
std::optional<DecodingError> failure(F&& read) {
    // Only DecodingError is caught. Anything else leaves this function and fails the test, so a
    // read that throws the wrong type cannot pass for one that succeeded.
    try {
        read();
    } catch (const DecodingError& e) {
        return e;
    }
    return std::nullopt;
}

// A small model with one required and one lenient key. No test calls fromJSON by name; it is
// reached through as<std::vector<Record>>().
struct Record {
    std::string name;
    std::optional<double> opacity;
    static Record fromJSON(const JSONReader& r) {
        return Record{r.get<std::string>("name"), r.getLenient<double>("opacity")};
    }
};

} // namespace

// The path tells where the fault lies. A missing key is reported at the object that lacks it, here
// the empty path of the top level, while a null or a wrong type is reported at the key itself. An
// array at the top has no keys to look up, so it is a type mismatch there and not a missing key.
TEST(JSONReader, RequiredKeysTellMissingNullAndWrongTypeApart) {
    struct Row {
        const char* name;
        const char* document;
        Kind kind;
        const char* path;
    };
    const Row rows[] = {
        {"missing key", R"({"other": 1})", Kind::keyNotFound, ""},
        {"null", R"({"name": null})", Kind::valueNotFound, "name"},
        {"number for a string", R"({"name": 3})", Kind::typeMismatch, "name"},
        {"object for a string", R"({"name": {}})", Kind::typeMismatch, "name"},
        {"array at the top", R"([1])", Kind::typeMismatch, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json doc = JSONReader::parse(row.document);
        auto error = failure([&] { JSONReader(doc).get<std::string>("name"); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), row.kind);
        EXPECT_EQ(codingPathText(error->codingPath()), row.path);
    }
}

TEST(JSONReader, MissingKeyNamesTheKeyAndItsObject) {
    Json doc = JSONReader::parse(R"({"shortcuts": [{"id": 1}, {"name": "x"}]})");
    auto error = failure([&] {
        JSONReader r(doc);
        // The first element has only an id, so the loop ends there by the throw. That gives index
        // 0 in the path, and the missing key travels apart from it in key().
        for (const auto& s : r.member("shortcuts").elements()) s.get<std::string>("name");
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::keyNotFound);
    EXPECT_EQ(error->key(), "name");
    EXPECT_EQ(codingPathText(error->codingPath()), "shortcuts.0");
    EXPECT_STREQ(error->what(), "The data couldn\u2019t be read because it is missing.");
}

// A null and a missing key both read as nullopt, but a present value of the wrong type still
// throws. An optional key thus does not hide a malformed document.
TEST(JSONReader, OptionalKeysTakeNullAsAbsentButRefuseWrongTypes) {
    Json doc = JSONReader::parse(R"({"a": null, "b": "text", "c": 5})");
    JSONReader r(doc);
    EXPECT_EQ(r.getIfPresent<std::string>("a"), std::nullopt);
    EXPECT_EQ(r.getIfPresent<std::string>("missing"), std::nullopt);
    EXPECT_EQ(r.getIfPresent<std::string>("b"), "text");
    auto error = failure([&] { r.getIfPresent<std::string>("c"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::typeMismatch);
    EXPECT_EQ(codingPathText(error->codingPath()), "c");
}

// The text "high" is no double, so that one field becomes nullopt and the record stays, as does
// the one after it. With getIfPresent the same value would have thrown and the whole array would
// have been lost.
TEST(JSONReader, LenientKeysDropWhatDoesNotRead) {
    Json doc = JSONReader::parse(R"([{"name": "a", "opacity": "high"}, {"name": "b", "opacity": 0.5}])");
    auto records = JSONReader(doc).as<std::vector<Record>>();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].opacity, std::nullopt);
    EXPECT_EQ(records[1].opacity, 0.5);
}

TEST(JSONReader, NumbersReadAsTheirTypeAllows) {
    struct Row {
        // An empty optional means that the read must throw.
        const char* name;
        const char* document;
        std::optional<std::int64_t> asInteger;
        std::optional<double> asDouble;
    };
    // An integer may be written as a float when it is whole: 2.0 reads as 2, but 2.5 is refused
    // rather than rounded. 18446744073709551615 is 2^64 - 1, above the Int64 maximum of
    // 9223372036854775807, so only the double read takes it, at double precision.
    const Row rows[] = {
        {"integer", "7", 7, 7.0},
        {"negative", "-3", -3, -3.0},
        {"whole float", "2.0", 2, 2.0},
        {"fraction", "2.5", std::nullopt, 2.5},
        {"beyond Int64", "18446744073709551615", std::nullopt, 18446744073709551615.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json doc = JSONReader::parse(row.document);
        JSONReader r(doc);
        auto intError = failure([&] { EXPECT_EQ(r.integer(), *row.asInteger); });
        EXPECT_EQ(intError.has_value(), !row.asInteger.has_value());
        auto doubleError = failure([&] { EXPECT_EQ(r.number(), *row.asDouble); });
        EXPECT_EQ(doubleError.has_value(), !row.asDouble.has_value());
    }
}

// 4294967296 is 2^32: a valid integer, but too large for 32 bits, where cutting it down would
// quietly give 0. The kind is dataCorrupted and not typeMismatch, because the type is right and
// only the value does not fit.
TEST(JSONReader, Int32RefusesWhatDoesNotFit) {
    Json doc = JSONReader::parse("4294967296");
    auto error = failure([&] { JSONReader(doc).int32(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::dataCorrupted);
}

TEST(JSONReader, ParseRefusesWhatIsNotJSON) {
    struct Row {
        const char* name;
        std::string bytes;
    };
    // In the UTF-8 row, C3 announces a two-byte character but 28 is no continuation byte. 1e400 is
    // past the largest double, about 1.8e308. The 600 brackets are balanced, so it is the default
    // depth cap alone that refuses them.
    const Row rows[] = {
        {"empty", ""},
        {"truncated", "{\"a\": "},
        {"trailing garbage", "{} x"},
        {"invalid UTF-8 in a string", "\"\xC3\x28\""},
        {"number beyond double", "1e400"},
        {"nested too deep", std::string(600, '[') + std::string(600, ']')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto error = failure([&] { JSONReader::parse(row.bytes); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), Kind::dataCorrupted);
        EXPECT_STREQ(error->what(), "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
    }
}

// The tree is built from the parser's events by the kit's own builder: it
// must be the tree the library's parse gives for every shape.
TEST(JSONReader, ParseBuildsTheTreeTheLibraryParseBuilds) {
    // The shapes cover scalars, empty containers, containers closed at several depths in a row,
    // and a repeated key whose second value is of another type. A builder that loses its place
    // after closing a container would attach the next value to the wrong parent.
    const char* documents[] = {
        "null",
        "true",
        "-12",
        "18446744073709551615",
        "2.5e-3",
        "\"text \\u00e9\"",
        "[]",
        "{}",
        "[[], [[1], 2], {}, [{\"a\": [3, {}]}]]",
        "{\"a\": {\"b\": {\"c\": []}}, \"d\": [null, false, \"x\"], \"e\": {}}",
        "{\"twice\": 1, \"other\": [1], \"twice\": {\"last\": true}}",
        "[{\"a\": 1}, {\"a\": 2}, [3, [4, [5]]], 6]",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        EXPECT_EQ(JSONReader::parse(document), Json::parse(document));
    }
}

TEST(JSONReader, DepthCapCountsOnlyStructureOutsideStrings) {
    // A thousand brackets inside a string nest nothing, although 600 real ones are refused under
    // the same default cap.
    std::string brackets = "\"" + std::string(1000, '[') + "\"";
    EXPECT_NO_THROW(JSONReader::parse(brackets));
    std::string nested(10, '[');
    nested.append(10, ']');
    // The cap is inclusive: ten levels pass with a cap of 10 and are refused with 9.
    EXPECT_NO_THROW(JSONReader::parse(nested, 10));
    EXPECT_THROW(JSONReader::parse(nested, 9), DecodingError);
}

TEST(JSONReader, ModelFailuresCarryTheirOwnDetail) {
    Json doc = JSONReader::parse(R"({"target": {"kind": "Bookmark"}})");
    auto error = failure([&] {
        JSONReader target = JSONReader(doc).member("target");
        // failAt adds the given key to its reader's own path, so "target" and "kind" give
        // target.kind. The detail is the model's own text, kept apart from the general message of
        // what().
        target.failAt("kind", "unknown target kind: " + target.get<std::string>("kind"));
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::dataCorrupted);
    EXPECT_EQ(error->detail(), "unknown target kind: Bookmark");
    EXPECT_EQ(codingPathText(error->codingPath()), "target.kind");
}

TEST(JSONReader, BytesAreStrictBase64) {
    // Four base64 characters carry three bytes: AAEC is 0, 0, 4, 2 in six-bit groups, which makes
    // 00 01 02. The second text has three characters and lacks its padding, so it is refused
    // rather than completed.
    Json good = JSONReader::parse(R"("AAEC")");
    EXPECT_EQ(JSONReader(good).as<Bytes>(), (Bytes{0, 1, 2}));
    Json bad = JSONReader::parse(R"("AAE")");
    auto error = failure([&] { JSONReader(bad).as<Bytes>(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::dataCorrupted);
}
