// The read tools over bars and shortcuts, answer by answer.
#include "Tools/Read/ReadTools.hpp"

#include "Support/JSONWriter.hpp"
#include "Tools/Common/ToolArguments.hpp"
#include "kit/Tools/Common/ToolFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The count of 7 takes in the whole tree, @10 to @16: members of groups, the groups themselves and
// the divider.
const std::string work = R"({"id":"@1","name":"Work","isShowing":true,"shortcutCount":7,"isReadable":true})";
const std::string home = R"({"id":"@2","name":"Home","isShowing":false,"shortcutCount":3,"isReadable":true})";
// memberCount is for direct members alone. Clients holds @12 and @13, which makes 2, although @14
// lies deeper inside it.
const std::string clients = R"({"id":"@11","name":"Clients","path":"Clients","memberCount":2,"depth":0})";
// The name stays empty as stored, while the path shows "Group" in its place so that no step of it
// is blank. The depth counts the groups around it, here one.
const std::string unnamed = R"({"id":"@13","name":"","path":"Clients \u203A Group","memberCount":1,"depth":1})";
const std::string report =
    R"({"id":"@14","name":"Report","target":{"kind":"file","path":"/home/me/report.pdf"},"isInMenuBar":true})";

// The arguments are passed as text that is present, even when empty; tests for absent arguments
// call ReadTools directly with nullopt. The default context is built anew for each call, so calls
// can't affect one another.
std::string call(const char* tool, const std::string& arguments, const ToolContext& context = officeContext()) {
    return ReadTools::call(tool, arguments, context);
}

// The ids of a search's hits, in order.
std::vector<std::string> hitIDs(const std::string& query, const ToolContext& context) {
    std::vector<std::string> out;
    // The answer is a temporary, and the loop keeps it alive because hits is a data member of it.
    // Reaching the list through a function that returns a reference would lose that before C++23.
    for (const auto& hit : ReadTools::searchShortcuts({query}, context).hits) out.push_back(hit.shortcut->id.description());
    return out;
}

} // namespace

TEST(ReadToolsLibrary, ListBarsShowsEveryBarReadableOrNot) {
    // The unreadable bar is listed with a count of 0, so isReadable is what tells it from a bar
    // that is really empty.
    EXPECT_EQ(call("list_bars", "{}"),
              answer(R"({"bars":[)" + work + "," + home +
                     R"(,{"id":"@3","name":"Archive","isShowing":false,"shortcutCount":0,"isReadable":false}]})"));
    ToolContext noneShowing = officeContext();
    // With no active bar, isShowing must be false on each summary; the first bar must not be taken
    // in its place.
    noneShowing.snapshot.activeBarID.reset();
    for (const auto& summary : ReadTools::listBars(noneShowing).bars) EXPECT_FALSE(summary.isShowing);
}

TEST(ReadToolsLibrary, ListShortcutsNestsMembersInTheDocumentShape) {
    // With no bar named, the one showing is listed. Members stand inside their group's target at
    // the depth where they are stored, and the divider and the nameless group keep an empty name
    // instead of losing the key.
    EXPECT_EQ(call("list_shortcuts", "{}"),
              answer(R"({"bar":)" + work + R"(,"shortcuts":[
                  {"id":"@10","name":"Mail","target":{"kind":"url","url":"https://mail.example.org/inbox","sessionID":"@1"},"isInMenuBar":true},
                  {"id":"@11","name":"Clients","target":{"kind":"group","members":[
                      {"id":"@12","name":"Acme client","target":{"kind":"url","url":"https://acme.example/","sessionID":"@2"},"isInMenuBar":true},
                      {"id":"@13","name":"","target":{"kind":"group","members":[)" + report + R"(]},"isInMenuBar":true}]},
                   "isInMenuBar":true},
                  {"id":"@15","name":"","target":{"kind":"divider"},"isInMenuBar":true},
                  {"id":"@16","name":"Calculator","target":{"kind":"app","bundleID":"org.gnome.Calculator"},"isInMenuBar":true}]})"));
}

