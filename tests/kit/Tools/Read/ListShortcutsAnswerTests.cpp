// The bytes of list_shortcuts' answer and of the reply line that carries
// it, held against a copy taken from the writer as it stood: assistants and
// their caches see these bytes, so a faster writer must write the same.
#include "Tools/Read/ReadTools.hpp"

#include "Tools/Protocol/ToolProtocol.hpp"
#include "kit/Tools/Common/ToolFixtures.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Every kind and field the portable shape writes, texts the writers escape
// or mend, and groups three deep.
Library awkwardLibrary() {
    URLTarget everything = everyFieldSet("https://a.example/x/y?q=\"1\"&r=\\", 1.1);
    URLTarget oddZoom = page("https://b.example/");
    oddZoom.pageZoom = std::numeric_limits<double>::infinity();
    oddZoom.openMode = OpenMode::popover;
    oddZoom.blocksAds = true;

    Shortcut dressed(id(1), "Dressed / \"quoted\" \\ back", Target::url(everything), IconOverride::symbol("star"),
                     IconTint::colour("#FF8800"), 0.35, false);
    Shortcut emoji = web(2, "Tab\there, line\nbreak, \x01 and \x1F, \u2028 and caf\u00E9");
    emoji.icon = IconOverride::emoji("\xF0\x9F\x98\x80");
    emoji.iconTint = IconTint::monochrome();
    emoji.iconOpacity = std::numeric_limits<double>::quiet_NaN();
    Shortcut withApp = file(4, std::string("Bad \xFF byte and \xC3"), "/home/a/n\u00E4me.txt");
    withApp.target.fileTarget()->openWith = "org.gnome.TextEditor";
    const Shortcut folder(id(5), "", Target::folder(FileTarget(bookmark("/home/a/Music"))));
    const Shortcut deepest = group(6, "Deepest", {app(7, "Calculator"), Shortcut(id(8), "", Target::group(GroupTarget()))});
    const Shortcut inner = group(10, "", {withApp, deepest, Shortcut(id(11), "\u2014", Target::divider())});
    const Shortcut outer = group(12, "Outer", {inner, Shortcut(id(13), "Zoom", Target::url(oddZoom)), folder});
    return Library(1, {dressed, emoji, outer, Shortcut(id(14), "", Target::divider()), app(15, "", "")});
}

const std::string golden = R"json({
  "bar" : {
    "id" : "00000000-0000-4000-8000-000000000001",
    "isReadable" : true,
    "isShowing" : true,
    "name" : "Work \/ Play",
    "shortcutCount" : 13
  },
  "shortcuts" : [
    {
      "icon" : {
        "kind" : "symbol",
        "value" : "star"
      },
      "iconOpacity" : 0.35,
      "iconTint" : {
        "kind" : "colour",
        "value" : "#FF8800"
      },
      "id" : "00000000-0000-4000-8000-000000000001",
      "isInMenuBar" : false,
      "name" : "Dressed \/ \"quoted\" \\ back",
      "target" : {
        "blocksAds" : false,
        "browserBundleID" : "org.example.Browser",
        "isPrivate" : true,
        "keepsPlaying" : true,
        "kind" : "url",
        "newWindowLinks" : "browser",
        "openMode" : "window",
        "pageAppearance" : "forcedDark",
        "pageZoom" : 1.1,
        "reloadsOnOpen" : true,
        "sessionID" : "00000000-0000-4000-8000-000000000009",
        "staysOnTop" : true,
        "template" : "https:\/\/a.example\/{name}",
        "url" : "https:\/\/a.example\/x\/y?q=\"1\"&r=\\",
        "userAgent" : "custom"
      }
    },
    {
      "icon" : {
        "kind" : "emoji",
        "value" : "😀"
      },
      "iconOpacity" : 0.05,
      "iconTint" : {
        "kind" : "monochrome"
      },
      "id" : "00000000-0000-4000-8000-000000000002",
      "isInMenuBar" : true,
      "name" : "Tab\there, line\nbreak, \u0001 and \u001f,   and café",
      "target" : {
        "kind" : "url",
        "url" : "https:\/\/example.org\/"
      }
    },
    {
      "id" : "00000000-0000-4000-8000-000000000012",
      "isInMenuBar" : true,
      "name" : "Outer",
      "target" : {
        "kind" : "group",
        "members" : [
          {
            "id" : "00000000-0000-4000-8000-000000000010",
            "isInMenuBar" : true,
            "name" : "",
            "target" : {
              "kind" : "group",
              "members" : [
                {
                  "id" : "00000000-0000-4000-8000-000000000004",
                  "isInMenuBar" : true,
                  "name" : "Bad � byte and �",
                  "target" : {
                    "kind" : "file",
                    "openWith" : "org.gnome.TextEditor",
                    "path" : "\/home\/a\/näme.txt"
                  }
                },
                {
                  "id" : "00000000-0000-4000-8000-000000000006",
                  "isInMenuBar" : true,
                  "name" : "Deepest",
                  "target" : {
                    "kind" : "group",
                    "members" : [
                      {
                        "id" : "00000000-0000-4000-8000-000000000007",
                        "isInMenuBar" : true,
                        "name" : "Calculator",
                        "target" : {
                          "bundleID" : "org.gnome.Calculator",
                          "kind" : "app"
                        }
                      },
                      {
                        "id" : "00000000-0000-4000-8000-000000000008",
                        "isInMenuBar" : true,
                        "name" : "",
                        "target" : {
                          "kind" : "group",
                          "members" : []
                        }
                      }
                    ]
                  }
                },
                {
                  "id" : "00000000-0000-4000-8000-000000000011",
                  "isInMenuBar" : true,
                  "name" : "—",
                  "target" : {
                    "kind" : "divider"
                  }
                }
              ]
            }
          },
          {
            "id" : "00000000-0000-4000-8000-000000000013",
            "isInMenuBar" : true,
            "name" : "Zoom",
            "target" : {
              "blocksAds" : true,
              "kind" : "url",
              "openMode" : "popover",
              "pageZoom" : 3,
              "url" : "https:\/\/b.example\/"
            }
          },
          {
            "id" : "00000000-0000-4000-8000-000000000005",
            "isInMenuBar" : true,
            "name" : "",
            "target" : {
              "kind" : "folder",
              "path" : "\/home\/a\/Music"
            }
          }
        ]
      }
    },
    {
      "id" : "00000000-0000-4000-8000-000000000014",
      "isInMenuBar" : true,
      "name" : "",
      "target" : {
        "kind" : "divider"
      }
    },
    {
      "id" : "00000000-0000-4000-8000-000000000015",
      "isInMenuBar" : true,
      "name" : "",
      "target" : {
        "bundleID" : "",
        "kind" : "app"
      }
    }
  ]
})json";

} // namespace

