// The wording of write answers: verdict words and sentences, move, bar and
// account lines, messages, hints, and entries that apply could not write.
#include "Tools/Write/WriteTools.hpp"

#include "kit/Tools/Common/ToolFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;
using WriteTools::Outcome;

namespace {

// Takes the path as a parameter so that the row using it shows the path being quoted unaltered,
// with its space and accented letter.
const std::string accessSentence(const std::string& path) {
    return "Vellquin has no access to " + path +
           ", so it is left out. The person can grant the folder in Vellquin under Advanced, Folders Vellquin may "
           "reach.";
}

// Fills in only what the answer's wording needs; changes and note stay empty unless a test sets
// them. Depth 0 is the top level of the bar, and a deeper item belongs to the nearest shallower
// one before it in the list.
ItemReview item(int n, std::string name, Verdict verdict, int depth = 0) {
    ItemReview out;
    out.id = id(n);
    out.name = std::move(name);
    out.depth = depth;
    out.verdict = std::move(verdict);
    return out;
}

// The destination is an existing bar, so a review made with this does not announce a new one. Two
// calls give two entries for the same bar, which some tests use to check that items are gathered
// across entries.
BarReview onWork(std::vector<ItemReview> items) {
    BarReview out;
    out.destination = BarDestination::existing(id<Bar>(1));
    out.name = "Work";
    out.barID = id<Bar>(1);
    out.items = std::move(items);
    return out;
}

MoveReview moveOf(int n, std::string name, Verdict verdict) {
    MoveReview out;
    out.id = id(n);
    out.name = std::move(name);
    out.fromBar = id<Bar>(1);
    out.fromName = "Work";
    out.to = BarDestination::existing(id<Bar>(2));
    out.toName = "Home";
    out.verdict = std::move(verdict);
    return out;
}

// The proposal is empty and has no title, so these answers carry the default title, "Proposed
// changes". Without an outcome the review counts as still waiting for the person.
WriteTools::Answer answerTo(const ProposalReview& review, Outcome outcome = Outcome::waiting,
                            std::vector<std::string> leftOut = {}) {
    return WriteTools::answer(Proposal(), review, outcome, leftOut);
}

} // namespace

TEST(WriteToolAnswers, EveryVerdictHasOneWordAndTheRefusedOnesASentence) {
    struct Row {
        const char* name;
        Verdict verdict;
        const char* word;
        std::optional<std::string> detail;
    };
    // Verdicts fall into two kinds here. Accepted and unchanged ones have a word and no sentence,
    // and detail is nullopt, not an empty string. Out of reach and refused ones have both, and the
    // refusals share one word, so the sentence is what tells them apart.
    const Row rows[] = {
        {"added", Verdict::added(), "added", std::nullopt},
        {"changed", Verdict::changed(), "changed", std::nullopt},
        {"moved", Verdict::moved(), "moved", std::nullopt},
        {"removed", Verdict::removed(), "removed", std::nullopt},
        {"unchanged", Verdict::unchanged(), "already there", std::nullopt},
        {"out of reach, path kept as written", Verdict::needsAccess("/home/me/Mes Documents/Ère.txt"), "out of reach",
         accessSentence("/home/me/Mes Documents/Ère.txt")},
        {"unknown bar", Verdict::refused(Refusal::unknownBar), "refused", "The bar it names is not here."},
        {"unknown group", Verdict::refused(Refusal::unknownGroup), "refused",
         "The group it should go in is not on this bar."},
        {"not a group", Verdict::refused(Refusal::notAGroup), "refused", "What it should go in is not a group."},
        {"inside itself", Verdict::refused(Refusal::groupInsideItself), "refused", "A group cannot go inside itself."},
        {"no name", Verdict::refused(Refusal::emptyName), "refused", "It has no name."},
        {"twice", Verdict::refused(Refusal::duplicate), "refused", "The document mentions it twice."},
        {"unknown shortcut", Verdict::refused(Refusal::unknownShortcut), "refused",
         "There is nothing with this id on the bar."},
        {"last bar", Verdict::refused(Refusal::lastBar), "refused",
         "The last bar stays; there would be nowhere to put a shortcut."},
        {"unknown account", Verdict::refused(Refusal::unknownSession), "refused", "There is no account with this id."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WriteTools::word(row.verdict), row.word);
        EXPECT_EQ(WriteTools::detail(row.verdict), row.detail);
    }
}

