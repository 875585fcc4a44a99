#pragma once
// The editable model of one shortcut while the editor shows it. The Manager
// window makes one per shortcut it opens, copies the EditorOpening's
// template and app hint into it, gives it the app-link resolver's claim and
// finally saves `finished()` when `canFinish()` holds; the editor's views
// bind their controls to its properties. It never writes the library.
//
// Observation: every stored property has a signal. Assigning an equal value
// stores silently; every write that goes through the shortcut (the name,
// the tint, the opacity, the menu-bar flag, the link and file options)
// notifies shortcutChanged() every time; setAppClaim notifies every time,
// since functions do not compare. changed() follows every one of them, for
// views that show derived members (canFinish, notKeptReason, ...).
//
// Side effects run inside the assignment that triggers them, after its
// signal: a new address is adopted (read against the app claim and the
// template catalogue), and new blanks rewrite the address to the filled
// template unless adoption is what set them.
//
// Free of GTK; main thread only.

#include "Features/Opening/AppLinkResolver.hpp"
#include "Library/ContentSize.hpp"
#include "Library/Shortcut.hpp"
#include "Links/AppLinks.hpp"
#include "Links/DeepLinkTemplate.hpp"
#include "Support/URL.hpp"

#include <sigc++/sigc++.h>

#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

class ShortcutDraft {
public:
    // What an app says about a web address: it takes it (link), or would
    // once something is known (needs).
    using AppClaim = AppLinkResolver::AppClaim;
    using ClaimFunction = AppLinkResolver::ClaimFunction;
    using Signal = sigc::signal<void()>;

    struct AppLink {
        std::string appName;
        URL link;
        friend bool operator==(const AppLink&, const AppLink&) = default;
    };
    struct PendingRequirement {
        std::string appName;
        AppLinks::Requirement requirement;
        friend bool operator==(const PendingRequirement&, const PendingRequirement&) = default;
    };

    // hasSymbol says whether the system has a symbol of a name (the symbol
    // registry in the app); icon text is read with it.
    ShortcutDraft(Shortcut shortcut, bool isNew, IconOverride::SymbolTest hasSymbol);
    ShortcutDraft(const ShortcutDraft&) = delete;
    ShortcutDraft& operator=(const ShortcutDraft&) = delete;

    // Stored state.
    const Shortcut& shortcut() const { return shortcut_; }
    void setShortcut(Shortcut shortcut);
    const Shortcut& original() const { return original_; }
    bool isNew() const { return isNew_; }
    // The link's address as typed or pasted.
    const std::string& address() const { return address_; }
    void setAddress(std::string address);
    // The icon as text: a symbol name, an emoji or letters, a picture address.
    const std::string& iconText() const { return iconText_; }
    void setIconText(std::string text);
    // The kind the icon picker's tab chose for the text; absent: read from
    // the text alone. Letters stay letters even when a symbol has their name.
    std::optional<IconOverride::Kind> iconKind() const { return iconKind_; }
    void setIconKind(std::optional<IconOverride::Kind> kind);
    // The template the address is read as (`template` in C++ is taken).
    const std::optional<DeepLinkTemplate>& linkTemplate() const { return linkTemplate_; }
    void setLinkTemplate(std::optional<DeepLinkTemplate> linkTemplate);
    // The app a copied link is expected to come from.
    const std::optional<std::string>& appHint() const { return appHint_; }
    void setAppHint(std::optional<std::string> appHint);
    const DeepLinkTemplate::Values& blanks() const { return blanks_; }
    void setBlanks(DeepLinkTemplate::Values blanks);
    const ClaimFunction& appClaim() const { return appClaim_; }
    void setAppClaim(ClaimFunction claim);
    bool prefersAppLink() const { return prefersAppLink_; }
    void setPrefersAppLink(bool prefers);

    Signal& shortcutChanged() { return shortcutChanged_; }
    Signal& addressChanged() { return addressChanged_; }
    Signal& iconTextChanged() { return iconTextChanged_; }
    Signal& iconKindChanged() { return iconKindChanged_; }
    Signal& linkTemplateChanged() { return linkTemplateChanged_; }
    Signal& appHintChanged() { return appHintChanged_; }
    Signal& blanksChanged() { return blanksChanged_; }
    Signal& appClaimChanged() { return appClaimChanged_; }
    Signal& prefersAppLinkChanged() { return prefersAppLinkChanged_; }
    Signal& changed() { return changed_; }

    ID<Shortcut> id() const { return shortcut_.id; }
    Target::Kind kind() const { return shortcut_.target.kind(); }
    const std::string& name() const { return shortcut_.name; }
    // A name the person typed: never replaced by an offered one.
    void setName(std::string name);
    // The address filled in from the template and its blanks (open blanks
    // stay "{name}"); the typed address without a template.
    std::string resolvedAddress() const;

    // Reads the address against the app claim and the template catalogue.
    void adopt();
    // Takes a pasted address; false, changing nothing, for text that is no
    // address.
    bool paste(std::string_view text);
    // Whether the name is one the draft may replace.
    bool nameIsOurs() const;
    void offerName(std::string name);
    void clearName();

    // Every app counts as installed and no chat workspaces are known.
    static ClaimFunction defaultClaim();