TEST(ReadToolsLibrary, ListShortcutsLeavesOutWhatIsBoundToThisComputer) {
    // The bar is named in lower case and still found, and the answer gives the name as it is
    // stored.
    EXPECT_EQ(call("list_shortcuts", R"({"bar":"home"})"),
              answer(R"({"bar":)" + home + R"(,"shortcuts":[
                  {"id":"@20","name":"News","target":{"kind":"url","url":"https://news.example.org/","sessionID":"@1"},"isInMenuBar":true},
                  {"id":"@21","name":"Music","target":{"kind":"folder","path":"/home/me/Music"},"isInMenuBar":true},
                  {"id":"@22","name":"Caf\u00E9","target":{"kind":"app","bundleID":"org.example.Bistro"},"isInMenuBar":true}]})"));
    // An unreadable bar is refused, since an empty list would tell the caller that nothing is on
    // it.
    EXPECT_EQ(refusal([] { call("list_shortcuts", R"({"bar":"Archive"})"); }),
              "The bar \u201CArchive\u201D could not be read: its file is damaged or could not be opened, so nothing on it can be listed or changed. Vellquin keeps the file as it is and its Manager shows the person what to do.");
}

TEST(ReadToolsLibrary, AnEmptyBarHasEmptyLists) {
    const ToolContext context = toolContext(LibrarySnapshot(Library::empty(), {}));
    // The bar's JSON is taken from list_bars, not written out, so the test does not depend on the
    // id and name a snapshot made from a single library gives its bar.
    const std::string bar = ReadTools::listBars(context).bars.front().toJSON().dump();
    // Empty argument text is accepted here and means the bar showing, just as "{}" does.
    EXPECT_EQ(call("list_shortcuts", "", context), answer(R"({"bar":)" + bar + R"(,"shortcuts":[]})"));
    EXPECT_EQ(call("list_groups", "", context), answer(R"({"bar":)" + bar + R"(,"groups":[]})"));
}

TEST(ReadToolsLibrary, GetShortcutGivesItsGroupsOutermostFirst) {
    // withIDs puts the full id in place of "@14" before the call. The path runs from Clients
    // inwards to the nameless group and leaves out the shortcut itself.
    EXPECT_EQ(call("get_shortcut", withIDs(R"({"id":"@14"})")),
              answer(R"({"bar":)" + work + R"(,"path":[)" + clients + "," + unnamed + R"(],"shortcut":)" + report + "}"));
    // A shortcut at the top level has an empty path; the key is still written.
    EXPECT_EQ(call("get_shortcut", withIDs(R"({"id":"@16","bar":"Work"})")),
              answer(R"({"bar":)" + work + R"(,"path":[],"shortcut":{"id":"@16","name":"Calculator",
                  "target":{"kind":"app","bundleID":"org.gnome.Calculator"},"isInMenuBar":true}})"));
}

