/*
 * Pins the stored form of a key combination and of the number-key presets. A combination is
 * written through toJSON and read back through JSONReader, and each unusable document must raise a
 * DecodingError of a given kind. Presets are read from their raw names and turned into the same
 * modifier bits.
 */
#include "Keys/DigitKeys.hpp"
#include "Keys/HotKeyCombo.hpp"
#include "Support/JSONWriter.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

namespace {

TEST(HotKeyComboTest, ReadsAndWritesItsTwoKeys) {
    HotKeyCombo combo{5, ModifierFlags::control | ModifierFlags::command};
    // 1310720 is 0x140000, that is 0x40000 for control plus 0x100000 for command.
    EXPECT_EQ(JSONWriter::line(combo.toJSON()), R"({"keyCode":5,"modifiers":1310720})");
    Json json = Json::parse(R"({"keyCode":5,"modifiers":1310720,"extra":true})");
    EXPECT_EQ(JSONReader(json).as<HotKeyCombo>(), combo);
}

TEST(HotKeyComboTest, RefusesWhatIsNoCombo) {
    struct Row {
        const char* name;
        const char* json;
        DecodingError::Kind kind;
        std::string detail; // checked when not empty
    };
    // 65536 is one more than a 16-bit key code can hold, so it is refused and not wrapped to 0.
    const Row rows[] = {
        {"no key code", R"({"modifiers":0})", DecodingError::Kind::keyNotFound, ""},
        {"key code out of range", R"({"keyCode":65536,"modifiers":0})", DecodingError::Kind::dataCorrupted,
         "Number 65536 is not representable in UInt16"},
        {"negative modifiers", R"({"keyCode":1,"modifiers":-1})", DecodingError::Kind::dataCorrupted,
         "Number -1 is not representable in UInt"},
        {"modifiers as text", R"({"keyCode":1,"modifiers":"ctrl"})", DecodingError::Kind::typeMismatch, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json json = Json::parse(row.json);
        try {
            JSONReader(json).as<HotKeyCombo>();
            // Reached only when the document was accepted; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "read";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), row.kind);
            if (!row.detail.empty()) {
                EXPECT_EQ(error.detail(), row.detail);
            }
        }
    }
}

TEST(DigitKeysTest, RawValuesAndFlags) {
    EXPECT_EQ(fromRawValue<DigitKeys>("controlCommand"), DigitKeys::controlCommand);
    // Raw names are matched with their case.
    EXPECT_EQ(fromRawValue<DigitKeys>("ControlCommand"), std::nullopt);
    EXPECT_EQ(flags(DigitKeys::optionCommand), 0x180000u);
    EXPECT_EQ(flags(DigitKeys::controlCommand), 0x140000u);
    EXPECT_EQ(flags(DigitKeys::shiftControl), 0x60000u);
    EXPECT_EQ(flags(DigitKeys::custom), std::nullopt);
    EXPECT_EQ(flags(DigitKeys::off), std::nullopt);
}

} // namespace
