// What a draft becomes when it is saved, and the questions asked on the
// way. Computed afresh on every read; the app claim is asked every time.
#include "Features/Editor/ShortcutDraft.hpp"

#include "Links/WebAddress.hpp"
#include "Support/NumberText.hpp"
#include "Support/Unicode.hpp"

#include <cmath>
#include <vector>

namespace vellquin {

std::optional<URL> ShortcutDraft::normalizedURL() const {
    if (kind() != Target::Kind::url) return std::nullopt;
    // GLib takes "{name}" into a URL where the other platform's parser
    // refuses it: an address with an open blank is no address yet.
    std::string resolved = resolvedAddress();
    if (DeepLinkTemplate::hasBlank(resolved)) return std::nullopt;
    return WebAddress::normalize(resolved);
}

bool ShortcutDraft::canFinish() const {
    if (kind() != Target::Kind::url) return true;
    return normalizedURL().has_value() && !DeepLinkTemplate::hasBlank(resolvedAddress());
}

std::optional<std::string> ShortcutDraft::notKeptReason() const {
    if (kind() != Target::Kind::url || canFinish()) return std::nullopt;
    std::string resolved = resolvedAddress();
    if (Unicode::trimWhitespace(resolved).empty()) return std::nullopt;
    std::vector<std::string> open = DeepLinkTemplate::blanks(resolved);
    if (open.empty()) return "Not kept yet: this is not an address that can be opened.";
    std::string reason = "Not kept yet: ";
    if (open.size() == 1) {
        reason += open.front();
    } else {
        reason += std::to_string(open.size());
        reason += " fields";
    }
    reason += " is still empty.";
    return reason;
}

// Gives the typed address only while a template is set, since address_ and the filled template can
// then differ: adopt() may have read the template from an app's link and left the web address in
// place.
std::optional<URL> ShortcutDraft::webLink() const {
    if (!linkTemplate_) return std::nullopt;
    return WebAddress::normalize(address_);
}

std::optional<ShortcutDraft::AppClaim> ShortcutDraft::claim() const {
    std::optional<URL> asked = webLink();
    // The typed web address is asked about first, as the filled template may be the app's own
    // link; normalizedURL() serves when there is no template or the text does not normalise.
    if (!asked) asked = normalizedURL();
    if (!asked || !appClaim_) return std::nullopt;
    return appClaim_(*asked);
}

std::optional<ShortcutDraft::AppLink> ShortcutDraft::appLink() const {
    auto claimed = claim();
    if (!claimed || claimed->kind != AppClaim::Kind::link || !claimed->link) return std::nullopt;
    return AppLink{claimed->appName, *claimed->link};
}

std::optional<ShortcutDraft::PendingRequirement> ShortcutDraft::pendingRequirement() const {
    auto claimed = claim();
    if (!claimed || claimed->kind != AppClaim::Kind::needs || !claimed->requirement) return std::nullopt;
    return PendingRequirement{claimed->appName, *claimed->requirement};
}

std::optional<URL> ShortcutDraft::savedURL() const {
    std::optional<URL> normalized = normalizedURL();
    // An open blank stops both choices below, so the web address is not saved either while its
    // template is unfilled.
    if (!normalized) return std::nullopt;
    if (!prefersAppLink_) {
        std::optional<URL> web = webLink();
        return web ? web : normalized;
    }
    // A claim that still needs something yields no appLink(), so the address itself is saved.
    if (auto link = appLink()) return link->link;
    return normalized;
}

bool ShortcutDraft::isWebLink() const {
    std::optional<URL> saved = savedURL();
    if (!saved || !URLTarget::supportsPopover(*saved)) return false;
    // An unmet requirement counts only while the app link is preferred; with the preference off
    // the address is treated as a plain web link.
    return !prefersAppLink_ || !pendingRequirement().has_value();
}

bool ShortcutDraft::iconWasEdited() const {
    if (iconText_ != openedIconText_) return true;
    const std::optional<IconOverride>& opened = original_.icon;
    // Picking a kind counts as an edit when it differs from the opened icon's, or when there was
    // no icon at all.
    return iconKind_ && (!opened || opened->kind() != *iconKind_);
}

std::optional<IconOverride> ShortcutDraft::finishedIcon() const {
    // Opening and saving never rewrites an icon: a stored symbol the
    // registry lacks, letters longer than three or a picture address would
    // not read back as they are.
    if (!iconWasEdited()) return shortcut_.icon;
    // Not passed to parse(), which could take letters for a symbol of the same name; blank text
    // means no icon.
    if (iconKind_ == IconOverride::Kind::emoji) {
        std::string trimmed = Unicode::trimWhitespace(iconText_);
        if (trimmed.empty()) return std::nullopt;
        return IconOverride::emoji(Unicode::prefix(trimmed, IconOverride::textLimit));
    }
    return IconOverride::parse(iconText_, hasSymbol_);
}

// Works on a copy in a fixed order: the address first, then the name, which may be suggested from
// it, then the icon, and the tint last because applies() looks at the final icon and target.
Shortcut ShortcutDraft::finished() const {
    Shortcut out = shortcut_;
    if (URLTarget* link = out.target.urlTarget()) {
        // Written even when there is no saved address, so a link with open blanks keeps its
        // template while its url stays as it was.
        link->templateAddress = linkTemplate_ ? std::optional<std::string>(linkTemplate_->address) : std::nullopt;
        if (std::optional<URL> saved = savedURL()) {
            // The last page of another address would reopen the old site.
            const URLTarget* before = original_.target.urlTarget();
            if (!before || before->url != *saved) link->lastVisitedURL.reset();
            link->url = *saved;
            // Options tied to popover support are cleared here, so none left from an earlier web
            // address is saved with a link that cannot use them.
            if (!URLTarget::supportsPopover(*saved)) {
                link->openMode.reset();
                link->sessionID.reset();
                link->popoverSize.reset();
                link->windowSize.reset();
                link->isPrivate = false;
                link->staysOnTop = false;
                link->reloadsOnOpen = false;
                link->keepsPlaying = false;
            }
            if (Shortcut::isBlankName(out.name)) out.name = WebAddress::suggestedName(*saved);
        }
    }
    out.name = Shortcut::trimmedName(out.name);
    if (out.name.empty() && kind() != Target::Kind::divider) out.name = std::string(title(kind()));
    out.icon = finishedIcon();
    if (out.iconTint && !IconTint::applies(*out.iconTint, out.icon, &out.target)) out.iconTint.reset();
    return out;
}

Shortcut ShortcutDraft::previewed() const {
    Shortcut out = finished();
    URLTarget* link = out.target.urlTarget();
    if (!link || !linkTemplate_ || savedURL()) return out;
    // A template whose blanks are still open is drawn from its scheme.
    std::string_view address = linkTemplate_->address;
    std::size_t colon = address.find(':');
    std::string_view scheme = address.substr(0, colon);
    if (scheme.empty() && colon != std::string_view::npos) scheme = address.substr(colon + 1);
    if (scheme.empty()) return out;
    std::string text(scheme);
    text += "://";
    if (auto url = URL::parse(text)) link->url = *url;
    return out;
}

bool ShortcutDraft::isBlankLink() const {
    if (kind() != Target::Kind::url || canFinish()) return false;
    const URLTarget* before = original_.target.urlTarget();
    // Asks the original, so a link opened with a real address does not count, whatever its text is
    // now.
    return before && before->url.text() == WebAddress::blank;
}

void ShortcutDraft::setIconTint(std::optional<IconTint> tint) {
    editShortcut([&](Shortcut& shortcut) { shortcut.iconTint = std::move(tint); });
}

double ShortcutDraft::iconOpacity() const {
    return shortcut_.iconOpacity.value_or(Shortcut::maximumOpacity);
}

void ShortcutDraft::setIconOpacity(double opacity) {
    // NaN fails the comparison below and would reach clampedOpacity(), and positive infinity would
    // pass for full opacity.
    if (!std::isfinite(opacity)) return;
    editShortcut([&](Shortcut& shortcut) {
        if (opacity >= Shortcut::maximumOpacity) {
            shortcut.iconOpacity.reset();
        } else {
            shortcut.iconOpacity = Shortcut::clampedOpacity(opacity);
        }
    });
}

std::string ShortcutDraft::opacityText(double opacity) {
    return NumberText::rounded(opacity * 100) + "%";
}

} // namespace vellquin
