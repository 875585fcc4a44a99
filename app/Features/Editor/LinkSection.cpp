/*
 * Turns a shortcut draft into the menus, descriptions and footnote for its link, and turns a menu
 * choice back into a change of that draft. A choice travels as a string: a picker hands its value
 * to openModeOf, picked or chooseSession, the draft is written, and refresh reads the rows back
 * from the draft. The draft's change signal leads to the same refresh, so edits made elsewhere
 * show up too. Building the entries, marking the chosen one and reading a pick must therefore
 * agree on the same strings.
 */
#include "Features/Editor/LinkSection.hpp"

#include "Features/Editor/ShortcutEditorRows.hpp"
#include "Features/Editor/ShortcutEditorView.hpp"
#include "Features/Opening/BrowserCatalog.hpp"

#include <gtkmm/window.h>

namespace vellquin {

namespace {

constexpr const char* sessionPrefix = "session:";

std::string parenthesised(std::string_view before, std::string_view inside) {
    std::string out(before);
    out += " (";
    out += inside;
    out += ")";
    return out;
}

} // namespace

// The first section holds the default entry, labelled with the mode it currently leads to; the
// second holds the modes that can be fixed for this link. A new mode has to be added to this list,
// to the one in openModeOf and to both switches.
MenuSections LinkSectionRows::openModeEntries(const BrowsingDefaults& defaults) {
    std::vector<MenuEntry> modes;
    for (OpenMode mode : {OpenMode::system, OpenMode::popover, OpenMode::window})
        modes.push_back({std::string(title(mode)), openModeValue(mode)});
    return {{{parenthesised("Default", title(defaults.openMode)), defaultValue}}, modes};
}

std::string LinkSectionRows::openModeValue(std::optional<OpenMode> mode) {
    if (!mode) return defaultValue;
    switch (*mode) {
    case OpenMode::system: return "system";
    case OpenMode::popover: return "popover";
    case OpenMode::window: return "window";
    }
    // Reached only by a mode that no case names; it then reads as the default entry.
    return defaultValue;
}

// Reverses openModeValue by trying each mode through it, so the spellings live in one place. The
// default entry's value, like any unknown text, matches none and gives nothing, which the draft
// stores as no mode of its own.
std::optional<OpenMode> LinkSectionRows::openModeOf(const std::string& value) {
    for (OpenMode mode : {OpenMode::system, OpenMode::popover, OpenMode::window})
        if (openModeValue(mode) == value) return mode;
    return std::nullopt;
}

std::string LinkSectionRows::openModeDescription(OpenMode resolved) {
    switch (resolved) {
    case OpenMode::system: return "In your browser. What this app would do to the page does not apply there.";
    case OpenMode::popover: return "In a panel under its icon, kept as you left it.";
    case OpenMode::window: return "In a window of its own, which a click elsewhere does not close.";
    }
    return {};
}

// Private is tested first, so it wins even while an account is stored. Otherwise a missing account
// gives "default", and a stored one gives the prefix followed by its id, which chooseSession takes
// apart again.
std::string LinkSectionRows::sessionValue(bool isPrivate, const std::optional<ID<Session>>& session) {
    if (isPrivate) return "private";
    if (!session) return "default";
    std::string value = sessionPrefix;
    value += session->uuid.text();
    return value;
}

MenuSections LinkSectionRows::sessionEntries(const std::vector<Session>& sessions,
                                             const std::optional<ID<Session>>& stored) {
    std::vector<MenuEntry> accounts;
    bool storedListed = false;
    for (const Session& session : sessions) {
        accounts.push_back({session.name, sessionValue(false, session.id)});
        storedListed = storedListed || (stored && *stored == session.id);
    }
    // The value is built by sessionValue just as refresh builds the chosen one, so the two match
    // for an account that is not listed.
    if (stored && !storedListed) accounts.push_back({stored->uuid.shortLowercase(), sessionValue(false, stored)});
    // "default" and "private" must stay as sessionValue spells them, and "new" as chooseSession
    // tests it.
    return {{{"Default", "default"}}, accounts, {{"Private", "private"}, {"New Session…", "new"}}};
}

std::string LinkSectionRows::sessionDescription(bool isPrivate) {
    if (isPrivate) return "Nothing is kept: no logins, no history, nothing on disk. Closing it forgets the lot.";
    return "A session keeps its own logins: two sessions, two accounts of the same site. Private keeps nothing at all.";
}

// The name is looked for in steps: the app-wide browser's name, its bare id if the catalogue does
// not find it, the system's default browser if no app-wide one is set, and last a plain phrase.
// That phrase starts in lower case because browserEntries puts it in brackets: "Default (your
// default browser)".
std::string LinkSectionRows::defaultBrowserTitle(const BrowsingDefaults& defaults, WorkspaceApps& apps) {
    if (defaults.browserBundleID) {
        if (auto found = BrowserCatalog::candidate(*defaults.browserBundleID, apps)) return found->name;
        return *defaults.browserBundleID;
    }
    if (auto found = BrowserCatalog::systemDefault(apps)) return found->name;
    return "your default browser";
}

std::string LinkSectionRows::systemDefaultTitle(const std::optional<OpenWithCatalog::Candidate>& systemDefault) {
    if (!systemDefault) return "Your default browser";
    return parenthesised("Your default browser", systemDefault->name);
}

MenuSections LinkSectionRows::browserEntries(const std::string& defaultTitle,
                                             const std::optional<OpenWithCatalog::Candidate>& systemDefault,
                                             const std::vector<OpenWithCatalog::Candidate>& candidates) {
    std::vector<MenuEntry> browsers;
    for (const OpenWithCatalog::Candidate& candidate : candidates) browsers.push_back({candidate.name, candidate.id()});
    return {{{parenthesised("Default", defaultTitle), defaultValue}},
            {{systemDefaultTitle(systemDefault), ""}},
            browsers,
            {{"Other…", otherValue}}};
}

std::vector<OpenWithCatalog::Candidate> LinkSectionRows::browserCandidates(const std::optional<std::string>& chosen,
                                                                           WorkspaceApps& apps) {
    std::vector<OpenWithCatalog::Candidate> list = BrowserCatalog::candidates(12, apps);
    if (chosen) {
        bool listed = false;
        for (const auto& candidate : list) listed = listed || candidate.id() == *chosen;
        if (!listed) {
            // An id the catalogue cannot resolve adds nothing to the list.
            if (auto found = BrowserCatalog::candidate(*chosen, apps)) list.push_back(*found);
        }
    }
    return list;
}

// The callback given to the base class captures this before the members exist, so it must not run
// during construction. The entries are not filled here; setDefaultTitle or refresh does that.
BrowserPicker::BrowserPicker(std::function<std::optional<std::string>()> read,
                             std::function<void(std::optional<std::string>)> write, WorkspaceApps& apps,
                             AppPick pickOther)
    : ChoicePicker([this](const std::string& value) { picked(value); }), read_(std::move(read)),
      write_(std::move(write)), pickOther_(std::move(pickOther)) {
    systemDefault_ = BrowserCatalog::systemDefault(apps);
    // Uses the member read_, because the parameter has been moved from by now. The caller's reader
    // runs during construction, so whatever it refers to must already be usable.
    candidates_ = LinkSectionRows::browserCandidates(read_(), apps);
}

void BrowserPicker::setDefaultTitle(const std::string& title) {
    defaultTitle_ = title;
    refresh();
}

void BrowserPicker::refresh() {
    setEntries(LinkSectionRows::browserEntries(defaultTitle_, systemDefault_, candidates_));
    std::optional<std::string> chosen = read_();
    // An absent id is shown as the default entry.
    setChosen(chosen ? *chosen : std::string(LinkSectionRows::defaultValue));
}

void BrowserPicker::picked(const std::string& value) {
    if (value == LinkSectionRows::otherValue) {
        if (!pickOther_) return;
        // The answer may arrive after this picker is gone, so the token is tested before any
        // member is touched. Cancelling writes nothing. The parent is null while the picker sits
        // in no window.
        pickOther_(dynamic_cast<Gtk::Window*>(get_root()), [this, alive = alive_.token()](std::optional<OpenWithCatalog::Candidate> chosen) {
            if (!alive || !chosen) return;
            bool listed = false;
            for (const auto& candidate : candidates_) listed = listed || candidate == *chosen;
            // Added before the write and the refresh, because refresh builds the entries from
            // candidates_ and the new choice needs one there.
            if (!listed) candidates_.push_back(*chosen);
            write_(chosen->id());
            refresh();
        });
        return;
    }
    if (value == LinkSectionRows::defaultValue || value.empty()) {
        write_(std::nullopt);
    } else {
        write_(value);
    }
    refresh();
}

// The browser picker calls its reader while it is being constructed, so view_ has to be declared
// before browser_ and its draft has to be ready.
LinkSection::LinkSection(ShortcutEditorView& view, WorkspaceApps& apps, AppPick pickBrowser)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8), view_(view), apps_(apps),
      opensIn_([this](const std::string& value) {
          view_.draft().setOpenMode(LinkSectionRows::openModeOf(value));
          refresh();
      }),
      browser_([this] { return view_.draft().browserBundleID(); },
               [this](std::optional<std::string> id) { view_.draft().setBrowserBundleID(std::move(id)); }, apps,
               std::move(pickBrowser)),
      session_([this](const std::string& value) { chooseSession(value); }) {
    opensInRow_ = Gtk::make_managed<SettingRow>("Opens in", "", opensIn_);
    browserRow_ = Gtk::make_managed<SettingRow>("Browser",
                                                "Which browser this link opens in, whatever the computer opens the rest in.",
                                                browser_);
    sessionRow_ = Gtk::make_managed<SettingRow>("Session", "", session_);
    append(*opensInRow_);
    append(*browserRow_);
    append(*sessionRow_);
    append(footnote_);
    changed_ = view_.draft().changed().connect([this] { refresh(); });
    refresh();
}