TEST(WriteToolAnswers, MoveLines) {
    struct Row {
        const char* name;
        MoveReview move;
        std::string expected;
    };
    // An accepted move names both bars. A refused one gives its label, the word and the sentence,
    // and without a name the label is the id, because the reader could not otherwise tell which
    // entry is meant. An unchanged move has no sentence, so its line stops after the word.
    const Row rows[] = {
        {"moved", moveOf(11, "Clients", Verdict::moved()), "Clients: Work \u2192 Home"},
        {"moved without a name", moveOf(11, "", Verdict::moved()), ": Work \u2192 Home"},
        {"refused", moveOf(11, "Clients", Verdict::refused(Refusal::unknownBar)),
         "Clients: refused, The bar it names is not here."},
        {"refused without a name is labelled by its id", moveOf(11, "", Verdict::refused(Refusal::unknownShortcut)),
         uuid(11).text() + ": refused, There is nothing with this id on the bar."},
        {"already there ends with the word", moveOf(11, "Clients", Verdict::unchanged()), "Clients: already there"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WriteTools::moveLine(row.move), row.expected);
    }
}

TEST(WriteToolAnswers, EachOutcomeHasItsStatusAndMessage) {
    struct Row {
        Outcome outcome;
        std::vector<std::string> leftOut;
        const char* status;
        const char* message;
    };
    // "applied" has two messages, and whether leftOut is empty chooses between them: with "Mail"
    // and a rename in it, the message adds that the person unchecked some of it and points to
    // leftOut.
    const Row rows[] = {
        {Outcome::waiting, {}, "waiting",
         "Vellquin is showing this review to the person, who has not decided yet. Nothing has changed; it changes only "
         "if they apply it. Do not repeat the proposal; ask them, or read the bar again later."},
        {Outcome::nothing, {}, "nothing",
         "Nothing here would change anything: everything is already as proposed, out of reach, or refused. No review "
         "was shown."},
        {Outcome::applied, {}, "applied",
         "The person applied it. Everything marked added, changed, moved or removed is now so; anything out of reach "
         "or refused was left out."},
        {Outcome::applied, {"Mail", "Home \u2192 House"}, "applied",
         "The person applied it, after unchecking some of it. Everything marked added, changed, moved or removed is "
         "now so; anything out of reach or refused was left out, and so was what they unchecked, which leftOut "
         "names."},
        {Outcome::declined, {}, "declined",
         "The person looked at the review and did not apply it. Nothing changed. Do not propose the same thing again "
         "unless they ask."},
        {Outcome::replaced, {}, "replaced",
         "Another proposal replaced this one before the person decided. Nothing from this one changed."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        // The review is empty in these rows, so the message here comes from the outcome and
        // leftOut alone.
        const WriteTools::Answer said = answerTo(ProposalReview(), row.outcome, row.leftOut);
        EXPECT_EQ(said.status, row.status);
        EXPECT_EQ(said.message, row.message);
        EXPECT_EQ(said.leftOut, row.leftOut);
        // The status is the outcome's raw value, so a reader can turn it back into the outcome it
        // came from.
        EXPECT_EQ(fromRawValue<Outcome>(row.status), row.outcome);
    }
    // Reading back is exact: another case or a trailing space is not forgiven.
    EXPECT_EQ(fromRawValue<Outcome>("Waiting"), std::nullopt);
    EXPECT_EQ(fromRawValue<Outcome>("waiting "), std::nullopt);
}

// A waiting call keeps its first answer, not its proposal and review, and
// says it again for whatever became of it.
TEST(WriteToolAnswers, AnAnswerRestatedForAnotherOutcomeIsThatOutcomesAnswer) {
    ProposalReview review;
    // Holds an added, an out-of-reach and a refused entry, plus a move, so the answer has hints,
    // details and move lines that restating has to carry over unchanged.
    review.bars = {onWork({item(1, "Mail", Verdict::added()), item(2, "Notes", Verdict::needsAccess("/home/me/Notes")),
                           item(3, "Twice", Verdict::refused(Refusal::duplicate))})};
    review.moves = {moveOf(4, "Calculator", Verdict::moved())};
    const Outcome outcomes[] = {Outcome::waiting, Outcome::nothing, Outcome::applied, Outcome::declined,
                                Outcome::replaced};
    // Without a title the answer holds the default one, and a given title must survive as it is.
    // Both have to come from the answer, since restated is not handed the title.
    for (const std::optional<std::string>& title : {std::optional<std::string>(), std::optional<std::string>("Tidy")}) {
        for (Outcome from : outcomes) {
            // The pairs include an outcome restated as itself, which must leave the answer as it
            // was.
            for (Outcome to : outcomes) {
                SCOPED_TRACE(std::string(rawValue(from)) + " to " + std::string(rawValue(to)));
                // restated gets only the earlier answer and the new outcome, so the parts that do
                // not depend on the outcome must be in that answer already. This holds for calls
                // with nothing unchecked; leftOut is empty on both sides.
                EXPECT_EQ(WriteTools::restated(WriteTools::answer(title, review, from, {}), to),
                          WriteTools::answer(title, review, to, {}));
            }
        }
    }
}

TEST(WriteToolAnswers, AnEmptyReviewWritesEveryKey) {
    // Empty lists are written as [] and not dropped, since reading an answer back fails when such
    // a key is missing.
    EXPECT_EQ(
        answerTo(ProposalReview(), Outcome::nothing).encoded(),
        answer(R"({"hints":[],"items":[],"leftOut":[],"message":"Nothing here would change anything: everything is already as proposed, out of reach, or refused. No review was shown.","moves":[],"newBars":[],"newSessions":[],"removedBars":[],"removedSessions":[],"renamedBars":[],"status":"nothing","title":"Proposed changes"})"));
    Proposal titled;
    // An empty title is a title and is kept; the default stands in only when there is none.
    titled.title = "";
    EXPECT_EQ(WriteTools::answer(titled, ProposalReview(), Outcome::nothing, {}).title, "");
    titled.title = "Tidy up";
    EXPECT_EQ(WriteTools::answer(titled, ProposalReview(), Outcome::nothing, {}).title, "Tidy up");
}

TEST(WriteToolAnswers, ItemsSayWhatChangesOrWhyNot) {
    ItemReview renamed = item(10, "Post", Verdict::changed());
    renamed.changes = {{"Name", "Mail", "Post"}, {"Opens", "In a browser", "In a window"}};
    ItemReview placed = item(16, "Calculator", Verdict::moved());
    placed.changes = {{"Place", "Top level, 4th", "Top level, 1st"}};
    ItemReview group = item(11, "Clients", Verdict::removed());
    // With no changes to list, the note becomes the detail.
    group.note = "The 3 items inside it go too.";
    ProposalReview review;
    // Item 16 is in the list twice, as moved and as removed, and both entries are answered:
    // entries are not merged by id. "Acme client" is changed but has neither changes nor a note,
    // which is the case that gives an empty detail.
    review.bars = {onWork({renamed, item(12, "Acme client", Verdict::changed(), 1), placed, group,
                           item(16, "Calculator", Verdict::removed()), item(20, "News", Verdict::unchanged()),
                           item(30, "Notes", Verdict::needsAccess("/srv/a b.txt")),
                           item(31, "", Verdict::refused(Refusal::emptyName)), item(32, "Dup", Verdict::added())}),
                   onWork({item(33, "Again", Verdict::needsAccess("/srv/a b.txt"))})};

    // Items of both bar entries come out as one list in review order. A changed item with nothing
    // to say has the detail "", while an added, removed or unchanged one has no detail key. The
    // out-of-reach hint gathers the paths across bars and names a path once per entry, so /srv/a
    // b.txt is there twice. In the expected text "@10" stands for the id made by id(10).
    EXPECT_EQ(answerTo(review).encoded(), answer(R"({"hints":[
        "Out of reach: /srv/a b.txt, /srv/a b.txt. Vellquin can only reach files and folders inside a folder the person has granted. Tell them: in Vellquin, choose Advanced in the sidebar, then under Folders Vellquin may reach press Add Folder and pick the folder (or one above it). Then propose these again.",
        "Refused entries were left out; each one's detail says why. Fix and propose those again if they matter."],
      "items":[
        {"detail":"Name: Mail \u2192 Post; Opens: In a browser \u2192 In a window","id":"@10","name":"Post","verdict":"changed"},
        {"detail":"","id":"@12","name":"Acme client","verdict":"changed"},
        {"detail":"Place: Top level, 4th \u2192 Top level, 1st","id":"@16","name":"Calculator","verdict":"moved"},
        {"detail":"The 3 items inside it go too.","id":"@11","name":"Clients","verdict":"removed"},
        {"id":"@16","name":"Calculator","verdict":"removed"},
        {"id":"@20","name":"News","verdict":"already there"},
        {"detail":"Vellquin has no access to /srv/a b.txt, so it is left out. The person can grant the folder in Vellquin under Advanced, Folders Vellquin may reach.","id":"@30","name":"Notes","verdict":"out of reach"},
        {"detail":"It has no name.","id":"@31","name":"","verdict":"refused"},
        {"id":"@32","name":"Dup","verdict":"added"},
        {"detail":"Vellquin has no access to /srv/a b.txt, so it is left out. The person can grant the folder in Vellquin under Advanced, Folders Vellquin may reach.","id":"@33","name":"Again","verdict":"out of reach"}],
      "leftOut":[],"message":"Vellquin is showing this review to the person, who has not decided yet. Nothing has changed; it changes only if they apply it. Do not repeat the proposal; ask them, or read the bar again later.",
      "moves":[],"newBars":[],"newSessions":[],"removedBars":[],"removedSessions":[],"renamedBars":[],"status":"waiting","title":"Proposed changes"})"));
}

