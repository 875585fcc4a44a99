/*
 * Turns tallies, reviews and verdicts into the sentences, captions, symbols and colours of the
 * review screen, keeping no state and touching no widget. The summary and outcome sentences are
 * built alike: counts become parts in a fixed order, zeros are dropped, and the rest is joined
 * with commas. Overloads that take a whole review tally it and call the tally version, so both
 * ways give the same words. Beside the wording, a few functions decide things: how many changes
 * Apply makes, whether it is enabled, and which entries lie inside a left-out group.
 */
#include "Features/Proposals/ReviewRules.hpp"

#include "Support/NumberText.hpp"

#include <cctype>
#include <filesystem>
#include <vector>

namespace vellquin::ReviewRules {

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\u201C";
    out += text;
    out += "\u201D";
    return out;
}

// n, a blank and the words, for any count but 0.
void addNumbered(std::vector<std::string>& parts, std::size_t n, const char* words) {
    // A zero adds no part, so a sentence does not say "0 to add".
    if (n == 0) return;
    std::string part = NumberText::grouped(n);
    part += ' ';
    part += words;
    parts.push_back(std::move(part));
}

// n, a blank and the words; "one" alone for a count of exactly 1.
void addCounted(std::vector<std::string>& parts, std::size_t n, const char* one, const char* many) {
    if (n == 0) return;
    if (n == 1) {
        // The singular text carries its own number, as in "1 new bar", so nothing is put before
        // it.
        parts.emplace_back(one);
        return;
    }
    addNumbered(parts, n, many);
}

// The parts joined by commas into a sentence; `none` when there are none.
std::string sentenceOf(const std::vector<std::string>& parts, const char* none) {
    // Returned as it stands: `none` brings its own full stop, while joined parts get theirs below.
    if (parts.empty()) return none;
    std::string sentence;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) sentence += ", ";
        sentence += parts[i];
    }
    sentence += '.';
    return sentence;
}

} // namespace

// The order of the table and of the calls after it is the order of the sentence. Three added, one
// refused, one new bar and two left out give "3 to add, 1 refused, 1 new bar, 2 left out."
std::string summary(const ReviewTally& r, std::size_t leftOut) {
    // These words read the same for one and for many, so they need no singular form.
    static constexpr std::pair<Verdict::Kind, const char*> kinds[] = {
        {Verdict::Kind::added, "to add"},         {Verdict::Kind::changed, "to change"},
        {Verdict::Kind::moved, "to move"},        {Verdict::Kind::removed, "to remove"},
        {Verdict::Kind::unchanged, "already there"}, {Verdict::Kind::needsAccess, "out of reach"},
        {Verdict::Kind::refused, "refused"},
    };
    std::vector<std::string> parts;
    for (const auto& [kind, words] : kinds) {
        // Every refused row counts: refused moves, renames, bar removals,
        // accounts and whole bars as well as shortcuts.
        addNumbered(parts,
                    kind == Verdict::Kind::refused ? r.count(kind) + r.otherRefused + r.refusedBars : r.count(kind),
                    words);
    }
    addCounted(parts, r.newBars, "1 new bar", "new bars");
    addCounted(parts, r.barRemovals, "1 bar to remove", "bars to remove");
    addCounted(parts, r.barRenames, "1 bar to rename", "bars to rename");
    // Counted apart from the moved verdict in the table, which is why these words name the other
    // bar: both parts can stand in one sentence.
    addCounted(parts, r.moves, "1 to move to another bar", "to move to another bar");
    addCounted(parts, r.sessionsAdded, "1 account to add", "accounts to add");
    addCounted(parts, r.sessionsRenamed, "1 account to rename", "accounts to rename");
    addCounted(parts, r.sessionsRemoved, "1 account to remove", "accounts to remove");
    addCounted(parts, leftOut, "1 left out", "left out");
    return sentenceOf(parts, "The document mentions nothing.");
}

std::string summary(const ProposalReview& applying, const LeftOut& leftOut) {
    return summary(ReviewTally::of(applying), leftOut.size());
}

