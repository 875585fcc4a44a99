#pragma once
// The ten read tools: an assistant looks at the library without changing
// anything. Every function here is pure over the ToolContext it is given.
//
// call() reads a call's arguments into the tool's record (ToolArguments),
// runs the tool's worker and writes its answer as JSONWriter::pretty writes
// its toJSON() (the long answers write their lists an element at a time,
// encoded(), to the same bytes). The
// answers' shortcuts are in the document shape of proposals, made portable
// (a file shows its path, no bookmark). resolve() is the one rule by which
// every tool that takes a bar finds it; locate() the one lookup of a
// shortcut by id that the tools about one shortcut share.
//
// Texts an assistant searches by ("query", "app") and bar references are
// trimmed of tabs and Unicode space separators, never of line breaks. A
// text searched by is at most maxQueryCharacters long once trimmed: a
// longer one is refused before anything is searched, as no name or
// address it could be found in is that long, and comparing it with every
// shortcut would cost the more the longer it is.
// "Contains" and the order of find_apps follow the current locale (case
// ignored, accents kept); bar names and symbol categories are compared
// with locale-free case folding.

#include "Library/Bar.hpp"
#include "Library/ContentSize.hpp"
#include "Library/IconOverride.hpp"
#include "Library/Library.hpp"
#include "Library/LibraryWalk.hpp"
#include "Library/NewWindowLinks.hpp"
#include "Library/OpenMode.hpp"
#include "Library/PageAppearance.hpp"
#include "Library/Session.hpp"
#include "Proposal/ProposedShortcut.hpp"
#include "Support/JSONReader.hpp"
#include "Tools/Common/IconEntry.hpp"
#include "Tools/Common/InstalledApp.hpp"
#include "Tools/Common/ToolContext.hpp"
#include "Tools/Common/ToolDescription.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin::ReadTools {

// The table: list_bars, list_shortcuts, get_shortcut, list_groups,
// search_shortcuts, list_sessions, get_settings, search_icons,
// list_deep_links, find_apps. Made once, on first use.
const std::vector<ToolDescription>& descriptions();
// Their names, in table order.
const std::vector<std::string>& names();
// Whether the tool reads the context's installed apps (find_apps, and
// list_deep_links for whether each app is installed).
bool readsInstalledApps(std::string_view name);

// Runs the read tool with this exact name; gives the answer's JSON bytes.
// Throws ToolError: unknownTool (carrying the name as it came),
// badArguments, unknownBar, unreadableBar, unknownShortcut. list_bars, list_sessions and
// get_settings never look at their arguments.
std::string call(const std::string& name, const ToolProtocol::Arguments& arguments, const ToolContext& context);
// As call(), the answer shared. list_shortcuts' answer is taken from the
// context's cache when it holds one for the same library value and bar
// summary, and kept there when written; every other answer is written
// afresh.
std::shared_ptr<const AnswerCache::Answer> answer(const std::string& name, const ToolProtocol::Arguments& arguments,
                                                  const ToolContext& context);

// A bar of the snapshot and its library; both refer into the context.
struct ResolvedBar {
    const Bar& bar;
    const Library& library;
};

// The bar a reference names. Absent or blank (once trimmed): the bar
// showing, else ToolError::unknownBar("the one showing"). A UUID: the first
// bar with that id (never tried as a name). Any other text: the first bar
// whose name equals it, case folded. No such bar: unknownBar with the
// trimmed reference. A bar whose library the snapshot does not hold (its
// file could not be read): unreadableBar with the bar's name.
ResolvedBar resolve(const std::optional<std::string>& reference, const ToolContext& context);

// A shortcut found by id, with its bar and library; all refer into the
// context.
struct Located {
    const Bar& bar;
    const Library& library;
    const Shortcut& shortcut;
};

// The shortcut with this id (a UUID, untrimmed, hex in either case), on the
// bar the reference resolves to when one is given (even blank), else on
// the first bar in bar order that holds it (bars without a library are
// passed over). Throws badArguments(id + " is not an id"), resolve()'s
// unknownBar and unreadableBar, unknownShortcut(id as sent).
Located locate(const std::string& id, const std::optional<std::string>& bar, const ToolContext& context);

// locate() for one id after another against the same reference, with the
// same answers and errors, each bar looked in through one PreOrderFinder.
class Locator {
public:
    Locator(std::optional<std::string> bar, const ToolContext& context);
    Located find(const std::string& id);

private:
    std::optional<std::string> bar_;
    const ToolContext& context_;
    std::optional<ResolvedBar> resolved_;
    PreOrderFinder finder_;
};

