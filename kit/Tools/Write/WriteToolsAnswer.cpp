// The write tools' answer: what became of a proposal, entry by entry, in
// the words the assistant acts on.
#include "Tools/Write/WriteTools.hpp"

#include "Proposal/ShortcutDifference.hpp"
#include "Support/JSONWriter.hpp"

#include <unordered_set>

namespace vellquin::WriteTools {

const std::string_view notWrittenDetail =
    "The bar had changed by the time it was applied, so this could not be written. Read the bar again and "
    "propose it again if it still matters.";

namespace {

// A narrow string literal, so the arrow is stored in the compiler's execution character set; the
// JSON text needs that to be UTF-8.
const char* const arrow = " \u2192 ";

// Picks the sentence for the whole answer. The flag matters only for applied; the other outcomes
// ignore it. There is no default label, so a compiler can warn when a new Outcome has no wording,
// and a value outside the enumeration ends in an empty string.
std::string message(Outcome outcome, bool someLeftOut) {
    switch (outcome) {
    case Outcome::waiting:
        return "Vellquin is showing this review to the person, who has not decided yet. Nothing has changed; it "
               "changes only if they apply it. Do not repeat the proposal; ask them, or read the bar again later.";
    case Outcome::nothing:
        return "Nothing here would change anything: everything is already as proposed, out of reach, or refused. "
               "No review was shown.";
    case Outcome::applied:
        return someLeftOut
                   ? "The person applied it, after unchecking some of it. Everything marked added, changed, moved or "
                     "removed is now so; anything out of reach or refused was left out, and so was what they "
                     "unchecked, which leftOut names."
                   : "The person applied it. Everything marked added, changed, moved or removed is now so; anything "
                     "out of reach or refused was left out.";
    case Outcome::declined:
        return "The person looked at the review and did not apply it. Nothing changed. Do not propose the same "
               "thing again unless they ask.";
    case Outcome::replaced:
        return "Another proposal replaced this one before the person decided. Nothing from this one changed.";
    case Outcome::notSaved:
        return "The person applied it, but Vellquin could not write it to disk. Everything marked added, changed, "
               "moved or removed shows in Vellquin and is kept; Vellquin writes it as soon as it can, and it is lost "
               "if Vellquin quits first. Anything refused was not changed. The person has been told what to do; do "
               "not propose it again.";
    }
    return {};
}

// For notSaved when the disk refused all of it: nothing is kept to be
// written later.
const char* const nothingKept =
    "The person applied it, but Vellquin could not write it to disk, so nothing changed and nothing is kept to "
    "be written later. The person has been told what to do; propose it again once they say the disk takes it.";

// The separator goes in front of every text but the first, so {"a", "b"} with ", " gives "a, b", a
// single text stands alone, and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += separator;
        out += texts[i];
    }
    return out;
}

// Chooses the explanation by verdict: a changed or moved item lists its field changes, a removed
// one gives its note, and the rest go to detail(), which has words only for needsAccess and
// refused. Added and unchanged items therefore end up without a detail.
std::optional<std::string> itemDetail(const ItemReview& item, const ShortcutDifference::AppName& appName) {
    switch (item.verdict.kind()) {
    case Verdict::Kind::changed:
    case Verdict::Kind::moved: {
        std::vector<std::string> lines;
        for (const FieldChange& change : item.changes) lines.push_back(ShortcutDifference::changeLine(change, appName));
        // A group changed only through its members says which.
        if (lines.empty() && item.note) return item.note;
        // Change lines take precedence: when there is at least one, the item's note is not shown.
        return joined(lines, "; ");
    }
    case Verdict::Kind::removed: return item.note;
    case Verdict::Kind::added:
    case Verdict::Kind::unchanged:
    case Verdict::Kind::needsAccess:
    case Verdict::Kind::refused: break;
    }
    return detail(item.verdict);
}

