#pragma once
// What the shortcut editor's form shows, worked out from its draft: the
// sections of each kind, the texts of its rows and footnotes, and which of
// the optional rows under the address appear. Pure functions of the draft,
// the resolver and the copied text, so the form can be redrawn from them at
// any time and tested without a display. Main thread only.

#include "Features/Editor/ShortcutDraft.hpp"
#include "Library/BrowsingDefaults.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

struct ShortcutEditorRows {
    // The form's parts, in their order; a part that does not apply is left
    // out, never drawn empty.
    enum class Section { main, menuBar, kind, browsing, remove };

    struct Options {
        bool showsPlacement = true;
        bool hasRemove = true;
        // The app-wide browsing defaults the link's open mode falls back on.
        const BrowsingDefaults* defaults = nullptr;
    };

    static std::vector<Section> sections(const ShortcutDraft& draft, const Options& options);
    // The link's open mode with the defaults filled in; system for any
    // other kind.
    static OpenMode resolvedMode(const ShortcutDraft& draft, const BrowsingDefaults& defaults);

    // An app target whose id no app here answers to.
    static constexpr const char* notInstalled = "No such app is installed on this computer";

    static std::string namePrompt(const ShortcutDraft& draft);
    static std::string removeTitle(Target::Kind kind);
    static std::string menuBarDescription(Target::Kind kind);

    // The address rows.
    static std::string addressPlaceholder(const std::optional<std::string>& appHint);
    static std::string linkPlaceholder(const DeepLinkTemplate& linkTemplate);
    struct BlankField {
        std::string name;
        std::string label;
        friend bool operator==(const BlankField&, const BlankField&) = default;
    };
    static std::vector<BlankField> blankFields(const DeepLinkTemplate& linkTemplate);
    // The filled template while it differs from the address text.
    static std::optional<std::string> savedAs(const ShortcutDraft& draft);
    // A new link with nothing typed yet takes the keyboard focus.
    static bool focusesAddress(const ShortcutDraft& draft);
    // So does the name of a group just made (unnamed and empty), the one
    // thing it asks for.
    static bool focusesName(const ShortcutDraft& draft);

    // Copied text longer than this is never read as an address.
    static constexpr std::size_t clipboardLimit = 2047;
    static std::optional<URL> clipboardURL(std::string_view copied);

    struct PasteOffer {
        std::string label;
        std::string button;
        URL url;
    };
    // Whether an app's rule claims a link (installed app, the workspaces it
    // knows); nothing when no rule does.
    using RuleMatch = std::function<std::optional<AppLinks::Matched>(const URL&)>;
    static std::optional<PasteOffer> pasteOffer(const ShortcutDraft& draft, const std::optional<URL>& copied,
                                                const RuleMatch& match);
    struct PendingOffer {
        std::string label;
        std::string button;
        AppLinks::Requirement requirement;
    };
    static std::optional<PendingOffer> pendingOffer(const ShortcutDraft& draft);
    // The title of the app-link switch.
    static std::optional<std::string> appLinkTitle(const ShortcutDraft& draft);
    static std::optional<std::vector<std::string>> copySteps(const ShortcutDraft& draft);
    static std::optional<std::string> notKept(const ShortcutDraft& draft) { return draft.notKeptReason(); }
    // The link section's footnote; nothing when it has none.
    static std::optional<std::string> addressFootnote(const ShortcutDraft& draft);

    // Whether the page title may be fetched now to name the link: a web
    // link whose name is still an automatic one.
    static bool fetchesTitle(const ShortcutDraft& draft);

    // Dividers: a name that is not blank makes a heading, as does picking
    // "Heading" before any text is typed.
    static bool isHeading(const Shortcut& shortcut, bool headingChosen);
    // Picking "Line" or "Heading": a line keeps no text.
    static void setDividerStyle(ShortcutDraft& draft, bool& headingChosen, bool heading);
    static std::string styleFootnote(bool heading);
    static std::string colourFootnote(bool heading);
};

} // namespace vellquin
