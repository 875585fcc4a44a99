// The choices a page's options store by raw text: appearance and new-window
// links (the agent has its own tests), with their JSON forms.
#include "Library/BrowserAgent.hpp"
#include "Library/NewWindowLinks.hpp"
#include "Library/PageAppearance.hpp"
#include "Library/SizePreset.hpp"
#include "kit/Support/ValueChecks.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

using vellquin::testing::decodingFailure;
using vellquin::testing::expectRawCases;

// The right-hand texts are the stored form and differ from the titles checked below: forcedDark is
// stored as "forcedDark" but shown as a whole phrase. A title can be reworded without touching
// stored data, while a changed raw text would leave documents written earlier unreadable, since
// only exact texts are cases.
TEST(PageAppearance, CasesInOrder) {
    expectRawCases<PageAppearance>({{PageAppearance::system, "system"},
                                    {PageAppearance::light, "light"},
                                    {PageAppearance::dark, "dark"},
                                    {PageAppearance::forcedDark, "forcedDark"}});
    struct Row {
        PageAppearance appearance;
        const char* title;
        bool dark;
    };
    // system answers false just as light does, so false means that dark was not asked for, not
    // that the page will look light.
    const Row rows[] = {
        {PageAppearance::system, "System", false},
        {PageAppearance::light, "Light", false},
        {PageAppearance::dark, "Dark", true},
        {PageAppearance::forcedDark, "Dark, even where the site has none", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(title(row.appearance), row.title);
        EXPECT_EQ(isDarkForThePage(row.appearance), row.dark);
    }
}

TEST(NewWindowLinks, CasesInOrder) {
    expectRawCases<NewWindowLinks>({{NewWindowLinks::thisPage, "thisPage"},
                                    {NewWindowLinks::newWindow, "newWindow"},
                                    {NewWindowLinks::browser, "browser"}});
    EXPECT_EQ(title(NewWindowLinks::thisPage), "In the same page");
    EXPECT_EQ(title(NewWindowLinks::newWindow), "In a new window");
    EXPECT_EQ(title(NewWindowLinks::browser), "In your browser");
}

TEST(RawValueChoices, OnlyExactTextsAreCases) {
    // Matching neither trims nor folds case. Four of these texts are near misses of dark or
    // forcedDark, such as "dark " with its trailing space, and each must give nullopt instead of
    // the nearest case.
    for (const char* text : {"Dark", "dark ", "", "forceddark", "DARK"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromRawValue<PageAppearance>(text), std::nullopt);
    }
    EXPECT_EQ(fromRawValue<NewWindowLinks>("ThisPage"), std::nullopt);
    EXPECT_EQ(fromRawValue<BrowserAgent>("Chrome"), std::nullopt);
}

TEST(RawValueChoices, ReadAsMembersOfAnObject) {
    // Each value sits under its own key, so the reader picks the enum from the type asked for and
    // not from the key or the text.
    Json json = JSONReader::parse(R"({"a": "dark", "l": "newWindow", "u": "custom", "s": "desktop"})");
    JSONReader reader(json);
    EXPECT_EQ(reader.get<PageAppearance>("a"), PageAppearance::dark);
    EXPECT_EQ(reader.get<NewWindowLinks>("l"), NewWindowLinks::newWindow);
    EXPECT_EQ(reader.get<BrowserAgent>("u"), BrowserAgent::custom);
    EXPECT_EQ(reader.get<SizePreset>("s"), SizePreset::desktop);
}

TEST(RawValueChoices, JSONRefusesUnknownTextsAndOtherTypes) {
    struct Row {
        const char* name;
        // The decoding runs while the table is being built, so this already holds the outcome when
        // the loop starts; nullopt would mean the document was accepted.
        std::optional<DecodingError> error;
        DecodingError::Kind kind;
        const char* detail;
    };
    // The raw literals keep the JSON quotes, so R"("Dark")" is a JSON string, while the bare 1 is
    // a number and fails on its type before any text is compared.
    const Row rows[] = {
        {"case differs", decodingFailure<PageAppearance>(R"("Dark")"), DecodingError::Kind::dataCorrupted,
         "Cannot initialize PageAppearance from invalid String value Dark"},
        {"unknown links", decodingFailure<NewWindowLinks>(R"("tab")"), DecodingError::Kind::dataCorrupted,
         "Cannot initialize NewWindowLinks from invalid String value tab"},
        {"unknown agent", decodingFailure<BrowserAgent>(R"("safari")"), DecodingError::Kind::dataCorrupted,
         "Cannot initialize BrowserAgent from invalid String value safari"},
        {"number", decodingFailure<PageAppearance>("1"), DecodingError::Kind::typeMismatch, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // This has to stop the test, because the lines after it dereference the optional.
        ASSERT_TRUE(row.error);
        EXPECT_EQ(row.error->kind(), row.kind);
        // Only corrupted data has its message compared, as it names the enum and the refused text.
        // A type mismatch is judged by its kind alone.
        if (row.kind == DecodingError::Kind::dataCorrupted) {
            EXPECT_EQ(row.error->detail(), row.detail);
        }
    }
}
