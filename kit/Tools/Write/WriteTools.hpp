#pragma once
// The eighteen write tools: an assistant asks for a change to the library.
// None of them changes anything; each turns its arguments into a reviewed
// Proposal that the person applies, or not, in the app, and answers what
// became of it.
//
// The app's tool service calls call() for a write tool. A first answer
// with outcome nothing is the reply at once; with waiting the service
// holds the proposal for the person and replies later with answer():
// applied (the review it applied, the names of the unchecked entries and
// the ids BarReview::apply could not write), declined or replaced (the
// call's review, no names), or waiting again when its time runs out.

#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"
#include "Proposal/Proposal.hpp"
#include "Proposal/ProposalReview.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"
#include "Support/RawValue.hpp"
#include "Tools/Common/ToolContext.hpp"
#include "Tools/Common/ToolDescription.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace vellquin::WriteTools {

// The table: add_shortcuts, add_group, rename_shortcut, set_open_mode,
// set_icon, move_shortcut, show_in_menu_bar, set_account,
// set_link_options, move_to_bar, add_bar, rename_bar, add_session,
// rename_session, remove_session, remove_shortcuts, remove_bar, propose.
// Made once, on first use.
const std::vector<ToolDescription>& descriptions();
// Their names, in table order.
const std::vector<std::string>& names();

// A write call up to its review: the proposal, with the caller's source in
// place of any the builder or the document gave, and what applying it
// would do.
// The most shortcuts one call proposes: a review of 10,000 shows within
// about a second, one of 50,000 took half a minute (bench/main_loop_turns.py).
inline constexpr std::size_t maxShortcutsPerCall = 10000;

struct Reviewed {
    Proposal proposal;
    ProposalReview review;
};

// Reads the arguments into the record of the tool with this exact name
// (propose reads a whole document), builds and reviews the proposal over
// the context's snapshot and reach. A bookmark the document carries is
// never taken as one of ours: its path goes through reach like any other.
// Throws ToolError: unknownTool (the name as sent), badArguments, tooMany
// (add_shortcuts, add_group or propose with more than maxShortcutsPerCall
// shortcuts, group members counted), and the builders' own refusals
// unchanged.
Reviewed review(const std::string& name, const ToolProtocol::Arguments& arguments, const ToolContext& context,
                const std::string& source);

// What became of a proposal. Its raw value (rawValue / fromRawValue) is the
// case's name, the answer's "status".
enum class Outcome {
    // Shown to the person, who has not decided (also when the wait ran out).
    waiting,
    // The review has nothing to do; no review is shown.
    nothing,
    applied,
    declined,
    // Another proposal took its place before the person decided.
    replaced,
    // Applied, but a file it changes could not be written: kept and shown,
    // written when the app can, lost if it quits first.
    notSaved,
};

// The write tool's answer, the text the assistant reads. Every key is
// always written, an empty list as [].
struct Answer {
    // One reviewed entry of a bar.
    struct Item {
        ID<Shortcut> id;
        std::string name;
        // The verdict's word (word()).
        std::string verdict;
        // Why, or what changes; the key is left out when absent.
        std::optional<std::string> detail;

        Json toJSON() const;
        static Item fromJSON(const JSONReader& reader);
        auto hashedFields() const { return std::tie(id, name, verdict, detail); }
        friend bool operator==(const Item&, const Item&) = default;
    };

    std::string status;
    std::string title;
    std::string message;
    std::vector<Item> items;
    std::vector<std::string> newBars;
    std::vector<std::string> removedBars;
    std::vector<std::string> renamedBars;
    std::vector<std::string> moves;
    std::vector<std::string> newSessions;
    std::vector<std::string> removedSessions;
    std::vector<std::string> hints;
    std::vector<std::string> leftOut;

    Json toJSON() const;
    // Needs all twelve keys; an item's "detail" may be missing.
    static Answer fromJSON(const JSONReader& reader);
    // Pretty JSON, keys sorted: the tool's result text.
    std::string encoded() const;
    auto hashedFields() const {
        return std::tie(status, title, message, items, newBars, removedBars, renamedBars, moves, newSessions,
                        removedSessions, hints, leftOut);
    }
    friend bool operator==(const Answer&, const Answer&) = default;
};

// Words a proposal, its review and what became of it. leftOut: the names
// of the entries the person unchecked, passed through as given.
// notWritten: for applied, the ids that BarReview::apply answered for the
// bars of this review; those entries, and the members that travelled in
// them, read "refused" with notWrittenDetail. appName: a changed app is
// said as the app its id opens here (ShortcutDifference::changeLine); the
// stored ids when unset. Never fails; the same inputs give the same answer.
// For notSaved, `unsaved` says why (the store's sentence, which names the
// file), and the ids of `notSavedItems` read "refused" as not saved.
struct NotSaved {
    std::string why;
    std::vector<ID<Shortcut>> items;
};
Answer answer(const Proposal& proposal, const ProposalReview& review, Outcome outcome,
              const std::vector<std::string>& leftOut, const std::vector<ID<Shortcut>>& notWritten = {},
              const ShortcutDifference::AppName& appName = {}, const NotSaved& unsaved = {});
// The same from the proposal's title, the only part of it an answer reads:
// a waiting call keeps that, not the whole proposal, beside the inbox's.
Answer answer(const std::optional<std::string>& title, const ProposalReview& review, Outcome outcome,
              const std::vector<std::string>& leftOut, const std::vector<ID<Shortcut>>& notWritten = {},
              const ShortcutDifference::AppName& appName = {}, const NotSaved& unsaved = {});
// An answer given with no names left out and nothing unwritten, said for
// another outcome of the same review: what answer() gives for it.
Answer restated(Answer given, Outcome outcome);

// A whole write call: review() and its first answer (apps named through
// the context's appName), waiting when the review has work, else nothing. Throws what review() throws.
struct Called {
    Proposal proposal;
    ProposalReview review;
    Answer answer;
};
Called call(const std::string& name, const ToolProtocol::Arguments& arguments, const ToolContext& context,
            const std::string& source);

// The verdict's word: "added", "changed", "moved", "removed", "already
// there", "out of reach", "refused".
std::string word(const Verdict& verdict);
// Why an entry was not done: the access sentence or the refusal's; none
// for the verdicts that write and for unchanged.
std::optional<std::string> detail(const Verdict& verdict);
// One line of the answer's "moves".
std::string moveLine(const MoveReview& move);
// The detail of an entry that was accepted but could not be written when
// applied (the bar had changed since the review).
extern const std::string_view notWrittenDetail;

} // namespace vellquin::WriteTools

namespace vellquin {

template <>
struct RawValueCases<WriteTools::Outcome> {
    static constexpr std::string_view typeName = "Outcome";
    static constexpr std::array<std::pair<WriteTools::Outcome, std::string_view>, 6> cases{{
        {WriteTools::Outcome::waiting, "waiting"},
        {WriteTools::Outcome::nothing, "nothing"},
        {WriteTools::Outcome::applied, "applied"},
        {WriteTools::Outcome::declined, "declined"},
        {WriteTools::Outcome::replaced, "replaced"},
        {WriteTools::Outcome::notSaved, "not saved"},
    }};
};

} // namespace vellquin
