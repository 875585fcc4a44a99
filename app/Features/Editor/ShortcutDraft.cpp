/*
 * Keeps an edited shortcut's address, link template, blanks and name in step. A new address goes
 * through setAddress() to adopt(), which asks the app claim and then the template catalogue and
 * stores the template and blanks they yield; new blanks go the other way, filling the template and
 * writing the result through setAddress(). The two directions would chase each other, so
 * isAdopting_ stops the one and a comparison with resolvedAddress() stops the other. Names follow
 * separate rules: a typed one is kept, an offered one may be replaced.
 */
#include "Features/Editor/ShortcutDraft.hpp"

#include "Links/WebAddress.hpp"

namespace vellquin {

namespace {

// An icon as the editor shows it.
std::string editorIconText(const IconOverride& icon) {
    return icon.imageURL() ? icon.imageURL()->text() : icon.text();
}

// isAdopting is set back however adoption ends.
class AdoptingScope {
public:
    explicit AdoptingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~AdoptingScope() { flag_ = false; }
    AdoptingScope(const AdoptingScope&) = delete;
    AdoptingScope& operator=(const AdoptingScope&) = delete;

private:
    bool& flag_;
};

} // namespace

// shortcut_ is declared before original_, so the copy is taken before the argument is moved from;
// swapping the members would copy a moved-from shortcut.
ShortcutDraft::ShortcutDraft(Shortcut shortcut, bool isNew, IconOverride::SymbolTest hasSymbol)
    : shortcut_(shortcut), original_(std::move(shortcut)), isNew_(isNew), appClaim_(defaultClaim()),
      hasSymbol_(std::move(hasSymbol)) {
    const URLTarget* link = original_.target.urlTarget();
    if (link && link->url.text() != WebAddress::blank) address_ = link->url.text();
    if (original_.icon) iconText_ = editorIconText(*original_.icon);
    openedIconText_ = iconText_;

    if (!isNew_ && !address_.empty()) {
        if (auto reading = DeepLinkTemplate::reading(address_)) {
            setLinkTemplate(std::move(reading->linkTemplate));
            setBlanks(std::move(reading->blanks));
            return;
        }
    }
    // Reached for a new draft, an empty address or one that no template reads; the template
    // remembered with the link is then the only source left.
    if (link && link->templateAddress) {
        if (auto matched = DeepLinkTemplate::matching(*link->templateAddress)) setLinkTemplate(std::move(matched));
    }
}

void ShortcutDraft::setShortcut(Shortcut shortcut) {
    assign(shortcut_, std::move(shortcut), shortcutChanged_);
}

void ShortcutDraft::setAddress(std::string address) {
    if (assign(address_, std::move(address), addressChanged_)) adopt();
}

void ShortcutDraft::setIconText(std::string text) {
    assign(iconText_, std::move(text), iconTextChanged_);
}

void ShortcutDraft::setIconKind(std::optional<IconOverride::Kind> kind) {
    assign(iconKind_, kind, iconKindChanged_);
}

void ShortcutDraft::setLinkTemplate(std::optional<DeepLinkTemplate> linkTemplate) {
    assign(linkTemplate_, std::move(linkTemplate), linkTemplateChanged_);
}

void ShortcutDraft::setAppHint(std::optional<std::string> appHint) {
    assign(appHint_, std::move(appHint), appHintChanged_);
}

void ShortcutDraft::setBlanks(DeepLinkTemplate::Values blanks) {
    if (!assign(blanks_, std::move(blanks), blanksChanged_)) return;
    // Adoption sets the template before the blanks and must not overwrite
    // the address the person gave with the filled template.
    if (isAdopting_ || !linkTemplate_) return;
    std::string resolved = resolvedAddress();
    if (address_ != resolved) setAddress(std::move(resolved));
}

void ShortcutDraft::setAppClaim(ClaimFunction claim) {
    appClaim_ = std::move(claim);
    appClaimChanged_.emit();
    changed_.emit();
}

void ShortcutDraft::setPrefersAppLink(bool prefers) {
    assign(prefersAppLink_, prefers, prefersAppLinkChanged_);
}

void ShortcutDraft::setName(std::string name) {
    // Set before the edit so that listeners already see the name as typed; an empty name counts
    // too, and only clearName() lifts the mark.
    nameWasTyped_ = true;
    editShortcut([&](Shortcut& shortcut) { shortcut.name = std::move(name); });
}

std::string ShortcutDraft::resolvedAddress() const {
    if (!linkTemplate_) return address_;
    return DeepLinkTemplate::filled(linkTemplate_->address, blanks_);
}

void ShortcutDraft::adopt() {
    std::optional<URL> url = WebAddress::normalize(address_);
    // Text that is not yet an address leaves template and blanks as they were, so a half-typed
    // edit does not lose them.
    if (!url) return;
    // The address the blanks just wrote says nothing new; reading it back
    // would replace what the person is typing into a blank with its
    // trimmed, encoded form (a space or a "+" could never be typed).
    if (linkTemplate_ && address_ == resolvedAddress()) return;
    AdoptingScope adopting(isAdopting_);

    std::optional<AppClaim> claimed = appClaim_ ? appClaim_(*url) : std::nullopt;
    // The template may come from the app's link while address_ keeps the typed web address;
    // webLink() later reads that address back.
    if (claimed && claimed->kind == AppClaim::Kind::link && claimed->link) {
        if (auto reading = DeepLinkTemplate::reading(claimed->link->text())) {
            setLinkTemplate(std::move(reading->linkTemplate));
            setBlanks(std::move(reading->blanks));
            if (claimed->suggestedName) offerName(*claimed->suggestedName);
            return;
        }
    }
    if (auto reading = DeepLinkTemplate::reading(url->text())) {
        setLinkTemplate(std::move(reading->linkTemplate));
        setBlanks(std::move(reading->blanks));
        return;
    }
    // A typed address that no app and no template takes is a link of its
    // own: a template kept from before would save the old link instead.
    if (!claimed && linkTemplate_) {
        setLinkTemplate(std::nullopt);
        setBlanks({});
    }
}

bool ShortcutDraft::paste(std::string_view text) {
    std::optional<URL> url = WebAddress::normalize(text);
    if (!url) return false;
    // The template goes first: without one, setBlanks() returns before it would write a filled
    // template over the address.
    setLinkTemplate(std::nullopt);
    setBlanks({});
    setAddress(url->text());
    return true;
}

bool ShortcutDraft::nameIsOurs() const {
    if (nameWasTyped_) return false;
    const std::string& current = shortcut_.name;
    if (current.empty() || current == filledName_) return true;
    std::optional<URL> url = normalizedURL();
    // A stored name that equals what the current address suggests counts as filled in by the
    // draft, even when this draft never offered it.
    return url && current == WebAddress::suggestedName(*url);
}

void ShortcutDraft::offerName(std::string name) {
    if (!nameIsOurs()) return;
    // Recorded before the edit, so nameIsOurs() can already recognise the name for listeners, and
    // a later offer can replace this one.
    filledName_ = name;
    editShortcut([&](Shortcut& shortcut) { shortcut.name = std::move(name); });
}

void ShortcutDraft::clearName() {
    filledName_.reset();
    nameWasTyped_ = false;
    editShortcut([](Shortcut& shortcut) { shortcut.name.clear(); });
}

ShortcutDraft::ClaimFunction ShortcutDraft::defaultClaim() {
    return [](const URL& url) -> std::optional<AppClaim> {
        const AppLinks::Hints noHints;
        auto matched = AppLinks::match(url, noHints, AppLinks::everyAppInstalled);
        if (!matched) return std::nullopt;
        if (auto requirement = matched->match.requirement()) {
            return AppClaim::needing(matched->rule->appName, *requirement);
        }
        // The requirement case has returned above, so this dereference relies on every other match
        // carrying a link.
        const URL& link = *matched->match.linkURL();
        return AppClaim::linking(matched->rule->appName, link, AppLinks::suggestedName(link, *matched->rule, noHints));
    };
}

} // namespace vellquin
