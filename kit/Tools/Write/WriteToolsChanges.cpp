// The builders of icons, moves, removals and the menu bar.
#include "Support/UUID.hpp"
#include "Support/Unicode.hpp"
#include "Tools/Read/ReadTools.hpp"
#include "Tools/Common/ToolError.hpp"
#include "Tools/Write/WriteToolsShared.hpp"
#include "Tools/Write/WriteToolsBuilders.hpp"

#include <utility>

namespace vellquin::WriteTools {

namespace {

// A hexadecimal digit as ASCII upper case, full-width forms included, or 0.
char hexDigit(const std::string& character) {
    // The argument is one character of UTF-8 text, so its byte count tells the forms apart: one
    // byte is ASCII, three bytes may be a full-width form. The 0 returned for anything else cannot
    // be mistaken for a digit, since the digit '0' is the character code 48.
    if (character.size() == 1) {
        const char c = character[0];
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) return c;
        if (c >= 'a' && c <= 'f') return static_cast<char>(c - 'a' + 'A');
        return 0;
    }
    // U+FF10..FF19, U+FF21..FF26 and U+FF41..FF46 are EF BC 90..99, EF BC A1..A6 and EF BD 81..86.
    if (character.size() != 3 || static_cast<unsigned char>(character[0]) != 0xEF) return 0;
    // Plain char may be signed, and then a byte such as 0xBC would be negative and match none of
    // the ranges below. The casts keep the comparisons in 0 to 255.
    const auto second = static_cast<unsigned char>(character[1]);
    const auto third = static_cast<unsigned char>(character[2]);
    // The bytes EF BC 95 give 0x95 - 0x90 = 5, so '5'.
    if (second == 0xBC && third >= 0x90 && third <= 0x99) return static_cast<char>('0' + (third - 0x90));
    if (second == 0xBC && third >= 0xA1 && third <= 0xA6) return static_cast<char>('A' + (third - 0xA1));
    // Full-width lower case lands on ASCII upper case directly: EF BD 83 gives 0x83 - 0x81 = 2, so
    // 'C'.
    if (second == 0xBD && third >= 0x81 && third <= 0x86) return static_cast<char>('A' + (third - 0x81));
    return 0;
}

} // namespace

// The two optionals mean different things. An empty outer one tells setIcon to leave the tint
// alone; a filled outer one holds the new tint, which may itself be empty to take the tint away.
std::optional<std::optional<IconTint>> iconTint(const std::string& colour) {
    const std::string text = Unicode::trimWhitespace(colour);
    if (text.empty()) return std::nullopt;
    if (Unicode::equalIgnoringCase(text, "monochrome")) return std::optional<IconTint>(IconTint::monochrome());
    // The inner type has to be spelled out. Returning std::nullopt here would empty the outer
    // optional and so mean "keep" instead of "no tint".
    if (Unicode::equalIgnoringCase(text, "none")) return std::optional<IconTint>();
    // Counting characters and not bytes lets full-width digits through: "#" with six of them is 19
    // bytes but 7 characters. The "#" itself must be the ASCII one.
    const std::vector<std::string> characters = Unicode::characters(text);
    if (characters.size() == 7 && characters[0] == "#") {
        std::string hex = "#";
        for (std::size_t i = 1; i < characters.size(); ++i) {
            const char digit = hexDigit(characters[i]);
            // Stopping early leaves hex short, and the length test after the loop then sends the
            // text to the refusal. "#12G456" stops with "#12", which is 3 long and not 7.
            if (digit == 0) break;
            hex += digit;
        }
        if (hex.size() == 7) return std::optional<IconTint>(IconTint::colour(std::move(hex)));
    }
    throw ToolError::badArguments(text + " is not a colour; use #RRGGBB.");
}

