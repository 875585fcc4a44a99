// Whole write calls: each tool's first answer, the refusals a call passes
// on, and rounds from the arguments to the answer after applying.
#include "Tools/Write/WriteTools.hpp"

#include "kit/Tools/Common/ToolFixtures.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace vellquin;
using namespace vellquin::testing;
using WriteTools::Outcome;

namespace {

const char* const waiting =
    "Vellquin is showing this review to the person, who has not decided yet. Nothing has changed; it changes only if "
    "they apply it. Do not repeat the proposal; ask them, or read the bar again later.";
const char* const nothing = "Nothing here would change anything: everything is already as proposed, out of reach, or "
                            "refused. No review was shown.";

// An expected answer: "@n" ids, the message of its status, and every list
// it does not name empty.
std::string whole(std::string_view json) {
    Json out = JSONReader::parse(withIDs(json));
    for (const char* key : {"items", "newBars", "removedBars", "renamedBars", "moves", "newSessions",
                            "removedSessions", "hints", "leftOut"}) {
        if (!out.contains(key)) out[key] = Json::array();
    }
    if (!out.contains("message")) out["message"] = out["status"] == "waiting" ? waiting : nothing;
    return JSONWriter::pretty(out);
}

// The answer's text with the ids drawn afresh by the call written
// "fresh-1", "fresh-2", … in the order the items name them.
std::string withFreshIDs(const WriteTools::Answer& said) {
    std::string text = said.encoded();
    int n = 0;
    for (const WriteTools::Answer::Item& item : said.items) {
        const std::string drawn = item.id.description();
        if (drawn.rfind("00000000-0000-4000-8000-", 0) == 0) continue;
        const std::string placeholder = "fresh-" + std::to_string(++n);
        for (auto at = text.find(drawn); at != std::string::npos; at = text.find(drawn)) {
            text.replace(at, drawn.size(), placeholder);
        }
    }
    return text;
}

WriteTools::Called called(const char* tool, const char* arguments, const ToolContext& context) {
    return WriteTools::call(tool, withIDs(arguments), context, "An assistant");
}

std::vector<std::string> names(const std::vector<Shortcut>& shortcuts) {
    std::vector<std::string> out;
    for (const Shortcut& s : shortcuts) out.push_back(s.name);
    return out;
}

// Carries out every bar review that writes, as the app does, on copies of
// the snapshot's libraries (a new bar on an empty one, under its name), and
// gathers the ids apply answers.
struct Applied {
    std::map<std::string, Library> libraries;
    std::vector<ID<Shortcut>> notWritten;
};
Applied apply(const ProposalReview& review, const LibrarySnapshot& snapshot) {
    Applied out;
    for (const BarReview& bar : review.bars) {
        if (!bar.writes()) continue;
        auto [at, made] = out.libraries.try_emplace(bar.name, bar.barID ? *snapshot.library(*bar.barID) : Library::empty());
        for (ID<Shortcut> id : bar.apply(at->second)) out.notWritten.push_back(id);
    }
    return out;
}

} // namespace