// The connected callback captures this, so it must not outlast the section.
LinkSection::~LinkSection() { changed_.disconnect(); }

void LinkSection::refresh() {
    ShortcutDraft& draft = view_.draft();
    const BrowsingDefaults defaults = view_.browsing();
    const bool web = draft.isWebLink();
    const OpenMode resolved = view_.resolvedMode();

    opensInRow_->set_visible(web);
    // A web link shows either the browser row or the session row, depending on the resolved mode
    // rather than the stored one, so a link left on the default follows that default.
    browserRow_->set_visible(web && resolved == OpenMode::system);
    sessionRow_->set_visible(web && resolved != OpenMode::system);
    if (web) {
        opensIn_.setEntries(LinkSectionRows::openModeEntries(defaults));
        opensIn_.setChosen(LinkSectionRows::openModeValue(draft.openMode()));
        std::string description = LinkSectionRows::openModeDescription(resolved);
        // Labels are set only when their text differs, since refresh runs on each change of the
        // draft.
        if (opensInRow_->descriptionLabel().get_text().raw() != description)
            opensInRow_->descriptionLabel().set_text(description);
        if (resolved == OpenMode::system) {
            // Asked of the system again only when the app-wide browser changes.
            if (!defaultTitleFor_ || *defaultTitleFor_ != defaults.browserBundleID) {
                // The outer optional is empty until the first lookup, and the inner one is empty
                // when no app-wide browser is set. The first pass thus looks the name up even
                // without an app-wide browser, while a second pass with none set finds them equal
                // and skips it.
                defaultTitleFor_ = defaults.browserBundleID;
                browser_.setDefaultTitle(LinkSectionRows::defaultBrowserTitle(defaults, apps_));
            } else {
                // The title still holds, but the draft's browser may have changed. The other
                // branch needs no such call, as setDefaultTitle refreshes by itself.
                browser_.refresh();
            }
        } else {
            session_.setEntries(LinkSectionRows::sessionEntries(view_.inputs().sessions, draft.sessionID()));
            session_.setChosen(LinkSectionRows::sessionValue(draft.isPrivate(), draft.sessionID()));
            std::string sessionText = LinkSectionRows::sessionDescription(draft.isPrivate());
            if (sessionRow_->descriptionLabel().get_text().raw() != sessionText)
                sessionRow_->descriptionLabel().set_text(sessionText);
        }
    }
    // Outside the web branch, so that other links get their footnote too.
    std::optional<std::string> note = ShortcutEditorRows::addressFootnote(draft);
    footnote_.set_visible(note.has_value());
    if (note && footnote_.get_text().raw() != *note) footnote_.set_text(*note);
}

