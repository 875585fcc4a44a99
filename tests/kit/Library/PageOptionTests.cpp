// The choices a page's options store by raw text: appearance and new-window
// links (the agent has its own tests), with their JSON forms.
#include "Library/BrowserAgent.hpp"
#include "Library/NewWindowLinks.hpp"
#include "Library/PageAppearance.hpp"
#include "Library/SizePreset.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

namespace {

template <class E>
std::optional<DecodingError> readFailure(const char* document) {
    try {
        Json json = JSONReader::parse(document);
        JSONReader(json).as<E>();
    } catch (const DecodingError& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

TEST(PageAppearance, CasesInOrder) {
    struct Row {
        PageAppearance appearance;
        const char* raw;
        const char* title;
        bool dark;
    };
    const Row rows[] = {
        {PageAppearance::system, "system", "System", false},
        {PageAppearance::light, "light", "Light", false},
        {PageAppearance::dark, "dark", "Dark", true},
        {PageAppearance::forcedDark, "forcedDark", "Dark, even where the site has none", true},
    };
    auto all = allCases<PageAppearance>();
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(all[i], row.appearance);
        EXPECT_EQ(rawValue(row.appearance), row.raw);
        EXPECT_EQ(fromRawValue<PageAppearance>(row.raw), row.appearance);
        EXPECT_EQ(title(row.appearance), row.title);
        EXPECT_EQ(isDarkForThePage(row.appearance), row.dark);
    }
}

TEST(NewWindowLinks, CasesInOrder) {
    struct Row {
        NewWindowLinks links;
        const char* raw;
        const char* title;
    };
    const Row rows[] = {
        {NewWindowLinks::thisPage, "thisPage", "In the same page"},
        {NewWindowLinks::newWindow, "newWindow", "In a new window"},
        {NewWindowLinks::browser, "browser", "In your browser"},
    };
    auto all = allCases<NewWindowLinks>();
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(all[i], row.links);
        EXPECT_EQ(rawValue(row.links), row.raw);
        EXPECT_EQ(fromRawValue<NewWindowLinks>(row.raw), row.links);
        EXPECT_EQ(title(row.links), row.title);
    }
}

TEST(RawValueChoices, OnlyExactTextsAreCases) {
    for (const char* text : {"Dark", "dark ", "", "forceddark", "DARK"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromRawValue<PageAppearance>(text), std::nullopt);
    }
    EXPECT_EQ(fromRawValue<NewWindowLinks>("ThisPage"), std::nullopt);
    EXPECT_EQ(fromRawValue<BrowserAgent>("Chrome"), std::nullopt);
}

TEST(RawValueChoices, JSONIsTheRawText) {
    EXPECT_EQ(toJSON(PageAppearance::forcedDark), Json("forcedDark"));
    EXPECT_EQ(toJSON(NewWindowLinks::browser), Json("browser"));
    EXPECT_EQ(toJSON(BrowserAgent::iphoneSafari), Json("iphoneSafari"));
    EXPECT_EQ(toJSON(SizePreset::tablet), Json("tablet"));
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
        std::optional<DecodingError> error;
        DecodingError::Kind kind;
        const char* detail;
    };
    const Row rows[] = {
        {"case differs", readFailure<PageAppearance>(R"("Dark")"), DecodingError::Kind::dataCorrupted,
         "Cannot initialize PageAppearance from invalid String value Dark"},
        {"unknown links", readFailure<NewWindowLinks>(R"("tab")"), DecodingError::Kind::dataCorrupted,
         "Cannot initialize NewWindowLinks from invalid String value tab"},
        {"unknown agent", readFailure<BrowserAgent>(R"("safari")"), DecodingError::Kind::dataCorrupted,
         "Cannot initialize BrowserAgent from invalid String value safari"},
        {"number", readFailure<PageAppearance>("1"), DecodingError::Kind::typeMismatch, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.error);
        EXPECT_EQ(row.error->kind(), row.kind);
        if (row.kind == DecodingError::Kind::dataCorrupted) {
            EXPECT_EQ(row.error->detail(), row.detail);
        }
    }
}
