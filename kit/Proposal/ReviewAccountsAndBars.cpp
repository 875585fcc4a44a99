// Reviewing the entries that are not shortcuts: the accounts a proposal
// brings and removes, the bars it removes and renames.
#include "Library/LibraryWalk.hpp"
#include "Proposal/Reviewer.hpp"
#include "Support/Unicode.hpp"

namespace vellquin::Reviewing {

namespace {

// Walks the library's shortcuts, members of groups included, and counts the pages whose own
// sessionID is this account. A page that names no account is not counted, since an absent id
// equals no account's id.
std::size_t countPagesOf(const Library& library, ID<Session> account) {
    std::size_t n = 0;
    visitPreOrder(library.shortcuts, [&](const Shortcut& shortcut) {
        const URLTarget* web = shortcut.target.urlTarget();
        if (web && web->sessionID == account) ++n;
        return true;
    });
    return n;
}

} // namespace

// Sorts each proposed account into unchanged, renamed, matched by name or added. The working list
// step.accounts starts as a copy of the existing accounts and takes each rename and addition as it
// comes, so a later entry is compared with the outcome of the earlier ones.
SessionStep reviewSessions(const Proposal& proposal, const std::vector<Session>& existing) {
    SessionStep step;
    step.accounts = existing;
    std::unordered_set<ID<Session>> seen;
    for (const Session& proposed : proposal.sessions) {
        // The first entry for an id decides; a later one with the same id leaves no review at all.
        if (!seen.insert(proposed.id).second) continue;
        std::string name = Unicode::trimWhitespace(proposed.name);

        auto sameID = std::find_if(step.accounts.begin(), step.accounts.end(),
                                   [&](const Session& s) { return s.id == proposed.id; });
        if (sameID != step.accounts.end()) {
            // A name that is blank after trimming counts as no new name, so the account stays as
            // it is.
            if (name.empty() || Unicode::canonicallyEqual(name, sameID->name)) {
                step.reviews.push_back({proposed.id, *sameID, SessionReview::Verdict::unchanged()});
            } else {
                // The account keeps its colour; only the name is proposed.
                std::string before = sameID->name;
                // The old name has to be copied before this line: the verdict carries it, while
                // the review's account already shows the new one.
                sameID->name = name;
                step.reviews.push_back({proposed.id, *sameID, SessionReview::Verdict::renamed(std::move(before))});
            }
            continue;
        }

        // Reached when the id is unknown. The search also covers accounts added earlier in this
        // loop: with two unknown ids named "Work" and "work", the first is added and the second is
        // matched to it.
        auto sameName = std::find_if(step.accounts.begin(), step.accounts.end(), [&](const Session& s) {
            return Unicode::canonicallyEqualIgnoringCase(s.name, name);
        });
        if (sameName != step.accounts.end()) {
            // Reviewer::resolve uses this entry to turn the proposed id on a page into the id of
            // the account found here.
            step.matched[proposed.id] = sameName->id;
            step.reviews.push_back({proposed.id, *sameName, SessionReview::Verdict::matchedByName()});
            continue;
        }

        // A proposed colour is kept as given; the palette takes it through
        // the accounts' colour index rule when it is shown.
        Session added(proposed.id, name.empty() ? "Session" : name,
                      proposed.colour ? *proposed.colour : Session::nextColour(step.accounts));
        // The list takes a copy first, because the next line moves the account into its review.
        // Being in the list also lets nextColour take this account into account for the next one.
        step.accounts.push_back(added);
        step.reviews.push_back({proposed.id, std::move(added), SessionReview::Verdict::added()});
    }
    return step;
}

std::vector<SessionReview> reviewSessionRemovals(const Proposal& proposal, const LibrarySnapshot& snapshot,
                                                 const std::vector<SessionReview>& already) {
    std::vector<SessionReview> out;
    std::unordered_set<ID<Session>> seen;
    for (ID<Session> id : proposal.removeSessions) {
        if (!seen.insert(id).second) continue;
        auto found = std::find_if(snapshot.sessions.begin(), snapshot.sessions.end(),
                                  [&](const Session& s) { return s.id == id; });
        if (found == snapshot.sessions.end()) {
            // The review has to hold an account, so an unknown id gets one with an empty name.
            out.push_back({id, Session(id, ""), SessionReview::Verdict::refused(Refusal::unknownSession)});
            continue;
        }
        // This compares the id of the reviewed account, not the id the proposal used. An existing
        // account that a proposed one was matched to by name therefore counts as named too, and
        // its removal is refused.
        bool named = std::any_of(already.begin(), already.end(),
                                 [&](const SessionReview& review) { return review.session.id == id; });
        if (named) {
            out.push_back({id, *found, SessionReview::Verdict::refused(Refusal::duplicate)});
            continue;
        }
        std::size_t pages = 0;
        // The pages are counted over the snapshot's bars; a bar whose library is absent adds
        // nothing to the number.
        for (const Bar& bar : snapshot.bars) {
            if (const Library* library = snapshot.library(bar.id)) pages += countPagesOf(*library, id);
        }
        out.push_back({id, *found, SessionReview::Verdict::removed(pages)});
    }
    return out;
}

std::vector<BarRemovalReview> reviewBarRemovals(const Proposal& proposal, const LibrarySnapshot& snapshot) {
    std::vector<BarRemovalReview> out;
    std::unordered_set<ID<Bar>> seen;
    // Counts the snapshot's bars, so bars the proposal adds do not make room for a removal. With
    // three bars all listed for removal, the count goes from 3 to 2 to 1 and the third entry is
    // refused as the last bar.
    std::size_t remaining = snapshot.bars.size();
    for (ID<Bar> id : proposal.removeBars) {
        if (!seen.insert(id).second) continue;
        const Bar* bar = snapshot.bar(id);
        if (!bar) {
            out.push_back({id, "", 0, Verdict::refused(Refusal::unknownBar)});
            continue;
        }
        const std::size_t count = snapshot.shortcutCount(id);
        // Checked before the count is touched: while the list of bars is held, each known bar is
        // refused for that reason and none for being the last.
        if (snapshot.barIndexHeld) {
            out.push_back({id, bar->name, count, Verdict::refused(Refusal::barIndexHeld)});
            continue;
        }
        // Removals are taken in order until one bar would remain.
        if (remaining >= 2) {
            --remaining;
            out.push_back({id, bar->name, count, Verdict::removed()});
        } else {
            out.push_back({id, bar->name, count, Verdict::refused(Refusal::lastBar)});
        }
    }
    return out;
}

std::vector<BarRenameReview> reviewBarRenames(const Proposal& proposal, const LibrarySnapshot& snapshot) {
    std::vector<BarRenameReview> out;
    std::unordered_set<ID<Bar>> seen;
    for (const BarRename& rename : proposal.renameBars) {
        if (!seen.insert(rename.id).second) continue;
        std::string to = Unicode::trimWhitespace(rename.name);
        const Bar* bar = snapshot.bar(rename.id);
        if (!bar) {
            out.push_back({rename.id, "", std::move(to), Verdict::refused(Refusal::unknownBar)});
            continue;
        }
        // The first condition that holds decides. A held list of bars is reported even when the
        // new name is empty, and an empty name is refused before it is compared with the current
        // one.
        Verdict verdict = snapshot.barIndexHeld                     ? Verdict::refused(Refusal::barIndexHeld)
                          : to.empty()                              ? Verdict::refused(Refusal::emptyName)
                          : Unicode::canonicallyEqual(to, bar->name) ? Verdict::unchanged()
                                                                     : Verdict::changed();
        out.push_back({rename.id, bar->name, std::move(to), verdict});
    }
    return out;
}

} // namespace vellquin::Reviewing