TEST(ReadToolsLibrary, GetShortcutLooksWhereItIsTold) {
    const ToolContext context = officeContext();
    // This is the id of Music, which is on Home and not on the bar showing. That is what lets the
    // rows tell a search of all bars from a look at the current one.
    const std::string lower = "00000000-0000-4000-8000-000000000021";
    struct Row {
        const char* name;
        std::string arguments;
        std::string expected; // the bar it was found on, or the refusal
    };
    // An absent bar and a blank one differ here: absent looks on each bar and finds Home, blank
    // means the bar showing, Work, which does not hold the id. An id is not trimmed, unlike a
    // bar's name, so a leading space is refused. When both id and bar are wrong, the message is
    // about the id.
    const std::vector<Row> rows = {
        {"every bar when none is named", R"({"id":")" + lower + R"("})", "Home"},
        {"an id in lower case", R"({"id":")" + lower + R"(","bar":"HOME"})", "Home"},
        {"a blank bar means the bar showing", R"({"id":")" + lower + R"(","bar":" "})",
         "There is no shortcut with the id " + lower + " on that bar."},
        {"the bar named does not hold it", withIDs(R"({"id":"@14","bar":"Home"})"),
         "There is no shortcut with the id " + uuid(14).text() + " on that bar."},
        {"the bar named is not there", withIDs(R"({"id":"@14","bar":"Garden"})"),
         "There is no bar \u201CGarden\u201D. list_bars says which there are."},
        {"an id with a space before it", withIDs(R"({"id":" @14"})"),
         "The arguments could not be read:  " + uuid(14).text() + " is not an id"},
        {"the id is checked before the bar", R"({"id":"14","bar":"Garden"})",
         "The arguments could not be read: 14 is not an id"},
        {"an id on no bar keeps the caller's case", R"({"id":"00000000-0000-4000-8000-00000000abcd"})",
         "There is no shortcut with the id 00000000-0000-4000-8000-00000000abcd on that bar."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string found;
        std::string failure = refusal([&] {
            // The decoding happens inside the lambda as well, so errors in the arguments and
            // errors in the lookup both arrive as refusals to compare.
            found = ReadTools::getShortcut(ToolArguments::decode<ReadTools::ShortcutArguments>(row.arguments), context)
                        .bar.name;
        });
        // refusal gives "(no error)" when nothing was thrown. Then the bar's name is compared,
        // otherwise the message, so one column can hold either outcome.
        EXPECT_EQ(failure == "(no error)" ? found : failure, row.expected);
    }
}

TEST(ReadToolsLibrary, GetShortcutTakesTheFirstReadableBarHoldingTheId) {
    // Bar 1 has no library and must be passed over without a refusal. Id 40 is on both other bars,
    // and bar 3 is the one showing, so finding it on Second proves that the order of the bars
    // decides and not which one shows.
    LibrarySnapshot snapshot({bar(1, "Unread"), bar(2, "Second"), bar(3, "Third")}, id<Bar>(3),
                             {{id<Bar>(2), Library(1, {web(40, "On second")})},
                              {id<Bar>(3), Library(1, {group(41, "G", {web(40, "On third")})})}},
                             {});
    const ToolContext context = toolContext(std::move(snapshot));
    ReadTools::ShortcutAnswer found = ReadTools::getShortcut({uuid(40).text(), std::nullopt}, context);
    EXPECT_EQ(found.bar.name, "Second");
    EXPECT_EQ(found.shortcut.name, "On second");
    // Naming the bar reaches the other copy, which lies inside group G; its path therefore has one
    // step.
    EXPECT_EQ(ReadTools::getShortcut({uuid(40).text(), "Third"}, context).path.size(), 1u);
}

TEST(ReadToolsLibrary, ListGroupsGivesEveryGroupBeforeTheGroupsInside) {
    // A null bar is the same as no bar. Clients comes before the group it contains, so a reader
    // has met a parent by the time its children appear.
    EXPECT_EQ(call("list_groups", R"({"bar":null})"),
              answer(R"({"bar":)" + work + R"(,"groups":[)" + clients + "," + unnamed + "]}"));
    // A group that holds its own id cannot make the path endless: the chain
    // ends at the id met again, as the library's own walk does.
    Library looped(1, {group(50, "Loop", {group(50, "Inner", {})})});
    const ToolContext context = toolContext(LibrarySnapshot(looped, {}));
    const auto groups = ReadTools::listGroups({}, context).groups;
    // The size is asserted before the second entry is read, as indexing past the end would be
    // undefined.
    ASSERT_EQ(groups.size(), 2u);
    // Going outwards from Inner, the next group has the id 50 again, so the path stops before Loop
    // is added and the depth stays 0.
    EXPECT_EQ(groups[1].path, "Inner");
    EXPECT_EQ(groups[1].depth, 0);
}

TEST(ReadToolsLibrary, SearchLooksInNamesAndWhatEachKindOpens) {
    const ToolContext context = officeContext();
    struct Row {
        const char* name;
        std::string query;
        // These are the fixture's short numbers, turned into full ids before they are compared.
        // Their order matters.
        std::vector<int> hits;
    };
    // Hits follow the bars in order and each bar's tree from the top: "https:" finds 10 and 12 on
    // Work and then 20 on Home. Trimming removes a no-break space but not a line break, so
    // "Mail\n" is searched with the break in it and matches no name.
    const std::vector<Row> rows = {
        {"blanks search nothing", " \t ", {}},
        {"a group before its member", "CLIENT", {11, 12}},
        {"a file by its path", "me/REPORT", {14}},
        {"a folder by its path", "/home/me/music", {21}},
        {"an app by its id", "gnome.calc", {16}},
        {"a link by its address, scheme included", "https:", {10, 12, 20}},
        {"never by the last page visited", "story-xyz", {}},
        {"case ignored, accents kept", "CAF\u00C9", {22}},
        {"an accent is not ignored", "cafe", {}},
        {"trimmed of spaces only", " Mail\u00A0", {10}},
        {"a line break stays", "Mail\n", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> expected;
        for (int n : row.hits) expected.push_back(uuid(n).text());
        EXPECT_EQ(hitIDs(row.query, context), expected);
    }
}

TEST(ReadToolsLibrary, SearchAnswersWhereEachHitIs) {
    // The query is echoed after trimming. The group given is the innermost one, @13, and its path
    // tells where that one lies.
    EXPECT_EQ(call("search_shortcuts", R"({"query":"  report "})"),
              answer(R"({"query":"report","hits":[{"bar":)" + work + R"(,"group":)" + unnamed + R"(,"shortcut":)" +
                     report + "}]}"));
    // A hit at the top level has no group key at all, neither null nor empty.
    EXPECT_EQ(call("search_shortcuts", R"({"query":"calculator"})"),
              answer(R"({"query":"calculator","hits":[{"bar":)" + work + R"(,"shortcut":{"id":"@16","name":"Calculator",
                  "target":{"kind":"app","bundleID":"org.gnome.Calculator"},"isInMenuBar":true}}]})"));
    // The raw string hands the tool a JSON escape, which is decoded to a tab and then trimmed
    // away. The answer is empty, not a refusal.
    EXPECT_EQ(call("search_shortcuts", R"({"query":"\t"})"), answer(R"({"query":"","hits":[]})"));
}