TEST(WriteToolAnswers, AChangedAppIsSaidAsTheAppItsIdOpensHere) {
    // The desktop's apps as the app answers them: another system's id
    // stands for the app that opens in its place.
    const ShortcutDifference::AppName desktop = [](const std::string& id) -> std::optional<std::string> {
        // Answers nullopt for an id it does not know, which the wording turns into "Not installed
        // on this computer" with the id in brackets.
        if (id == "com.apple.mail") return "Thunderbird";
        if (id == "org.gnome.Calculator") return "Calculator";
        return std::nullopt;
    };
    struct Row {
        FieldChange change;
        ShortcutDifference::AppName appName;
        std::string detail;
    };
    // Names are looked up only for a change whose field is "App". The third row has the same id
    // under "Name" and must keep it as text, since a person may have typed it. The last row passes
    // no lookup at all, which is a valid call and leaves the ids as they are.
    const Row rows[] = {
        {{"App", "com.apple.mail", "org.gnome.Calculator"}, desktop, "App: Thunderbird \u2192 Calculator"},
        {{"App", "org.gnome.Calculator", "com.example.Gone"}, desktop,
         "App: Calculator \u2192 Not installed on this computer (com.example.Gone)"},
        // Only the app's field is an app's id.
        {{"Name", "com.apple.mail", "Mail"}, desktop, "Name: com.apple.mail \u2192 Mail"},
        // Without the desktop's answer, the ids as stored.
        {{"App", "com.apple.mail", "org.gnome.Calculator"}, nullptr, "App: com.apple.mail \u2192 org.gnome.Calculator"},
    };
    for (const Row& row : rows) {
        ItemReview changed = item(10, "Mail", Verdict::changed());
        changed.changes = {row.change};
        ProposalReview review;
        review.bars = {onWork({changed})};
        // The detail must read the same while waiting and after the decision, so the lookup may
        // not depend on the outcome.
        for (Outcome outcome : {Outcome::waiting, Outcome::applied, Outcome::declined}) {
            const WriteTools::Answer said = WriteTools::answer(Proposal(), review, outcome, {}, {}, row.appName);
            ASSERT_EQ(said.items.size(), 1u);
            EXPECT_EQ(said.items[0].detail, row.detail) << row.change.from << " in " << rawValue(outcome);
        }
    }
}

