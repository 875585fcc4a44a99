// Reading the write tools' arguments: strict records, read field by field in
// order, and the three states of a link option.
#include "Tools/Write/WriteToolsArguments.hpp"

#include "Tools/Common/ToolArguments.hpp"
#include "kit/Tools/Common/ToolFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;
using namespace vellquin::WriteTools;

namespace {
// Checks how the JSON text of a call becomes the argument records that the builders take, without
// any library or context. Failures go through refusalOf, which decodes into the record type it is
// given and hands back the refusal text; this prefix is joined to the rest of each expected
// message. Successful reads are compared as whole records or field by field, down to the
// difference between a null and a missing link option.
constexpr const char* unread = "The arguments could not be read: ";

// The record type appears only in the template argument, so callers have to name it. The decoded
// value is thrown away because only the refusal text matters here.
template <class T>
std::string refusalOf(const ToolProtocol::Arguments& arguments) {
    return refusal([&] { ToolArguments::decode<T>(arguments); });
}
} // namespace

TEST(WriteToolsArguments, TheFirstFailingFieldInOrderDecides) {
    // Each row decodes a different record type, so the type is hidden behind a function that
    // returns text, which lets one table hold them all.
    struct Row {
        const char* name;
        std::function<std::string()> decode;
        std::string expected;
    };
    // Absent arguments and an empty string both end as a missing first required field, not as a
    // syntax error. Where two fields are missing, as in rename_session with {}, the one read first
    // is reported. A missing nested key is named alone, as with target, whereas a value of the
    // wrong type carries its path, so the first entry of ids is ids.0.
    const Row rows[] = {
        {"add_shortcuts without arguments", [] { return refusalOf<AddShortcutsArguments>(std::nullopt); },
         "\u201Cshortcuts\u201D is missing."},
        {"rename_shortcut with empty arguments", [] { return refusalOf<RenameArguments>(std::string()); },
         "\u201Cid\u201D is missing."},
        {"add_group: name before icon",
         [] { return refusalOf<AddGroupArguments>(R"({"icon":{"kind":"star"}})"); }, "\u201Cname\u201D is missing."},
        {"a shortcut without target: the key alone",
         [] { return refusalOf<AddShortcutsArguments>(R"({"shortcuts":[{"name":"A"}]})"); },
         "\u201Ctarget\u201D is missing."},
        {"shown as text", [] { return refusalOf<ShowArguments>(R"({"id":"x","shown":"true"})"); },
         "shown must be true or false, not text."},
        {"a required null", [] { return refusalOf<MoveToBarArguments>(R"({"id":"x","to":null})"); },
         "to must not be null."},
        {"a fraction for a position", [] { return refusalOf<MoveArguments>(R"({"id":"x","position":1.5})"); },
         "position must be a whole number, not 1.5."},
        {"an open mode of another case", [] { return refusalOf<OpenModeArguments>(R"({"id":"x","openMode":"Window"})"); },
         "openMode must be one of system, popover, window, not \u201CWindow\u201D."},
        {"blocksAds as text", [] { return refusalOf<LinkOptionsArguments>(R"({"id":"x","blocksAds":"yes"})"); },
         "blocksAds must be true or false, not text."},
        {"userAgent of another case", [] { return refusalOf<LinkOptionsArguments>(R"({"id":"x","userAgent":"Chrome"})"); },
         "userAgent must be one of defaultSafari, chrome, firefox, ipadSafari, iphoneSafari, custom, not \u201CChrome\u201D."},
        {"a window size without height",
         [] { return refusalOf<LinkOptionsArguments>(R"({"id":"x","windowSize":{"width":800}})"); },
         "\u201Cheight\u201D is missing."},
        {"ids that are not texts", [] { return refusalOf<RemoveArguments>(R"({"ids":[1]})"); },
         "ids.0 must be text, not a number."},
        {"rename_session: session before name", [] { return refusalOf<RenameSessionArguments>("{}"); },
         "\u201Csession\u201D is missing."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.decode(), unread + row.expected);
    }
}

TEST(WriteToolsArguments, RecordsCarryWhatWasSent) {
    // The spaces around the id and the name survive, since decoding does not trim; that is left to
    // the builders. The colour key has no place in this record and is passed over without a
    // refusal.
    EXPECT_EQ(ToolArguments::decode<RenameArguments>(R"({"id":" x ","name":"  New ","colour":"#fff"})"),
              (RenameArguments{" x ", std::nullopt, "  New "}));
    // For a plain optional field null and absence are the same, so a builder cannot tell them
    // apart and treats both as clearing the open mode.
    EXPECT_EQ(ToolArguments::decode<OpenModeArguments>(R"({"id":"x","openMode":null})"),
              ToolArguments::decode<OpenModeArguments>(R"({"id":"x"})"));
    EXPECT_EQ(ToolArguments::decode<OpenModeArguments>(R"({"id":"x","openMode":"window"})").openMode, OpenMode::window);
    EXPECT_EQ(ToolArguments::decode<AccountArguments>(R"({"id":"x","session":null,"private":true})"),
              (AccountArguments{"x", std::nullopt, std::nullopt, true}));
    EXPECT_EQ(ToolArguments::decode<RemoveArguments>(R"({"bar":"Home","ids":["a","b"]})"),
              (RemoveArguments{"Home", {"a", "b"}}));
    // Left-out options stay empty here instead of being given defaults, so it is the builder that
    // decides on no members and on showing the group in the menu bar.
    const AddGroupArguments group = ToolArguments::decode<AddGroupArguments>(R"({"name":"Work"})");
    EXPECT_EQ(group.members, std::nullopt);
    EXPECT_EQ(group.isInMenuBar, std::nullopt);
}

TEST(WriteToolsArguments, LinkOptionsTellClearedFromAbsent) {
    // One call mixes the three states: blocksAds is null and so cleared, pageZoom holds a value,
    // and windowSize is not sent and so absent. Mixing up the last state with the first would wipe
    // options the caller never mentioned.
    const LinkOptionsArguments options = ToolArguments::decode<LinkOptionsArguments>(
        R"({"id":"x","blocksAds":null,"pageZoom":1.25,"popoverSize":{"width":400,"height":600},"userAgent":"custom","appearance":null})");
    EXPECT_EQ(options.blocksAds.state(), Setting<bool>::State::cleared);
    // 1.25 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(options.pageZoom, Setting<double>::holding(1.25));
    EXPECT_EQ(options.windowSize.state(), Setting<ContentSize>::State::absent);
    EXPECT_EQ(options.popoverSize.state(), Setting<ContentSize>::State::value);
    EXPECT_EQ(options.userAgent, Setting<BrowserAgent>::holding(BrowserAgent::custom));
    EXPECT_EQ(options.appearance, Setting<PageAppearance>::cleared());
    EXPECT_EQ(options.newWindowLinks, Setting<NewWindowLinks>::absent());
    // This option is compared with an empty optional, unlike the settings above, which have a
    // separate cleared state.
    EXPECT_EQ(options.staysOnTop, std::nullopt);
}