// The past-tense partner of summary(), in the same order. Two added and one bar renamed give "2
// added, 1 bar renamed."
std::string outcome(const ReviewTally& r) {
    std::vector<std::string> parts;
    // Refused, unchanged and out-of-reach entries wrote nothing.
    static constexpr std::pair<Verdict::Kind, const char*> kinds[] = {
        {Verdict::Kind::added, "added"},
        {Verdict::Kind::changed, "changed"},
        {Verdict::Kind::moved, "moved"},
        {Verdict::Kind::removed, "removed"},
    };
    for (const auto& [kind, words] : kinds) addNumbered(parts, r.count(kind), words);
    addCounted(parts, r.newBars, "1 new bar", "new bars");
    addCounted(parts, r.barRemovals, "1 bar removed", "bars removed");
    addCounted(parts, r.barRenames, "1 bar renamed", "bars renamed");
    addCounted(parts, r.moves, "1 moved to another bar", "moved to another bar");
    addCounted(parts, r.sessionsAdded, "1 account added", "accounts added");
    addCounted(parts, r.sessionsRenamed, "1 account renamed", "accounts renamed");
    addCounted(parts, r.sessionsRemoved, "1 account removed", "accounts removed");
    return sentenceOf(parts, "Nothing changed.");
}

// Entries on bars and the other changes are tallied apart, so the number on the button needs both.
std::size_t applyCount(const ReviewTally& r) { return r.writingItems + r.otherWrites; }

std::string applyTitle(const ReviewTally& r) {
    const std::size_t n = applyCount(r);
    if (n == 0) return "Apply";
    // "Add" is used only when additions are all there is. Three new shortcuts give "Add 3"; two
    // new and one changed give "Apply 3", because writingNotAdded is then 1. One change counted in
    // otherWrites is enough for "Apply" too.
    std::string title = r.otherWrites == 0 && r.writingNotAdded == 0 ? "Add " : "Apply ";
    title += NumberText::grouped(n);
    return title;
}

std::string applyTitle(const ProposalReview& applying) { return applyTitle(ReviewTally::of(applying)); }

// No review to apply counts as no work, so callers need not test for it first.
bool applyEnabled(const std::optional<ProposalReview>& applying) { return applying && applying->hasWork(); }

// Takes two views of one proposal: `full` is all of it, and applyingHasWork tells whether the part
// to be applied still writes anything. The full one is asked first, so a proposal that could never
// write is not blamed on unchecked rows.
std::string hint(const ReviewTally& full, bool applyingHasWork) {
    if (!full.hasWork()) {
        // Said only when true: a refused or out-of-reach entry is not there.
        const std::size_t refused = full.count(Verdict::Kind::refused) + full.otherRefused + full.refusedBars;
        const std::size_t outOfReach = full.count(Verdict::Kind::needsAccess);
        // Given only when nothing is refused, since choosing files would not help a refused row.
        // One refused and two out of reach fall through to the next line, which sends the reader
        // to the rows.
        if (refused == 0 && outOfReach > 0) return "What it names is out of reach: choose each one so Vellquin can open it.";
        if (refused > 0) return "Nothing here can be applied; each row says why.";
        return "Everything here is already on your bars.";
    }
    // Reached only when the whole proposal has work, so what is missing was left out by the
    // person.
    if (!applyingHasWork) return "Everything is unchecked; nothing would change.";
    return "Nothing changes until you apply. Uncheck a row to leave it out.";
}

std::string hint(const ProposalReview& full, const std::optional<ProposalReview>& applying) {
    return hint(ReviewTally::of(full), applyEnabled(applying));
}

// Finds the entries under a left-out group in one pass. It needs bar.items in the order a tree is
// read, each group followed by its members at a greater depth.
std::unordered_set<ID<Shortcut>> shadowed(const BarReview& bar, const LeftOut& leftOut) {
    std::unordered_set<ID<Shortcut>> result;
    // The depths of the left-out entries the current item lies under, outermost first. Take depths
    // 0, 1, 2, 1, 0 with the first item left out: 0 is pushed, the next three are deeper and are
    // shadowed, and the last one pops the 0 and is not.
    std::vector<int> depths;
    for (const ItemReview& item : bar.items) {
        while (!depths.empty() && depths.back() >= item.depth) depths.pop_back();
        if (!depths.empty()) result.insert(item.id);
        // Pushed after the test above, so an entry does not shadow itself. A left-out entry with
        // no members does no harm here: the next item is no deeper and pops it.
        if (leftOut.contains(ProposalEntry::shortcut(item.id))) depths.push_back(item.depth);
    }
    return result;
}

