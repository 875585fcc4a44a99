/*
 * Checks the two forms in which JSON is written: pretty() for indented text with escaped slashes,
 * and line() for compact text on a single line. Both sort keys, refuse numbers JSON cannot express
 * and mend invalid UTF-8, so much of the checking is done by reading the output back through
 * JSONReader. The string cases go furthest, since escaping, UTF-8 checks and chunked copying meet
 * in one pass: one moves each special byte through a long text, another compares thousands of
 * generated strings with the JSON library's own output.
 */
#include "Support/JSONWriter.hpp"

#include "Support/JSONReader.hpp"
#include "Support/Unicode.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

using namespace vellquin;

TEST(JSONWriter, PrettySortsKeysAtEveryLevelAndEscapesSlashes) {
    // The keys are given out of order at both levels, so sorting shows in the nested object too.
    // The empty array stays on one line.
    Json value = {{"zeta", 1}, {"alpha", {{"url", "https://example.com/a"}, {"b", true}}}, {"list", Json::array()}};
    EXPECT_EQ(JSONWriter::pretty(value),
              "{\n"
              "  \"alpha\" : {\n"
              "    \"b\" : true,\n"
              "    \"url\" : \"https:\\/\\/example.com\\/a\"\n"
              "  },\n"
              "  \"list\" : [],\n"
              "  \"zeta\" : 1\n"
              "}");
}

// A line break inside a string comes out as backslash and n, so a value containing one still fills
// exactly one line.
TEST(JSONWriter, LineIsOneLineWithSortedKeysAndBareSlashes) {
    Json value = {{"jsonrpc", "2.0"}, {"id", 1}, {"result", {{"text", "a/b\n"}}}};
    EXPECT_EQ(JSONWriter::line(value), R"({"id":1,"jsonrpc":"2.0","result":{"text":"a/b\n"}})");
}

TEST(JSONWriter, NumbersKeepTheirForm) {
    struct Row {
        const char* name;
        Json value;
        const char* text;
    };
    // A whole double loses its fraction and negative zero its sign. The read-back check still
    // holds because Json compares numbers by value across types: the integer 1 equals 1.0, and 0
    // equals -0.0.
    const Row rows[] = {
        {"integer", 42, "42"},
        {"negative integer", -7, "-7"},
        {"large unsigned", std::uint64_t{18446744073709551615u}, "18446744073709551615"},
        {"fraction", 0.85, "0.85"},
        {"whole double", 1.0, "1"},
        {"small", 1e-7, "1e-07"},
        {"negative zero", -0.0, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(JSONWriter::line(row.value), row.text);
        // Whatever is written reads back to the same number.
        EXPECT_EQ(JSONReader::parse(row.text), row.value);
    }
}

// JSON has no spelling for infinity or NaN. Both forms throw, even for a value nested in an
// object, instead of putting null in its place.
TEST(JSONWriter, NonFiniteNumbersAreRefused) {
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        Json value = {{"iconOpacity", v}};
        EXPECT_THROW(JSONWriter::pretty(value), EncodingError);
        EXPECT_THROW(JSONWriter::line(value), EncodingError);
    }
}

TEST(JSONWriter, StringsAreEscapedOnlyAsJSONRequires) {
    Json value = std::string("quote\" back\\ tab\t bell\x07 \xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(JSONWriter::line(value), "\"quote\\\" back\\\\ tab\\t bell\\u0007 \xC3\xA9 \xF0\x9F\x98\x80\"");
}

