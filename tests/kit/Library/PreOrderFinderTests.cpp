// Finding id after id in the same tree: the first shortcut with the id in
// pre-order, whether the lookup walks the tree or reads its index, in a
// tree that holds one id twice as an unrepaired file can.
#include "Library/LibraryWalk.hpp"

#include "TreeHelpers.hpp"

#include <gtest/gtest.h>

namespace vellquin::testing {
namespace {

TEST(PreOrderFinder, EveryLookupFindsWhatAWalkFinds) {
    const Shortcut mail = webShortcut("Mail");
    const Shortcut inner = appShortcut("Inner");
    const Shortcut work = groupShortcut("Work", {sameID(mail, "Mail again", Target::app(AppTarget("org.example.M"))),
                                                 inner});
    const std::vector<Shortcut> tree = {work, mail, appShortcut("Last")};
    const std::vector<Shortcut> other = {appShortcut("Elsewhere")};
    const std::vector<ID<Shortcut>> asked = {mail.id, inner.id, ID<Shortcut>::make(), tree[2].id, mail.id, work.id};

    PreOrderFinder finder;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(finder.find(tree, asked[i]), firstInPreOrder(tree, asked[i]));
    }
    // The one held twice is the group's member, met first.
    EXPECT_EQ(finder.find(tree, mail.id)->name, "Mail again");
    // Each list is looked in on its own.
    EXPECT_EQ(finder.find(other, other[0].id), &other[0]);
    EXPECT_EQ(finder.find(other, mail.id), nullptr);
}

} // namespace
} // namespace vellquin::testing