// The items apply did not write: each id it answered, at the top level of
// its bar, and what was to be written inside it (members travel in their
// group). Entries left as they were keep their verdict.
std::vector<bool> notWrittenItems(const std::vector<const ItemReview*>& items, const std::vector<ID<Shortcut>>& ids) {
    std::vector<bool> out(items.size(), false);
    if (ids.empty()) return out;
    // A set keeps the test for each top-level item at constant average time instead of a scan
    // through ids.
    const std::unordered_set<ID<Shortcut>> failed(ids.begin(), ids.end());
    bool insideFailed = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ItemReview& item = *items[i];
        // Ids are matched only at depth 0, so a member's id in the list has no effect by itself. A
        // top-level item that writes nothing also clears the state, even if its id was answered.
        if (item.depth == 0) insideFailed = item.verdict.writes() && failed.contains(item.id);
        // The second test spares members that were to stay as they are, so they keep their own
        // verdict inside a failed group.
        out[i] = insideFailed && item.verdict.writes();
    }
    return out;
}

} // namespace

// These words are data as well as wording: answer() compares item verdicts with "added",
// "changed", "moved" and "removed" to decide whether anything was kept. Change a word here and
// that comparison has to change with it.
std::string word(const Verdict& verdict) {
    switch (verdict.kind()) {
    case Verdict::Kind::added: return "added";
    case Verdict::Kind::changed: return "changed";
    case Verdict::Kind::moved: return "moved";
    case Verdict::Kind::removed: return "removed";
    case Verdict::Kind::unchanged: return "already there";
    case Verdict::Kind::needsAccess: return "out of reach";
    case Verdict::Kind::refused: return "refused";
    }
    return {};
}

// Gives a sentence only for verdicts that need a reason. A refusal without a recorded cause yields
// nullopt, so callers must cope with a refused verdict that has no text.
std::optional<std::string> detail(const Verdict& verdict) {
    if (verdict.kind() == Verdict::Kind::needsAccess) {
        return "Vellquin has no access to " + verdict.path() +
               ", so it is left out. The person can grant the folder in Vellquin under Advanced, Folders Vellquin may "
               "reach.";
    }
    if (verdict.kind() == Verdict::Kind::refused && verdict.refusal()) {
        return std::string(description(*verdict.refusal()));
    }
    return std::nullopt;
}

// A completed move reads as name, old place, arrow, new place. Any other verdict reads as name,
// word and, if there is one, the reason, for example "Mail: already there".
std::string moveLine(const MoveReview& move) {
    if (move.verdict.kind() == Verdict::Kind::moved) return move.name + ": " + move.fromName + arrow + move.toName;
    // The id stands in when the review has no name for the shortcut, so the line still says which
    // entry it is about.
    std::string line = (move.name.empty() ? move.id.description() : move.name) + ": " + word(move.verdict);
    if (auto sentence = detail(move.verdict)) line += ", " + *sentence;
    return line;
}

// Forwards to the overload below with the proposal's own title; nothing else of the proposal is
// read, as the entries come from the review.
Answer answer(const Proposal& proposal, const ProposalReview& review, Outcome outcome,
              const std::vector<std::string>& leftOut, const std::vector<ID<Shortcut>>& notWritten,
              const ShortcutDifference::AppName& appName, const NotSaved& unsaved) {
    return answer(proposal.title, review, outcome, leftOut, notWritten, appName, unsaved);
}

// Works on its own copy and replaces only the message and the status; items, hints and leftOut
// stay as they were given. With false passed on, an applied outcome gets the wording that does not
// mention unchecked entries.
Answer restated(Answer given, Outcome outcome) {
    given.message = message(outcome, false);
    given.status = std::string(rawValue(outcome));
    return given;
}

