/*
 * Makes shortcuts, opens them in a ShortcutDraft and observes what the draft does. A test builds a
 * shortcut with draftLink or draftOfKind, hands it to openDraft, edits the draft, then compares
 * savedJSON or the counts in DraftSignals. The functions are inline so that several test files can
 * include them. DraftSignals counts from its construction on, so it has to be attached before the
 * edits of interest.
 */
#pragma once
// Shortcuts to open in a draft, the draft's saved JSON, and a counter of a
// draft's signals, for the draft's tests.

#include "UI/SymbolRegistry.hpp"
#include "Features/Editor/ShortcutDraft.hpp"
#include "Links/DeepLinkTemplates.hpp"
#include "Support/JSONWriter.hpp"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace vellquin::testing {

inline const Bookmark draftBookmark({1, 2, 3}, "/home/a/Report.pdf");

inline Shortcut draftLink(const std::string& address, const std::string& name = "", URLTarget fields = {}) {
    // The parse result is dereferenced unchecked, so the address must be one that parses. It
    // replaces any url already in fields; the other settings are kept.
    fields.url = *URL::parse(address);
    return Shortcut(ID<Shortcut>::make(), name, Target::url(std::move(fields)));
}

// A new link, as the Manager makes one to fill in.
inline Shortcut draftBlankLink() {
    return draftLink("https://");
}

inline Shortcut draftOfKind(Target::Kind kind, const std::string& name = "") {
    switch (kind) {
    case Target::Kind::app: return Shortcut(ID<Shortcut>::make(), name, Target::app(AppTarget("org.gnome.Calculator")));
    case Target::Kind::file: return Shortcut(ID<Shortcut>::make(), name, Target::file(FileTarget(draftBookmark)));
    case Target::Kind::folder: return Shortcut(ID<Shortcut>::make(), name, Target::folder(FileTarget(draftBookmark)));
    case Target::Kind::url: return draftLink("https://example.org", name);
    case Target::Kind::group: return Shortcut(ID<Shortcut>::make(), name, Target::group(GroupTarget()));
    case Target::Kind::divider: return Shortcut(ID<Shortcut>::make(), name, Target::divider());
    }
    // Reached by no listed kind, since each case returns; it gives the function a result on every
    // path.
    return draftBlankLink();
}

inline std::unique_ptr<ShortcutDraft> openDraft(Shortcut shortcut, bool isNew = false) {
    return std::make_unique<ShortcutDraft>(std::move(shortcut), isNew, &SymbolRegistry::contains);
}

// The shortcut as saved, without its id.
inline std::string savedJSON(const Shortcut& shortcut) {
    Json json = shortcut.toJSON();
    json.erase("id");
    return JSONWriter::line(json);
}

inline const DeepLinkTemplate& catalogueTemplate(const std::string& address) {
    for (const DeepLinkTemplate& t : DeepLinkTemplates::all())
        if (t.address == address) return t;
    // A reference cannot stand for "not found", so a mistyped address ends the test with an
    // exception naming it.
    throw std::runtime_error("no template " + address);
}

inline const char* const slackChannel = "slack://channel?team={workspace}&id={channel}";

// How often each signal of a draft fired.
class DraftSignals {
public:
    explicit DraftSignals(ShortcutDraft& draft) {
        watch("shortcut", draft.shortcutChanged());
        watch("address", draft.addressChanged());
        watch("iconText", draft.iconTextChanged());
        watch("iconKind", draft.iconKindChanged());
        watch("template", draft.linkTemplateChanged());
        watch("appHint", draft.appHintChanged());
        watch("blanks", draft.blanksChanged());
        watch("appClaim", draft.appClaimChanged());
        watch("prefersAppLink", draft.prefersAppLinkChanged());
        watch("any", draft.changed());
    }
    const std::map<std::string, int>& counts() const { return counts_; }
    void reset() { counts_.clear(); }

private:
    void watch(const std::string& name, sigc::signal<void()>& signal) {
        // The handler holds this, so the counter must stay where it is while the draft can still
        // fire. A signal that never fired has no key in the map, rather than a zero.
        signal.connect([this, name] { ++counts_[name]; });
    }
    std::map<std::string, int> counts_;
};

} // namespace vellquin::testing