TEST(WriteToolAnswers, BarsMovesAndAccountsAreWordedAndRaiseNoHints) {
    ProposalReview review;
    BarReview made;
    made.destination = BarDestination::newBar("Travel");
    made.name = "Travel";
    made.isNew = true;
    // Copied before it gets its own name and item, so it is also a new bar. Its one item is out of
    // reach, and "Files" is therefore not among newBars, while "Travel", which was asked for
    // without items, is.
    BarReview madeInVain = made;
    madeInVain.name = "Files";
    madeInVain.items = {item(30, "Notes", Verdict::needsAccess("/srv/notes"))};
    review.bars = {made, madeInVain, onWork({})};
    // The number is the count of shortcuts on the bar. It is shown only for a removal that goes
    // ahead: "Home (1 shortcuts)" has it, while the refused "Work" gives its sentence in place of
    // the 7.
    review.barRemovals = {{id<Bar>(2), "Home", 1, Verdict::removed()},
                          {id<Bar>(1), "Work", 7, Verdict::refused(Refusal::lastBar)},
                          {id<Bar>(9), "", 0, Verdict::refused(Refusal::unknownBar)},
                          {id<Bar>(3), "Archive", 0, Verdict::unchanged()}};
    review.barRenames = {{id<Bar>(2), "Home", "House", Verdict::changed()},
                         {id<Bar>(1), "Work", "", Verdict::refused(Refusal::emptyName)},
                         {id<Bar>(3), "Archive", "archive", Verdict::unchanged()}};
    review.moves = {moveOf(11, "Clients", Verdict::moved()), moveOf(97, "", Verdict::refused(Refusal::unknownShortcut))};
    // Two of these are announced as new: "Team", which is added, and "Side", whose verdict is
    // renamed. An account matched by name or unchanged is mentioned in neither list, and neither
    // is the refused one.
    review.sessions = {{id<Session>(4), Session(id<Session>(4), "Team", 1), SessionReview::Verdict::added()},
                       {id<Session>(2), Session(id<Session>(2), "Side"), SessionReview::Verdict::renamed("Spare")},
                       {id<Session>(5), Session(id<Session>(1), "Personal", 3), SessionReview::Verdict::matchedByName()},
                       {id<Session>(3), Session(id<Session>(3), "Unused"), SessionReview::Verdict::unchanged()},
                       {id<Session>(1), Session(id<Session>(1), "Personal", 3), SessionReview::Verdict::removed(3)},
                       {id<Session>(6), Session(id<Session>(6), "Spare"), SessionReview::Verdict::removed(1)},
                       {id<Session>(7), Session(id<Session>(7), ""),
                        SessionReview::Verdict::refused(Refusal::unknownSession)}};

    const WriteTools::Answer said = answerTo(review);
    EXPECT_EQ(said.newBars, std::vector<std::string>{"Travel"});
    EXPECT_EQ(said.removedBars, (std::vector<std::string>{"Home (1 shortcuts)",
                                                          "Work: The last bar stays; there would be nowhere to put a "
                                                          "shortcut.",
                                                          ": The bar it names is not here.", "Archive: refused"}));
    // A refused or unchanged rename is labelled by the old name, which is the one the bar still
    // has.
    EXPECT_EQ(said.renamedBars,
              (std::vector<std::string>{"Home \u2192 House", "Work: refused, It has no name.", "Archive: already there"}));
    EXPECT_EQ(said.moves, (std::vector<std::string>{"Clients: Work \u2192 Home",
                                                    uuid(97).text() + ": refused, There is nothing with this id on the bar."}));
    EXPECT_EQ(said.newSessions, (std::vector<std::string>{"Team", "Side"}));
    // The number comes from the verdict, not from the session: "Spare" is built without a count,
    // and its line says 1.
    EXPECT_EQ(said.removedSessions,
              (std::vector<std::string>{"Personal (3 links go back to the default account)",
                                        "Spare (1 links go back to the default account)"}));
    // Only entries of the bars raise hints.
    EXPECT_EQ(said.hints, std::vector<std::string>{
                              "Out of reach: /srv/notes. Vellquin can only reach files and folders inside a folder the "
                              "person has granted. Tell them: in Vellquin, choose Advanced in the sidebar, then under "
                              "Folders Vellquin may reach press Add Folder and pick the folder (or one above it). Then "
                              "propose these again."});
}