TEST(WriteToolCalls, EachToolsFirstAnswer) {
    const ToolContext context = officeContext();
    struct Row {
        const char* tool;
        const char* arguments;
        const char* expected;
    };
    const Row rows[] = {
        {"add_shortcuts",
         R"j({"bar":"home","title":"Docs","shortcuts":[{"name":"Docs","target":{"kind":"url","url":"https://docs.example/","sessionID":"@60"}},{"id":"@20","name":"News","target":{"kind":"url","url":"https://news.example.org/","sessionID":"@1"}}],"sessions":[{"id":"@60","name":"Team"}]})j",
         R"j({"status":"waiting","title":"Docs","items":[{"id":"fresh-1","name":"Docs","verdict":"added"},{"id":"@20","name":"News","verdict":"already there"}],"newSessions":["Team"]})j"},
        {"add_group",
         R"j({"name":"Tools","members":[{"name":"Calc","target":{"kind":"app","bundleID":"org.gnome.Calculator"}}]})j",
         R"j({"status":"waiting","title":"Add the group \u201CTools\u201D","items":[{"id":"fresh-1","name":"Tools","verdict":"added"},{"id":"fresh-2","name":"Calc","verdict":"added"}]})j"},
        {"rename_shortcut", R"j({"id":"@10","name":"Post"})j",
         R"j({"status":"waiting","title":"Rename \u201CMail\u201D to \u201CPost\u201D","items":[{"detail":"Name: Mail \u2192 Post","id":"@10","name":"Post","verdict":"changed"}]})j"},
        {"rename_shortcut", R"j({"id":"@10","name":"Mail"})j",
         R"j({"status":"nothing","title":"Rename \u201CMail\u201D to \u201CMail\u201D","items":[{"id":"@10","name":"Mail","verdict":"already there"}]})j"},
        {"set_open_mode", R"j({"id":"@10","openMode":"window"})j",
         R"j({"status":"waiting","title":"Open \u201CMail\u201D in a window","items":[{"detail":"Opens: Follows the default \u2192 In a window","id":"@10","name":"Mail","verdict":"changed"}]})j"},
        {"set_icon", R"j({"id":"@16","icon":{"kind":"emoji","value":"C"},"colour":"#00ff00"})j",
         R"j({"status":"waiting","title":"Change the icon of \u201CCalculator\u201D","items":[{"detail":"Icon: None \u2192 C; Colour: None \u2192 #00FF00","id":"@16","name":"Calculator","verdict":"changed"}]})j"},
        {"move_shortcut", R"j({"id":"@16","position":0})j",
         R"j({"status":"waiting","title":"Move \u201CCalculator\u201D","items":[{"detail":"Place: On the bar \u2192 On the bar, at 1","id":"@16","name":"Calculator","verdict":"moved"}]})j"},
        {"move_shortcut", R"j({"id":"@11","group":"@13"})j",
         R"j({"status":"nothing","title":"Move \u201CClients\u201D","items":[{"detail":"A group cannot go inside itself.","id":"@11","name":"Clients","verdict":"refused"}],"hints":["Refused entries were left out; each one's detail says why. Fix and propose those again if they matter."]})j"},
        {"show_in_menu_bar", R"j({"id":"@16","shown":false})j",
         R"j({"status":"waiting","title":"Take \u201CCalculator\u201D off the panel","items":[{"detail":"In the panel: Yes \u2192 No","id":"@16","name":"Calculator","verdict":"changed"}]})j"},
        {"set_account", R"j({"id":"@10","session":"Team"})j",
         R"j({"status":"waiting","title":"Open \u201CMail\u201D with \u201CTeam\u201D","items":[{"detail":"Account: Personal \u2192 Team","id":"@10","name":"Mail","verdict":"changed"}],"newSessions":["Team"]})j"},
        {"set_link_options", R"j({"id":"@10","pageZoom":1.5,"staysOnTop":true})j",
         R"j({"status":"waiting","title":"Change how \u201CMail\u201D opens","items":[{"detail":"Stays on top: No \u2192 Yes; Zoom: None \u2192 150%","id":"@10","name":"Mail","verdict":"changed"}]})j"},
        {"move_to_bar", R"j({"id":"@16","to":"Home"})j",
         R"j({"status":"waiting","title":"Move \u201CCalculator\u201D to \u201CHome\u201D","moves":["Calculator: Work \u2192 Home"]})j"},
        {"add_bar", R"j({"name":" Travel "})j",
         R"j({"status":"waiting","title":"Add the bar \u201CTravel\u201D","newBars":["Travel"]})j"},
        {"rename_bar", R"j({"bar":"Home","name":"House"})j",
         R"j({"status":"waiting","title":"Rename the bar \u201CHome\u201D to \u201CHouse\u201D","renamedBars":["Home \u2192 House"]})j"},
        {"rename_bar", R"j({"bar":"Home","name":" "})j",
         R"j({"status":"nothing","title":"Rename the bar \u201CHome\u201D to \u201C \u201D","renamedBars":["Home: refused, It has no name."]})j"},
        {"add_session", R"j({"name":"Team"})j",
         R"j({"status":"waiting","title":"Add the account \u201CTeam\u201D","newSessions":["Team"]})j"},
        {"rename_session", R"j({"session":"Spare","name":"Side"})j",
         R"j({"status":"waiting","title":"Rename the account \u201CSpare\u201D to \u201CSide\u201D","newSessions":["Side"]})j"},
        {"remove_session", R"j({"session":"Personal"})j",
         R"j({"status":"waiting","title":"Remove the account \u201CPersonal\u201D","removedSessions":["Personal (2 links go back to the default account)"]})j"},
        {"remove_shortcuts", R"j({"ids":["@11","@15"]})j",
         R"j({"status":"waiting","title":"Remove 2 shortcuts","items":[{"detail":"The 3 items inside it go too.","id":"@11","name":"Clients","verdict":"removed"},{"id":"@15","name":"","verdict":"removed"}]})j"},
        {"remove_bar", R"j({"bar":"Home"})j",
         R"j({"status":"waiting","title":"Remove the bar \u201CHome\u201D","removedBars":["Home (3 shortcuts)"]})j"},
        {"propose", nullptr, R"j({"status":"nothing","title":"Proposed changes"})j"},
        {"propose",
         R"j({"title":"","bars":[{"destination":{"kind":"active"},"shortcuts":[{"id":"@16","name":"Calculator","target":{"kind":"app","bundleID":"org.gnome.Calculator"}},{"name":"Notes","target":{"kind":"file","path":"/home/me/Notes ö.txt"}},{"id":"@30","name":" ","target":{"kind":"url","url":"https://x.example/"}}],"removals":["@10","@10","@99"]}],"removeBars":["@98"],"renameBars":[{"id":"@3","name":"Old"}],"moves":[{"id":"@97","to":{"kind":"existing","id":"@2"}}]})j",
         R"j({"status":"waiting","title":"",
             "items":[{"id":"@16","name":"Calculator","verdict":"already there"},
                      {"detail":"Vellquin has no access to /home/me/Notes ö.txt, so it is left out. The person can grant the folder in Vellquin under Advanced, Folders Vellquin may reach.","id":"fresh-1","name":"Notes","verdict":"out of reach"},
                      {"detail":"It has no name.","id":"@30","name":" ","verdict":"refused"},
                      {"id":"@10","name":"Mail","verdict":"removed"},
                      {"detail":"The document mentions it twice.","id":"@10","name":"Mail","verdict":"refused"},
                      {"detail":"There is nothing with this id on the bar.","id":"@99","name":"","verdict":"refused"}],
             "removedBars":[": The bar it names is not here."],
             "renamedBars":["Archive \u2192 Old"],
             "moves":["@97: refused, There is nothing with this id on the bar."],
             "hints":["Out of reach: /home/me/Notes ö.txt. Vellquin can only reach files and folders inside a folder the person has granted. Tell them: in Vellquin, choose Advanced in the sidebar, then under Folders Vellquin may reach press Add Folder and pick the folder (or one above it). Then propose these again.",
                      "Refused entries were left out; each one's detail says why. Fix and propose those again if they matter."]})j"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tool) + " " + (row.arguments ? row.arguments : "(none)"));
        const WriteTools::Called call = WriteTools::call(
            row.tool, row.arguments ? ToolProtocol::Arguments(withIDs(row.arguments)) : std::nullopt, context,
            "An assistant");
        EXPECT_EQ(withFreshIDs(call.answer), whole(row.expected));
        EXPECT_EQ(call.proposal.source, "An assistant");
        EXPECT_EQ(call.answer, WriteTools::answer(call.proposal, call.review,
                                                  call.review.hasWork() ? Outcome::waiting : Outcome::nothing, {}));
    }
}

TEST(WriteToolCalls, RefusalsPassThroughUnchanged) {
    const ToolContext context = officeContext();
    // A key named in part, never cut inside its last character.
    const std::string longKey = "{\"" + std::string(63, 'k') + "\u00e9\u00e9\":1}";
    struct Row {
        const char* tool;
        const char* arguments;
        std::string expected;
    };
    const Row rows[] = {
        {"Propose", "{}", "There is no tool called \u201CPropose\u201D."},
        {"add_bar", "{}", "The arguments could not be read: \u201Cname\u201D is missing."},
        {"show_in_menu_bar", R"j({"id":"@16","shown":"yes"})j",
         "The arguments could not be read: shown must be true or false, not text."},
        {"rename_shortcut", R"j({"id":"10","name":"Post"})j", "The arguments could not be read: 10 is not an id"},
        {"add_shortcuts", R"j({"bar":"Garden","shortcuts":[]})j",
         "There is no bar \u201CGarden\u201D. list_bars says which there are."},
        {"rename_shortcut", R"j({"id":"@77","name":"Post"})j",
         "There is no shortcut with the id " + uuid(77).text() + " on that bar."},
        {"remove_session", R"j({"session":" Personal"})j",
         "There is no account \u201C Personal\u201D. list_sessions says which there are."},
        {"set_account", R"j({"id":"@16"})j",
         "The arguments could not be read: \u201CCalculator\u201D is not a link; only a link has an account."},
        {"propose", R"j({"bars":[],"removeBar":["@3"]})j",
         "The arguments could not be read: \u201CremoveBar\u201D is not part of a proposal; it takes title, sessions, "
         "bars, removeBars, renameBars, removeSessions and moves."},
        {"add_shortcuts", R"j({"shortcuts":[{"name":"N","target":{"kind":"url","url":"https://a.example/\u0000x"}}]})j",
         "The arguments could not be read: not a URL: https://a.example/\\u0000x"},
        {"propose", longKey.c_str(),
         "The arguments could not be read: \u201C" + std::string(63, 'k') +
             "\u2026\u201D is not part of a proposal; it takes title, sessions, bars, removeBars, renameBars, "
             "removeSessions and moves."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tool) + " " + row.arguments);
        EXPECT_EQ(refusal([&] { called(row.tool, row.arguments, context); }), row.expected);
    }
}