// Builds the answer in two passes: first the review's items, bars, moves and accounts become
// lists, then the message and hints are derived from those lists and from the review. The order
// matters, because the notSaved check reads the finished lists, and the flags and paths gathered
// in the item loop decide which hints appear.
Answer answer(const std::optional<std::string>& title, const ProposalReview& review, Outcome outcome,
              const std::vector<std::string>& leftOut, const std::vector<ID<Shortcut>>& notWritten,
              const ShortcutDifference::AppName& appName, const NotSaved& unsaved) {
    Answer out;

    // Every bar's items in order, read where they are: a copy of each (its
    // shortcut to write with it) cost more than the wording.
    std::vector<const ItemReview*> items;
    for (const BarReview& bar : review.bars) {
        for (const ItemReview& item : bar.items) items.push_back(&item);
    }
    // Both lists go through the same expansion, so one failed group id marks its written members
    // too. The first stands for a bar that had changed in the meantime, the second for a failure
    // to save.
    const std::vector<bool> failed = notWrittenItems(items, notWritten);
    const std::vector<bool> notSaved = notWrittenItems(items, unsaved.items);
    std::vector<std::string> outOfReach;
    bool someRefused = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ItemReview& item = *items[i];
        // Tested before failed, so an item in both lists reports the saving failure. The continue
        // skips the review's own verdict, which would otherwise list the item a second time as
        // done.
        if (notSaved[i]) {
            out.items.push_back({item.id, item.name, "refused", "Not saved: " + unsaved.why + " It was not changed."});
            someRefused = true;
            continue;
        }
        if (failed[i]) {
            // The verdict word is overridden here: the review may have said "added", but the entry
            // did not get written.
            out.items.push_back({item.id, item.name, "refused", std::string(notWrittenDetail)});
            someRefused = true;
            continue;
        }
        out.items.push_back({item.id, item.name, word(item.verdict), itemDetail(item, appName)});
        // Collected for the single hint at the end, which names all these paths together.
        if (item.verdict.kind() == Verdict::Kind::needsAccess) outOfReach.push_back(item.verdict.path());
        if (item.verdict.kind() == Verdict::Kind::refused) someRefused = true;
    }

    // A bar the review refuses, or one with nothing to write, is not made.
    for (const BarReview& bar : review.bars) {
        // Both tests are needed: isNew alone would announce a bar that is never made, and writes()
        // alone would list existing bars that merely receive changes.
        if (bar.isNew && bar.writes()) out.newBars.push_back(bar.name);
    }
    for (const BarRemovalReview& removal : review.barRemovals) {
        // Failed removals go into the same list, told apart only by their text: "Office (12
        // shortcuts)" was removed, while "Office: " and a reason was not.
        if (removal.verdict.kind() == Verdict::Kind::removed) {
            out.removedBars.push_back(removal.name + " (" + std::to_string(removal.shortcutCount) + " shortcuts)");
        } else {
            // The fallback word covers verdicts for which detail() has no sentence.
            out.removedBars.push_back(removal.name + ": " + detail(removal.verdict).value_or("refused"));
        }
    }
    for (const BarRenameReview& rename : review.barRenames) {
        // Only a changed verdict gets the arrow form; any other gives the old name with the
        // verdict and its reason, so this list too can hold renames that did not happen.
        if (rename.verdict.kind() == Verdict::Kind::changed) {
            out.renamedBars.push_back(rename.from + arrow + rename.to);
            continue;
        }
        std::string line = rename.from + ": " + word(rename.verdict);
        if (auto sentence = detail(rename.verdict)) line += ", " + *sentence;
        out.renamedBars.push_back(std::move(line));
    }
    for (const MoveReview& move : review.moves) out.moves.push_back(moveLine(move));
    for (const Session& session : review.sessionsToWrite()) out.newSessions.push_back(session.name);
    for (const SessionReview& session : review.sessions) {
        // Only removals are listed here; accounts to be written were already named from
        // sessionsToWrite().
        if (!session.verdict.isRemoval()) continue;
        // The count tells how many links lose this account, for example "Work (3 links go back to
        // the default account)".
        out.removedSessions.push_back(session.session.name + " (" + std::to_string(session.verdict.shortcutCount()) +
                                      " links go back to the default account)");
    }

    out.title = title.value_or("Proposed changes");
    out.message = message(outcome, !leftOut.empty());
    if (outcome == Outcome::notSaved) {
        // Whether anything the answer lists as done is kept.
        bool kept = !out.newBars.empty() || !out.newSessions.empty() || !out.removedSessions.empty();
        // Reads the answer's words instead of the review's verdicts, because items that could not
        // be saved were turned into "refused" above and must not count as kept.
        for (const Answer::Item& item : out.items) {
            kept = kept || item.verdict == "added" || item.verdict == "changed" || item.verdict == "moved" ||
                   item.verdict == "removed";
        }
        for (const BarRemovalReview& removal : review.barRemovals) {
            kept = kept || removal.verdict.kind() == Verdict::Kind::removed;
        }
        for (const BarRenameReview& rename : review.barRenames) {
            kept = kept || rename.verdict.kind() == Verdict::Kind::changed;
        }
        for (const MoveReview& move : review.moves) kept = kept || move.verdict.kind() == Verdict::Kind::moved;
        // For example, if the only entry was an addition that could not be saved, it now reads
        // "refused", kept stays false, and the promise to write it later is replaced.
        if (!kept) out.message = nothingKept;
    }
    // The failure in the store's own words first.
    if (outcome == Outcome::notSaved) out.message = "Not saved: " + unsaved.why + " " + out.message;

    if (!outOfReach.empty()) {
        out.hints.push_back("Out of reach: " + joined(outOfReach, ", ") +
                            ". Vellquin can only reach files and folders inside a folder the person has granted. Tell "
                            "them: in Vellquin, choose Advanced in the sidebar, then under Folders Vellquin may reach "
                            "press Add Folder and pick the folder (or one above it). Then propose these again.");
    }
    // Set by the item loop alone; bar removals, bar renames and moves that were refused say so in
    // their own lines.
    if (someRefused) {
        out.hints.push_back(
            "Refused entries were left out; each one's detail says why. Fix and propose those again if they matter.");
    }
    // The same condition selected the applied wording that points to leftOut, so that message and
    // this hint appear together.
    if (!leftOut.empty()) {
        out.hints.push_back("The person unchecked these before applying, so they were not done: " +
                            joined(leftOut, ", ") + ". That was their choice; do not propose them again unless they ask.");
    }

    out.status = std::string(rawValue(outcome));
    out.leftOut = leftOut;
    return out;
}