// A group whose own fields stay says which members change it; one with
// changes of its own lists those.
TEST(WriteToolAnswers, AGroupChangedThroughItsMembersNamesThem) {
    ItemReview throughMembers = item(11, "Clients", Verdict::changed());
    // Used as the detail because the group has no changes of its own.
    throughMembers.note = "\u201CAcme client\u201D inside it changes.";
    ItemReview ownChange = item(13, "Work", Verdict::changed());
    ownChange.changes = {{"Name", "Jobs", "Work"}};
    ProposalReview review;
    // The member sits at depth 1 right after its group. It has neither changes nor a note, so its
    // own detail is empty and the group's note is what explains the entry.
    review.bars = {onWork({throughMembers, item(12, "Acme client", Verdict::changed(), 1), ownChange})};
    const WriteTools::Answer said = answerTo(review);
    ASSERT_EQ(said.items.size(), 3u);
    EXPECT_EQ(said.items[0].detail, "\u201CAcme client\u201D inside it changes.");
    EXPECT_EQ(said.items[1].detail, "");
    EXPECT_EQ(said.items[2].detail, "Name: Jobs \u2192 Work");
}

TEST(WriteToolAnswers, WhatThePersonUncheckedIsNamedInTheLastHint) {
    ProposalReview review;
    // The refused entry has no name, so its detail is what says what went wrong with it.
    review.bars = {onWork({item(31, "", Verdict::refused(Refusal::duplicate)), item(10, "Post", Verdict::changed())})};
    const WriteTools::Answer said = answerTo(review, Outcome::applied, {"Post", "Home \u2192 House"});
    // The refusal hint comes first and the unchecked one last, with the names joined by commas.
    EXPECT_EQ(said.hints,
              (std::vector<std::string>{
                  "Refused entries were left out; each one's detail says why. Fix and propose those again if they "
                  "matter.",
                  "The person unchecked these before applying, so they were not done: Post, Home \u2192 House. That "
                  "was their choice; do not propose them again unless they ask."}));
    EXPECT_EQ(said.leftOut, (std::vector<std::string>{"Post", "Home \u2192 House"}));
    EXPECT_EQ(said.items[0].detail, "The document mentions it twice.");
}