// A text past its field's bound is refused before anything is reviewed,
// the sentence naming the argument where the call wrote it and the bound.
TEST(WriteToolCalls, TextsPastTheirBoundsAreRefusedNamingTheArgumentAndTheBound) {
    const ToolContext context = officeContext();
    const std::string name(501, 'n');
    auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
    auto words = [](const std::string& field, std::size_t length, std::size_t bound) {
        return "The arguments could not be read: " + field + " is " + std::to_string(length) +
               " characters long; at most " + std::to_string(bound) + " are allowed.";
    };
    struct Row {
        const char* tool;
        std::string arguments;
        std::string expected;
    };
    const Row rows[] = {
        {"add_shortcuts",
         R"({"shortcuts":[{"name":"A","target":{"kind":"divider"}},{"name":)" + quoted(std::string(10 << 20, 'n')) +
             R"(,"target":{"kind":"divider"}}]})",
         words("shortcuts.1.name", 10 << 20, 500)},
        {"add_shortcuts", R"({"title":)" + quoted(name) + R"(,"shortcuts":[{"target":{"kind":"divider"}}]})",
         words("title", 501, 500)},
        {"add_shortcuts",
         R"({"shortcuts":[{"target":{"kind":"url","url":)" + quoted("https://a.example/" + std::string(9000, 'u')) +
             "}}]}",
         words("shortcuts.0.target.url", 9018, 8192)},
        {"add_shortcuts",
         R"({"shortcuts":[{"target":{"kind":"divider"}}],"sessions":[{"id":"@9","name":)" + quoted(name) + "}]}",
         words("sessions.0.name", 501, 500)},
        {"add_group", R"({"name":)" + quoted(name) + "}", words("name", 501, 500)},
        {"add_group", R"({"name":"G","icon":{"kind":"symbol","value":)" + quoted(std::string(101, 's')) + "}}",
         words("icon.value", 101, 100)},
        {"rename_shortcut", R"({"id":"@10","name":)" + quoted(name) + "}", words("name", 501, 500)},
        {"set_icon", R"({"id":"@10","icon":{"kind":"emoji","value":)" + quoted(std::string(101, 'e')) + "}}",
         words("icon.value", 101, 100)},
        {"add_bar", R"({"name":)" + quoted(name) + "}", words("name", 501, 500)},
        {"rename_bar", R"({"bar":"Home","name":)" + quoted(name) + "}", words("name", 501, 500)},
        {"add_session", R"({"name":)" + quoted(name) + "}", words("name", 501, 500)},
        {"rename_session", R"({"session":"Spare","name":)" + quoted(name) + "}", words("name", 501, 500)},
        {"propose", R"({"bars":[{"shortcuts":[{"name":)" + quoted(name) + R"(,"target":{"kind":"divider"}}]}]})",
         words("bars.0.shortcuts.0.name", 501, 500)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tool) + " " + row.expected);
        EXPECT_EQ(refusal([&] { called(row.tool, row.arguments.c_str(), context); }), row.expected);
    }
    // At the bound, however many bytes its characters take, a name is taken.
    std::string atTheBound;
    for (int i = 0; i < 500; ++i) atTheBound += "\u00e9";
    EXPECT_EQ(called("add_bar", (R"({"name":)" + quoted(atTheBound) + "}").c_str(), context).answer.status,
              "waiting");
}

