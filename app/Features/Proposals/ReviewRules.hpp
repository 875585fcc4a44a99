#pragma once
// The texts and choices of the review screen, worked out from the inbox's
// reviews and left-out set alone, so the screen and its tests share them.
// The summary, the Apply title and the hint read a ReviewTally, which the
// inbox keeps up to date as entries are left out; the forms over a review
// count it first.

#include "Library/Shortcut.hpp"
#include "Proposal/ProposalEntry.hpp"
#include "Features/Proposals/ReviewTally.hpp"
#include "Proposal/ProposalReview.hpp"
#include "Proposal/ShortcutDifference.hpp"

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

namespace vellquin::ReviewRules {

using LeftOut = std::unordered_set<ProposalEntry>;

// The sentence under the title, counted on `applying` (the full review
// when there is none to apply).
std::string summary(const ProposalReview& applying, const LeftOut& leftOut);
std::string summary(const ReviewTally& applying, std::size_t leftOut);
// What Apply did, said as the keyboard lands after it ("2 added, 1
// removed."): the applying tally's writes in the past tense.
std::string outcome(const ReviewTally& applied);
// What Cancel did.
inline constexpr const char* declinedOutcome = "Declined; nothing changed.";
// What Apply writes, counted as the button and the sidebar's badge say it.
std::size_t applyCount(const ReviewTally& applying);
// "Add n" when only shortcuts are added, "Apply n", or "Apply" for none.
std::string applyTitle(const ProposalReview& applying);
std::string applyTitle(const ReviewTally& applying);
// Whether Apply can be pressed: the applying review has work.
bool applyEnabled(const std::optional<ProposalReview>& applying);
// The footer's hint.
std::string hint(const ProposalReview& full, const std::optional<ProposalReview>& applying);
std::string hint(const ReviewTally& full, bool applyingHasWork);

// The entries of the bar that sit inside a left-out entry.
std::unordered_set<ID<Shortcut>> shadowed(const BarReview& bar, const LeftOut& leftOut);

enum class Colour { green, orange, red, secondary, yellow };
std::string verdictWord(Verdict::Kind kind);
Colour verdictColour(Verdict::Kind kind);

// The caption of a bar section, and its symbol.
std::string barCaption(const BarReview& bar);
std::string barSymbol(const BarReview& bar);
// "Group", "Empty group", "Group of 1 item", "Group of n items".
std::string groupCaption(const std::optional<Shortcut>& resolved);
// The name a row shows: the entry's own, else its kind's word.
std::string entryName(const std::string& name, Target::Kind kind);
std::string kindSymbol(Target::Kind kind);

// What an added or changed shortcut points to: the address, the app's name
// (appName's answer, else that none is installed, with the stored id; the id
// alone without appName), the file's or folder's path; none for a group or a
// divider.
using ShortcutDifference::AppName;
std::optional<std::string> targetDetail(const Target& target, const AppName& appName);
// An app's stored id as a person reads it, and a changed field, as the
// assistants' answers say them too.
using ShortcutDifference::appText;
using ShortcutDifference::changeLine;
// "From " and the proposal's source, an article at its start in lower case
// ("From an assistant").
std::string sourceLine(const std::string& source);

std::string moveDetail(const MoveReview& move);
std::string renameText(const BarRenameReview& rename);
std::string barRemovalDetail(const BarRemovalReview& removal);
// The account row's text (empty for none) and the verdict its badge shows.
std::string sessionText(const SessionReview::Verdict& verdict);
std::optional<Verdict> sessionBadge(const SessionReview::Verdict& verdict);

// "Pick the folder, …" or "Pick the file, …", and the access panel's title.
std::string chooseTooltip(Target::Kind kind);
std::string chooseMessage(Target::Kind kind, const std::string& name, const std::string& path);
// "<path>: Vellquin has not been given access to it, so it is left out."
std::string accessLine(const std::string& path);

} // namespace vellquin::ReviewRules