inline constexpr std::size_t maxQueryCharacters = 1000;
// A text searched by, trimmed; absent: empty. Throws badArguments, naming
// the argument, when it is longer than maxQueryCharacters.
std::string searchQuery(std::string_view text, std::string_view argument);
inline std::string searchQuery(const std::optional<std::string>& text, std::string_view argument) {
    return text ? searchQuery(std::string_view(*text), argument) : std::string();
}

// The texts the answers always carry.
inline constexpr std::string_view sessionsNote =
    "A link with no sessionID uses the shared default session, which is not listed because it cannot be renamed or "
    "removed.";
inline constexpr std::string_view iconsNote =
    "An icon of kind symbol takes one of these names as its value. A symbol or letters can take a colour (#RRGGBB); "
    "an emoji or a picture cannot.";
inline constexpr std::string_view deepLinksNote =
    "Fill each {blank} in the address and propose it as a url target with openMode system. A link into an app that "
    "is not installed opens nothing.";
// Added while the app is still reading the installed apps.
inline constexpr std::string_view appsBeingReadNote =
    "Vellquin is still reading the apps installed on this computer, so some may be missing here. Ask again in a "
    "moment for the whole list.";
// The bar reference of a call that names none, in unknownBar.
inline constexpr std::string_view showingBarReference = "the one showing";

// Argument records. Optional keys may be absent or null.

struct BarArguments {
    std::optional<std::string> bar;
    static BarArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const BarArguments&, const BarArguments&) = default;
};

struct ShortcutArguments {
    std::string id;
    std::optional<std::string> bar;
    static ShortcutArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const ShortcutArguments&, const ShortcutArguments&) = default;
};

struct SearchArguments {
    std::string query;
    static SearchArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const SearchArguments&, const SearchArguments&) = default;
};

// find_apps and search_icons.
struct FindAppsArguments {
    std::optional<std::string> query;
    std::optional<std::int64_t> limit;
    static FindAppsArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const FindAppsArguments&, const FindAppsArguments&) = default;
};

struct DeepLinkArguments {
    std::optional<std::string> app;
    static DeepLinkArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const DeepLinkArguments&, const DeepLinkArguments&) = default;
};

// Answer records. Optional fields are left out when absent, never null;
// every list is written, also when empty.

struct BarSummary {
    ID<Bar> id;
    std::string name;
    bool isShowing = false;
    // Every shortcut at every depth; 0 when the bar is not readable.
    std::int64_t shortcutCount = 0;
    bool isReadable = false;
    Json toJSON() const;
    friend bool operator==(const BarSummary&, const BarSummary&) = default;
};

struct GroupSummary {
    ID<Shortcut> id;
    std::string name;
    // "Work › Clients"; an unnamed group stands as "Group".
    std::string path;
    std::int64_t memberCount = 0;
    std::int64_t depth = 0;
    Json toJSON() const;
    friend bool operator==(const GroupSummary&, const GroupSummary&) = default;
};

// The hits of one bar share its summary, and those of one group the
// group's; equal when what they point at is.
struct SearchHit {
    std::shared_ptr<const BarSummary> bar;
    // The group that holds it directly; absent at the top of its bar.
    std::shared_ptr<const GroupSummary> group;
    // Shares the snapshot's library rather than copying the shortcut; written
    // in its portable shape.
    std::shared_ptr<const Shortcut> shortcut;
    Json toJSON() const;
    friend bool operator==(const SearchHit& a, const SearchHit& b);
};

struct SessionSummary {
    ID<Session> id;
    std::string name;
    std::optional<std::int64_t> colour;
    std::int64_t shortcutCount = 0;
    Json toJSON() const;
    friend bool operator==(const SessionSummary&, const SessionSummary&) = default;
};

struct IconCategory {
    std::string category;
    std::int64_t count = 0;
    Json toJSON() const;
    friend bool operator==(const IconCategory&, const IconCategory&) = default;
};

struct DeepLinkView {
    std::string title;
    std::string address;
    std::vector<std::string> blanks;
    std::optional<std::string> blanksMean;
    std::string suggestedName;
    std::optional<IconOverride> icon;
    Json toJSON() const;
    friend bool operator==(const DeepLinkView&, const DeepLinkView&) = default;
};

struct DeepLinkApp {
    std::string app;
    std::string bundleID;
    bool installed = false;
    std::vector<DeepLinkView> links;
    Json toJSON() const;
    friend bool operator==(const DeepLinkApp&, const DeepLinkApp&) = default;
};

struct BarsAnswer {
    std::vector<BarSummary> bars;
    Json toJSON() const;
    friend bool operator==(const BarsAnswer&, const BarsAnswer&) = default;
};