// More shortcuts than one review shows at once are refused, the sentence
// naming the count and the bound; the bound itself is taken. A tool that
// proposes a shortcut of the library counts no members of its own.
TEST(WriteToolCalls, MoreShortcutsThanOneCallTakesAreRefusedNamingTheCount) {
    const ToolContext context = officeContext();
    auto links = [](std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i)
            out += (i ? "," : "") + std::string(R"({"name":"S","target":{"kind":"url","url":"https://s)") +
                   std::to_string(i) + R"(.example/"}})";
        return "[" + out + "]";
    };
    const std::string over = links(WriteTools::maxShortcutsPerCall + 1);
    const std::string said =
        "This call proposes 10001 shortcuts; at most 10000 are taken in one call, so that the person's review shows "
        "at once. Nothing has changed: propose them in parts of 10000 or fewer.";
    const std::string rows[][2] = {
        {"add_shortcuts", R"({"shortcuts":)" + over + "}"},
        {"add_group", R"({"name":"Many","members":)" + links(WriteTools::maxShortcutsPerCall) + "}"},
        {"propose", R"({"bars":[{"shortcuts":)" + links(5000) + R"(},{"shortcuts":)" + links(5001) + "}]}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(refusal([&] { WriteTools::call(row[0], row[1], context, "An assistant"); }), said);
    }
    EXPECT_EQ(WriteTools::call("add_shortcuts", R"({"shortcuts":)" + links(WriteTools::maxShortcutsPerCall) + "}",
                               context, "An assistant")
                  .answer.status,
              "waiting");
}