void LinkSection::chooseSession(const std::string& value) {
    ShortcutDraft& draft = view_.draft();
    if (value == "new") {
        // Nothing changes until the account exists: a host that makes none
        // leaves the link as it was.
        if (!view_.inputs().onNewSession) return;
        view_.inputs().onNewSession([this, alive = alive_.token()](const Session& made) {
            if (!alive) return;
            // The view learns of the account before the draft points to it, as sessionEntries
            // names an account it cannot find by its short id.
            view_.addSession(made);
            // Were private left on, sessionValue would still report "private" and hide the new
            // account.
            view_.draft().setIsPrivate(false);
            view_.draft().setSessionID(made.id);
            refresh();
        });
        // "New Session…" is an action and not a state, so the picker goes back to what the draft
        // holds while the account is being made.
        refresh();
        return;
    }
    draft.setIsPrivate(value == "private");
    // Tests whether the value starts with the prefix. For "session:" the first 8 characters are
    // dropped and the rest is parsed as the id; if that fails, the stored account stays as it was.
    if (value.rfind(sessionPrefix, 0) == 0) {
        if (auto uuid = UUID::parse(value.substr(std::string_view(sessionPrefix).size())))
            draft.setSessionID(ID<Session>(*uuid));
    } else {
        // Reached by both "default" and "private", so choosing Private also drops the stored
        // account.
        draft.setSessionID(std::nullopt);
    }
    refresh();
}

} // namespace vellquin
