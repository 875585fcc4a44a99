// A write call up to its review: dispatch by exact name, reading the
// arguments, the caller's source and the review.
#include "Tools/Write/WriteTools.hpp"

#include "kit/Tools/Common/ToolFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

TEST(WriteTools, EveryToolInTheTableDispatchesAndNoOther) {
    const ToolContext context = officeContext();
    for (const std::string& name : WriteTools::names()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(refusal([&] { WriteTools::review(name, "[", context, "An assistant"); }).find("There is no tool"),
                  std::string::npos);
    }
    for (const char* name : {"Add_bar", "add_bar ", "", "list_bars", "switch_bar"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(refusal([&] { WriteTools::review(name, std::nullopt, context, "An assistant"); }),
                  std::string("There is no tool called \u201C") + name + "\u201D.");
    }
}

TEST(WriteTools, ArgumentsAreReadBeforeAnythingIsBuilt) {
    const ToolContext context = officeContext();
    struct Row {
        const char* name;
        const char* tool;
        ToolProtocol::Arguments arguments;
        const char* expected;
    };
    const Row rows[] = {
        {"no arguments", "add_bar", std::nullopt, "The arguments could not be read: \u201Cname\u201D is missing."},
        {"empty arguments", "add_bar", std::string(), "The arguments could not be read: \u201Cname\u201D is missing."},
        {"a newer document", "propose", R"({"formatVersion":2})", nullptr},
        {"a shortcut without target", "add_shortcuts", R"({"shortcuts":[{"name":"A"}]})",
         "The arguments could not be read: \u201Ctarget\u201D is missing."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string said = refusal([&] { WriteTools::review(row.tool, row.arguments, context, "An assistant"); });
        if (row.expected != nullptr) {
            EXPECT_EQ(said, row.expected);
        } else {
            EXPECT_EQ(said.rfind("The arguments could not be read: ", 0), 0u);
            EXPECT_EQ(said.find("formatVersion:"), std::string::npos);
        }
    }
}

TEST(WriteTools, TheCallersSourceReplacesTheDocuments) {
    const ToolContext context = officeContext();
    const WriteTools::Reviewed empty = WriteTools::review("propose", std::nullopt, context, "An assistant");
    EXPECT_EQ(empty.proposal.source, "An assistant");
    EXPECT_FALSE(empty.review.hasWork());
    const WriteTools::Reviewed sourced =
        WriteTools::review("propose", withIDs(R"({"source":"Me","renameBars":[{"id":"@2","name":"House"}]})"), context,
                           "An assistant");
    EXPECT_EQ(sourced.proposal.source, "An assistant");
    EXPECT_TRUE(sourced.review.hasWork());
}

TEST(WriteTools, ABuiltProposalIsReviewed) {
    const ToolContext context = officeContext();
    const WriteTools::Reviewed renamed =
        WriteTools::review("rename_shortcut", withIDs(R"({"id":"@10","name":"Post"})"), context, "An assistant");
    EXPECT_EQ(renamed.proposal.title, "Rename \u201CMail\u201D to \u201CPost\u201D");
    EXPECT_TRUE(renamed.review.hasWork());
    const WriteTools::Reviewed same =
        WriteTools::review("rename_shortcut", withIDs(R"({"id":"@10","name":"Mail"})"), context, "An assistant");
    EXPECT_FALSE(same.review.hasWork());
}