// While the list of bars cannot be read, the tools that would change it
// are refused outright, and a proposal's bar changes are refused entries:
// nothing is offered that could not be kept.
TEST(WriteToolCalls, AHeldBarIndexRefusesEveryChangeOfTheBars) {
    LibrarySnapshot snapshot = officeSnapshot();
    snapshot.barIndexHeld = true;
    const ToolContext context = toolContext(snapshot);
    const std::string held = ToolError::barIndexHeld().description();
    EXPECT_NE(held.find("list of bars could not be read"), std::string::npos);
    const std::pair<const char*, const char*> refused[] = {
        {"add_bar", R"j({"name":"Garden"})j"},
        {"rename_bar", R"j({"bar":"Archive","name":"Old"})j"},
        {"remove_bar", R"j({"bar":"Archive"})j"},
    };
    for (const auto& [tool, arguments] : refused) {
        SCOPED_TRACE(tool);
        EXPECT_EQ(refusal([&, &tool = tool, &arguments = arguments] { called(tool, arguments, context); }), held);
    }

    const WriteTools::Called call = called(
        "propose",
        R"j({"bars":[{"destination":{"kind":"new","name":"Garden"},"shortcuts":[{"name":"Seeds","target":{"kind":"url","url":"https://seeds.example"}}]}],
             "renameBars":[{"id":"@3","name":"Old"}],"removeBars":["@2"],
             "moves":[{"id":"@20","to":{"kind":"new","name":"Elsewhere"}}]})j",
        context);
    EXPECT_FALSE(call.review.hasWork());
    const std::string why(description(Refusal::barIndexHeld));
    ASSERT_EQ(call.review.bars.size(), 1u);
    EXPECT_EQ(call.review.bars[0].refusal, Refusal::barIndexHeld);
    ASSERT_EQ(call.review.barRenames.size(), 1u);
    EXPECT_EQ(call.review.barRenames[0].verdict, Verdict::refused(Refusal::barIndexHeld));
    ASSERT_EQ(call.review.barRemovals.size(), 1u);
    EXPECT_EQ(call.review.barRemovals[0].verdict, Verdict::refused(Refusal::barIndexHeld));
    ASSERT_EQ(call.review.moves.size(), 1u);
    EXPECT_EQ(call.review.moves[0].verdict, Verdict::refused(Refusal::barIndexHeld));
    EXPECT_NE(call.answer.encoded().find(why), std::string::npos) << call.answer.encoded();

    // Shortcuts on a bar that reads are still proposed as usual.
    const WriteTools::Called added = called(
        "add_shortcuts", R"j({"bar":"Work","shortcuts":[{"name":"Seeds","target":{"kind":"url","url":"https://seeds.example"}}]})j",
        context);
    EXPECT_TRUE(added.review.hasWork());
}