std::string verdictWord(Verdict::Kind kind) {
    switch (kind) {
    case Verdict::Kind::added: return "Adds";
    case Verdict::Kind::changed: return "Changes";
    case Verdict::Kind::moved: return "Moves";
    case Verdict::Kind::removed: return "Removes";
    case Verdict::Kind::unchanged: return "Already there";
    case Verdict::Kind::needsAccess: return "Out of reach";
    case Verdict::Kind::refused: return "Refused";
    }
    // The switch has no default, so a compiler that checks switches can point out a kind added
    // later. This line answers for a value outside the enum.
    return {};
}

Colour verdictColour(Verdict::Kind kind) {
    switch (kind) {
    case Verdict::Kind::added: return Colour::green;
    case Verdict::Kind::changed:
    // A move shares orange with a change, and a removal below shares red with a refusal, so the
    // colour alone does not tell them apart; verdictWord() does.
    case Verdict::Kind::moved: return Colour::orange;
    case Verdict::Kind::removed:
    case Verdict::Kind::refused: return Colour::red;
    case Verdict::Kind::unchanged: return Colour::secondary;
    case Verdict::Kind::needsAccess: return Colour::yellow;
    }
    return Colour::secondary;
}

std::string barCaption(const BarReview& bar) {
    if (bar.isNew) return "New bar " + quoted(bar.name);
    // Tested after isNew, so this caption stands only for an existing bar without a name.
    if (bar.name.empty()) return "A bar";
    return "On " + quoted(bar.name);
}

std::string barSymbol(const BarReview& bar) { return bar.isNew ? "plus" : "menubar.rectangle"; }

std::string groupCaption(const std::optional<Shortcut>& resolved) {
    const GroupTarget* group = resolved ? resolved->target.groupTarget() : nullptr;
    // Covers both no resolved shortcut and one that is not a group: there are no members to count,
    // so no number is claimed.
    if (!group) return "Group";
    // Direct members only; a group inside this one counts as one item.
    std::size_t n = group->members.size();
    if (n == 0) return "Empty group";
    if (n == 1) return "Group of 1 item";
    std::string caption = "Group of ";
    caption += NumberText::grouped(n);
    caption += " items";
    return caption;
}

std::string entryName(const std::string& name, Target::Kind kind) {
    return name.empty() ? std::string(title(kind)) : name;
}

std::string kindSymbol(Target::Kind kind) {
    switch (kind) {
    case Target::Kind::app: return "app.dashed";
    case Target::Kind::file: return "doc";
    case Target::Kind::folder: return "folder";
    case Target::Kind::url: return "link";
    case Target::Kind::group: return "square.grid.2x2";
    case Target::Kind::divider: return "minus";
    }
    return "doc";
}

std::optional<std::string> targetDetail(const Target& target, const AppName& appName) {
    // Each case uses the accessor that belongs to its kind, which is what makes the unchecked
    // dereference hold. Files and folders share fileTarget(); groups and dividers have no target
    // text and give nullopt.
    switch (target.kind()) {
    case Target::Kind::url: return target.urlTarget()->url.text();
    case Target::Kind::app: return appText(target.appTarget()->bundleID, appName);
    case Target::Kind::file:
    case Target::Kind::folder: return target.fileTarget()->bookmark.displayPath;
    case Target::Kind::group:
    case Target::Kind::divider: break;
    }
    return std::nullopt;
}

std::string sourceLine(const std::string& source) {
    // Lowers a leading article now that it follows "From": "The assistant" becomes "From the
    // assistant". The blank in each word keeps "Another" from matching "An ".
    for (const char* article : {"A ", "An ", "The "}) {
        // The length test in the condition below comes first because it makes the character after
        // the article safe to read. The cast is needed since islower() is undefined for a negative
        // char, which a non-ASCII byte can be.
        const std::string_view word(article);
        // Only before a common word: "An Example Ltd" keeps its capital.
        if (source.size() > word.size() && source.compare(0, word.size(), word) == 0 &&
            std::islower(static_cast<unsigned char>(source[word.size()]))) {
            std::string line = "From " + source;
            // Position 5 is the first character after the five of "From ", so this is the
            // article's capital. It is a plain ASCII letter from the list above, so the arithmetic
            // holds.
            line[5] = static_cast<char>(line[5] - 'A' + 'a');
            return line;
        }
    }
    return "From " + source;
}