    // Finishing: what the draft becomes when it is saved.
    std::optional<URL> normalizedURL() const;
    bool canFinish() const;
    // Why a link cannot be kept yet; nothing when it can, or has no address.
    std::optional<std::string> notKeptReason() const;
    std::optional<AppLink> appLink() const;
    std::optional<PendingRequirement> pendingRequirement() const;
    std::optional<URL> savedURL() const;
    // The saved link is a web page, so the browsing options apply.
    bool isWebLink() const;
    Shortcut finished() const;
    bool hasChanges() const { return finished() != original_; }
    // The shortcut as the icon preview draws it.
    Shortcut previewed() const;
    // A link made blank that is still not savable.
    bool isBlankLink() const;

    const std::optional<IconTint>& iconTint() const { return shortcut_.iconTint; }
    void setIconTint(std::optional<IconTint> tint);
    // 1 when no opacity is stored. A write of 1 or more stores none; a
    // smaller one is held to 0.05 at least; a number that is not finite is
    // refused.
    double iconOpacity() const;
    void setIconOpacity(double opacity);
    // An opacity as the editor shows it: whole percent, halves away from
    // zero ("13%" for 0.125).
    static std::string opacityText(double opacity);

    // Options. Link options read their neutral value on other kinds, whose
    // writes are ignored; every write on a link notifies.
    bool isInMenuBar() const { return shortcut_.isInMenuBar; }
    void setIsInMenuBar(bool inMenuBar);
    std::optional<OpenMode> openMode() const;
    void setOpenMode(std::optional<OpenMode> mode);
    std::optional<std::string> browserBundleID() const;
    void setBrowserBundleID(std::optional<std::string> bundleID);
    std::optional<PageAppearance> pageAppearance() const;
    void setPageAppearance(std::optional<PageAppearance> appearance);
    std::optional<NewWindowLinks> newWindowLinks() const;
    void setNewWindowLinks(std::optional<NewWindowLinks> links);
    // A zoom that is not finite is refused.
    std::optional<double> pageZoom() const;
    void setPageZoom(std::optional<double> zoom);
    std::optional<BrowserAgent> userAgent() const;
    void setUserAgent(std::optional<BrowserAgent> agent);
    // Stored trimmed, none when blank; a text with control characters in
    // it is refused.
    std::string customUserAgentText() const;
    void setCustomUserAgentText(std::string_view text);
    std::optional<bool> blocksAds() const;
    void setBlocksAds(std::optional<bool> blocks);
    // Held between the surface's minimum and ContentSize::unbounded; a size
    // with a side that is not finite is refused.
    std::optional<ContentSize> popoverSize() const;
    void setPopoverSize(std::optional<ContentSize> size);
    std::optional<ContentSize> windowSize() const;
    void setWindowSize(std::optional<ContentSize> size);
    bool staysOnTop() const;
    void setStaysOnTop(bool stays);
    bool reloadsOnOpen() const;
    void setReloadsOnOpen(bool reloads);
    bool keepsPlaying() const;
    void setKeepsPlaying(bool keeps);
    // Going private forgets the last visited address.
    bool isPrivate() const;
    void setIsPrivate(bool isPrivate);
    // An account makes the link stop being private.
    std::optional<ID<Session>> sessionID() const;
    void setSessionID(std::optional<ID<Session>> session);
    // Files and folders only.
    std::optional<std::string> openWith() const;
    void setOpenWith(std::optional<std::string> bundleID);

private:
    template <class T>
    bool assign(T& field, T value, Signal& signal);
    template <class Edit>
    void editShortcut(Edit&& edit);
    // Applies a change to a copy of the link payload and stores it back;
    // nothing for other kinds.
    template <class Edit>
    void updateURL(Edit&& edit);
    const URLTarget* urlTarget() const { return shortcut_.target.urlTarget(); }

    std::optional<URL> webLink() const;
    std::optional<AppClaim> claim() const;
    std::optional<IconOverride> finishedIcon() const;
    bool iconWasEdited() const;

    Shortcut shortcut_;
    const Shortcut original_;
    const bool isNew_;
    std::string address_;
    std::string iconText_;
    std::optional<IconOverride::Kind> iconKind_;
    std::optional<DeepLinkTemplate> linkTemplate_;
    std::optional<std::string> appHint_;
    DeepLinkTemplate::Values blanks_;
    bool isAdopting_ = false;
    ClaimFunction appClaim_;
    bool prefersAppLink_ = true;
    bool nameWasTyped_ = false;
    std::optional<std::string> filledName_;
    // The icon text the draft opened with: the icon is read again only
    // when the text (or its kind) changed.
    std::string openedIconText_;
    IconOverride::SymbolTest hasSymbol_;

    Signal shortcutChanged_;
    Signal addressChanged_;
    Signal iconTextChanged_;
    Signal iconKindChanged_;
    Signal linkTemplateChanged_;
    Signal appHintChanged_;
    Signal blanksChanged_;
    Signal appClaimChanged_;
    Signal prefersAppLinkChanged_;
    Signal changed_;
};

template <class T>
bool ShortcutDraft::assign(T& field, T value, Signal& signal) {
    if (field == value) return false;
    field = std::move(value);
    signal.emit();
    changed_.emit();
    return true;
}

template <class Edit>
void ShortcutDraft::editShortcut(Edit&& edit) {
    std::forward<Edit>(edit)(shortcut_);
    shortcutChanged_.emit();
    changed_.emit();
}

template <class Edit>
void ShortcutDraft::updateURL(Edit&& edit) {
    const URLTarget* link = urlTarget();
    if (!link) return;
    URLTarget changed = *link;
    std::forward<Edit>(edit)(changed);
    editShortcut([&](Shortcut& shortcut) { shortcut.target = Target::url(std::move(changed)); });
}

} // namespace vellquin