TEST(WriteToolCalls, ARoundFromTheArgumentsToTheAppliedAnswer) {
    const ToolContext context = officeContext();
    const WriteTools::Called first = called("propose", R"j({"title":"Tidy Work","sessions":[{"id":"@60","name":"Team"}],
        "bars":[{"destination":{"kind":"active"},
                 "shortcuts":[{"id":"@10","name":"Post","target":{"kind":"url","url":"https://mail.example.org/inbox","sessionID":"@1"}},
                              {"id":"@50","name":"Docs","target":{"kind":"url","url":"https://docs.example/","sessionID":"@60"},"placement":{"kind":"top","position":0}},
                              {"id":"@11","name":"Clients","target":{"kind":"group","members":[{"id":"@51","name":"Wiki","target":{"kind":"url","url":"https://wiki.example/"}}]}}],
                 "removals":["@15"]},
                {"destination":{"kind":"new","name":"Travel"},"shortcuts":[{"id":"@52","name":"Maps","target":{"kind":"url","url":"https://maps.example/"}}]},
                {"destination":{"kind":"new","name":"Papers"},"shortcuts":[{"id":"@54","name":"Tax","target":{"kind":"file","path":"/home/me/tax.pdf"}}]}],
        "renameBars":[{"id":"@2","name":"House"}],
        "moves":[{"id":"@16","to":{"kind":"existing","id":"@2"}}]})j",
                                            context);
    EXPECT_EQ(first.answer.status, "waiting");
    EXPECT_EQ(first.answer.moves, std::vector<std::string>{"Calculator: Work \u2192 Home"});

    // The person unchecks the move and applies the rest.
    const Proposal kept = first.proposal.leavingOut({ProposalEntry::move(id(16))});
    const ProposalReview applied = kept.review(context.snapshot, context.reach, nullptr);
    const Applied done = apply(applied, context.snapshot);
    EXPECT_TRUE(done.notWritten.empty());
    EXPECT_EQ(names(done.libraries.at("Work").shortcuts),
              (std::vector<std::string>{"Docs", "Post", "Clients", "Calculator"}));
    EXPECT_EQ(names(done.libraries.at("Work").shortcuts[2].target.groupTarget()->members),
              (std::vector<std::string>{"Acme client", "", "Wiki"}));
    EXPECT_EQ(names(done.libraries.at("Travel").shortcuts), std::vector<std::string>{"Maps"});
    EXPECT_FALSE(done.libraries.contains("Papers"));

    const WriteTools::Answer said =
        WriteTools::answer(first.proposal, applied, Outcome::applied, {"Calculator"}, done.notWritten);
    EXPECT_EQ(said.encoded(), whole(R"j({"status":"applied","title":"Tidy Work",
        "message":"The person applied it, after unchecking some of it. Everything marked added, changed, moved or removed is now so; anything out of reach or refused was left out, and so was what they unchecked, which leftOut names.",
        "items":[{"detail":"Name: Mail \u2192 Post","id":"@10","name":"Post","verdict":"changed"},
                 {"id":"@50","name":"Docs","verdict":"added"},
                 {"detail":"Members: 2 \u2192 3","id":"@11","name":"Clients","verdict":"changed"},
                 {"id":"@51","name":"Wiki","verdict":"added"},
                 {"id":"@15","name":"","verdict":"removed"},
                 {"id":"@52","name":"Maps","verdict":"added"},
                 {"detail":"Vellquin has no access to /home/me/tax.pdf, so it is left out. The person can grant the folder in Vellquin under Advanced, Folders Vellquin may reach.","id":"@54","name":"Tax","verdict":"out of reach"}],
        "newBars":["Travel"],"renamedBars":["Home \u2192 House"],"newSessions":["Team"],
        "hints":["Out of reach: /home/me/tax.pdf. Vellquin can only reach files and folders inside a folder the person has granted. Tell them: in Vellquin, choose Advanced in the sidebar, then under Folders Vellquin may reach press Add Folder and pick the folder (or one above it). Then propose these again.",
                 "The person unchecked these before applying, so they were not done: Calculator. That was their choice; do not propose them again unless they ask."],
        "leftOut":["Calculator"]})j"));
}

