#pragma once
// A library store over two bars on disk, "Home" (showing: News, and Tools
// holding Calc) and "Work" (Mail), with fixed ids, for the tests of the
// inbox and the tool service.
#include "kit/Proposal/ProposalFixtures.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

namespace vellquin::testing {

class TwoBarStoreTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        home = Bar(id<Bar>(1), "Home", "library.json");
        work = Bar(id<Bar>(2), "Work", "library-0000aaaa.json");
        write("bars.json", BarIndex({home, work}, home.id));
        write("library.json", Library(1, {web(10, "News"), group(11, "Tools", {app(12, "Calc")})}));
        write("library-0000aaaa.json", Library(1, {web(20, "Mail")}));
        store = makeStore();
    }

    Bar home, work;
    std::unique_ptr<LibraryStore> store;
};

} // namespace vellquin::testing