TEST(WriteToolAnswers, EntriesThatApplyCouldNotWriteReadRefused) {
    ItemReview group = item(11, "Clients", Verdict::changed());
    ProposalReview review;
    // The order and depths matter here. Group 11 is followed by 40, 12 and 41 at depth 1 and by 42
    // at depth 2; then "Mail" at depth 0 ends the group. Item 43 is at depth 1 again, but under
    // "Mail".
    review.bars = {onWork({group, item(40, "New member", Verdict::added(), 1), item(12, "Acme client",
                                                                                    Verdict::unchanged(), 1),
                           item(41, "Inner", Verdict::added(), 1), item(42, "Deeper", Verdict::added(), 2),
                           item(10, "Mail", Verdict::changed()), item(43, "Kept", Verdict::added(), 1)}),
                   onWork({item(11, "Clients", Verdict::refused(Refusal::duplicate))})};

    // Only the group's id is given as not written. What was to be added inside it could not be
    // written either, so that has to follow from the depths.
    const WriteTools::Answer said = WriteTools::answer(Proposal(), review, Outcome::applied, {}, {id(11)});
    const std::string notWritten(WriteTools::notWrittenDetail);
    EXPECT_EQ(notWritten, "The bar had changed by the time it was applied, so this could not be written. Read the bar "
                          "again and propose it again if it still matters.");
    // 11 is refused, and with it 40, 41 and 42, which were to be added below it. 12 was there
    // already and keeps its verdict, and 10 and 43 lie outside the group. The second entry with id
    // 11 was refused from the start and keeps its own reason, which is not overwritten by the
    // later one.
    const std::vector<WriteTools::Answer::Item> expected = {
        {id(11), "Clients", "refused", notWritten},
        {id(40), "New member", "refused", notWritten},
        {id(12), "Acme client", "already there", std::nullopt},
        {id(41), "Inner", "refused", notWritten},
        {id(42), "Deeper", "refused", notWritten},
        {id(10), "Mail", "changed", ""},
        {id(43), "Kept", "added", std::nullopt},
        {id(11), "Clients", "refused", "The document mentions it twice."},
    };
    EXPECT_EQ(said.items, expected);
    // One hint is given however many entries are refused.
    EXPECT_EQ(said.hints, std::vector<std::string>{"Refused entries were left out; each one's detail says why. Fix and "
                                                   "propose those again if they matter."});
    // Without ids every entry keeps its verdict.
    EXPECT_EQ(WriteTools::answer(Proposal(), review, Outcome::applied, {}).items[0].verdict, "changed");
}