struct ShortcutsAnswer {
    BarSummary bar;
    // The bar's top level, shared with the snapshot's library; written in
    // the portable shape.
    std::shared_ptr<const std::vector<Shortcut>> shortcuts;
    Json toJSON() const;
    std::string encoded() const;
    // Equal when they write the same: the same bar and portable shortcuts.
    friend bool operator==(const ShortcutsAnswer& a, const ShortcutsAnswer& b);
};

struct ShortcutAnswer {
    BarSummary bar;
    // Outermost group first; empty at the top of the bar.
    std::vector<GroupSummary> path;
    ProposedShortcut shortcut;
    Json toJSON() const;
    friend bool operator==(const ShortcutAnswer&, const ShortcutAnswer&) = default;
};

struct GroupsAnswer {
    BarSummary bar;
    std::vector<GroupSummary> groups;
    Json toJSON() const;
    std::string encoded() const;
    friend bool operator==(const GroupsAnswer&, const GroupsAnswer&) = default;
};

struct SearchAnswer {
    std::string query;
    std::vector<SearchHit> hits;
    Json toJSON() const;
    std::string encoded() const;
    friend bool operator==(const SearchAnswer&, const SearchAnswer&) = default;
};

struct SessionsAnswer {
    std::vector<SessionSummary> sessions;
    std::string note;
    Json toJSON() const;
    friend bool operator==(const SessionsAnswer&, const SessionsAnswer&) = default;
};

// The app-wide browsing defaults; the open mode is written "linksOpen".
// The default agents are not reported.
struct SettingsAnswer {
    std::string appVersion;
    std::int64_t barCount = 0;
    OpenMode linksOpen = OpenMode::popover;
    std::optional<std::string> browserBundleID;
    bool blocksAds = false;
    double pageZoom = 1;
    PageAppearance pageAppearance = PageAppearance::system;
    ContentSize popoverSize;
    ContentSize windowSize;
    NewWindowLinks newWindowLinks = NewWindowLinks::thisPage;
    bool asksWhereToSaveDownloads = false;
    Json toJSON() const;
    friend bool operator==(const SettingsAnswer&, const SettingsAnswer&) = default;
};

struct AppsAnswer {
    std::vector<InstalledApp> apps;
    // How many passed the query, before the limit.
    std::int64_t total = 0;
    // appsBeingReadNote while the list is still being read.
    std::optional<std::string> note;
    Json toJSON() const;
    friend bool operator==(const AppsAnswer&, const AppsAnswer&) = default;
};

struct IconsAnswer {
    std::string query;
    std::vector<IconEntry> symbols;
    // With a query, how many matched before the limit; else the catalogue's size.
    std::int64_t total = 0;
    // Only in the overview (empty query).
    std::optional<std::vector<IconCategory>> categories;
    std::string note;
    Json toJSON() const;
    friend bool operator==(const IconsAnswer&, const IconsAnswer&) = default;
};

struct DeepLinksAnswer {
    std::vector<DeepLinkApp> apps;
    std::string note;
    Json toJSON() const;
    friend bool operator==(const DeepLinksAnswer&, const DeepLinksAnswer&) = default;
};

// The workers over bars and shortcuts (ReadToolsLibrary.cpp).

BarSummary summary(const Bar& bar, const ToolContext& context);
// For a group shortcut of the library: its chain of enclosing groups by id,
// as the library's tree queries find them.
GroupSummary groupSummary(const Shortcut& group, const Library& library);
BarsAnswer listBars(const ToolContext& context);
ShortcutsAnswer listShortcuts(const BarArguments& arguments, const ToolContext& context);
ShortcutAnswer getShortcut(const ShortcutArguments& arguments, const ToolContext& context);
GroupsAnswer listGroups(const BarArguments& arguments, const ToolContext& context);
SearchAnswer searchShortcuts(const SearchArguments& arguments, const ToolContext& context);

// The workers over accounts, settings, apps, icons and links into apps
// (ReadToolsCatalogues.cpp). None of them fails.

SessionsAnswer listSessions(const ToolContext& context);
SettingsAnswer settings(const ToolContext& context);
// At most limit apps (50 when absent, at least 1), sorted by name.
AppsAnswer findApps(const FindAppsArguments& arguments, const ToolContext& context);
// At most limit names (40 when absent, at least 1) in catalogue order.
IconsAnswer searchIcons(const FindAppsArguments& arguments, const ToolContext& context);
// The catalogue's links grouped by app, apps in order of first appearance.
DeepLinksAnswer listDeepLinks(const DeepLinkArguments& arguments, const ToolContext& context);

} // namespace vellquin::ReadTools