std::string moveDetail(const MoveReview& move) {
    // A refusal takes the place of the route, since the move will not be made; the reason is what
    // the row has to say.
    if (move.verdict.refusal()) return std::string(description(*move.verdict.refusal()));
    if (move.verdict.kind() == Verdict::Kind::unchanged) return "Already on " + quoted(move.toName) + ".";
    std::string line = move.fromName;
    line += " \u2192 ";
    line += move.toName;
    // Marks a target that the proposal itself creates, as in "Work → Home (a new bar)".
    if (move.to.isNew()) line += " (a new bar)";
    return line;
}

std::string renameText(const BarRenameReview& rename) {
    if (rename.verdict.refusal()) return std::string(description(*rename.verdict.refusal()));
    std::string line = rename.from;
    line += " \u2192 ";
    line += rename.to;
    return line;
}

std::string barRemovalDetail(const BarRemovalReview& removal) {
    if (removal.verdict.refusal()) return std::string(description(*removal.verdict.refusal()));
    if (removal.shortcutCount == 1) return "The shortcut on it goes too.";
    std::string line = "The ";
    line += NumberText::grouped(removal.shortcutCount);
    line += " shortcuts on it go too.";
    return line;
}

std::string sessionText(const SessionReview::Verdict& verdict) {
    using K = SessionReview::Verdict::Kind;
    switch (verdict.kind()) {
    case K::added:
    // Empty means the row has nothing to add to the account's name.
    case K::unchanged: return {};
    case K::renamed: return "Was " + quoted(verdict.from());
    case K::removed: {
        // Here the count is of links that use the account; they stay and fall back to the default
        // account, so the text speaks of them and not of a loss.
        std::size_t n = verdict.shortcutCount();
        if (n == 0) return "Its logins go with it";
        if (n == 1) return "1 link goes back to the default account";
        std::string text = NumberText::grouped(n);
        text += " links go back to the default account";
        return text;
    }
    // The reason is optional in the type, so a refusal without one gives an empty text instead of
    // reading a missing value.
    case K::refused: return verdict.refusal() ? std::string(description(*verdict.refusal())) : std::string();
    case K::matchedByName: return "The one you have";
    }
    return {};
}

// Translates an account's verdict into the Verdict that shortcuts use, whose kinds verdictWord()
// and verdictColour() understand. A rename shows as a change, and an account matched by name as
// already there.
std::optional<Verdict> sessionBadge(const SessionReview::Verdict& verdict) {
    using K = SessionReview::Verdict::Kind;
    switch (verdict.kind()) {
    // An added account gets no badge, and sessionText() gives it no text either.
    case K::added: return std::nullopt;
    case K::renamed: return Verdict::changed();
    case K::removed: return Verdict::removed();
    case K::refused:
        return verdict.refusal() ? std::optional<Verdict>(Verdict::refused(*verdict.refusal())) : std::nullopt;
    case K::matchedByName:
    case K::unchanged: return Verdict::unchanged();
    }
    return std::nullopt;
}

std::string chooseTooltip(Target::Kind kind) {
    return kind == Target::Kind::folder ? "Pick the folder, and Vellquin can reach it"
                                        : "Pick the file, and Vellquin can reach it";
}

std::string chooseMessage(Target::Kind kind, const std::string& name, const std::string& path) {
    std::string message = kind == Target::Kind::folder ? "Choose the folder \u201C" : "Choose the file \u201C";
    // An entry without a name is called by the last part of its path: "/home/docs/notes.txt" gives
    // "notes.txt". The opening quote is already in the message and the closing one follows below.
    message += name.empty() ? std::filesystem::path(path).filename().string() : name;
    message += "\u201D should open.";
    return message;
}

std::string accessLine(const std::string& path) {
    std::string line = path;
    line += ": Vellquin has not been given access to it, so it is left out.";
    return line;
}

} // namespace vellquin::ReviewRules