// The detail key is left out when there is none, which fromJSON accepts because it reads that key
// as optional.
Json Answer::Item::toJSON() const {
    Json out = {{"id", id.toJSON()}, {"name", name}, {"verdict", verdict}};
    if (detail) out["detail"] = *detail;
    return out;
}

// Fills the item by position: id, name, verdict, detail. Three of these hold text, so a changed
// member order could still compile and mix them up.
Answer::Item Answer::Item::fromJSON(const JSONReader& reader) {
    return {reader.get<ID<Shortcut>>("id"), reader.get<std::string>("name"), reader.get<std::string>("verdict"),
            reader.getIfPresent<std::string>("detail")};
}

// Each list has its own key even when it is empty, and fromJSON reads all twelve keys as required.
// A key added, renamed or dropped here needs the same change there.
Json Answer::toJSON() const {
    using Texts = JSONCoding<std::vector<std::string>>;
    return {
        {"status", status},
        {"title", title},
        {"message", message},
        {"items", JSONCoding<std::vector<Item>>::write(items)},
        {"newBars", Texts::write(newBars)},
        {"removedBars", Texts::write(removedBars)},
        {"renamedBars", Texts::write(renamedBars)},
        {"moves", Texts::write(moves)},
        {"newSessions", Texts::write(newSessions)},
        {"removedSessions", Texts::write(removedSessions)},
        {"hints", Texts::write(hints)},
        {"leftOut", Texts::write(leftOut)},
    };
}

// The inverse of toJSON. Status and item verdicts come back as plain text and are not checked
// against the known words.
Answer Answer::fromJSON(const JSONReader& reader) {
    using Texts = std::vector<std::string>;
    Answer out;
    out.status = reader.get<std::string>("status");
    out.title = reader.get<std::string>("title");
    out.message = reader.get<std::string>("message");
    out.items = reader.get<std::vector<Item>>("items");
    out.newBars = reader.get<Texts>("newBars");
    out.removedBars = reader.get<Texts>("removedBars");
    out.renamedBars = reader.get<Texts>("renamedBars");
    out.moves = reader.get<Texts>("moves");
    out.newSessions = reader.get<Texts>("newSessions");
    out.removedSessions = reader.get<Texts>("removedSessions");
    out.hints = reader.get<Texts>("hints");
    out.leftOut = reader.get<Texts>("leftOut");
    return out;
}

// The text form of toJSON(), laid out by the pretty writer for reading.
std::string Answer::encoded() const {
    return JSONWriter::pretty(toJSON());
}

} // namespace vellquin::WriteTools
