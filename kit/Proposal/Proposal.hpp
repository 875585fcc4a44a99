#pragma once
// The change document: browsing accounts, bars, shortcuts, removals,
// renames and moves that somebody other than the person wants in the
// library. Write tools build it, the "propose" tool and ".vellquin" files
// carry it whole, the review compares it with a LibrarySnapshot and the
// apply step carries out what the person accepted.
//
// Its JSON form: keys are the field names; values that may be absent are
// written only when present, and "removeBars", "renameBars",
// "removeSessions" and "moves" only when not empty. Readers ignore unknown
// keys and take null as absent.

#include "Library/Bar.hpp"
#include "Library/Bookmark.hpp"
#include "Library/Library.hpp"
#include "Library/Session.hpp"
#include "Proposal/BarRename.hpp"
#include "Proposal/ProposalEntry.hpp"
#include "Proposal/ProposedBar.hpp"
#include "Proposal/ShortcutMove.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace vellquin {

class LibrarySnapshot;
struct ProposalReview;

struct Proposal {
    std::int64_t formatVersion = currentFormatVersion;
    // Who made the document; the review screen shows "From " and this.
    std::optional<std::string> source;
    std::optional<std::string> title;
    // New accounts, or known ones under a new name.
    std::vector<Session> sessions;
    std::vector<ProposedBar> bars;
    std::vector<ID<Bar>> removeBars;
    std::vector<BarRename> renameBars;
    std::vector<ID<Session>> removeSessions;
    std::vector<ShortcutMove> moves;

    // The highest format read, and the one written.
    static constexpr std::int64_t currentFormatVersion = 1;
    static constexpr std::string_view fileExtension = "vellquin";
    static constexpr std::string_view fileType = "com.tessaloven.vellquin.document";

    // Documents come from outside: larger ones, or ones nested deeper than
    // the JSON reader's cap, are refused before they are parsed.
    static constexpr std::size_t maxDocumentSize = 32 * 1024 * 1024;
    static constexpr int maxNestingDepth = JSONReader::defaultMaxDepth;

    // The document's bytes, pretty-printed with sorted keys. Throws only the
    // JSON writer's EncodingError.
    std::string encoded() const;
    // Reads a document; throws DecodingError with the path of keys to the
    // failure, or at the empty path for a document over the caps.
    // onlyKnownKeys: a top-level key a proposal does not have is refused
    // by name (an assistant's propose call, whose arguments are the
    // document) rather than passed over.
    static Proposal decode(std::string_view bytes, bool onlyKnownKeys = false);

    // Every proposed shortcut, bar by bar, each followed at once by its
    // group members, depth first.
    std::vector<ProposedShortcut> allShortcuts() const;

    // --- The review ------------------------------------------------------

    // Makes a bookmark for a path through the folders the person granted,
    // or answers none. The path is handed on as the document names it: the
    // function must resolve it to its real path (symlinks and ".." gone)
    // before it tests whether a granted folder holds it, and the bookmark
    // it makes shows that real path.
    using Reach = std::function<std::optional<Bookmark>(const std::string& path)>;
    // Whether a bookmark carried by the document itself is one of ours: in
    // the app, BookmarkCodec::verify of its data with the install key. A
    // bookmark counts only when it verifies and its signed path is its
    // display path; any other goes the way of a bare path.
    using BookmarkVerifier = std::function<bool(const Bookmark& bookmark)>;

    // What applying each entry would do, or why it cannot be done. Pure:
    // nothing is changed, and reach is the only call out. Never fails.
    ProposalReview review(const LibrarySnapshot& snapshot, const Reach& reach, const BookmarkVerifier& verify) const;
    // Gives each removal and move the proposal left unnamed the name its
    // review found, so that its row keeps the name shown once the shortcut
    // goes meanwhile. Names the proposal gave stay.
    void keepNames(const ProposalReview& review);

    // --- Editing in place ------------------------------------------------

    // Puts an edited shortcut in place of the first proposed shortcut (any
    // bar, any depth) with its id, keeping that entry's placement. False,
    // and nothing changed, when no proposed shortcut has the id.
    bool replace(const Shortcut& edited);
    // Gives the first proposed file or folder with that id the bookmark; its
    // path becomes the bookmark's display path. False, and nothing changed,
    // when there is none.
    bool reach(ID<Shortcut> id, const Bookmark& bookmark);

    // --- Leaving entries out ---------------------------------------------

    // A copy without the entries of the set; the proposal itself when the
    // set is empty.
    Proposal leavingOut(const std::unordered_set<ProposalEntry>& entries) const;

    // --- Export ----------------------------------------------------------

    struct ExportedBar {
        Bar bar;
        Library library;
    };
    // Each bar as a new bar of its name, with the library's ids, and the
    // accounts of the list that its pages use.
    static Proposal exportBars(const std::vector<ExportedBar>& bars, const std::vector<Session>& sessions,
                               bool portable, std::optional<std::string> source, std::optional<std::string> title);
    // One shortcut, with fresh ids, for the bar showing when it is opened;
    // titled with its name unless a title is given.
    static Proposal exportShortcut(const Shortcut& shortcut, const std::vector<Session>& sessions, bool portable,
                                   std::optional<std::string> source, std::optional<std::string> title);

    static Proposal fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(formatVersion, source, title, sessions, bars, removeBars, renameBars, removeSessions, moves); }
    friend bool operator==(const Proposal&, const Proposal&) = default;
};

} // namespace vellquin
