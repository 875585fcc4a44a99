// The read tools' argument records and the JSON of their answers.
#include "Tools/Read/ReadTools.hpp"

#include "Support/JSONWriter.hpp"

#include <unordered_map>

namespace vellquin::ReadTools {

using JSONWriter::PrettyObject;

BarArguments BarArguments::fromJSON(const JSONReader& reader) {
    return {reader.getIfPresent<std::string>("bar")};
}

// The id is read with get and the bar with getIfPresent, in line with the tool's schema, where
// only the id is required.
ShortcutArguments ShortcutArguments::fromJSON(const JSONReader& reader) {
    std::string id = reader.get<std::string>("id");
    return {std::move(id), reader.getIfPresent<std::string>("bar")};
}

SearchArguments SearchArguments::fromJSON(const JSONReader& reader) {
    return {reader.get<std::string>("query")};
}

// Serves both find_apps and search_icons. The limit is passed on as given; each tool applies its
// own default and the lower bound of 1.
FindAppsArguments FindAppsArguments::fromJSON(const JSONReader& reader) {
    auto query = reader.getIfPresent<std::string>("query");
    return {std::move(query), reader.getIfPresent<std::int64_t>("limit")};
}

DeepLinkArguments DeepLinkArguments::fromJSON(const JSONReader& reader) {
    return {reader.getIfPresent<std::string>("app")};
}

Json BarSummary::toJSON() const {
    return {{"id", id.toJSON()},
            {"name", name},
            {"isShowing", isShowing},
            {"shortcutCount", shortcutCount},
            {"isReadable", isReadable}};
}

Json GroupSummary::toJSON() const {
    return {{"id", id.toJSON()}, {"name", name}, {"path", path}, {"memberCount", memberCount}, {"depth", depth}};
}

// Leaves out the group key for a top-level shortcut. The summaries are converted anew on each
// call, which is why SearchAnswer::toJSON assembles its hits itself instead of calling this.
Json SearchHit::toJSON() const {
    Json out = {{"bar", bar->toJSON()}, {"shortcut", ProposedShortcut::portable(*shortcut).toJSON()}};
    if (group) out["group"] = group->toJSON();
    return out;
}

// Equality is by content, since two searches build separate summaries for the same bar. Equal
// pointers, two nulls included, settle it at once; a null against a value is unequal.
bool operator==(const SearchHit& a, const SearchHit& b) {
    auto same = [](const auto& x, const auto& y) { return x == y || (x && y && *x == *y); };
    // Shortcuts are compared in portable form, so a difference that form drops does not count.
    // Unlike the group, the shortcut is dereferenced without a null test, so a hit has to carry
    // one.
    return same(a.bar, b.bar) && same(a.group, b.group) &&
           (a.shortcut == b.shortcut || ProposedShortcut::portable(*a.shortcut) == ProposedShortcut::portable(*b.shortcut));
}

Json SessionSummary::toJSON() const {
    Json out = {{"id", id.toJSON()}, {"name", name}, {"shortcutCount", shortcutCount}};
    // A session without a colour has no colour key at all, rather than a null one.
    if (colour) out["colour"] = *colour;
    return out;
}

Json IconCategory::toJSON() const {
    return {{"category", category}, {"count", count}};
}

Json DeepLinkView::toJSON() const {
    Json out = {{"title", title}, {"address", address}, {"blanks", blanks}, {"suggestedName", suggestedName}};
    if (blanksMean) out["blanksMean"] = *blanksMean;
    if (icon) out["icon"] = icon->toJSON();
    return out;
}

Json DeepLinkApp::toJSON() const {
    return {{"app", app}, {"bundleID", bundleID}, {"installed", installed}, {"links", vellquin::toJSON(links)}};
}

Json BarsAnswer::toJSON() const {
    return {{"bars", vellquin::toJSON(bars)}};
}

namespace {

// A null list comes out as an empty one, so callers need no test of their own.
std::vector<ProposedShortcut> portableShortcuts(const std::shared_ptr<const std::vector<Shortcut>>& shortcuts) {
    std::vector<ProposedShortcut> out;
    if (!shortcuts) return out;
    out.reserve(shortcuts->size());
    for (const Shortcut& shortcut : *shortcuts) out.push_back(ProposedShortcut::portable(shortcut));
    return out;
}

} // namespace

// Sharing one list skips the conversion of every shortcut. Otherwise portable forms are compared,
// which makes a null list equal to an empty one.
bool operator==(const ShortcutsAnswer& a, const ShortcutsAnswer& b) {
    return a.bar == b.bar &&
           (a.shortcuts == b.shortcuts || portableShortcuts(a.shortcuts) == portableShortcuts(b.shortcuts));
}

Json ShortcutsAnswer::toJSON() const {
    return {{"bar", bar.toJSON()}, {"shortcuts", vellquin::toJSON(portableShortcuts(shortcuts))}};
}

// Appends each shortcut's text straight to the output instead of first building a Json value for
// the whole list, as toJSON does. The object writes into the same string, so it must be closed
// before that string is returned.
std::string ShortcutsAnswer::encoded() const {
    std::string out;
    PrettyObject object(out);
    object.field("bar", bar.toJSON());
    // A null list counts as zero entries, so the callback that dereferences it is not run.
    const std::size_t count = shortcuts ? shortcuts->size() : 0;
    object.list("shortcuts", count,
                [&](std::size_t i) { ProposedShortcut::appendPortableJSON(out, (*shortcuts)[i], 2); });
    object.close();
    return out;
}

Json ShortcutAnswer::toJSON() const {
    return {{"bar", bar.toJSON()}, {"path", vellquin::toJSON(path)}, {"shortcut", shortcut.toJSON()}};
}

Json GroupsAnswer::toJSON() const {
    return {{"bar", bar.toJSON()}, {"groups", vellquin::toJSON(groups)}};
}

// Groups are converted and appended one at a time, so no Json array of all of them is held in
// memory.
std::string GroupsAnswer::encoded() const {
    std::string out;
    PrettyObject object(out);
    object.field("bar", bar.toJSON());
    object.list("groups", groups.size(), [&](std::size_t i) { JSONWriter::appendPretty(out, groups[i].toJSON(), 2); });
    object.close();
    return out;
}

Json SearchAnswer::toJSON() const {
    // Hits share their bar's and group's summaries; each is written once.
    std::unordered_map<const void*, Json> written;
    // The key is the summary's address, typed const void* so that bars and groups fit in one map;
    // the hits keep the summaries alive, so no address is reused meanwhile. The returned reference
    // survives later insertions, because unordered_map does not move its elements when it grows.
    auto summaryJSON = [&written](const auto& summary) -> const Json& {
        auto [it, fresh] = written.try_emplace(summary.get());
        if (fresh) it->second = summary->toJSON();
        return it->second;
    };
    Json list = Json::array();
    for (const SearchHit& hit : hits) {
        Json out = Json::object();
        out["bar"] = summaryJSON(hit.bar);
        out["shortcut"] = ProposedShortcut::portable(*hit.shortcut).toJSON();
        // The null test must precede the call, since summaryJSON dereferences what it is given.
        if (hit.group) out["group"] = summaryJSON(hit.group);
        list.push_back(std::move(out));
    }
    return {{"query", query}, {"hits", std::move(list)}};
}

std::string SearchAnswer::encoded() const {
    // A hit stands two levels deep and its members three; each shared
    // summary is written once and its text repeated.
    std::unordered_map<const void*, std::string> written;
    // With 40 hits on one bar, its summary is laid out at the first hit and the finished text is
    // appended 40 times. The text can be reused because a summary stands at the same depth in each
    // hit.
    auto summaryText = [&written](const auto& summary) -> const std::string& {
        auto [it, fresh] = written.try_emplace(summary.get());
        if (fresh) JSONWriter::appendPretty(it->second, summary->toJSON(), 3);
        return it->second;
    };
    std::string out;
    PrettyObject object(out);
    object.list("hits", hits.size(), [&](std::size_t i) {
        const SearchHit& hit = hits[i];
        PrettyObject entry(out, 2);
        // Only the key is written here and the value is appended directly to the shared string, so
        // nothing may be written between the two. The entry's fields go out alphabetically, as do
        // hits and query around them.
        entry.key("bar");
        out += summaryText(hit.bar);
        if (hit.group) {
            entry.key("group");
            out += summaryText(hit.group);
        }
        entry.key("shortcut");
        ProposedShortcut::appendPortableJSON(out, *hit.shortcut, 3);
        // Closed inside the callback, so that the entry's end is in the string before the next hit
        // begins.
        entry.close();
    });
    object.field("query", query);
    object.close();
    return out;
}

Json SessionsAnswer::toJSON() const {
    return {{"sessions", vellquin::toJSON(sessions)}, {"note", note}};
}

Json SettingsAnswer::toJSON() const {
    Json out = {{"appVersion", appVersion},
                {"barCount", barCount},
                {"linksOpen", vellquin::toJSON(linksOpen)},
                {"blocksAds", blocksAds},
                {"pageZoom", pageZoom},
                {"pageAppearance", vellquin::toJSON(pageAppearance)},
                {"popoverSize", popoverSize.toJSON()},
                {"windowSize", windowSize.toJSON()},
                {"newWindowLinks", vellquin::toJSON(newWindowLinks)},
                {"asksWhereToSaveDownloads", asksWhereToSaveDownloads}};
    // The key is present only when a browser has been set.
    if (browserBundleID) out["browserBundleID"] = *browserBundleID;
    return out;
}

Json AppsAnswer::toJSON() const {
    Json out = {{"apps", vellquin::toJSON(apps)}, {"total", total}};
    if (note) out["note"] = *note;
    return out;
}

// The categories key appears only in the answer to an empty query. There the symbols are empty and
// the total is the number of icons, not of categories.
Json IconsAnswer::toJSON() const {
    Json out = {{"query", query}, {"symbols", vellquin::toJSON(symbols)}, {"total", total}, {"note", note}};
    if (categories) out["categories"] = vellquin::toJSON(*categories);
    return out;
}

Json DeepLinksAnswer::toJSON() const {
    return {{"apps", vellquin::toJSON(apps)}, {"note", note}};
}

} // namespace vellquin::ReadTools
