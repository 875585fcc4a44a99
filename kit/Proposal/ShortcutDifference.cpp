/*
 * Describes how one shortcut differs from another as rows of a field name with its old and new
 * value, written as text to show. The shared fields are compared first and the targets after them,
 * and each comparison goes through one Rows object that drops equal values, so an empty result
 * means that no compared field reads differently. Rows come out in the order of the calls. A row
 * holds an app's bundle id; the id is exchanged for a name only when changeLine turns the finished
 * row into a sentence, using the lookup its caller hands in.
 */
#include "Proposal/ShortcutDifference.hpp"

#include "Support/NumberText.hpp"

namespace vellquin::ShortcutDifference {

namespace {

using Text = std::optional<std::string>;

// Collects the rows of one comparison. Values are compared as the text that is shown, so two
// values that read the same make no row.
class Rows {
public:
    // A row when exactly one side is present or both differ; an absent side
    // shows "None".
    void note(const char* field, const Text& from, const Text& to) {
        if (!from && !to) return;
        if (from && to && *from == *to) return;
        rows_.push_back(FieldChange{field, from.value_or("None"), to.value_or("None")});
    }
    // Moves the rows out, so it has to be the last call on the object.
    std::vector<FieldChange> take() { return std::move(rows_); }

private:
    std::vector<FieldChange> rows_;
};

std::string yesNo(bool value) {
    return value ? "Yes" : "No";
}

// Keeps a setting that was not made apart from one set to no: going from absent to false gives a
// row from "None" to "No".
Text yesNo(const std::optional<bool>& value) {
    if (!value) return std::nullopt;
    return yesNo(*value);
}

Text percentText(const std::optional<double>& value) {
    if (!value) return std::nullopt;
    return percent(*value);
}

template <class E>
Text caseName(const std::optional<E>& value) {
    if (!value) return std::nullopt;
    return std::string(rawValue(*value));
}

Text tintText(const std::optional<IconTint>& tint) {
    if (!tint) return std::nullopt;
    // A monochrome tint is told by a phrase, and this has to be settled before the hex text is
    // asked for.
    if (tint->kind() == IconTint::Kind::monochrome) return std::string("Without its colours");
    return tint->hex();
}

std::string openModeText(const std::optional<OpenMode>& mode) {
    return mode ? std::string(title(*mode)) : "Follows the default";
}

// Private is checked first, so a page marked private reads that way even if it also has an account
// id. An id missing from the list reads as unknown, so the list must include accounts that are
// about to be added.
std::string accountText(const URLTarget& page, const std::vector<Session>& sessions) {
    if (page.isPrivate) return "Private";
    if (!page.sessionID) return "Default";
    for (const Session& session : sessions) {
        if (session.id == *page.sessionID) return session.name;
    }
    return "Unknown account";
}

void compareTargets(Rows& rows, const Target& from, const Target& to, const std::vector<Session>& sessions) {
    // Different kinds share no fields to compare, so this one row is all. The return also guards
    // the code below, which reads both targets as the kind of the first without checking for null.
    if (from.kind() != to.kind()) {
        rows.note("Kind", std::string(rawValue(from.kind())), std::string(rawValue(to.kind())));
        return;
    }
    switch (from.kind()) {
    case Target::Kind::app: rows.note("App", from.appTarget()->bundleID, to.appTarget()->bundleID); break;
    case Target::Kind::file:
    case Target::Kind::folder: {
        const FileTarget& a = *from.fileTarget();
        const FileTarget& b = *to.fileTarget();
        rows.note("Path", a.bookmark.displayPath, b.bookmark.displayPath);
        // Both sides are given a text, so a missing choice reads as the default app and not as
        // "None".
        rows.note("Opens in", a.openWith.value_or("The default app"), b.openWith.value_or("The default app"));
        break;
    }
    case Target::Kind::url: {
        const URLTarget& a = *from.urlTarget();
        const URLTarget& b = *to.urlTarget();
        rows.note("Address", a.url.text(), b.url.text());
        rows.note("Template", a.templateAddress, b.templateAddress);
        rows.note("Opens", openModeText(a.openMode), openModeText(b.openMode));
        // Both sides look in the same list, so a new name for an account makes no row on the pages
        // that keep using it.
        rows.note("Account", accountText(a, sessions), accountText(b, sessions));
        rows.note("Browser", a.browserBundleID.value_or("The default browser"),
                  b.browserBundleID.value_or("The default browser"));
        rows.note("Browser agent", caseName(a.userAgent), caseName(b.userAgent));
        rows.note("Appearance", caseName(a.pageAppearance), caseName(b.pageAppearance));
        rows.note("Blocks ads", yesNo(a.blocksAds), yesNo(b.blocksAds));
        rows.note("Stays on top", yesNo(a.staysOnTop), yesNo(b.staysOnTop));
        rows.note("Reloads on open", yesNo(a.reloadsOnOpen), yesNo(b.reloadsOnOpen));
        rows.note("Keeps playing", yesNo(a.keepsPlaying), yesNo(b.keepsPlaying));
        rows.note("New windows", caseName(a.newWindowLinks), caseName(b.newWindowLinks));
        rows.note("Zoom", percentText(a.pageZoom), percentText(b.pageZoom));
        break;
    }
    case Target::Kind::group:
        // Only the number of direct members is compared. A change within a member does not show
        // here; Reviewer keeps track of that itself.
        rows.note("Members", std::to_string(from.groupTarget()->members.size()),
                  std::to_string(to.groupTarget()->members.size()));
        break;
    case Target::Kind::divider: break;
    }
}

} // namespace

// An absent icon stays absent, which lets the row show "None" for it.
std::optional<std::string> describe(const std::optional<IconOverride>& icon) {
    if (!icon) return std::nullopt;
    switch (icon->kind()) {
    case IconOverride::Kind::symbol: return "Symbol " + icon->text();
    case IconOverride::Kind::emoji: return icon->text();
    case IconOverride::Kind::image: return "Picture at " + (icon->imageURL() ? icon->imageURL()->text() : std::string());
    }
    return std::nullopt;
}

// Takes a fraction, not a percentage: 0.5 is multiplied to 50 before it is rounded and given its
// sign.
std::string percent(double fraction) {
    // NumberText never goes through an integer, so no value stops a review.
    return NumberText::rounded(fraction * 100) + "%";
}

// Without a lookup the bare id is all there is to show. With one, a missing or empty name reads as
// not installed, and the id is kept in the text so the app can still be told.
std::string appText(const std::string& id, const AppName& appName) {
    if (!appName) return id;
    if (std::optional<std::string> name = appName(id); name && !name->empty()) return *name;
    return "Not installed on this computer (" + id + ")";
}

std::string changeLine(const FieldChange& change, const AppName& appName) {
    // Must match the label compareTargets gives its app row; if one is renamed alone, the sentence
    // shows bundle ids in place of names.
    const bool isApp = change.field == "App";
    std::string text = change.field;
    text += ": ";
    text += isApp ? appText(change.from, appName) : change.from;
    text += " \u2192 ";
    text += isApp ? appText(change.to, appName) : change.to;
    return text;
}

// Lists what differs from the first shortcut to the second. Its place on the bar is not among the
// fields compared; Reviewer adds that row afterwards.
std::vector<FieldChange> changes(const Shortcut& from, const Shortcut& to, const std::vector<Session>& sessions) {
    Rows rows;
    rows.note("Name", from.name, to.name);
    rows.note("Icon", describe(from.icon), describe(to.icon));
    rows.note("Colour", tintText(from.iconTint), tintText(to.iconTint));
    rows.note("Opacity", percentText(from.iconOpacity), percentText(to.iconOpacity));
    rows.note("In the panel", yesNo(from.isInMenuBar), yesNo(to.isInMenuBar));
    compareTargets(rows, from.target, to.target, sessions);
    return rows.take();
}

} // namespace vellquin::ShortcutDifference
