/*
 * Carries the arguments of the write tools from JSON to the builders as plain aggregates. A static
 * fromJSON fills each record, and a builder such as setAccount takes it by const reference
 * together with the tool context. The member types show what a call may omit: plain members are
 * required, optional ones may be missing, and Setting members also keep an explicit null apart.
 * Since fromJSON initialises by position, reordering members means reordering its return list as
 * well.
 */
#pragma once
// What each write tool reads from its arguments (propose reads a whole
// Proposal instead). Records carry what was sent, untrimmed and unchecked;
// the builders judge meaning. Fields are read in declaration order, so the
// first failing one decides the error. Optional keys that are null count as
// absent, except the Setting fields of set_link_options.

#include "Library/BrowserAgent.hpp"
#include "Library/ContentSize.hpp"
#include "Library/IconOverride.hpp"
#include "Library/NewWindowLinks.hpp"
#include "Library/OpenMode.hpp"
#include "Library/PageAppearance.hpp"
#include "Library/Session.hpp"
#include "Proposal/ProposedShortcut.hpp"
#include "Support/JSONReader.hpp"
#include "Tools/Write/WriteToolsSetting.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellquin::WriteTools {


// add_shortcuts.
struct AddShortcutsArguments {
    // Left as nullopt when missing; no default bar is filled in at this stage.
    std::optional<std::string> bar;
    std::optional<std::string> title;
    std::vector<ProposedShortcut> shortcuts;
    // An empty list and a missing one stay different values, and they also compare unequal.
    std::optional<std::vector<Session>> sessions;

    static AddShortcutsArguments fromJSON(const JSONReader& reader);
    // Compares member by member, so every member type needs its own equality; a new member is
    // included without further code.
    friend bool operator==(const AddShortcutsArguments&, const AddShortcutsArguments&) = default;
};

// add_group.
struct AddGroupArguments {
    std::optional<std::string> bar;
    std::string name;
    std::optional<IconOverride> icon;
    // Optional, so a group can be proposed without any members.
    std::optional<std::vector<ProposedShortcut>> members;
    // Has three states. Testing the optional itself only asks whether the key was sent; a sent
    // false has to be read through the value.
    std::optional<bool> isInMenuBar;

    static AddGroupArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const AddGroupArguments&, const AddGroupArguments&) = default;
};

// rename_shortcut.
struct RenameArguments {
    // Plain text, not an ID<Shortcut>: finding the shortcut needs the library, which decoding does
    // not have.
    std::string id;
    std::optional<std::string> bar;
    std::string name;

    static RenameArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const RenameArguments&, const RenameArguments&) = default;
};

// set_open_mode.
struct OpenModeArguments {
    std::string id;
    std::optional<std::string> bar;
    // Typed, so text that is no open mode has to be dealt with while decoding and not in the
    // builder.
    std::optional<OpenMode> openMode;

    static OpenModeArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const OpenModeArguments&, const OpenModeArguments&) = default;
};

// set_icon.
struct IconArguments {
    std::string id;
    std::optional<std::string> bar;
    std::optional<IconOverride> icon;
    // Text as sent, unlike icon, which is already decoded.
    std::optional<std::string> colour;

    static IconArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const IconArguments&, const IconArguments&) = default;
};

// move_shortcut.
struct MoveArguments {
    std::string id;
    std::optional<std::string> bar;
    std::optional<std::string> group;
    // Signed, so a negative number is kept as sent and does not wrap round to a huge position.
    std::optional<std::int64_t> position;

    static MoveArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const MoveArguments&, const MoveArguments&) = default;
};

// show_in_menu_bar.
struct ShowArguments {
    std::string id;
    std::optional<std::string> bar;
    // Has no initialiser, so a record declared without braces holds an indeterminate value until
    // it is set; fromJSON always sets it.
    bool shown;

    static ShowArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const ShowArguments&, const ShowArguments&) = default;
};

// set_account.
struct AccountArguments {
    std::string id;
    std::optional<std::string> bar;
    // setAccount trims it. Missing or blank means the default account, a known account is used,
    // and other text names a new account unless it has the form of a UUID, which is an error.
    std::optional<std::string> session;
    std::optional<bool> private_;  // "private"

    static AccountArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const AccountArguments&, const AccountArguments&) = default;
};

// set_link_options.
struct LinkOptionsArguments {
    std::string id;
    std::optional<std::string> bar;
    // Optional, so that an option left out can be told from one sent as false; the next two work
    // alike.
    std::optional<bool> staysOnTop;
    std::optional<bool> keepsPlaying;
    std::optional<bool> reloadsOnOpen;
    // From here on the members can also record an explicit null, which an optional would merge
    // with a missing key.
    Setting<bool> blocksAds;
    Setting<double> pageZoom;
    // Same type as popoverSize, so the order of the two in fromJSON is not guarded by the
    // compiler.
    Setting<ContentSize> windowSize;
    Setting<ContentSize> popoverSize;
    Setting<BrowserAgent> userAgent;
    Setting<PageAppearance> appearance;
    Setting<NewWindowLinks> newWindowLinks;

    static LinkOptionsArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const LinkOptionsArguments&, const LinkOptionsArguments&) = default;
};

// move_to_bar.
struct MoveToBarArguments {
    std::string id;
    std::optional<std::string> bar;
    // Where the shortcut should go; bar is the optional companion of id.
    std::string to;

    static MoveToBarArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const MoveToBarArguments&, const MoveToBarArguments&) = default;
};

// add_bar and add_session.
struct NameArguments {
    // The only input for a new bar or a new account, hence required.
    std::string name;

    static NameArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const NameArguments&, const NameArguments&) = default;
};

// rename_bar.
struct RenameBarArguments {
    std::string bar;
    // The new name; bar holds the text for the existing one.
    std::string name;

    static RenameBarArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const RenameBarArguments&, const RenameBarArguments&) = default;
};

// rename_session.
struct RenameSessionArguments {
    // Must match an existing account: renameSession throws for unknown text and does not create
    // one, unlike setAccount.
    std::string session;
    // Goes into the proposal exactly as sent; renameSession does not trim it.
    std::string name;

    static RenameSessionArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const RenameSessionArguments&, const RenameSessionArguments&) = default;
};

// remove_session.
struct SessionArguments {
    // Resolved by removeSession, which puts only the id of the account it finds into the proposal.
    std::string session;

    static SessionArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const SessionArguments&, const SessionArguments&) = default;
};

// remove_shortcuts.
struct RemoveArguments {
    std::optional<std::string> bar;
    // Several shortcuts can be removed in one call, with the single optional bar applying to the
    // whole list.
    std::vector<std::string> ids;

    static RemoveArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const RemoveArguments&, const RemoveArguments&) = default;
};

// remove_bar.
struct RemoveBarArguments {
    // Required text, in contrast to the optional bar of the shortcut records.
    std::string bar;

    static RemoveBarArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const RemoveBarArguments&, const RemoveBarArguments&) = default;
};

} // namespace vellquin::WriteTools