// Long texts are scanned for escapes eight bytes at a time: a byte that
// needs one is escaped wherever it stands in or after such a run.
TEST(JSONWriter, EveryEscapeIsFoundWhereverItStandsInALongText) {
    const std::string specials[] = {"\"", "\\", "/", "\n", "\x01", "\x1F", "\x7F", "\xC3\xA9", " "};
    for (const std::string& special : specials) {
        // Each special is put before every one of the twenty letters, so it falls at each offset
        // of the first two eight-byte runs and also into the shorter rest.
        for (std::size_t at = 0; at <= 19; ++at) {
            std::string text(20, 'a');
            text.insert(at, special);
            SCOPED_TRACE(::testing::Message() << "byte " << static_cast<int>(static_cast<unsigned char>(special[0]))
                                            << " at " << at);
            const std::string pretty = JSONWriter::pretty(Json(text));
            const std::string line = JSONWriter::line(Json(text));
            EXPECT_EQ(JSONReader::parse(pretty), Json(text));
            EXPECT_EQ(JSONReader::parse(line), Json(text));
            // One escape, of its length: "/" is escaped by pretty() alone.
            const std::size_t extra = special == "\"" || special == "\\" || special == "\n" ? 1
                                      : special == "\x01" || special == "\x1F"             ? 5
                                                                                          : 0;
            EXPECT_EQ(line.size(), text.size() + 2 + extra) << line;
            EXPECT_EQ(pretty.size(), line.size() + (special == "/" ? 1 : 0)) << pretty;
        }
    }
}

TEST(JSONWriter, InvalidUTF8IsReplacedSoTheTextReadsBack) {
    Json value = std::string("/home/a\xFF\xFE.txt");
    std::string text = JSONWriter::line(value);
    // Each bad byte gets a replacement character of its own, EF BF BD, so two bad bytes give two
    // of them and the text around them is kept.
    EXPECT_EQ(text, "\"/home/a\xEF\xBF\xBD\xEF\xBF\xBD.txt\"");
    EXPECT_NO_THROW(JSONReader::parse(text));
}

// Strings are written in one pass that copies runs, checks UTF-8 and
// mends it as it goes, long ones a chunk at a time: for any bytes, the
// result is the JSON library's own writing of the mended text ("/" escaped
// by pretty() alone).
TEST(JSONWriter, AnyBytesAreWrittenAsTheLibraryWritesTheirMendedText) {
    // Besides plain and escaped text there are characters cut short, an encoded surrogate (ED A0
    // 80), an overlong form (C0 AF), a stray continuation byte and bytes that UTF-8 never uses.
    // Neighbours can also combine: C3 followed by 80 makes a valid character.
    const std::string pieces[] = {"a",        "/",        "\"",       "\\",        "\n",       "\x01",      "\x7F",
                                  "\xC3\xA9", "\xC3",     "\xE2\x80", "\xE2\x80\xA8", "\xED\xA0\x80", "\xF0\x9F\x98\x80",
                                  "\xF0\x9F", "\xF5\x80", "\xC0\xAF", "\x80",      "\xFF",     "        "};
    // The fixed seed makes every run produce the same texts, so a failure can be repeated. The
    // unsigned arithmetic wraps modulo 2^32 by design.
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Even rounds start without a lead. Odd ones start with 500 to 539 letters or, in every other
    // odd round, with 1012 to 1051, and the random pieces follow.
    for (int round = 0; round < 6000; ++round) {
        // Half of them long, so pieces fall across the writer's chunks.
        const std::size_t lead = round % 2 == 0 ? 0 : 500 + next() % 40 + (round % 4 == 1 ? 0 : 512);
        std::string text(lead, 'a');
        const std::uint32_t count = next() % 24;
        // The shift drops the lowest bits, which repeat after very short periods in a generator of
        // this kind.
        for (std::uint32_t i = 0; i < count; ++i) text += pieces[(next() >> 8) % std::size(pieces)];
        // The text is mended before dump(), which throws on invalid UTF-8 by default.
        std::string expected = Json(UTF8::makeValid(text)).dump();
        ASSERT_EQ(JSONWriter::line(Json(text)), expected) << ::testing::PrintToString(text);
        // After the insertion the slash stands at at + 1, so the search goes on from at + 2.
        // Starting any earlier would find the same slash again and never end.
        for (std::size_t at = expected.find('/'); at != std::string::npos; at = expected.find('/', at + 2)) {
            expected.insert(at, 1, '\\');
        }
        ASSERT_EQ(JSONWriter::pretty(Json(text)), expected) << ::testing::PrintToString(text);
    }
}

TEST(JSONWriter, PrettyOutputReadsBackUnchanged) {
    Json value = JSONReader::parse(R"({"a": [1, 2.5, "x/y", null, {"k": false}], "b": {}})");
    EXPECT_EQ(JSONReader::parse(JSONWriter::pretty(value)), value);
}
