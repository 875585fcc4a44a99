#include "Features/Editor/ShortcutEditorRows.hpp"

#include "Library/ResolvedBrowsing.hpp"
#include "Links/WebAddress.hpp"
#include "Support/Unicode.hpp"

namespace vellquin {

OpenMode ShortcutEditorRows::resolvedMode(const ShortcutDraft& draft, const BrowsingDefaults& defaults) {
    Shortcut finished = draft.finished();
    const URLTarget* link = finished.target.urlTarget();
    return link ? link->resolved(defaults).openMode : OpenMode::system;
}

std::vector<ShortcutEditorRows::Section> ShortcutEditorRows::sections(const ShortcutDraft& draft,
                                                                      const Options& options) {
    std::vector<Section> out;
    const Target::Kind kind = draft.kind();
    if (kind != Target::Kind::divider) out.push_back(Section::main);
    if (options.showsPlacement) out.push_back(Section::menuBar);
    if (kind != Target::Kind::group) out.push_back(Section::kind);
    const BrowsingDefaults& defaults = options.defaults ? *options.defaults : BrowsingDefaults::standard();
    if (kind == Target::Kind::url && draft.isWebLink() && resolvedMode(draft, defaults) != OpenMode::system) {
        out.push_back(Section::browsing);
    }
    if (options.hasRemove) out.push_back(Section::remove);
    return out;
}

std::string ShortcutEditorRows::namePrompt(const ShortcutDraft& draft) {
    if (draft.kind() == Target::Kind::url && draft.normalizedURL()) return "From the page";
    return std::string(title(draft.kind()));
}

std::string ShortcutEditorRows::removeTitle(Target::Kind kind) {
    std::string text = "Remove ";
    text += title(kind);
    return text;
}

std::string ShortcutEditorRows::menuBarDescription(Target::Kind kind) {
    if (kind == Target::Kind::divider) {
        return "Off keeps the line in this list without one standing between the icons in the panel.";
    }
    return "Off keeps the shortcut in this list without an icon in the panel.";
}

std::string ShortcutEditorRows::addressPlaceholder(const std::optional<std::string>& appHint) {
    if (appHint) {
        std::string text = "Paste a link you copied in ";
        text += *appHint;
        return text;
    }
    return "debian.org, or figma://…";
}

std::string ShortcutEditorRows::linkPlaceholder(const DeepLinkTemplate& linkTemplate) {
    for (const AppLinks::Rule& rule : AppLinks::rules()) {
        if (rule.bundleID == linkTemplate.bundleID) {
            std::string text = "Paste a link you copied in ";
            text += linkTemplate.appName;
            return text;
        }
    }
    return linkTemplate.address;
}

std::vector<ShortcutEditorRows::BlankField> ShortcutEditorRows::blankFields(const DeepLinkTemplate& linkTemplate) {
    std::vector<BlankField> fields;
    for (std::string& name : DeepLinkTemplate::blanks(linkTemplate.address)) {
        std::string label = Unicode::capitalizedFirst(name);
        fields.push_back({std::move(name), std::move(label)});
    }
    return fields;
}

std::optional<std::string> ShortcutEditorRows::savedAs(const ShortcutDraft& draft) {
    if (!draft.linkTemplate()) return std::nullopt;
    std::string resolved = draft.resolvedAddress();
    if (resolved == draft.address()) return std::nullopt;
    return resolved;
}

bool ShortcutEditorRows::focusesAddress(const ShortcutDraft& draft) {
    return draft.isNew() && draft.address().empty();
}

bool ShortcutEditorRows::focusesName(const ShortcutDraft& draft) {
    const Shortcut& opened = draft.original();
    const GroupTarget* group = opened.target.groupTarget();
    return group && group->members.empty() && opened.name.empty();
}

std::optional<URL> ShortcutEditorRows::clipboardURL(std::string_view copied) {
    std::string trimmed = Unicode::trimWhitespaceAndNewlines(copied);
    if (trimmed.empty() || Unicode::characterCount(trimmed) > clipboardLimit) return std::nullopt;
    return WebAddress::normalize(trimmed);
}

std::optional<ShortcutEditorRows::PasteOffer> ShortcutEditorRows::pasteOffer(const ShortcutDraft& draft,
                                                                              const std::optional<URL>& copied,
                                                                              const RuleMatch& match) {
    if (!copied || !draft.linkTemplate() || !match) return std::nullopt;
    std::optional<AppLinks::Matched> matched = match(*copied);
    if (!matched || !matched->rule || matched->rule->bundleID != draft.linkTemplate()->bundleID) return std::nullopt;
    PasteOffer offer{"A link you copied in ", matched->match.requirement() ? "Use It…" : "Use It", *copied};
    offer.label += draft.linkTemplate()->appName;
    return offer;
}

std::optional<ShortcutEditorRows::PendingOffer> ShortcutEditorRows::pendingOffer(const ShortcutDraft& draft) {
    std::optional<ShortcutDraft::PendingRequirement> pending = draft.pendingRequirement();
    if (!pending) return std::nullopt;
    PendingOffer offer{"A ", std::string(AppLinks::title(pending->requirement)), pending->requirement};
    offer.label += pending->appName;
    offer.label += " link";
    return offer;
}

std::optional<std::string> ShortcutEditorRows::appLinkTitle(const ShortcutDraft& draft) {
    std::optional<ShortcutDraft::AppLink> link = draft.appLink();
    if (!link) return std::nullopt;
    std::string text = "Open in ";
    text += link->appName;
    return text;
}

std::optional<std::vector<std::string>> ShortcutEditorRows::copySteps(const ShortcutDraft& draft) {
    if (!draft.appHint() || draft.normalizedURL()) return std::nullopt;
    const AppLinks::Rule* rule = AppLinks::rule(*draft.appHint());
    if (!rule) return std::nullopt;
    return rule->copySteps;
}

std::optional<std::string> ShortcutEditorRows::addressFootnote(const ShortcutDraft& draft) {
    if (const std::optional<DeepLinkTemplate>& linkTemplate = draft.linkTemplate()) {
        if (linkTemplate->placeholder) return *linkTemplate->placeholder;
        if (DeepLinkTemplate::hasBlank(draft.resolvedAddress())) return "Fill in the fields above.";
    }
    if (std::optional<ShortcutDraft::AppLink> link = draft.appLink()) {
        std::string text;
        if (draft.prefersAppLink()) {
            text = "Saved as a link that opens ";
            text += link->appName;
            text += " itself, rather than a browser tab that hands it on.";
        } else {
            text = "Saved as the web address, which your browser will hand on to ";
            text += link->appName;
            text += ".";
        }
        return text;
    }
    if (std::optional<ShortcutDraft::PendingRequirement> pending = draft.pendingRequirement()) {
        const std::string& app = pending->appName;
        std::string text = app;
        text += " names what this opens in a way only ";
        text += app;
        text += " can read. ";
        text += AppLinks::title(pending->requirement);
        text += " once, from this computer, and it is saved as a link that opens ";
        text += app;
        text += "; until then it opens as a web page.";
        return text;
    }
    if (!draft.normalizedURL()) {
        if (draft.appHint()) return std::nullopt;
        return "Any link. A web address opens in your browser or in this app; a deep link like figma://file/… opens "
               "in its app.";
    }
    if (draft.isWebLink()) return std::nullopt;
    return "A deep link like this opens in its own app.";
}

bool ShortcutEditorRows::fetchesTitle(const ShortcutDraft& draft) {
    return draft.kind() == Target::Kind::url && draft.isWebLink() && draft.nameIsOurs() &&
           draft.normalizedURL().has_value();
}

bool ShortcutEditorRows::isHeading(const Shortcut& shortcut, bool headingChosen) {
    return !Shortcut::isBlankName(shortcut.name) || headingChosen;
}

void ShortcutEditorRows::setDividerStyle(ShortcutDraft& draft, bool& headingChosen, bool heading) {
    headingChosen = heading;
    if (!heading) draft.setName("");
}

std::string ShortcutEditorRows::styleFootnote(bool heading) {
    return heading ? "The text stands over the shortcuts beneath it in the group's menu."
                   : "A plain line between the shortcuts around it.";
}

std::string ShortcutEditorRows::colourFootnote(bool heading) {
    return heading ? "The heading, wherever it is drawn. Left alone it looks like every other heading in a menu and "
                     "follows dark and light with them."
                   : "The line, in the panel and in the menu of any group it is in. Left alone it looks like every "
                     "other line on the screen and follows dark and light with them; fading it is how a line "
                     "separates without drawing the eye.";
}

} // namespace vellquin