// The long answers are written a piece at a time; their bytes are the whole
// tree's, also for texts the writer escapes or mends.
TEST(ReadToolsLibrary, AnswersWrittenPieceByPieceMatchTheirWholeTree) {
    Library awkward;
    // The ids are made afresh on each run. That does no harm, because both texts compared come
    // from the same answer object.
    awkward.shortcuts.push_back(Shortcut(ID<Shortcut>::make(), "Quote \" back\\slash / and \x01",
                                         Target::url(URLTarget{.url = *URL::parse("https://a.example/x/y")})));
    std::vector<Shortcut> inside;
    // A group without members makes the writer handle an empty list below the top level.
    inside.emplace_back(ID<Shortcut>::make(), "Inside /", Target::group(GroupTarget()));
    // The byte FF can't occur in valid UTF-8, so both ways of writing must mend it alike.
    awkward.shortcuts.emplace_back(ID<Shortcut>::make(), std::string("bad \xFF byte"),
                                   Target::group(GroupTarget(std::move(inside))));
    // Deeper than the writer's ready-made indents, with a name longer than
    // it writes in one piece.
    Shortcut deep(ID<Shortcut>::make(), std::string(700, 'n') + "/\xC3\xA9", Target::divider());
    // Each round wraps what was built so far in a new group, so the long-named divider ends up
    // under forty of them, with Level 39 outermost.
    for (int level = 0; level < 40; ++level) {
        deep = Shortcut(ID<Shortcut>::make(), "Level " + std::to_string(level), Target::group(GroupTarget({deep})));
    }
    awkward.shortcuts.push_back(deep);
    const ToolContext office = officeContext();
    const ToolContext odd = toolContext(LibrarySnapshot(awkward, {}));
    const ToolContext empty = toolContext(LibrarySnapshot(Library::empty(), {}));
    // The loop goes over pointers because a list of the contexts themselves would copy each one.
    for (const ToolContext* context : {&office, &odd, &empty}) {
        const auto shortcuts = ReadTools::listShortcuts({std::nullopt}, *context);
        // toJSON builds the whole tree and is the reference here. encoded must give the same
        // bytes, indents and escapes included, so a change to either must be matched in the other.
        EXPECT_EQ(shortcuts.encoded(), JSONWriter::pretty(shortcuts.toJSON()));
        const auto groups = ReadTools::listGroups({std::nullopt}, *context);
        EXPECT_EQ(groups.encoded(), JSONWriter::pretty(groups.toJSON()));
        // The answer repeats the query, so a slash or a quote has to be escaped there as well as
        // in the hits. The last query covers an answer with no hits.
        for (const char* query : {"e", "/", "\"", "nothing matches this"}) {
            SCOPED_TRACE(query);
            const auto search = ReadTools::searchShortcuts({query}, *context);
            EXPECT_EQ(search.encoded(), JSONWriter::pretty(search.toJSON()));
        }
    }
}
