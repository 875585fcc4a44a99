// Icon overrides and tints: JSON forms and which tint suits which icon.
#include "Library/IconTint.hpp"
#include "Library/Shortcut.hpp"

#include "kit/Library/CodingHelpers.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Dereferences the parsed address without a check, so pass only text that URL::parse accepts.
// Refused addresses are tested through JSON text or icon text instead.
IconOverride picture(const char* address) {
    return IconOverride::image(*URL::parse(address));
}

} // namespace

TEST(IconOverride, KindTexts) {
    using K = IconOverride::Kind;
    // These same spellings stand under the "kind" key in the documents below, so changing one
    // changes what can be read from JSON.
    expectRawCases<K>({{K::symbol, "symbol"}, {K::emoji, "emoji"}, {K::image, "image"}});
    using T = IconTint::Kind;
    expectRawCases<T>({{T::colour, "colour"}, {T::monochrome, "monochrome"}});
}

// Reading from JSON takes the value as it stands: nothing is trimmed, cut to three characters or
// looked up as a symbol. That tidying belongs to IconOverride::parse, tested further down.
TEST(IconOverride, ReadsEachKind) {
    struct Row {
        const char* name;
        const char* document;
        IconOverride expected;
    };
    const Row rows[] = {
        {"symbol", R"({"kind": "symbol", "value": "star.fill"})", IconOverride::symbol("star.fill")},
        {"symbol with an empty name", R"({"kind": "symbol", "value": ""})", IconOverride::symbol("")},
        {"five letters, not cut", R"({"kind": "emoji", "value": "ABCDE"})", IconOverride::emoji("ABCDE")},
        {"untrimmed text", R"({"kind": "emoji", "value": " 🚀 "})", IconOverride::emoji(" 🚀 ")},
        {"https picture", R"({"kind": "image", "value": "https://example.com/a.png"})",
         picture("https://example.com/a.png")},
        {"http picture in capitals", R"({"kind": "image", "value": "HTTP://example.com/a.png"})",
         picture("HTTP://example.com/a.png")},
        {"extra keys ignored", R"({"kind": "symbol", "value": "gear", "tint": 3})", IconOverride::symbol("gear")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IconOverride icon = read<IconOverride>(row.document);
        EXPECT_EQ(icon, row.expected);
        // Writing and reading back must lose nothing, including the spaces around an emoji, an
        // empty symbol name and the capitals of a scheme.
        EXPECT_EQ(roundTrip(icon), icon);
    }
}

TEST(IconOverride, PicturesMustBeWebAddresses) {
    for (const char* value : {"file:///home/a/icon.png", "example.com/icon.png", "not an address at all", "",
                              "httpx://example.com/a.png", "http-like:thing", "http://[::1"}) {
        SCOPED_TRACE(value);
        // Building the document as a Json value leaves the quoting to the writer, so any text can
        // join the list without being escaped by hand.
        Json doc{{"kind", "image"}, {"value", value}};
        expectCorrupted<IconOverride>(JSONWriter::line(doc), "value", std::string("not a web address: ") + value);
    }
}

// A missing key is reported at the object that lacks it, hence the empty path, while a wrong value
// is reported at its own key.
TEST(IconOverride, OtherReadFailures) {
    struct Row {
        const char* name;
        const char* document;
        DecodingError::Kind kind;
        const char* path;
    };
    const Row rows[] = {
        {"kind with a capital", R"({"kind": "Symbol", "value": "star"})", DecodingError::Kind::dataCorrupted, "kind"},
        {"no kind", R"({"value": "star"})", DecodingError::Kind::keyNotFound, ""},
        {"no value", R"({"kind": "symbol"})", DecodingError::Kind::keyNotFound, ""},
        {"value a number", R"({"kind": "emoji", "value": 3})", DecodingError::Kind::typeMismatch, "value"},
        // The value is read before the kind: its failure is the one reported.
        {"bad kind and no value", R"({"kind": "bogus"})", DecodingError::Kind::keyNotFound, ""},
        {"not an object", R"("star")", DecodingError::Kind::typeMismatch, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectReadFailure<IconOverride>(row.document, row.kind, row.path);
    }
    // The row for this document only shows that some key was missing. The key named in the error
    // proves that it was "value", and so that the unknown kind was not reached first.
    EXPECT_EQ(readFailure<IconOverride>(R"({"kind": "bogus"})")->key(), "value");
}

// The compact form has no spaces. The pretty form indents by two, puts a space on both sides of
// the colon and escapes each slash.
TEST(IconOverride, WrittenForm) {
    EXPECT_EQ(line(IconOverride::emoji("AB")), R"({"kind":"emoji","value":"AB"})");
    EXPECT_EQ(JSONWriter::pretty(toJSON(picture("https://a.example/i.png"))),
              "{\n  \"kind\" : \"image\",\n  \"value\" : \"https:\\/\\/a.example\\/i.png\"\n}");
}

// Symbols take a colour and pictures do not. For text it depends on the characters: ASCII letters
// do, and so does empty text, but "É" is refused just like an emoji although it is a letter.
TEST(IconOverride, TakesColour) {
    struct Row {
        const char* name;
        IconOverride icon;
        bool takes;
    };
    const Row rows[] = {
        {"symbol", IconOverride::symbol("star"), true},
        {"letters", IconOverride::emoji("AB"), true},
        {"empty text", IconOverride::emoji(""), true},
        {"emoji", IconOverride::emoji("🚀"), false},
        {"accented letter", IconOverride::emoji("É"), false},
        {"picture", picture("https://a.example/i.png"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.icon.takesColour(), row.takes);
    }
}

// Text typed for an icon is trimmed and becomes a symbol if the test knows the name, a picture if
// it is a web address with a host, and otherwise its first three characters. Nothing left after
// trimming gives no icon.
TEST(IconOverride, ParsesIconText) {
    // Knows just two names, so the outcome of a row does not depend on the symbols of the machine
    // running the test.
    const IconOverride::SymbolTest hasSymbol = [](std::string_view name) {
        return name == "star.fill" || name == "house";
    };
    struct Row {
        const char* name;
        const char* text;
        std::optional<IconOverride> expected;
    };
    const Row rows[] = {
        {"empty", "", std::nullopt},
        {"spaces and tabs", " \t\u00A0 ", std::nullopt},
        {"symbol with spaces around it", " star.fill ", IconOverride::symbol("star.fill")},
        {"symbol after a tab", "\thouse", IconOverride::symbol("house")},
        {"symbol names are exact", "Star.fill", IconOverride::emoji("Sta")},
        {"a name the system lacks", "moon.fill", IconOverride::emoji("moo")},
        {"letters cut to three", "Hello", IconOverride::emoji("Hel")},
        {"short letters kept", "AB", IconOverride::emoji("AB")},
        {"a family emoji is one character", "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466XYZ",
         IconOverride::emoji("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466XY")},
        {"a combining accent stays with its letter", "e\u0301abc", IconOverride::emoji("e\u0301ab")},
        {"picture in capitals, kept as typed", "HTTPS://example.org/a.png", picture("HTTPS://example.org/a.png")},
        {"http picture", " http://example.org/a.png\t", picture("http://example.org/a.png")},
        {"a scheme that only begins with http", "httpx://example.org/a.png", IconOverride::emoji("htt")},
        {"http without a host", "http:///a.png", IconOverride::emoji("htt")},
        {"http with nothing after it", "http://", IconOverride::emoji("htt")},
        {"another scheme", "ftp://example.org/a.png", IconOverride::emoji("ftp")},
        {"an address without a scheme", "example.org/a.png", IconOverride::emoji("exa")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IconOverride::parse(row.text, hasSymbol), row.expected);
    }
    // Without a symbol test every name is letters.
    EXPECT_EQ(IconOverride::parse("house", nullptr), IconOverride::emoji("hou"));
}

TEST(IconOverride, EqualityKeepsKindsApart) {
    EXPECT_NE(IconOverride::symbol("A"), IconOverride::emoji("A"));
    // Hashes of unequal values may collide in general. Asking for a difference here pins that the
    // kind takes part in the hash and not only the text.
    EXPECT_NE(std::hash<IconOverride>{}(IconOverride::symbol("A")), std::hash<IconOverride>{}(IconOverride::emoji("A")));
    EXPECT_EQ(IconOverride::emoji("A"), IconOverride::emoji("A"));
    EXPECT_EQ(std::hash<IconOverride>{}(IconOverride::emoji("A")), std::hash<IconOverride>{}(IconOverride::emoji("A")));
}

// The colour text is not checked on reading, so "not a colour" survives unchanged. Monochrome
// skips whatever stands under "value", even a number, and writes no such key.
TEST(IconTint, JSONForm) {
    struct Row {
        const char* name;
        const char* document;
        IconTint expected;
        const char* written;
    };
    const Row rows[] = {
        {"colour", R"({"kind": "colour", "value": "#FF8800"})", IconTint::colour("#FF8800"),
         R"({"kind":"colour","value":"#FF8800"})"},
        {"colour text kept as it is", R"({"kind": "colour", "value": "not a colour"})", IconTint::colour("not a colour"),
         R"({"kind":"colour","value":"not a colour"})"},
        {"monochrome", R"({"kind": "monochrome"})", IconTint::monochrome(), R"({"kind":"monochrome"})"},
        {"monochrome ignores a value", R"({"kind": "monochrome", "value": 5})", IconTint::monochrome(),
         R"({"kind":"monochrome"})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IconTint tint = read<IconTint>(row.document);
        EXPECT_EQ(tint, row.expected);
        EXPECT_EQ(line(tint), row.written);
    }
    EXPECT_EQ(IconTint::colour("#abcdef").hex(), "#abcdef");
    EXPECT_EQ(IconTint::monochrome().hex(), std::nullopt);
    // Colours are compared as text, so two spellings of the same colour are different tints.
    EXPECT_NE(IconTint::colour("#ABCDEF"), IconTint::colour("#abcdef"));

    // In turn: a colour without its value, a value that is no string, a kind with a capital, and
    // no kind. Only the fact of a failure is checked, not which one it is.
    for (const char* broken : {R"({"kind": "colour"})", R"({"kind": "colour", "value": 1})", R"({"kind": "Colour", "value": "#000000"})",
                               R"({"value": "#000000"})"}) {
        SCOPED_TRACE(broken);
        EXPECT_TRUE(readFailure<IconTint>(broken));
    }
}

// In each of these rows exactly one of the two tints applies. Colour goes with icons that take
// colour and with a divider, whatever icon the divider has; monochrome goes with the rest,
// including a target's own icon.
TEST(IconTint, AppliesToIconsThatCanShowIt) {
    // The rows hold pointers to these two targets, so both must be declared before the table and
    // outlive it. A null pointer stands for no target.
    const Target divider = Target::divider();
    const Target app = Target::app(AppTarget("org.gnome.Nautilus"));
    const IconTint colour = IconTint::colour("#FF0000");
    const IconTint mono = IconTint::monochrome();
    struct Row {
        const char* name;
        std::optional<IconOverride> icon;
        const Target* target;
        bool colourApplies;
        bool monochromeApplies;
    };
    const Row rows[] = {
        {"target's own icon", std::nullopt, &app, false, true},
        {"no target either", std::nullopt, nullptr, false, true},
        {"symbol", IconOverride::symbol("star"), &app, true, false},
        {"ASCII letters", IconOverride::emoji("AB"), &app, true, false},
        {"emoji", IconOverride::emoji("🚀"), nullptr, false, true},
        {"picture", picture("https://a.example/i.png"), &app, false, true},
        {"divider with a picture", picture("https://a.example/i.png"), &divider, true, false},
        {"divider without an icon", std::nullopt, &divider, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IconTint::applies(colour, row.icon, row.target), row.colourApplies);
        EXPECT_EQ(IconTint::applies(mono, row.icon, row.target), row.monochromeApplies);
    }
}
