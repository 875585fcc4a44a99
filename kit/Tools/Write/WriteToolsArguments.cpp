/*
 * Decodes the JSON arguments of the write tools into typed records, one fromJSON for each record.
 * Each function reads its keys into locals in separate statements, which fixes the order of the
 * reads, and then moves the locals into the record. A TextBounds check stands directly before the
 * read of the member it covers, so it sees the raw JSON first. The records are filled by position,
 * so the locals must be listed in the order of the struct's members; two neighbours of the same
 * type could be swapped without a compile error.
 */
#include "Tools/Write/WriteToolsArguments.hpp"

#include "Library/TextBounds.hpp"
#include "Support/RawValue.hpp"

#include <utility>

namespace vellquin::WriteTools {


// Only shortcuts is required; a call without bar, title or sessions passes them on as nullopt.
AddShortcutsArguments AddShortcutsArguments::fromJSON(const JSONReader& reader) {
    auto bar = reader.getIfPresent<std::string>("bar");
    TextBounds::checkMember(reader, "title", TextBounds::name);
    auto title = reader.getIfPresent<std::string>("title");
    auto shortcuts = reader.get<std::vector<ProposedShortcut>>("shortcuts");
    // Covers the name inside each entry of the list, before the entries are decoded into Session
    // values.
    TextBounds::checkEach(reader, "sessions", "name", TextBounds::name);
    auto sessions = reader.getIfPresent<std::vector<Session>>("sessions");
    return {std::move(bar), std::move(title), std::move(shortcuts), std::move(sessions)};
}

AddGroupArguments AddGroupArguments::fromJSON(const JSONReader& reader) {
    auto bar = reader.getIfPresent<std::string>("bar");
    TextBounds::checkMember(reader, "name", TextBounds::name);
    auto name = reader.get<std::string>("name");
    // The icon has a check of its own instead of checkMember, since it is decoded as an
    // IconOverride and not as plain text.
    TextBounds::checkIcon(reader, "icon");
    auto icon = reader.getIfPresent<IconOverride>("icon");
    auto members = reader.getIfPresent<std::vector<ProposedShortcut>>("members");
    auto isInMenuBar = reader.getIfPresent<bool>("isInMenuBar");
    return {std::move(bar), std::move(name), std::move(icon), std::move(members), std::move(isInMenuBar)};
}

// The id and the new name are required, while bar may be missing.
RenameArguments RenameArguments::fromJSON(const JSONReader& reader) {
    auto id = reader.get<std::string>("id");
    auto bar = reader.getIfPresent<std::string>("bar");
    TextBounds::checkMember(reader, "name", TextBounds::name);
    auto name = reader.get<std::string>("name");
    return {std::move(id), std::move(bar), std::move(name)};
}

// A null openMode and a missing one both arrive as nullopt, so the builder cannot tell them apart.
OpenModeArguments OpenModeArguments::fromJSON(const JSONReader& reader) {
    auto id = reader.get<std::string>("id");
    auto bar = reader.getIfPresent<std::string>("bar");
    auto openMode = reader.getIfPresent<OpenMode>("openMode");
    return {std::move(id), std::move(bar), std::move(openMode)};
}

// Icon and colour are independent and both may be missing. The colour stays plain text here; this
// function does not parse it.
IconArguments IconArguments::fromJSON(const JSONReader& reader) {
    auto id = reader.get<std::string>("id");
    auto bar = reader.getIfPresent<std::string>("bar");
    TextBounds::checkIcon(reader, "icon");
    auto icon = reader.getIfPresent<IconOverride>("icon");
    auto colour = reader.getIfPresent<std::string>("colour");
    return {std::move(id), std::move(bar), std::move(icon), std::move(colour)};
}

MoveArguments MoveArguments::fromJSON(const JSONReader& reader) {
    auto id = reader.get<std::string>("id");
    auto bar = reader.getIfPresent<std::string>("bar");
    auto group = reader.getIfPresent<std::string>("group");
    // Read as a signed 64-bit number without a range check, so negative and very large positions
    // reach the builder.
    auto position = reader.getIfPresent<std::int64_t>("position");
    return {std::move(id), std::move(bar), std::move(group), std::move(position)};
}

ShowArguments ShowArguments::fromJSON(const JSONReader& reader) {
    auto id = reader.get<std::string>("id");
    auto bar = reader.getIfPresent<std::string>("bar");
    // Required, because a plain bool could not show that the key was missing.
    auto shown = reader.get<bool>("shown");
    return {std::move(id), std::move(bar), std::move(shown)};
}

AccountArguments AccountArguments::fromJSON(const JSONReader& reader) {
    auto id = reader.get<std::string>("id");
    auto bar = reader.getIfPresent<std::string>("bar");
    auto session = reader.getIfPresent<std::string>("session");
    // The key is a C++ keyword, hence the different name of the local. Absence is kept as nullopt,
    // and setAccount then takes it as false.
    auto isPrivate = reader.getIfPresent<bool>("private");
    return {std::move(id), std::move(bar), std::move(session), std::move(isPrivate)};
}

// The longest positional list here: twelve values, among them three optional bools in a row and
// two sizes side by side. A new option belongs at the same place in the struct, the reads and the
// return.
LinkOptionsArguments LinkOptionsArguments::fromJSON(const JSONReader& reader) {
    auto id = reader.get<std::string>("id");
    auto bar = reader.getIfPresent<std::string>("bar");
    auto staysOnTop = reader.getIfPresent<bool>("staysOnTop");
    auto keepsPlaying = reader.getIfPresent<bool>("keepsPlaying");
    auto reloadsOnOpen = reader.getIfPresent<bool>("reloadsOnOpen");
    // From here on Setting::read replaces getIfPresent, because for these keys a null has to stay
    // distinct from a missing key.
    auto blocksAds = Setting<bool>::read(reader, "blocksAds");
    auto pageZoom = Setting<double>::read(reader, "pageZoom");
    auto windowSize = Setting<ContentSize>::read(reader, "windowSize");
    auto popoverSize = Setting<ContentSize>::read(reader, "popoverSize");
    auto userAgent = Setting<BrowserAgent>::read(reader, "userAgent");
    auto appearance = Setting<PageAppearance>::read(reader, "appearance");
    auto newWindowLinks = Setting<NewWindowLinks>::read(reader, "newWindowLinks");
    return {std::move(id), std::move(bar), std::move(staysOnTop), std::move(keepsPlaying), std::move(reloadsOnOpen), std::move(blocksAds), std::move(pageZoom), std::move(windowSize), std::move(popoverSize), std::move(userAgent), std::move(appearance), std::move(newWindowLinks)};
}

MoveToBarArguments MoveToBarArguments::fromJSON(const JSONReader& reader) {
    auto id = reader.get<std::string>("id");
    auto bar = reader.getIfPresent<std::string>("bar");
    // The destination is required, unlike bar, and both are passed on as plain text.
    auto to = reader.get<std::string>("to");
    return {std::move(id), std::move(bar), std::move(to)};
}

// One decoder serves two tools, so a change to its check or key affects both.
NameArguments NameArguments::fromJSON(const JSONReader& reader) {
    TextBounds::checkMember(reader, "name", TextBounds::name);
    auto name = reader.get<std::string>("name");
    return {std::move(name)};
}

// Here bar is required, since it names the thing to rename instead of helping to find a shortcut.
RenameBarArguments RenameBarArguments::fromJSON(const JSONReader& reader) {
    auto bar = reader.get<std::string>("bar");
    TextBounds::checkMember(reader, "name", TextBounds::name);
    auto name = reader.get<std::string>("name");
    return {std::move(bar), std::move(name)};
}

// The account's text is not looked up here; renameSession does that and throws when nothing
// matches.
RenameSessionArguments RenameSessionArguments::fromJSON(const JSONReader& reader) {
    auto session = reader.get<std::string>("session");
    TextBounds::checkMember(reader, "name", TextBounds::name);
    auto name = reader.get<std::string>("name");
    return {std::move(session), std::move(name)};
}

// Carries the text that removeSession resolves to an account.
SessionArguments SessionArguments::fromJSON(const JSONReader& reader) {
    auto session = reader.get<std::string>("session");
    return {std::move(session)};
}

RemoveArguments RemoveArguments::fromJSON(const JSONReader& reader) {
    auto bar = reader.getIfPresent<std::string>("bar");
    // Neither an empty list nor repeated ids are caught at this point; the strings go on in the
    // order sent.
    auto ids = reader.get<std::vector<std::string>>("ids");
    return {std::move(bar), std::move(ids)};
}

// The bar must be named; there is no optional form that could leave the choice of what to remove
// open.
RemoveBarArguments RemoveBarArguments::fromJSON(const JSONReader& reader) {
    auto bar = reader.get<std::string>("bar");
    return {std::move(bar)};
}

} // namespace vellquin::WriteTools