TEST(WriteToolAnswers, AnswersAreValuesThatReadBack) {
    ProposalReview review;
    review.bars = {onWork({item(10, "Mail", Verdict::unchanged()), item(31, "", Verdict::refused(Refusal::emptyName))})};
    review.moves = {moveOf(11, "Clients", Verdict::moved())};
    const WriteTools::Answer said = answerTo(review, Outcome::applied, {"Mail"});
    // Equality and hash go by content: the same review answered twice gives equal answers with
    // equal hashes. A different leftOut is enough to make two answers unequal.
    EXPECT_EQ(said, answerTo(review, Outcome::applied, {"Mail"}));
    EXPECT_EQ(std::hash<WriteTools::Answer>{}(said), std::hash<WriteTools::Answer>{}(answerTo(review, Outcome::applied, {"Mail"})));
    EXPECT_NE(said, answerTo(review, Outcome::applied, {}));

    const Json written = JSONReader::parse(said.encoded());
    // A detail that is nullopt is left out of the JSON and not written as null or "". Reading must
    // bring back nullopt, or the comparison below would fail.
    EXPECT_FALSE(written["items"][0].contains("detail"));
    EXPECT_EQ(WriteTools::Answer::fromJSON(JSONReader(written)), said);

    // A text key and three list keys stand for the required ones. A missing list is an error and
    // is not read as empty, which is why encoding writes the empty ones too.
    for (const char* key : {"status", "hints", "leftOut", "newBars"}) {
        SCOPED_TRACE(key);
        // A fresh copy per key, so that exactly one key is missing at a time.
        Json missing = written;
        missing.erase(key);
        EXPECT_THROW(WriteTools::Answer::fromJSON(JSONReader(missing)), DecodingError);
    }
    Json nameless = written;
    // The same strictness holds inside an item: it may lack detail, but not name.
    nameless["items"][0].erase("name");
    EXPECT_THROW(WriteTools::Answer::fromJSON(JSONReader(nameless)), DecodingError);
}