TEST(WriteToolCalls, WhatTheBarNoLongerTakesIsAnsweredRefused) {
    const ToolContext context = officeContext();
    const WriteTools::Called first = called(
        "add_group", R"j({"name":"Tools","members":[{"name":"Calc","target":{"kind":"app","bundleID":"org.gnome.Calculator"}}]})j",
        context);
    ASSERT_EQ(first.review.items().size(), 2u);
    const ID<Shortcut> member = first.review.items()[1].id;

    // Between the review and the apply the bar gained a shortcut with the
    // member's id.
    Library work = *context.snapshot.library(id<Bar>(1));
    work.add(Shortcut(member, "Calc", Target::app(AppTarget("org.gnome.Calculator"))));
    const std::vector<ID<Shortcut>> notWritten = first.review.bars[0].apply(work);
    EXPECT_EQ(notWritten, std::vector<ID<Shortcut>>{first.review.items()[0].id});
    EXPECT_EQ(names(work.shortcuts), (std::vector<std::string>{"Mail", "Clients", "", "Calculator", "Calc"}));

    const WriteTools::Answer said = WriteTools::answer(first.proposal, first.review, Outcome::applied, {}, notWritten);
    EXPECT_EQ(withFreshIDs(said), whole(R"j({"status":"applied","title":"Add the group \u201CTools\u201D",
        "message":"The person applied it. Everything marked added, changed, moved or removed is now so; anything out of reach or refused was left out.",
        "items":[{"detail":"The bar had changed by the time it was applied, so this could not be written. Read the bar again and propose it again if it still matters.","id":"fresh-1","name":"Tools","verdict":"refused"},
                 {"detail":"The bar had changed by the time it was applied, so this could not be written. Read the bar again and propose it again if it still matters.","id":"fresh-2","name":"Calc","verdict":"refused"}],
        "hints":["Refused entries were left out; each one's detail says why. Fix and propose those again if they matter."]})j"));
}