Proposal setIcon(const IconArguments& arguments, const ToolContext& context) {
    const ReadTools::Located found = ReadTools::locate(arguments.id, arguments.bar, context);
    ProposedShortcut proposed(found.shortcut);
    // Assigned without a test, so a call that brings only a colour also clears the icon the
    // shortcut had.
    proposed.icon = arguments.icon;
    // Two levels of keeping: no colour argument skips the parse, and a blank one comes back as an
    // empty outer optional. With "none" the outer one is filled and *tint is empty, so the
    // assignment removes the tint.
    if (arguments.colour)
        if (std::optional<std::optional<IconTint>> tint = iconTint(*arguments.colour)) proposed.iconTint = *tint;
    return one(std::move(proposed), found.bar, "Change the icon of " + inQuotes(found.shortcut.name));
}

Proposal move(const MoveArguments& arguments, const ToolContext& context) {
    const ReadTools::Located found = ReadTools::locate(arguments.id, arguments.bar, context);
    // The top level is the starting point and stays in force when the group is absent or blank.
    Placement placement = Placement::top(arguments.position);
    if (arguments.group) {
        const std::string group = Unicode::trimWhitespace(*arguments.group);
        if (!group.empty()) {
            // Only the form of the id is tested here. Whether it names a group on this bar is not
            // looked up, so the placement can hold an id that fits nothing.
            const std::optional<UUID> uuid = UUID::parse(group);
            if (!uuid) throw ToolError::badArguments(group + " is not a group id.");
            placement = Placement::inGroup(ID<Shortcut>(*uuid), arguments.position);
        }
    }
    return one(ProposedShortcut(found.shortcut, placement), found.bar, "Move " + inQuotes(found.shortcut.name));
}

Proposal removeShortcuts(const RemoveArguments& arguments, const ToolContext& context) {
    if (arguments.ids.empty()) throw ToolError::badArguments("ids is empty.");
    Proposal proposal;
    std::vector<std::string> names;
    ReadTools::Locator locator(arguments.bar, context);
    for (const std::string& id : arguments.ids) {
        const ReadTools::Located found = locator.find(id);
        // Looked up afresh for each id, because emplace_back may move the entries of proposal.bars
        // and leave a pointer from an earlier round dangling. Since an entry is added only when
        // none matches, a bar has at most one: two ids on one bar and a third on another give two
        // entries.
        ProposedBar* entry = nullptr;
        for (ProposedBar& bar : proposal.bars)
            if (bar.destination == BarDestination::existing(found.bar.id)) entry = &bar;
        if (entry == nullptr) entry = &proposal.bars.emplace_back(BarDestination::existing(found.bar.id),
                                                                  std::vector<ProposedShortcut>{});
        entry->removals.push_back(found.shortcut.id);
        entry->removalNames.emplace(found.shortcut.id, found.shortcut.name);
        names.push_back(found.shortcut.name);
    }
    // ids was not empty, so names has at least one element here. The count runs over all bars, not
    // per bar.
    proposal.title = names.size() == 1 ? "Remove " + inQuotes(names.front())
                                       : "Remove " + std::to_string(names.size()) + " shortcuts";
    return proposal;
}

Proposal removeBar(const RemoveBarArguments& arguments, const ToolContext& context) {
    const ReadTools::ResolvedBar resolved = ReadTools::resolve(arguments.bar, context);
    Proposal proposal;
    proposal.title = "Remove the bar " + inQuotes(resolved.bar.name);
    // The bar goes in by id; its name serves only the title.
    proposal.removeBars.push_back(resolved.bar.id);
    return proposal;
}

Proposal showInMenuBar(const ShowArguments& arguments, const ToolContext& context) {
    const ReadTools::Located found = ReadTools::locate(arguments.id, arguments.bar, context);
    // A reference into found, which lives until the return, so the name can be used in the refusal
    // and in both titles.
    const std::string& name = found.shortcut.name;
    // A parent means the shortcut is a group's member. The test comes before the proposal is
    // built, so a member is refused for either value of shown.
    if (found.library.parent(found.shortcut.id))
        throw ToolError::badArguments(inQuotes(name) + " is inside a group; it is behind the group's icon either way.");
    ProposedShortcut proposed(found.shortcut);
    proposed.isInMenuBar = arguments.shown;
    return one(std::move(proposed), found.bar,
               arguments.shown ? "Show " + inQuotes(name) + " in the panel" : "Take " + inQuotes(name) + " off the panel");
}

} // namespace vellquin::WriteTools
