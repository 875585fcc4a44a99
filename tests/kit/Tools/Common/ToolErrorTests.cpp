/*
 * Pins the exact wording of the errors that ToolError's factory functions build. A table pairs one
 * built error with its expected sentence, and a single loop compares what() with that sentence, so
 * rewording an error means changing its row here too.
 */
#include "Tools/Common/ToolError.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

TEST(ToolError, DescriptionsAreTheSentencesAssistantsRead) {
    struct Row {
        const char* name;
        ToolError error;
        const char* description;
    };
    // The curly quotes and the arrow are written as universal character names, which keeps the
    // source ASCII while the compared text is not.
    const Row rows[] = {
        {"unknown tool", ToolError::unknownTool("x"), "There is no tool called \u201Cx\u201D."},
        {"bad arguments", ToolError::badArguments("A Shortcut needs a name."),
         "The arguments could not be read: A Shortcut needs a name."},
        {"unknown bar", ToolError::unknownBar("Work"), "There is no bar \u201CWork\u201D. list_bars says which there are."},
        {"unknown shortcut", ToolError::unknownShortcut("ABC"), "There is no shortcut with the id ABC on that bar."},
        {"unknown session", ToolError::unknownSession("Home"),
         "There is no account \u201CHome\u201D. list_sessions says which there are."},
        {"writes off", ToolError::writesOff(),
         "The person has turned off changes from assistants in Vellquin's Settings. Reading still works; ask them to "
         "turn it on under Settings \u203A Advanced if they want this change."},
        {"quit undecided", ToolError::quitUndecided(),
         "Vellquin quit before the person decided on this change, so nothing was changed and the proposal was "
         "dropped. Propose it again once Vellquin is running if it is still wanted."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
        // addresses.
        EXPECT_STREQ(row.error.what(), row.description);
    }
}
