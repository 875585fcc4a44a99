#pragma once
// The review of a proposal against the library: one record per entry, each
// with its verdict. Plain values; the apply step, the write tools' answers
// and the app's review screen read them.

#include "Library/Bar.hpp"
#include "Library/Library.hpp"
#include "Library/Session.hpp"
#include "Library/Shortcut.hpp"
#include "Proposal/BarDestination.hpp"
#include "Proposal/FieldChange.hpp"
#include "Proposal/Placement.hpp"
#include "Proposal/Refusal.hpp"
#include "Proposal/Verdict.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

// The review of one proposed or removed browsing account.
struct SessionReview {
    class Verdict {
    public:
        enum class Kind { renamed, removed, refused, added, matchedByName, unchanged };

        // An existing account (same id) gets the proposed name.
        static Verdict renamed(std::string from) { return Verdict(Kind::renamed, std::move(from), 0, std::nullopt); }
        // Counts the web pages of all bars that use the account.
        static Verdict removed(std::size_t shortcutCount) { return Verdict(Kind::removed, {}, shortcutCount, std::nullopt); }
        static Verdict refused(Refusal refusal) { return Verdict(Kind::refused, {}, 0, refusal); }
        static Verdict added() { return Verdict(Kind::added, {}, 0, std::nullopt); }
        // Taken to be the existing account of the same name; nothing written.
        static Verdict matchedByName() { return Verdict(Kind::matchedByName, {}, 0, std::nullopt); }
        static Verdict unchanged() { return Verdict(Kind::unchanged, {}, 0, std::nullopt); }

        Kind kind() const { return kind_; }
        // The name before, for renamed.
        const std::string& from() const { return from_; }
        std::size_t shortcutCount() const { return shortcutCount_; }
        const std::optional<Refusal>& refusal() const { return refusal_; }
        bool writes() const { return kind_ == Kind::renamed || kind_ == Kind::removed || kind_ == Kind::added; }
        bool isRemoval() const { return kind_ == Kind::removed; }

        friend bool operator==(const Verdict&, const Verdict&) = default;

    private:
        Verdict(Kind kind, std::string from, std::size_t count, std::optional<Refusal> refusal)
            : kind_(kind), from_(std::move(from)), shortcutCount_(count), refusal_(refusal) {}
        Kind kind_;
        std::string from_;
        std::size_t shortcutCount_;
        std::optional<Refusal> refusal_;
    };

    // As the proposal writes it, also when matched by name to another id.
    ID<Session> id;
    // The account after applying (a placeholder with the empty name for a
    // removal of an id no account has).
    Session session;
    Verdict verdict;

    friend bool operator==(const SessionReview&, const SessionReview&) = default;
};

// The review of one proposed shortcut (at any depth) or one removal.
struct ItemReview {
    ID<Shortcut> id;
    std::string name;
    Target::Kind kind = Target::Kind::url;
    // 0 on the proposed bar, one more per enclosing proposed group.
    int depth = 0;
    vellquin::Verdict verdict = vellquin::Verdict::unchanged();
    // What applying would write: present for added, changed and moved.
    std::optional<Shortcut> shortcut;
    std::optional<Placement> placement;
    std::vector<FieldChange> changes;
    // One sentence under the item: what goes with a removed group, or which
    // members change a group whose own fields stay.
    std::optional<std::string> note;

    friend bool operator==(const ItemReview&, const ItemReview&) = default;
};

// The review of one proposed bar.
struct BarReview {
    BarDestination destination = BarDestination::active();
    std::string name;
    // Absent for a new bar.
    std::optional<ID<Bar>> barID;
    bool isNew = false;
    // When present the whole bar is refused and there are no items.
    std::optional<Refusal> refusal;
    // Each proposed shortcut followed by its group members, then removals.
    std::vector<ItemReview> items;

    // Whether applying it changes anything: a top-level item that writes,
    // or a new bar with no items at all (an empty bar is work).
    bool writes() const;

    // Carries the items out on this bar's library, in place. Call it only
    // when writes() is true, with the library of the bar the review names
    // (for a new bar, the empty library of the bar just made), reviewed
    // again just before. Answers the ids whose item could not be carried
    // out in full, in item order: an item whose shortcut or one of its
    // members has an id the library already holds elsewhere, a group that
    // is gone or is no group, a placement into a group that cannot take it.
    std::vector<ID<Shortcut>> apply(Library& library) const;

    friend bool operator==(const BarReview&, const BarReview&) = default;
};

struct BarRemovalReview {
    ID<Bar> id;
    // Empty when no bar has the id.
    std::string name;
    // All shortcuts of the bar, group members included.
    std::size_t shortcutCount = 0;
    vellquin::Verdict verdict = vellquin::Verdict::removed();

    friend bool operator==(const BarRemovalReview&, const BarRemovalReview&) = default;
};

struct BarRenameReview {
    ID<Bar> id;
    // The current name; empty when no bar has the id.
    std::string from;
    // The proposed name, trimmed.
    std::string to;
    vellquin::Verdict verdict = vellquin::Verdict::changed();

    friend bool operator==(const BarRenameReview&, const BarRenameReview&) = default;
};

struct MoveReview {
    ID<Shortcut> id;
    std::string name;
    Target::Kind kind = Target::Kind::url;
    std::optional<ID<Bar>> fromBar;
    std::string fromName;
    BarDestination to = BarDestination::active();
    std::string toName;
    vellquin::Verdict verdict = vellquin::Verdict::moved();

    friend bool operator==(const MoveReview&, const MoveReview&) = default;
};

struct ProposalReview {
    // The proposed accounts, then the removed ones, in proposal order.
    std::vector<SessionReview> sessions;
    std::vector<BarReview> bars;
    std::vector<BarRemovalReview> barRemovals;
    std::vector<BarRenameReview> barRenames;
    std::vector<MoveReview> moves;

    // Whether anything would be written: an account, a bar, a bar removal,
    // a rename or a move whose verdict writes.
    bool hasWork() const;
    // The items of all bars, in bar order (refused bars have none).
    std::vector<ItemReview> items() const;
    // The items of every depth and bar with a verdict of this kind.
    std::size_t count(vellquin::Verdict::Kind kind) const;
    // The accounts to insert or replace (added or renamed), in order.
    std::vector<Session> sessionsToWrite() const;
    // The accounts whose removal was accepted, in order.
    std::vector<ID<Session>> sessionsToRemove() const;

    friend bool operator==(const ProposalReview&, const ProposalReview&) = default;
};

} // namespace vellquin
