#pragma once
// A hook for the whole-program tests, off unless set:
// VELLQUIN_TEST_PENDING_EDIT=<text> renames the showing bar's first
// shortcut to <text> (so an edit is pending for the library store's write
// delay) and logs "test edit pending"; the tests check that quitting
// writes it.

namespace vellquin {

class LibraryStore;

struct TestEditHook {
    static void apply(LibraryStore& store);
};

} // namespace vellquin