TEST(WriteToolCalls, ProposalsWhoseShortcutsAreGoneAreRefusedUnderTheirNames) {
    const ToolContext context = officeContext();
    struct Case {
        const char* tool;
        const char* arguments;
    };
    const Case cases[] = {
        {"rename_shortcut", R"j({"id":"@10","name":"Post"})j"},
        {"set_icon", R"j({"id":"@11","icon":{"kind":"emoji","value":"C"}})j"},
        {"remove_shortcuts", R"j({"ids":["@10"]})j"},
        {"move_to_bar", R"j({"id":"@16","to":"Home"})j"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const WriteTools::Called first = called(c.tool, c.arguments, context);
        ASSERT_EQ(first.answer.status, "waiting");
        // The document crosses the socket as JSON; then the person deletes
        // everything the proposal names.
        const Proposal sent = Proposal::decode(first.proposal.encoded());
        EXPECT_EQ(sent, first.proposal);
        Library emptied = workLibrary();
        emptied.shortcuts.clear();
        const LibrarySnapshot later({bar(1, "Work"), bar(2, "Home")}, id<Bar>(1),
                                    {{id<Bar>(1), emptied}, {id<Bar>(2), homeLibrary()}}, {});
        const ProposalReview review = sent.review(later, context.reach, nullptr);
        EXPECT_FALSE(review.hasWork());
        EXPECT_EQ(review.count(Verdict::Kind::added), 0u);
        for (const ItemReview& item : review.items()) {
            EXPECT_EQ(item.verdict.kind(), Verdict::Kind::refused) << item.name;
            EXPECT_FALSE(item.name.empty());
        }
        for (const MoveReview& move : review.moves) {
            EXPECT_EQ(move.verdict.kind(), Verdict::Kind::refused);
            EXPECT_EQ(move.name, "Calculator");
        }
    }
}

TEST(WriteToolCalls, AStaleMemberOfAChangedGroupIsNotAddedBack) {
    const ToolContext context = officeContext();
    const WriteTools::Called first = called("set_icon", R"j({"id":"@11","icon":{"kind":"emoji","value":"C"}})j", context);
    // The member "Acme client" is deleted before the review is applied.
    Library work = workLibrary();
    work.shortcuts[1].target.groupTarget()->members.erase(work.shortcuts[1].target.groupTarget()->members.begin());
    const LibrarySnapshot later({bar(1, "Work"), bar(2, "Home")}, id<Bar>(1),
                                {{id<Bar>(1), work}, {id<Bar>(2), homeLibrary()}}, {});
    const ProposalReview review = first.proposal.review(later, context.reach, nullptr);
    ASSERT_TRUE(review.bars.at(0).items.at(0).shortcut);
    EXPECT_EQ(names(review.bars[0].items[0].shortcut->target.groupTarget()->members), std::vector<std::string>{""});
    std::vector<std::string> refused;
    for (const ItemReview& item : review.items())
        if (item.verdict == Verdict::refused(Refusal::gone)) refused.push_back(item.name);
    EXPECT_EQ(refused, std::vector<std::string>{"Acme client"});
}
