// Reading tool arguments strictly, and the sentence a failure gives.
#include "Tools/Common/ToolArguments.hpp"

#include "Tools/Read/ReadTools.hpp"
#include "kit/Tools/Common/ToolFixtures.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vellquin;
using namespace vellquin::testing;

TEST(ToolArguments, DescribeFramesEachKindOfFailure) {
    struct Row {
        const char* name;
        std::function<void()> fail;
        const char* sentence;
    };
    // Path steps are keys or list positions counted from 0, joined with dots, so
    // "shortcuts.2.name" is the third shortcut's name. The type String is worded as "text". An
    // empty path is worded as "The arguments", and damaged data leaves its path out altogether.
    const Row rows[] = {
        {"a missing key names the key alone, never its path",
         [] { throw DecodingError::keyNotFound({std::string("shortcuts"), std::size_t{0}}, "target"); },
         "\u201Ctarget\u201D is missing."},
        {"a wrong type gives the path and the explanation",
         [] { throw DecodingError::typeMismatch({std::string("shortcuts"), std::size_t{2}, std::string("name")}, "String", "number"); },
         "shortcuts.2.name must be text, not a number."},
        {"a null value at the top leaves an empty path",
         [] { throw DecodingError::valueNotFound({}, "String"); },
         "The arguments must be text, not null."},
        {"damaged data is the model's own text",
         [] { throw DecodingError::dataCorrupted({std::string("target"), std::string("url")}, "not a URL: x y"); },
         "not a URL: x y"},
        {"any other error is its description", [] { throw std::runtime_error("the disk is full"); },
         "the disk is full"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.fail();
            // Reached when the row throws nothing. FAIL also returns from the test, so the rows
            // after it do not run.
            FAIL();
        } catch (const std::exception& error) {
            EXPECT_EQ(ToolArguments::describe(error), row.sentence);
        }
    }
}

TEST(ToolArguments, DecodingIsStrictAndNamesTheProblem) {
    struct Row {
        const char* name;
        ToolProtocol::Arguments arguments;
        const char* sentence;
    };
    // No arguments and zero bytes both count as an empty object, so the complaint is about the
    // missing id and not about bad JSON. A required key that is null gets a sentence of its own,
    // apart from one that is missing. In the row with a wrong "bar" the id is valid, so the
    // failure can come from the optional key.
    const Row rows[] = {
        {"absent arguments read as {}", std::nullopt, "\u201Cid\u201D is missing."},
        {"zero bytes read as {}", std::string(), "\u201Cid\u201D is missing."},
        {"a required null", R"({"id":null})", "id must not be null."},
        {"a number where text is wanted", R"({"id":5})", "id must be text, not a number."},
        {"an optional key of the wrong type", R"({"id":"x","bar":true})",
         "bar must be text, not a Boolean."},
        {"not JSON", R"({"id":)", "The given data was not valid JSON."},
        {"not an object", R"(["id"])", "The arguments must be an object, not a list."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(refusal([&] { ToolArguments::decode<ReadTools::ShortcutArguments>(row.arguments); }),
                  std::string("The arguments could not be read: ") + row.sentence);
    }
}

TEST(ToolArguments, IntegersRefuseFractionsAndBooleans) {
    struct Row {
        const char* name;
        const char* arguments;
        const char* sentence;
    };
    // A fraction is refused, not rounded. 18446744073709551615 is the largest unsigned 64-bit
    // number, above the signed limit of 9223372036854775807; it is a whole number, so it fails on
    // range, with the number in the sentence and not the key.
    const Row rows[] = {
        {"a fraction", R"({"limit":1.5})", "limit must be a whole number, not 1.5."},
        {"a Boolean", R"({"limit":true})", "limit must be a whole number, not a Boolean."},
        {"a text", R"({"limit":"3"})", "limit must be a whole number, not text."},
        {"beyond 64 bits", R"({"limit":18446744073709551615})",
         "Parsed JSON number <18446744073709551615> does not fit in Int."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(refusal([&] { ToolArguments::decode<ReadTools::FindAppsArguments>(std::string(row.arguments)); }),
                  std::string("The arguments could not be read: ") + row.sentence);
    }
}

TEST(ToolArguments, OptionalKeysTakeNullAsAbsentAndUnknownKeysAreIgnored) {
    // The null bar must equal an absent one, and the unknown "colour" must not be looked into,
    // although it holds a list with a null of its own.
    EXPECT_EQ(ToolArguments::decode<ReadTools::ShortcutArguments>(
                  std::string(R"({"id":"abc","bar":null,"colour":[1,{"x":null}]})")),
              (ReadTools::ShortcutArguments{"abc", std::nullopt}));
    // Decoding checks the type and not the range, so a negative limit comes through as it is.
    EXPECT_EQ(ToolArguments::decode<ReadTools::FindAppsArguments>(std::string(R"({"query":"a","limit":-7})")),
              (ReadTools::FindAppsArguments{"a", -7}));
    // No key of this tool is required, so absent arguments give the same value as a default one.
    EXPECT_EQ(ToolArguments::decode<ReadTools::BarArguments>(std::nullopt), ReadTools::BarArguments{});
}