// A write the disk refused is said as that, never "applied": the status,
// the store's sentence first in the message, and the entries whose bar's
// file refused them; the rest keep their verdicts, since they are kept.
TEST(WriteToolAnswers, AWriteTheDiskRefusedIsAnsweredNotSaved) {
    ProposalReview review;
    review.bars = {onWork({item(10, "Mail", Verdict::added()), item(11, "Wiki", Verdict::added())})};
    const std::string why = "The file \u201Clibrary.json\u201D couldn\u2019t be saved because the disk is full.";
    const WriteTools::Answer said =
        WriteTools::answer(Proposal(), review, Outcome::notSaved, {}, {}, {}, WriteTools::NotSaved{why, {id(11)}});
    // The trailing arguments are the unwritten ids, the app lookup and the disk failure. Only the
    // last is given, with the store's sentence and the one item it refused.
    EXPECT_EQ(said.status, "not saved");
    EXPECT_EQ(fromRawValue<Outcome>("not saved"), Outcome::notSaved);
    // The store's own sentence must come right after "Not saved: ", ahead of the general text, so
    // the cause is what is read first.
    EXPECT_EQ(said.message.rfind("Not saved: " + why + " The person applied it, but Vellquin could not write it to "
                                 "disk.",
                                 0),
              0u)
        << said.message;
    ASSERT_EQ(said.items.size(), 2u);
    // Item 10 is not among the refused ids, so it still reads "added" although the outcome as a
    // whole is "not saved".
    EXPECT_EQ(said.items[0].verdict, "added");
    EXPECT_EQ(said.items[1].verdict, "refused");
    // The detail repeats the cause and says that the item was not changed. It is not the
    // notWrittenDetail sentence, which is for a bar that changed before the proposal was applied.
    EXPECT_EQ(said.items[1].detail, "Not saved: " + why + " It was not changed.");
}

// A change the disk refused whole keeps nothing to be written later: its
// answer says nothing changed, not that it is kept.
TEST(WriteToolAnswers, AChangeTheDiskRefusedWholeSaysNothingChanged) {
    const std::string why = "The file \u201Cbars.json\u201D couldn\u2019t be saved because the disk is full.";
    // This phrase and the next exclude each other: a message must hold the first when some entry
    // was kept and the second when none was.
    const std::string kept = "Everything marked added, changed, moved or removed shows in Vellquin and is kept";
    const std::string nothing = "so nothing changed and nothing is kept to be written later";
    BarRemovalReview refusedRemoval;
    refusedRemoval.id = id<Bar>(2);
    refusedRemoval.name = "Home";
    // A bar's refusal is carried by its own verdict in the review, while refused items are named
    // by id in NotSaved. Both count when the message is chosen.
    refusedRemoval.verdict = Verdict::refused(Refusal::notSaved);
    BarRenameReview rename;
    rename.id = id<Bar>(1);
    rename.from = "Work";
    rename.to = "Office";
    rename.verdict = Verdict::changed();
    struct Row {
        const char* name;
        ProposalReview review;
        std::vector<ID<Shortcut>> notSavedItems;
        bool keptSome;
    };
    // Rows get their review after being added. back() is called anew for each assignment because
    // growing the vector moves the rows and would leave an older reference dangling.
    std::vector<Row> rows;
    rows.push_back({"an item kept, one refused", {}, {id(11)}, true});
    rows.back().review.bars = {onWork({item(10, "Mail", Verdict::added()), item(11, "Wiki", Verdict::added())})};
    // The same two items as in the row before. With only 11 refused, 10 still counts as kept; with
    // both ids given nothing is left, so the message must change.
    rows.push_back({"every item refused", {}, {id(10), id(11)}, false});
    rows.back().review.bars = {onWork({item(10, "Mail", Verdict::added()), item(11, "Wiki", Verdict::added())})};
    rows.push_back({"a bar's removal refused", {}, {}, false});
    rows.back().review.barRemovals = {refusedRemoval};
    // A kept change need not be an item: the rename alone makes the message say that something is
    // kept.
    rows.push_back({"a removal refused beside a rename kept", {}, {}, true});
    rows.back().review.barRemovals = {refusedRemoval};
    rows.back().review.barRenames = {rename};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WriteTools::Answer said = WriteTools::answer(Proposal(), row.review, Outcome::notSaved, {}, {}, {},
                                                           WriteTools::NotSaved{why, row.notSavedItems});
        EXPECT_EQ(said.status, "not saved");
        // The beginning is the same in both cases; only what follows the cause depends on whether
        // something was kept.
        EXPECT_EQ(said.message.rfind("Not saved: " + why + " ", 0), 0u) << said.message;
        EXPECT_EQ(said.message.find(kept) != std::string::npos, row.keptSome) << said.message;
        EXPECT_EQ(said.message.find(nothing) != std::string::npos, !row.keptSome) << said.message;
    }
}