TEST(ListShortcutsAnswer, KeepsItsBytes) {
    const ToolContext context =
        toolContext(LibrarySnapshot({bar(1, "Work / Play")}, id<Bar>(1), {{id<Bar>(1), awkwardLibrary()}}, {}));
    const std::string answer = ReadTools::call("list_shortcuts", std::nullopt, context);
    EXPECT_EQ(answer, golden);

    // The reply line carries the answer as one JSON string, escaped as any
    // JSON library escapes it but for "/", which it leaves bare.
    const ToolProtocol::SyncToolRunner runner = [&](const std::string& name, const ToolProtocol::Arguments& arguments) {
        return ReadTools::call(name, arguments, context);
    };
    const ToolProtocol::Reply reply = ToolProtocol::respond(
        R"({"id":7,"jsonrpc":"2.0","method":"tools/call","params":{"name":"list_shortcuts","arguments":{}}})", "1",
        [] { return std::vector<ToolDescription>(); }, runner);
    const std::string expected = R"({"id":7,"jsonrpc":"2.0","result":{"content":[{"text":)" + Json(golden).dump() +
                                 R"(,"type":"text"}],"isError":false}})" "\n";
    EXPECT_EQ(reply, expected);

    // The same from a kept answer, whose reply takes its text as kept written.
    ToolContext keeping = context;
    keeping.answers = std::make_shared<AnswerCache>();
    for (int call = 0; call < 2; ++call) {
        const auto kept = ReadTools::answer("list_shortcuts", std::nullopt, keeping);
        EXPECT_EQ(kept->text(), golden);
        ToolProtocol::ToolOutcome outcome = ToolProtocol::ToolOutcome::success(kept->text());
        outcome.written = std::shared_ptr<const std::string>(kept, &kept->written());
        ToolProtocol::Reply keptReply;
        ToolProtocol::respond(
            R"({"id":7,"jsonrpc":"2.0","method":"tools/call","params":{"name":"list_shortcuts","arguments":{}}})", "1",
            [] { return std::vector<ToolDescription>(); },
            [&](const std::string&, const ToolProtocol::Arguments&, ToolProtocol::Done done) { done(outcome); },
            [&](ToolProtocol::Reply line) { keptReply = std::move(line); });
        EXPECT_EQ(keptReply, expected);
    }
}

namespace {

using Shared = std::shared_ptr<const Library>;

// A snapshot of the bars sharing the given library values, as the store
// hands them out; the first bar shows.
ToolContext sharing(const std::vector<Bar>& bars, const std::vector<Shared>& libraries,
                    std::shared_ptr<AnswerCache> answers) {
    LibrarySnapshot::SharedLibraries shared;
    for (std::size_t i = 0; i < bars.size(); ++i) shared.emplace(bars[i].id, libraries[i]);
    ToolContext context = toolContext(LibrarySnapshot::sharing(bars, bars.front().id, std::move(shared), {}));
    context.answers = std::move(answers);
    return context;
}

// What the tool writes for the context with no cache at all.
std::string fresh(ToolContext context, const std::string& bar) {
    context.answers.reset();
    return ReadTools::call("list_shortcuts", R"({"bar":")" + bar + R"("})", context);
}

} // namespace

// A kept answer stands for the library value and bar summary it was written
// from, and for nothing else: every change between calls is seen.
TEST(ListShortcutsAnswer, AKeptAnswerIsUsedOnlyForTheSameLibraryAndBar) {
    auto answers = std::make_shared<AnswerCache>();
    const Shared work = std::make_shared<const Library>(workLibrary());
    const Shared home = std::make_shared<const Library>(homeLibrary());
    Library edited = workLibrary();
    edited.shortcuts.front().name = "Post";
    struct Step {
        const char* what;
        std::vector<Bar> bars;
        std::vector<Shared> libraries;
        const char* bar;
    };
    const std::vector<Step> steps = {
        {"first call", {bar(1, "Work"), bar(2, "Home")}, {work, home}, "Work"},
        {"the same again", {bar(1, "Work"), bar(2, "Home")}, {work, home}, "Work"},
        {"another bar", {bar(1, "Work"), bar(2, "Home")}, {work, home}, "Home"},
        {"the bar renamed", {bar(1, "Office"), bar(2, "Home")}, {work, home}, "Office"},
        {"another bar showing", {bar(2, "Home"), bar(1, "Office")}, {home, work}, "Office"},
        {"the library changed", {bar(1, "Office"), bar(2, "Home")}, {std::make_shared<const Library>(edited), home},
         "Office"},
        {"an equal library, another value", {bar(1, "Office"), bar(2, "Home")},
         {std::make_shared<const Library>(edited), home}, "Office"},
    };
    std::shared_ptr<const AnswerCache::Answer> before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const ToolContext context = sharing(step.bars, step.libraries, answers);
        const std::string arguments = R"({"bar":")" + std::string(step.bar) + R"("})";
        const auto answer = ReadTools::answer("list_shortcuts", arguments, context);
        EXPECT_EQ(answer->text(), fresh(context, step.bar));
        EXPECT_EQ(ReadTools::call("list_shortcuts", arguments, context), answer->text());
        EXPECT_EQ(answer->written(), Json(answer->text()).dump());
        if (std::string_view(step.what) == "the same again") {
            EXPECT_EQ(answer, before) << "written again";
        }
        before = answer;
    }
}

// The cache holds library values weakly: a value that is gone is never
// taken for a new one made where it was, and its answer is let go.
TEST(ListShortcutsAnswer, AGoneLibraryIsNeverTakenForANewOne) {
    auto answers = std::make_shared<AnswerCache>();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Made apart from its count, so its memory is free for the next.
        const Shared library(new Library(1, {web(100 + round, "Page " + std::to_string(round))}));
        const ToolContext context = sharing({bar(1, "Work")}, {library}, answers);
        EXPECT_EQ(ReadTools::call("list_shortcuts", std::nullopt, context), fresh(context, "Work"));
    }
    EXPECT_EQ(answers->size(), 1u);
}

// Kept answers are bounded in number and in bytes; what is not kept is
// written again, to the same bytes.
TEST(ListShortcutsAnswer, AtMostAFewAnswersAreKept) {
    std::vector<Bar> bars;
    std::vector<Shared> libraries;
    for (int n = 1; n <= 6; ++n) {
        bars.push_back(bar(n, "Bar " + std::to_string(n)));
        libraries.push_back(std::make_shared<const Library>(Library(1, {web(100 + n, "Page")})));
    }
    const std::size_t one = fresh(sharing(bars, libraries, nullptr), "Bar 1").size() * 2;
    struct Row {
        const char* what;
        std::size_t capacity;
        std::size_t maxBytes;
        std::size_t kept;
    };
    const Row rows[] = {
        {"the standard bounds", AnswerCache::standardCapacity, AnswerCache::standardMaxBytes,
         AnswerCache::standardCapacity},
        {"room for two answers' bytes", 4, one * 2 + 16, 2},
        {"an answer longer than the room", 4, one - 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto answers = std::make_shared<AnswerCache>(row.capacity, row.maxBytes);
        const ToolContext context = sharing(bars, libraries, answers);
        for (int round = 0; round < 2; ++round) {
            for (const Bar& listed : bars) {
                EXPECT_EQ(ReadTools::call("list_shortcuts", R"({"bar":")" + listed.name + R"("})", context),
                          fresh(context, listed.name));
            }
        }
        EXPECT_EQ(answers->size(), row.kept);
    }
}
